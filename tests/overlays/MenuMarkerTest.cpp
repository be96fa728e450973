#include "overlays/MenuMarker.h"

#include <gtest/gtest.h>

namespace
{
    juce::Image render (MenuMarker& m, int w, int h)
    {
        m.setBounds (0, 0, w, h);
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        m.paintEntireComponent (g, false);
        return image;
    }

    bool isBlue (juce::Colour c) { return c.getAlpha() > 200 && c.getBlue() > 200 && c.getRed() < 80; }
    bool isWhite (juce::Colour c) { return c.getAlpha() > 200 && c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; }
}

TEST (MenuMarker, BlueDiscWithAWhiteMarkDownItsMiddle)
{
    struct Case
    {
        int w, h;
    };
    const std::vector<Case> cases { { 10, 10 }, { 15, 15 }, { 24, 12 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        MenuMarker m;
        const auto image = render (m, c.w, c.h);

        // Outside the disc: nothing.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (c.w - 1, c.h - 1).getAlpha(), 0);

        // The disc is blue left and right of the mark.
        EXPECT_TRUE (isBlue (image.getPixelAt (c.w / 2 - c.h / 4 - 1, c.h / 2)));
        EXPECT_TRUE (isBlue (image.getPixelAt (c.w / 2 + c.h / 4 + 1, c.h / 2)));

        // The exclamation mark: white in the middle columns, in the upper
        // part (its bar) and the lower part (its dot).
        bool whiteAbove = false, whiteBelow = false;
        for (int x = c.w / 2 - 1; x <= c.w / 2; ++x)
        {
            for (int y = 0; y < c.h / 2; ++y)
                whiteAbove |= isWhite (image.getPixelAt (x, y));
            for (int y = c.h * 3 / 4; y < c.h; ++y)
                whiteBelow |= isWhite (image.getPixelAt (x, y));
        }
        EXPECT_TRUE (whiteAbove);
        EXPECT_TRUE (whiteBelow);
    }
}
