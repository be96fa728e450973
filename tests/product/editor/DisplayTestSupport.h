#pragma once

// Fixtures for the product panel's display tests: the left column of the
// panel picture with both displays where the product editor puts them, a
// listener that records what a display tells its owner, and pixel readers.

#include "resources/EmbeddedResources.h"
#include "product/editor/LowRelaxDisplay.h"
#include "product/editor/StereoSensitivityDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <vector>

namespace DisplayTest
{
    // floor (k * scale + 0.5), the panel's layout rounding.
    inline int r (double k, float scale) { return (int) std::floor (k * scale + 0.5); }

    // The panel's left column (logo, key-filter window, stereo window) with
    // the two displays at the product editor's positions.
    class Panel : public juce::Component
    {
    public:
        explicit Panel (float scaleToUse = 1.0f)
        {
            addAndMakeVisible (lowRelax);
            addAndMakeVisible (stereo);
            setScale (scaleToUse);
        }

        void setScale (float newScale)
        {
            scale = newScale;
            setSize (r (128, scale), r (280, scale));
            lowRelax.setBounds (r (14, scale), r (67, scale), r (99, scale), r (48, scale));
            stereo.setBounds (r (14, scale), r (191, scale), r (99, scale), r (48, scale));
            lowRelax.setScale (scale);
            stereo.setScale (scale);
            repaint();
        }

        void paint (juce::Graphics& g) override
        {
            namespace R = EmbeddedResources;
            const auto image = scale == 1.5f    ? juce::ImageCache::getFromMemory (R::background150_png, R::background150_pngSize)
                               : scale == 1.25f ? juce::ImageCache::getFromMemory (R::background125_png, R::background125_pngSize)
                                                : juce::ImageCache::getFromMemory (R::background_png, R::background_pngSize);
            g.drawImageAt (image, 0, 0);
            lastClip = g.getClipBounds();
            ++paintCount;
        }

        float scale = 1.0f;
        LowRelaxDisplay lowRelax;
        StereoSensitivityDisplay stereo;
        juce::Rectangle<int> lastClip;
        int paintCount = 0;
    };

    // Records the notifications of an XY display in the order they came.
    struct RecordingListener : public XYSlider::Listener
    {
        void xySliderValueChanged (XYSlider* s) override { record ("change", s); }
        void xySliderDragStarted (XYSlider* s) override { record ("start", s); }
        void xySliderDragEnded (XYSlider* s) override { record ("end", s); }

        void record (const char* what, XYSlider* s)
        {
            // Collapses runs of changes: a drag sends one per mouse move.
            if (! (events.size() > 0 && events[events.size() - 1] == what && juce::String (what) == "change"))
                events.add (what);
            lastSender = s;
        }

        juce::String sequence() const { return events.joinIntoString (","); }

        juce::StringArray events;
        XYSlider* lastSender = nullptr;
    };

    // A component drawn on its own, over transparency.
    inline juce::Image render (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    inline float alpha (const juce::Image& image, int x, int y)
    {
        if (! image.getBounds().contains (x, y))
            return 0.0f;
        return image.getPixelAt (x, y).getFloatAlpha();
    }

    // Label text: near-white and mostly opaque.
    inline bool isLabelPixel (juce::Colour c)
    {
        return c.getAlpha() > 100 && c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() > 150;
    }

    // Curve stroke: clearly blue.
    inline bool isCurvePixel (juce::Colour c)
    {
        return c.getAlpha() > 40 && c.getBlue() > c.getRed() + 60;
    }

    // Magnitude in dB of an n-th order Butterworth high-pass at fc: the kind
    // of curve the key filter shows.
    inline std::vector<double> highPassDb (const double* frequencies, int count, double fc, int order)
    {
        std::vector<double> db ((size_t) count);
        for (int k = 0; k < count; ++k)
        {
            const double ratio = std::pow (frequencies[k] / fc, order);
            db[(size_t) k] = 20.0 * std::log10 (ratio / std::sqrt (1.0 + ratio * ratio));
        }
        return db;
    }
}
