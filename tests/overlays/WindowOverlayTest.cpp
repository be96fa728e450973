/*
 * Tests how WindowOverlay lays itself out and paints at different scales. CountingOverlay counts
 * resized() calls to show whether setScale reran the layout. paintedPanel paints a bare overlay
 * into a cleared image, so single pixels can be checked. The cases fix the margin, content width
 * and text origin per scale, show which looks setScale updates even when the scale is unchanged,
 * and pin down the shape of the panel's top shadow.
 */
#include "OverlayTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    struct CountingOverlay : WindowOverlay
    {
        CountingOverlay() :
            WindowOverlay ("Counting") { setSize (200, 100); }
        void resized() override
        {
            ++layouts;
            WindowOverlay::resized();
        }
        int layouts = 0;
    };

    // Paints a fresh overlay once, with the size set before the scale, into a cleared ARGB image
    // of the same size.
    juce::Image paintedPanel (float scale, int width, int height)
    {
        WindowOverlay overlay ("Panel");
        overlay.setSize (width, height);
        overlay.setScale (scale);

        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        overlay.paint (g);
        return image;
    }

    // The panel's fill colour; every pixel outside the shadow and highlight must match it exactly.
    const juce::Colour panel (0xffeeeeeeu);
}

// The margins are 14 times the scale, rounded, so 17.5 becomes 18. The widths fit 420 times the
// scale less two margins: 525 - 36 = 489.
TEST (WindowOverlay, MarginTextWidthAndOriginFollowTheScale)
{
    struct Case
    {
        float scale;
        int margin;
        int contentWidth;
        juce::Point<int> origin;
    };
    const Case cases[] = {
        { 1.0f, 14, 392, { 14, 0 } },
        { 1.25f, 18, 489, { 18, 0 } },
        { 1.5f, 21, 588, { 21, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        // Coming from another scale, so the layout really runs.
        CountingOverlay overlay;
        // Starts from a different scale, because setScale with an unchanged scale skips the
        // layout.
        overlay.setScale (c.scale == 1.0f ? 1.5f : 1.0f);
        overlay.setScale (c.scale);

        EXPECT_EQ (overlay.margin, c.margin);
        EXPECT_EQ (overlay.contentWidth, c.contentWidth);
        EXPECT_EQ (overlay.textOrigin, c.origin);
    }
}

// A repeated setScale(1.25) must not lay out again. It must still push the scale to the button and
// symbol looks, but leave the overlay look and the big-label look as they were.
TEST (WindowOverlay, TheSameScaleLaysNothingOutButStillReachesTheButtonLooks)
{
    CountingOverlay overlay;
    overlay.setScale (1.25f);
    const int layouts = overlay.layouts;

    overlay.buttonLookAndFeel.scale = 3.0f;
    overlay.symbolLookAndFeel.scale = 3.0f;
    overlay.overlayLookAndFeel.scale = 3.0f;
    overlay.setScale (1.25f);

    EXPECT_EQ (overlay.layouts, layouts);
    EXPECT_EQ (overlay.buttonLookAndFeel.scale, 1.25f);
    EXPECT_EQ (overlay.symbolLookAndFeel.scale, 1.25f);
    // The general look is the dialogs' own business.
    EXPECT_EQ (overlay.overlayLookAndFeel.scale, 3.0f);
    EXPECT_EQ (overlay.bigLabelLookAndFeel.scale, 1.0f);
}

// At scale 1 the shadow fills rows 1 to 3 from column 0. At other scales it fills rows 1 to 4 from
// column 1, with column 0 in the panel colour. Row c.lines is the first plain panel row.
TEST (WindowOverlay, PanelShadowHasFourLinesFromTheLeftEdgeAtOneAndFiveFromXOneOtherwise)
{
    struct Case
    {
        float scale;
        int lines;
        int firstX;
    };
    const Case cases[] = { { 1.0f, 4, 0 }, { 1.25f, 5, 1 }, { 1.5f, 5, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        const auto image = paintedPanel (c.scale, 60, 30);

        // Row 0 is the highlight over the first shadow line; the shadow rows
        // below it get lighter, and the panel starts right after them.
        for (int y = 1; y < c.lines; ++y)
        {
            SCOPED_TRACE (y);
            const auto shade = image.getPixelAt (30, y);
            EXPECT_LT (shade.getRed(), panel.getRed());
            if (y > 1)
            {
                // Lighter going down: each shadow row's red value must exceed that of the row
                // above it.
                EXPECT_LT (image.getPixelAt (30, y - 1).getRed(), shade.getRed());
            }
            EXPECT_NE (image.getPixelAt (c.firstX, y).getARGB(), panel.getARGB());
            if (c.firstX > 0)
            {
                EXPECT_EQ (image.getPixelAt (0, y).getARGB(), panel.getARGB());
            }
        }

        EXPECT_EQ (image.getPixelAt (30, c.lines).getARGB(), panel.getARGB());
        EXPECT_EQ (image.getPixelAt (59, 29).getARGB(), panel.getARGB());
        // The highlight runs over the whole top row, so the top edge is light.
        EXPECT_GT (image.getPixelAt (0, 0).getRed(), image.getPixelAt (30, 1).getRed());
    }
}
