/*
 * Tests AbstractOverlay's starting state, its rule that only a changed scale lays it out again,
 * and its two embossed-text helpers. A subclass counts resized calls, and Ink records where any
 * non-transparent pixel lands in an ARGB image, so the number of lines and the right edge can be
 * checked against the given width.
 */
#include "overlays/AbstractOverlay.h"

#include <gtest/gtest.h>

namespace
{
    struct CountingOverlay : AbstractOverlay
    {
        // Each call to resized is counted, so the test can tell when setScale lays the overlay out
        // again.
        void resized() override { ++layouts; }
        int layouts = 0;
    };

    // The rows and the rightmost column that hold any ink.
    struct Ink
    {
        // Each field stays at -1 while no pixel has any alpha, which lines() reads as zero lines.
        int top = -1;
        int bottom = -1;
        int right = -1;

        // Lines of text at a line pitch of the font height: one line's ink is
        // never taller than the pitch.
        int lines (int pitch) const { return top < 0 ? 0 : 1 + (bottom - top) / pitch; }
    };

    // Scans the rows top to bottom, so top is the first inked row and bottom is the last. Any
    // alpha above zero counts, including faint anti-aliasing and the highlight.
    Ink inkOf (const juce::Image& image)
    {
        Ink ink;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                {
                    if (ink.top < 0)
                        ink.top = y;
                    ink.bottom = y;
                    ink.right = juce::jmax (ink.right, x);
                }
        return ink;
    }
}

TEST (AbstractOverlay, StartsAtScaleOneBufferedAndOnlyADifferentScaleRelaysOut)
{
    CountingOverlay overlay;
    EXPECT_EQ (overlay.scale, 1.0f);
    // A new overlay already has a cached component image set.
    EXPECT_NE (overlay.getCachedComponentImage(), nullptr);
    EXPECT_TRUE (overlay.getName().isEmpty());

    // Setting the scale it already has causes no layout; only a change from 1 to 1.25 does, and
    // repeating 1.25 does not.
    overlay.setScale (1.0f);
    EXPECT_EQ (overlay.layouts, 0);
    overlay.setScale (1.25f);
    EXPECT_EQ (overlay.layouts, 1);
    EXPECT_EQ (overlay.scale, 1.25f);
    overlay.setScale (1.25f);
    EXPECT_EQ (overlay.layouts, 1);
}

TEST (AbstractOverlay, MultiLineTextWrapsAtTheWidthKeepsItsBreaksAndEmptyTextDrawsNothing)
{
    struct Case
    {
        const char* name;
        const char* text;
        int maxWidth;
        int lines;
    };
    // Ink whose rows span 20 to 45 counts as 1 + 25 / 14 = 2 lines at a pitch of 14. Empty text
    // leaves no ink, so it gives 0 lines and a right edge of -1.
    const Case cases[] = {
        { "one short line", "Short.", 300, 1 },
        { "its own line break", "First.\nSecond.", 300, 2 },
        { "wrapped at words", "Several words that cannot fit on one line.", 120, 2 },
        { "wrapped, own break", "Several words that cannot\nfit.", 120, 3 },
        { "empty", "", 300, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CountingOverlay overlay;
        juce::Image image (juce::Image::ARGB, 400, 200, true);
        {
            juce::Graphics g (image);
            overlay.drawEmbossedMultiLineText (g, c.text, 10, 20, c.maxWidth, juce::Colours::black);
        }

        const auto ink = inkOf (image);
        EXPECT_EQ (ink.lines (14), c.lines);
        // The text starts at x 10, so no ink may reach 10 + maxWidth.
        EXPECT_LT (ink.right, 10 + c.maxWidth);
    }
}

TEST (AbstractOverlay, EmbossedTextStaysInsideItsRectangleWithTheHighlightBelow)
{
    CountingOverlay overlay;
    juce::Image image (juce::Image::ARGB, 400, 40, true);
    {
        juce::Graphics g (image);
        overlay.drawEmbossedText (g, "A sentence far too long for the narrow rectangle it is given here.",
                                  10, 5, 120, 20, 14.0f, false, juce::Justification::centredLeft,
                                  true, juce::Colours::black);
    }

    // Shortened, not spilling out of the rectangle.
    const auto ink = inkOf (image);
    // The long sentence must still make a single line, and its ink must end before x 130, the
    // rectangle's right edge at 10 + 120.
    EXPECT_EQ (ink.lines (14), 1);
    EXPECT_LT (ink.right, 130);

    // The bottom row of ink is the light highlight, one pixel below the text.
    const int bottom = ink.bottom;

    // The bottom inked row must contain a pixel brighter than 200, which is the light highlight
    // and not the black text.
    int lightest = 0;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        const auto p = image.getPixelAt (x, bottom);
        if (p.getAlpha() != 0)
            lightest = juce::jmax (lightest, (int) (p.getBrightness() * 255.0f));
    }
    EXPECT_GT (lightest, 200);
}
