/*
 * Compares and measures screen captures: whether two pictures match pixel for pixel, how bright
 * one looks on average, and whether one shows a single colour. Each function maps its image once
 * through read-only BitmapData and walks every pixel row by row, after first settling the case of
 * an invalid image.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the screen shows, compared the way a person sees it change.
namespace Pictures
{
    // Pixels read through one bitmap each: Image::getPixelAt maps the
    // image again for every pixel.
    inline bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        // Sizes must match first so the loop below reads the same coordinates in both pictures.
        if (a.getBounds() != b.getBounds())
            return false;

        // Two invalid pictures count as the same; one valid and one invalid do not.
        if (! a.isValid() || ! b.isValid())
            return a.isValid() == b.isValid();

        const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (pa.getPixelColour (x, y) != pb.getPixelColour (x, y))
                    return false;

        return true;
    }

    // Mean perceived brightness, 0 to 1 (0 for no picture).
    inline float meanBrightness (const juce::Image& a)
    {
        if (! a.isValid())
            return 0.0f;

        const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
        double sum = 0.0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                sum += pa.getPixelColour (x, y).getPerceivedBrightness();

        // Averages over every pixel, e.g. a 2×1 picture with one black and one white pixel gives
        // (0 + 1) / 2 = 0.5.
        return (float) (sum / (a.getWidth() * a.getHeight()));
    }

    // True when every pixel matches the top-left one; an invalid picture counts as one colour.
    inline bool isOneColour (const juce::Image& a)
    {
        if (! a.isValid())
            return true;

        const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
        const auto first = pa.getPixelColour (0, 0);

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (pa.getPixelColour (x, y) != first)
                    return false;

        return true;
    }
}
