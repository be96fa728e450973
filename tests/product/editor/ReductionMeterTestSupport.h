#pragma once

// Fixtures for the gain-reduction meter tests: a meter panel sized as the
// product panel lays it out, a recorder of its action messages, and a
// recorder of what the bar asks to repaint and what it then paints.

#include "product/editor/ReductionMeterDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

namespace MeterTest
{
    // Rounded pixels of the product panel: floor(k * s + 0.5).
    inline int r (double k, double s) { return (int) std::floor (k * s + 0.5); }

    // The panel's place in the product editor: 82 x 238 at scale 1.0.
    inline void layOut (ReductionMeterDisplay& display, float s, juce::Point<int> topLeft = {})
    {
        display.setScale (s);
        display.setBounds (topLeft.x, topLeft.y, r (82, s), r (238, s));
    }

    inline std::unique_ptr<ReductionMeterDisplay> makeDisplay (float s = 1.0f, int mode = 0, int rangeIndex = 0)
    {
        auto display = std::make_unique<ReductionMeterDisplay>();
        layOut (*display, s);
        display->setMode (mode, false);
        display->rangeIndex = rangeIndex;
        display->updateRange();
        return display;
    }

    // A reduction of `db` on both detector paths, unity static gains.
    inline void pushReduction (ReductionMeterDisplay& display, float db)
    {
        display.pushLevels (-db, -db, 0.0, -60.0, 0.0);
    }

    inline void pumpMessages (int ms = 30)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    struct ActionRecorder : juce::ActionListener
    {
        explicit ActionRecorder (juce::ActionBroadcaster& b) :
            broadcaster (b) { broadcaster.addActionListener (this); }
        ~ActionRecorder() override { broadcaster.removeActionListener (this); }

        void actionListenerCallback (const juce::String& message) override { messages.add (message); }

        // Action messages arrive through the message loop.
        juce::StringArray collect()
        {
            pumpMessages();
            auto result = messages;
            messages.clear();
            return result;
        }

        juce::ActionBroadcaster& broadcaster;
        juce::StringArray messages;
    };

    // Stands in the component's image cache: records every repaint request
    // that reaches the component and every paint with its clip region, and
    // keeps what the window shows in `screen`, where - as on a real screen -
    // only the clipped part of each paint is renewed.
    struct PaintRecorder : juce::CachedComponentImage
    {
        explicit PaintRecorder (juce::Component& c) :
            owner (c) {}

        void paint (juce::Graphics& g) override
        {
            const auto clip = g.getClipBounds();
            paints.add (clip);

            if (screen.getBounds() != owner.getLocalBounds())
                screen = juce::Image (juce::Image::ARGB, owner.getWidth(), owner.getHeight(), true);

            {
                juce::Graphics sg (screen);
                sg.reduceClipRegion (clip);
                owner.paintEntireComponent (sg, false);
            }

            g.drawImageAt (screen, 0, 0);
        }

        // Pixel rows where the kept screen differs from a fresh picture of
        // the whole component by more than rounding noise.
        int staleRows() const
        {
            const auto fresh = owner.createComponentSnapshot (owner.getLocalBounds(), false, 1.0f);
            int rows = 0;

            for (int y = 0; y < screen.getHeight(); ++y)
            {
                for (int x = 0; x < screen.getWidth(); ++x)
                {
                    const auto a = screen.getPixelAt (x, y), b = fresh.getPixelAt (x, y);
                    const auto diff = juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));

                    if (diff > 2)
                    {
                        ++rows;
                        break;
                    }
                }
            }

            return rows;
        }

        bool invalidateAll() override
        {
            requests.add (owner.getLocalBounds());
            return true;
        }

        bool invalidate (const juce::Rectangle<int>& area) override
        {
            requests.add (area);
            return true;
        }

        void releaseResources() override {}

        void clear()
        {
            requests.clearQuick();
            paints.clearQuick();
        }

        // Every area asked for since the last clear() has been painted (the
        // window paints on its own timer, late on a busy machine).
        bool paintedAllRequested() const
        {
            juce::RectangleList<int> waiting;
            for (auto r : requests)
                waiting.add (r.getIntersection (owner.getLocalBounds()));
            for (auto p : paints)
                waiting.subtract (p);
            return waiting.isEmpty();
        }

        juce::Component& owner;
        juce::Array<juce::Rectangle<int>> requests;
        juce::Array<juce::Rectangle<int>> paints;
        juce::Image screen;
    };
}
