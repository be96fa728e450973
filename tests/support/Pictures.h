#pragma once

#include "support/X11Probe.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What the screen shows, compared the way a person sees it change.
namespace Pictures
{
    inline bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    inline bool isOneColour (const juce::Image& a)
    {
        if (! a.isValid())
            return true;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != a.getPixelAt (0, 0))
                    return false;

        return true;
    }

    // Runs between (the message loop, audio blocks) until an area of the
    // screen shows a drawn picture that holds still: not one colour (a window
    // not drawn yet, the editor's opening curtain, all black for its first
    // ticks) and the same in two pictures taken across one run of between.
    // False when that did not come in time.
    inline bool waitForStillPicture (juce::Rectangle<int> area, const std::function<void()>& between, juce::uint32 timeoutMs = 50000)
    {
        const auto end = juce::Time::getMillisecondCounter() + timeoutMs;

        do
        {
            const auto before = X11Probe::screenshot (area);
            between();
            const auto after = X11Probe::screenshot (area);

            if (! isOneColour (after) && samePixels (before, after))
                return true;
        } while (juce::Time::getMillisecondCounter() < end);

        return false;
    }
}
