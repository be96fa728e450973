#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the screen shows, compared the way a person sees it change.
namespace Pictures
{
    inline bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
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
}
