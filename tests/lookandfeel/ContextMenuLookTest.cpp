/*
 * Checks LookAndFeelContextMenu by painting into small images and testing pixels, the darkest grey
 * and the bounds of ink found by a colour test. It also checks the sizes and bounds it reports.
 * The cases cover separator lines for item heights down to zero, the highlight and inactive
 * fading, the tick and sub-menu arrow at scale 1.5, and ideal item sizes across scales and
 * standard heights. They also cover the section header, where a tooltip is placed, and button
 * captions.
 */
#include "OverlayTestSupport.h"

#include "lookandfeel/LookAndFeelContextMenu.h"

#include <gtest/gtest.h>

#include <vector>

using namespace overlaylook;

namespace
{
    // Passes no icon and no text colour to drawPopupMenuItem, so each test names only the flags it
    // varies; tick, sub-menu and shortcut default to off.
    void drawItem (LookAndFeelContextMenu& look, juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
                   bool separator, bool active, bool highlighted, bool ticked = false, bool subMenu = false,
                   const juce::String& shortcut = {})
    {
        look.drawPopupMenuItem (g, area, separator, active, highlighted, ticked, subMenu, text, shortcut, nullptr, nullptr);
    }

    // Starts at 255, so an empty area or one left white reads 255; a lower result means darker ink
    // somewhere in the area.
    int darkest (const juce::Image& image, juce::Rectangle<int> area)
    {
        int result = 255;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                result = juce::jmin (result, grey (image.getPixelAt (x, y)));
        return result;
    }
}

TEST (ContextMenuLook, SeparatorDrawsItsTwoLinesInsideTheItem)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> area;
        std::vector<int> darkRows;  // rows holding the 0x20000000 line
        std::vector<int> lightRows; // rows holding the 0x10ffffff line
    };

    // The dark row is the item's top plus half its height minus one, kept inside the item, with
    // the light row just below. For example, 20 high at 0 gives rows 9 and 10, and 21 high at 30
    // gives 30 + 10 - 1 = 39 and 40. At 1 high only the dark row fits, on row 30, and at 0 high
    // nothing may be drawn.
    const std::vector<Case> cases = {
        { "20 high", { 0, 0, 100, 20 }, { 9 }, { 10 } },
        { "21 high, lower down", { 0, 30, 100, 21 }, { 39 }, { 40 } },
        { "2 high", { 0, 30, 100, 2 }, { 30 }, { 31 } },
        { "1 high", { 0, 30, 100, 1 }, { 30 }, {} },
        { "0 high", { 0, 30, 100, 0 }, {}, {} },
    };

    LookAndFeelContextMenu look;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = paintImage (100, 60, [&] (juce::Graphics& g)
                                       { drawItem (look, g, c.area, {}, true, true, false); });

        for (int y = 0; y < image.getHeight(); ++y)
        {
            // A row in neither list must match transparent black across the whole 100 x 60 image,
            // so a stray mark anywhere, even outside the item, fails the case.
            const auto isDark = std::find (c.darkRows.begin(), c.darkRows.end(), y) != c.darkRows.end();
            const auto isLight = std::find (c.lightRows.begin(), c.lightRows.end(), y) != c.lightRows.end();

            for (int x = 0; x < image.getWidth(); ++x)
            {
                // The lines are inset 4 at each end of the 100-wide item: x 4 to 95, 92 pixels.
                const auto inLine = x >= 4 && x <= 95;
                const auto expected = inLine && isDark    ? juce::Colour (0x20000000)
                                      : inLine && isLight ? juce::Colour (0x10ffffff)
                                                          : juce::Colours::transparentBlack;

                if (! near (pixel (image, x, y), expected, 1))
                {
                    ADD_FAILURE() << "pixel " << x << ", " << y << " is " << pixel (image, x, y).toString();
                    // Stops at the first wrong pixel, so one fault reports once instead of once
                    // per pixel; later cases are not run.
                    return;
                }
            }
        }
    }
}

TEST (ContextMenuLook, HighlightedAndInactiveItems)
{
    struct Case
    {
        const char* name;
        bool active;
        bool highlighted;
        int minDarkest; // text black, faded to 0.3 when inactive
        int maxDarkest;
    };

    // On white: black text, or black at 0.3 over white (about 178) when
    // inactive; on the e0e0e0 highlight, black at 0.3 gives about 157.
    const Case cases[] = {
        { "plain", true, false, 0, 40 },
        { "inactive", false, false, 160, 195 },
        { "highlighted", true, true, 0, 40 },
        { "highlighted and inactive", false, true, 140, 175 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LookAndFeelContextMenu look;
        const juce::Rectangle<int> area (0, 0, 200, 24);
        const auto image = paintImage (
            200, 24, [&] (juce::Graphics& g)
            { drawItem (look, g, area, "Paste state", false, c.active, c.highlighted); },
            juce::Colours::white);

        // The highlight fills the item less a one-pixel margin.
        EXPECT_EQ (pixel (image, 1, 1), c.highlighted ? juce::Colour (0xffe0e0e0) : juce::Colours::white);
        EXPECT_EQ (pixel (image, 0, 0), juce::Colours::white);

        const auto d = darkest (image, area);
        EXPECT_GE (d, c.minDarkest);
        EXPECT_LE (d, c.maxDarkest);

        // The text starts right of the icon column: (5 x 22) / 4 = 27 past the margin.
        const auto text = findInk (image, area, [] (juce::Colour p)
                                   { return grey (p) < 200; });
        // The margin of 1 plus the 27 of the icon column gives 28 as the earliest column; up to 4
        // more allows for the first glyph's left bearing.
        EXPECT_GE (text.bounds.getX(), 28);
        EXPECT_LE (text.bounds.getX(), 32);
    }
}

TEST (ContextMenuLook, TickSubMenuArrowAndShortcutShareTheItem)
{
    LookAndFeelContextMenu look;
    look.scale = 1.5f;
    const juce::Rectangle<int> area (0, 0, 300, 33);

    // Ticked and with a sub-menu at scale 1.5, on a 33-high item.
    const auto image = paintImage (
        300, 33, [&] (juce::Graphics& g)
        { drawItem (look, g, area, "Scale", false, true, false, true, true); },
        juce::Colours::white);

    // The tick fills the icon box (1 + 6, 1 + 6, 38 - 12, 31 - 12).
    const auto tick = findInk (image, { 0, 0, 40, 33 }, [] (juce::Colour p)
                               { return grey (p) < 128; });
    EXPECT_GT (tick.count, 20);
    // Left edge 1 + 6 = 7, right edge 7 + (38 - 12) = 33.
    EXPECT_GE (tick.bounds.getX(), 7);
    EXPECT_LE (tick.bounds.getRight(), 33);

    // The sub-menu arrow hugs the right edge, vertically centred.
    const auto arrow = findInk (image, { 280, 0, 20, 33 }, [] (juce::Colour p)
                                { return grey (p) < 128; });
    EXPECT_GT (arrow.count, 10);
    EXPECT_NEAR (arrow.centreY, 16.0, 1.0); // r top 1 + 31 / 2
    EXPECT_GE (arrow.bounds.getX(), 280);
}

TEST (ContextMenuLook, IdealItemSizes)
{
    LookAndFeelContextMenu look;
    int w = 0, h = 0;

    // A separator ignores its text: 50 wide, 10 high with no standard height and 12 with a
    // standard height of 24.
    look.getIdealPopupMenuItemSize ({}, true, 0, w, h);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 10);
    look.getIdealPopupMenuItemSize ({}, true, 24, w, h);
    EXPECT_EQ (h, 12);

    struct Case
    {
        float scale;
        int standardHeight;
        int expectedHeight;
    };
    const Case cases[] = {
        { 1.0f, 0, 21 },  // 14 x 1.5
        { 1.25f, 0, 26 }, // 17.5 x 1.5 = 26.25
        { 1.5f, 0, 32 },  // 21 x 1.5 = 31.5, half to even
        { 1.5f, 20, 23 }, // font limited to 20 / 1.3
        { 1.0f, 40, 21 }, // a taller standard height leaves the font alone
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + " / " + juce::String (c.standardHeight));
        look.scale = c.scale;
        look.getIdealPopupMenuItemSize ("Rename instance", false, c.standardHeight, w, h);
        EXPECT_EQ (h, c.expectedHeight);

        // Rebuilds the expected font height as 14 x scale, capped at standardHeight / 1.3 when one
        // is given. For example, 1.5 with 20 gives min(21, 15.38) = 15.38, and 15.38 x 1.5 = 23.08
        // rounds to the 23 expected above. The expected width is that text's width plus twice the
        // item height.
        const auto textWidth = look.getPopupMenuFont().withHeight (juce::jmin (14.0f * c.scale,
                                                                               c.standardHeight > 0 ? (float) c.standardHeight / 1.3f : 1000.0f))
                                   .getStringWidthFloat ("Rename instance");
        EXPECT_NEAR (w, textWidth + 2 * h, 1.0);
    }
}

TEST (ContextMenuLook, SectionHeaderScalesItsInsetAndFont)
{
    LookAndFeelContextMenu look;
    look.scale = 1.5f;

    const auto image = paintImage (
        200, 40, [&] (juce::Graphics& g)
        { look.drawPopupMenuSectionHeader (g, { 0, 0, 200, 40 }, "Presets"); },
        juce::Colours::white);

    // Bottom-left in (6, 0, 188, 32).
    const auto text = findInk (image, image.getBounds(), [] (juce::Colour p)
                               { return grey (p) < 128; });
    ASSERT_GT (text.count, 20);
    EXPECT_GE (text.bounds.getX(), 6);
    // Up to 3 pixels past the inset of 6 allows for the first glyph's bearing.
    EXPECT_LE (text.bounds.getX(), 9);
    // The text sits on the box's bottom edge at 32 and must not cross it; 24 as the lowest bottom
    // keeps it from floating near the top.
    EXPECT_LE (text.bounds.getBottom(), 32);
    EXPECT_GE (text.bounds.getBottom(), 24);
}

TEST (ContextMenuLook, TooltipIsSixLargerThanItsTextAndInsideTheParentArea)
{
    LookAndFeelContextMenu look;
    const auto layout = LookAndFeelContextMenu::layoutTooltipText ("Copy A to B", juce::Colours::black);

    const auto tip = look.getTooltipBounds ("Copy A to B", { 500, 300 }, { 0, 0, 1280, 800 });
    // Within a 1280 x 800 area the tip comes back at the area's origin, not at the given position,
    // 6 wider and 6 higher than its laid-out text.
    EXPECT_EQ (tip, juce::Rectangle<int> (0, 0, (int) (layout.getWidth() + 6), (int) (layout.getHeight() + 6)));

    // Tooltip text does not scale.
    look.scale = 1.5f;
    EXPECT_EQ (look.getTooltipBounds ("Copy A to B", { 500, 300 }, { 0, 0, 1280, 800 }), tip);

    // A display left of and below the origin: the tip moves just inside it.
    const juce::Rectangle<int> leftDisplay (-1024, 100, 1024, 768);
    const auto moved = look.getTooltipBounds ("Copy A to B", { 500, 300 }, leftDisplay);
    EXPECT_TRUE (leftDisplay.contains (moved));
    // The tip's right edge meets the display's right edge at x 0, and its top the display's top at
    // 100.
    EXPECT_EQ (moved.getPosition(), juce::Point<int> (-tip.getWidth(), 100));

    // Wraps at 200.
    const auto wrapped = look.getTooltipBounds (juce::String::repeatedString ("word ", 40), {}, { 0, 0, 1280, 800 });
    // 200 of wrapped text plus the 6 of padding.
    EXPECT_LE (wrapped.getWidth(), 206);
}

TEST (ContextMenuLook, ButtonsShowOnlyTheirCaption)
{
    LookAndFeelContextMenu look;
    juce::TextButton button ("Save");
    button.setLookAndFeel (&look);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    button.setBounds (0, 0, 80, 24);

    const auto image = snapshot (button);
    // Nothing but the caption and its shadow: the corners stay empty.
    EXPECT_EQ (pixel (image, 1, 1).getAlpha(), 0);
    EXPECT_EQ (pixel (image, 78, 22).getAlpha(), 0);
    // More than 10 nearly opaque pixels show that the caption itself is drawn, not just its
    // shadow.
    EXPECT_GT (findInk (image, image.getBounds(), [] (juce::Colour p)
                        { return p.getAlpha() > 200; })
                   .count,
               10);

    // Disabled: half alpha for the caption, full 0x55 for its shadow.
    button.setEnabled (false);
    const auto disabled = snapshot (button);
    int maxAlpha = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x)
            maxAlpha = juce::jmax (maxAlpha, (int) disabled.getPixelAt (x, y).getAlpha());
    // Caption over shadow composites to less than the sum 0x80 + 0x55; reaching at least 0x80
    // shows the faded caption is still drawn.
    EXPECT_LE (maxAlpha, 0x80 + 0x55);
    EXPECT_GE (maxAlpha, 0x80);
    button.setLookAndFeel (nullptr);

    // A toggle's width fits its caption plus the tick space.
    juce::ToggleButton toggle ("Snap");
    toggle.setLookAndFeel (&look);
    toggle.setBounds (10, 10, 10, 20);
    look.changeToggleButtonWidthToFitText (toggle);
    EXPECT_EQ (toggle.getBounds().getPosition(), juce::Point<int> (10, 10));
    // The 12-point caption width is rounded up, then 20 for the tick space and 8 more are added: a
    // caption 24.3 wide would give 25 + 28 = 53.
    EXPECT_EQ (toggle.getWidth(), (int) std::ceil (juce::Font (12.0f).getStringWidthFloat ("Snap")) + 20 + 8);
    toggle.setLookAndFeel (nullptr);
}
