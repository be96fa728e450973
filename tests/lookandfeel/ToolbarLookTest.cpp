/*
 * Tests the toolbar look-and-feel classes by painting into images and by recording each glyph draw
 * with its colour, font height and position. The tests cover bevel box shades, the text shadows on
 * buttons and toggles, the A/B letter variants, symbol glyph heights, tooltip placement, per-box
 * menu colours, menu separators and menu item sizes. Helpers such as paintImage, snapshot, pixel,
 * near, grey, findInk, recordGlyphs, sameImage, hasDisplay and scales are not defined here; they
 * come through the includes and the overlaylook namespace. Each component that is given a look has
 * it cleared before the look goes out of scope.
 */
#include "OverlayTestSupport.h"

#include "lookandfeel/LookAndFeelToolbar.h"
#include "lookandfeel/LookAndFeelToolbarAB.h"
#include "lookandfeel/LookAndFeelToolbarBA.h"
#include "lookandfeel/LookAndFeelToolbarSymbol.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace overlaylook;

namespace
{
    // Linear interpolation between two colours, as a vertical gradient gives it
    // at one pixel row.
    juce::Colour between (juce::Colour a, juce::Colour b, float t)
    {
        // Clamping t means that a sample computed past a gradient's end gives that end's colour
        // instead of extrapolating.
        return a.interpolatedWith (b, juce::jlimit (0.0f, 1.0f, t));
    }

    // The base grey ff666666 has brightness 0.4.
    juce::Colour shade (double factor, double alpha = 1.0)
    {
        // Turns a brightness factor into an opaque or translucent grey. For example, factor 0.52
        // gives lround(255 x 0.4 x 0.52) = lround(53.04) = 53, and alpha 0.5 gives lround(127.5) =
        // 128.
        const auto level = (juce::uint8) std::lround (255.0 * 0.4 * factor);
        return juce::Colour (level, level, level, (juce::uint8) std::lround (255.0 * alpha));
    }

    // Returns the brightest grey value in the half-open area (its right and bottom edges are
    // excluded), or 0 for an empty area.
    int maxGrey (const juce::Image& image, juce::Rectangle<int> area)
    {
        int result = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                result = juce::jmax (result, grey (image.getPixelAt (x, y)));
        return result;
    }
}

TEST (ToolbarLook, BevelBoxShowsItsFiveShadesAndTheBase)
{
    // Brightness factors of c0 ... c5 (c0 is the base, 1.0, released).
    struct Case
    {
        const char* name;
        bool down;
        bool enabled;
        double c0, c1, c2, c3, c4, c5;
        double c1Alpha;
    };

    // Pressed multiplies each shade by 0.7 and disabled multiplies by 0.5, except that disabled
    // leaves c1's factor alone and halves its alpha instead. So pressed and disabled gives c0 0.35
    // and c2..c5 times 0.35, while c1 is 0.52 x 0.7 at alpha 0.5.
    const Case cases[] = {
        { "released", false, true, 1.0, 0.52, 0.34, 0.7, 0.64, 0.36, 1.0 },
        { "pressed", true, true, 0.7, 0.52 * 0.7, 0.34 * 0.7, 0.7 * 0.7, 0.64 * 0.7, 0.36 * 0.7, 1.0 },
        { "disabled", false, false, 0.5, 0.52, 0.34 * 0.5, 0.7 * 0.5, 0.64 * 0.5, 0.36 * 0.5, 0.5 },
        { "pressed and disabled", true, false, 0.7 * 0.5, 0.52 * 0.7, 0.34 * 0.35, 0.7 * 0.35, 0.64 * 0.35, 0.36 * 0.35, 0.5 },
    };

    // A 200 x 100 box: the outer layer (c1 to c2) shows in the right column
    // and the bottom row, the middle one (c0 to c3) in the left column and the
    // top row, the inner one (c4 to c5) everywhere else.
    for (float s : scales)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (s));
            LookAndFeelToolbar look;
            look.scale = s;

            const auto image = paintImage (200, 100, [&] (juce::Graphics& g)
                                           { look.drawBevelBox (g, c.down, c.enabled, juce::Colour (0xff666666), 200.0f, 100.0f); });

            // Each expected colour is a gradient value at the sampled pixel's centre. For example,
            // c3 at row 90 uses t = 89.5 / 96 (about 0.93), so it is almost pure c3. c1 gets a
            // wider tolerance of 4 because it blends a translucent end into an opaque one.
            const struct
            {
                const char* shade;
                int x, y;
                juce::Colour expected;
                int tolerance;
            } samples[] = {
                { "c0", 100, 1, between (shade (c.c0), shade (c.c3), 0.5f / 96.0f), 1 },
                { "c3", 1, 90, between (shade (c.c0), shade (c.c3), 89.5f / 96.0f), 1 },
                { "c4", 100, 2, between (shade (c.c4), shade (c.c5), 0.5f / 95.0f), 1 },
                { "c5", 100, 98, shade (c.c5), 1 },
                { "c2", 100, 99, shade (c.c2), 1 },
                { "c1", 198, 10, between (shade (c.c1, c.c1Alpha), shade (c.c2), 9.5f / 98.0f), 4 },
            };

            // near is given one unit more than each listed tolerance.
            for (const auto& sample : samples)
                EXPECT_TRUE (near (pixel (image, sample.x, sample.y), sample.expected, sample.tolerance + 1))
                    << sample.shade << ": " << pixel (image, sample.x, sample.y).toString()
                    << " expected " << sample.expected.toString();

            // The test requires the outermost left column, right column and top row to stay
            // untouched (alpha 0) at these points.
            EXPECT_EQ (pixel (image, 0, 50).getAlpha(), 0);
            EXPECT_EQ (pixel (image, 199, 50).getAlpha(), 0);
            EXPECT_EQ (pixel (image, 100, 0).getAlpha(), 0);
        }
    }
}

TEST (ToolbarLook, ToggleThatIsOnPaintsLikeAPressedOne)
{
    LookAndFeelToolbar look;
    juce::ToggleButton toggle ("A > B");
    toggle.setLookAndFeel (&look);
    toggle.setBounds (0, 0, 56, 22);

    // The three snapshots are released, pressed, and toggled on. The test requires the toggled-on
    // image to match the pressed one exactly and to differ from the released one.
    const auto released = snapshot (toggle);
    toggle.setState (juce::Button::buttonDown);
    const auto pressed = snapshot (toggle);
    // The button goes back to normal before the toggle state is set, so the "on" snapshot is not
    // also a pressed one.
    toggle.setState (juce::Button::buttonNormal);
    toggle.setToggleState (true, juce::dontSendNotification);
    const auto on = snapshot (toggle);

    EXPECT_TRUE (sameImage (on, pressed));
    EXPECT_FALSE (sameImage (on, released));

    // Disabled: the painting runs at half opacity (the box, dimmed by its own
    // rule, shows at half alpha) and the text colour has half alpha on top, a
    // quarter in all.
    juce::ToggleButton bare ("HH");
    bare.setLookAndFeel (&look);
    bare.setBounds (0, 0, 60, 30);
    bare.setEnabled (false);
    // The centre of the disabled box must come out at about alpha 128, allowing a difference of 2.
    EXPECT_NEAR (pixel (snapshot (bare), 30, 15).getAlpha(), 128, 2);
    const auto glyphs = recordGlyphs (bare);
    // Four glyphs means the shadow copy of "HH" followed by the text copy, so index 2 is the first
    // text glyph. Its recorded colour carries only the text colour's half alpha.
    ASSERT_EQ (glyphs.size(), 4u);
    EXPECT_EQ (glyphs[2].colour, juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    bare.setLookAndFeel (nullptr);

    // A text button's body follows only the mouse.
    juce::TextButton button ("A < B");
    button.setLookAndFeel (&look);
    button.setBounds (0, 0, 56, 22);
    const auto up = snapshot (button);
    // Unlike the toggle, turning a text button's toggle state on must leave its image identical.
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (sameImage (snapshot (button), up));

    toggle.setLookAndFeel (nullptr);
    button.setLookAndFeel (nullptr);
}

TEST (ToolbarLook, ButtonTextHasItsShadowOneRightOneBelow)
{
    LookAndFeelToolbar look;
    juce::TextButton button ("HH");
    button.setLookAndFeel (&look);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setBounds (0, 0, 60, 30);

    const auto image = snapshot (button);
    // Keeps only nearly opaque, bright pixels, which is the white text and not its dark shadow.
    // Their centre must lie within 1.5 px of the 60 px button's middle.
    const auto text = findInk (image, image.getBounds(), [] (juce::Colour p)
                               { return p.getAlpha() > 200 && grey (p) > 200; });
    ASSERT_GT (text.count, 10);
    EXPECT_NEAR (text.centreX, 30.0, 1.5);

    // The shadow copy in (2, 5, 58, 22), the text in (1, 4, 58, 22).
    const auto glyphs = recordGlyphs (button);
    ASSERT_EQ (glyphs.size(), 4u);
    EXPECT_EQ (glyphs[0].colour, juce::Colour (0x55000000));
    EXPECT_EQ (glyphs[2].colour, juce::Colours::white);
    EXPECT_FLOAT_EQ (glyphs[2].fontHeight, 14.0f);

    // Shadow glyph i and text glyph i + 2 must be exactly one pixel apart in each direction.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ (glyphs[i].position - glyphs[i + 2].position, juce::Point<float> (1.0f, 1.0f));

    // The font height follows the scale: 14 x 1.5 = 21.
    look.scale = 1.5f;
    EXPECT_FLOAT_EQ (recordGlyphs (button)[0].fontHeight, 21.0f);

    // Disabling halves only the text's alpha, to 0x80; the shadow colour stays 0x55000000.
    button.setEnabled (false);
    EXPECT_EQ (recordGlyphs (button)[2].colour.getAlpha(), 0x80);
    EXPECT_EQ (recordGlyphs (button)[0].colour, juce::Colour (0x55000000));
    button.setLookAndFeel (nullptr);
}

TEST (ToolbarLook, AbSwitchDrawsTheBrightLetterOnItsSide)
{
    struct Case
    {
        const char* name;
        bool brightOnLeft;
    };

    for (float s : scales)
    {
        for (const auto& c : { Case { "AB", true }, Case { "BA", false } })
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (s));

            std::unique_ptr<LookAndFeelToolbar> look;
            if (c.brightOnLeft) look = std::make_unique<LookAndFeelToolbarAB>();
            else look = std::make_unique<LookAndFeelToolbarBA>();
            look->scale = s;

            juce::ToggleButton toggle;
            toggle.setLookAndFeel (look.get());
            // The bounds are truncated after scaling. At s = 1.25 the toggle is 50 x 27.
            toggle.setBounds (0, 0, (int) (40 * s), (int) (22 * s));

            const auto w = toggle.getWidth();
            // The letter offset is truncated too: 5.5 x 1.25 = 6.875 gives o = 6.
            const auto o = (int) (5.5f * s);
            const auto image = snapshot (toggle);
            const juce::Rectangle<int> left (0, 0, w / 2, toggle.getHeight());
            // The right half takes any odd column: w - w / 2 covers w fully.
            const juce::Rectangle<int> right (w / 2, 0, w - w / 2, toggle.getHeight());

            // Opaque white on one side, white at alpha 0x7f over the dark box
            // on the other.
            const auto brightSide = c.brightOnLeft ? left : right;
            const auto dimSide = c.brightOnLeft ? right : left;
            // These thresholds separate opaque white (245 or more) from white at alpha 0x7f
            // blended over the dark box (120 to 200).
            EXPECT_GE (maxGrey (image, brightSide), 245);
            EXPECT_GE (maxGrey (image, dimSide), 120);
            EXPECT_LE (maxGrey (image, dimSide), 200);

            // Each letter is centred o pixels off the middle of its text box,
            // which starts at 1 - o or 1 + o and is w - 2 wide.
            const auto bright = findInk (image, image.getBounds(), [] (juce::Colour p)
                                         { return grey (p) > 240; });
            const auto expectedX = w / 2.0 + (c.brightOnLeft ? -o : o);
            EXPECT_NEAR (bright.centreX, expectedX, 2.0);

            // The letters ignore the toggle state; only the box follows the mouse.
            toggle.setToggleState (true, juce::dontSendNotification);
            EXPECT_TRUE (sameImage (snapshot (toggle), image));
            toggle.setState (juce::Button::buttonDown);
            EXPECT_FALSE (sameImage (snapshot (toggle), image));

            toggle.setLookAndFeel (nullptr);
        }
    }
}

TEST (ToolbarLook, AbLetterColoursEnabledAndDisabled)
{
    struct Case
    {
        const char* name;
        std::unique_ptr<LookAndFeelToolbar> look;
        bool enabled;
        juce::uint32 colours[4]; // A shadow, A, B shadow, B
    };

    // Each case owns its look through a unique_ptr, so the array is walked by reference. In the
    // disabled cases each letter's alpha is halved (0xff to 0x80, 0x7f to 0x40), while both
    // shadows stay 0x55000000.
    Case cases[] = {
        { "AB", std::make_unique<LookAndFeelToolbarAB>(), true, { 0x55000000, 0xffffffff, 0x55000000, 0x7fffffff } },
        { "AB disabled", std::make_unique<LookAndFeelToolbarAB>(), false, { 0x55000000, 0x80ffffff, 0x55000000, 0x40ffffff } },
        { "BA", std::make_unique<LookAndFeelToolbarBA>(), true, { 0x55000000, 0x7fffffff, 0x55000000, 0xffffffff } },
        { "BA disabled", std::make_unique<LookAndFeelToolbarBA>(), false, { 0x55000000, 0x40ffffff, 0x55000000, 0x80ffffff } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.look->scale = 1.25f;

        juce::ToggleButton toggle;
        toggle.setLookAndFeel (c.look.get());
        toggle.setBounds (0, 0, 50, 28);
        toggle.setEnabled (c.enabled);

        const auto glyphs = recordGlyphs (toggle);
        ASSERT_EQ (glyphs.size(), 4u);

        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ (glyphs[i].colour.getARGB(), c.colours[i]) << i;
            // All four glyphs, shadows included, use the scaled height 14 x 1.25 = 17.5.
            EXPECT_FLOAT_EQ (glyphs[i].fontHeight, 14.0f * 1.25f);
        }

        toggle.setLookAndFeel (nullptr);
    }
}

TEST (ToolbarLook, SymbolGlyphHeightsFollowTheGlyph)
{
    struct Case
    {
        juce::juce_wchar glyph;
        float height;
    };
    // Single-character labels map to their own heights in this table; the heights are multiplied
    // by the look's scale.
    const Case cases[] = {
        { 0xf060, 10.0f },
        { 0xf061, 10.0f },
        { 0xf062, 10.0f },
        { 0xf063, 10.0f },
        { 0xf0d8, 10.0f },
        { 0xf27e, 13.0f },
        { 0xf004, 10.0f },
        { 0xf128, 12.4f },
        { 0xf013, 12.4f },
        { 0xf0d7, 12.4f },
    };

    for (float s : scales)
    {
        LookAndFeelToolbarSymbol look;
        look.scale = s;

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String::toHexString ((int) c.glyph) + " at " + juce::String (s));

            juce::ToggleButton toggle (juce::String::charToString (c.glyph));
            toggle.setLookAndFeel (&look);
            toggle.setBounds (0, 0, (int) (26 * s), (int) (22 * s));

            const auto glyphs = recordGlyphs (toggle);
            // Two glyphs means a translucent black shadow followed by the white symbol.
            ASSERT_EQ (glyphs.size(), 2u);
            EXPECT_EQ (glyphs[0].colour, juce::Colour (0x99000000));
            EXPECT_EQ (glyphs[1].colour, juce::Colours::white);
            EXPECT_EQ (glyphs[1].typefaceName, "FontAwesome");

            // The tolerance absorbs the float rounding of height x scale.
            for (const auto& glyph : glyphs)
                EXPECT_NEAR (glyph.fontHeight, c.height * s, 1.0e-4f);

            toggle.setLookAndFeel (nullptr);
        }
    }

    // The help button's "on" colour shows while the toggle is on.
    LookAndFeelToolbarSymbol look;
    juce::ToggleButton help (juce::String::charToString (0xf128));
    help.setLookAndFeel (&look);
    help.setBounds (0, 0, 26, 22);
    // The colour set under textColourOnId must be the one used for the symbol while the toggle is
    // on.
    help.setColour (juce::TextButton::textColourOnId, juce::Colours::orange);
    help.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (recordGlyphs (help)[1].colour, juce::Colours::orange);
    help.setLookAndFeel (nullptr);

    // A text of several characters is not one of the table's glyphs.
    juce::ToggleButton several (juce::String::charToString (0xf060) + juce::String::charToString (0xf060));
    several.setLookAndFeel (&look);
    several.setBounds (0, 0, 40, 22);
    // A two-character label falls back to 12.4, even though the single character alone maps to 10.
    EXPECT_FLOAT_EQ (recordGlyphs (several)[0].fontHeight, 12.4f);
    several.setLookAndFeel (nullptr);
}

TEST (ToolbarLook, TooltipOpensBelowRightOfTheMouseAndStaysInsideTheArea)
{
    const juce::Rectangle<int> screen (0, 0, 1280, 800);

    for (float s : scales)
    {
        SCOPED_TRACE (s);
        LookAndFeelToolbar look;
        look.scale = s;

        juce::TextLayout layout;
        look.layoutTooltipText (layout, "Copy A to B", juce::Colours::black);
        // Offset and padding are each truncated on their own after scaling. At s = 1 the tip sits
        // 10 px right of and below the mouse and is the text width + 16 by the text height + 8.
        const auto offset = (int) (10.5f * s);
        const auto size = juce::Point<int> ((int) layout.getWidth() + (int) (16.5f * s),
                                            (int) layout.getHeight() + (int) (8.5f * s));

        // Where there is room: below and right of the mouse, margins around the text.
        const auto tip = look.getTooltipBounds ("Copy A to B", { 300, 200 }, screen);
        EXPECT_EQ (tip, juce::Rectangle<int> (300 + offset, 200 + offset, size.x, size.y));
        EXPECT_GT (layout.getWidth(), 40.0f * s);
        EXPECT_LT (layout.getHeight(), 2.0f * 13.0f * s); // one line

        struct Near
        {
            const char* edge;
            juce::Point<int> mouse;
        };
        // For mice near each edge or corner, the tip must move to fit inside the area, must not
        // cover the mouse, and must keep its size.
        const Near cases[] = {
            { "right edge", { 1275, 200 } },
            { "bottom edge", { 300, 795 } },
            { "bottom-right corner", { 1279, 799 } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.edge);
            const auto moved = look.getTooltipBounds ("Copy A to B", c.mouse, screen);
            EXPECT_TRUE (screen.contains (moved)) << moved.toString();
            EXPECT_FALSE (moved.contains (c.mouse)) << moved.toString();
            EXPECT_EQ (moved.getWidth(), size.x);
            EXPECT_EQ (moved.getHeight(), size.y);
        }

        // Inside a parent component's own area as well.
        const juce::Rectangle<int> parent (0, 0, 200, 150);
        // A parent's own area is honoured as the limit too, for a mouse near its bottom-right
        // corner.
        EXPECT_TRUE (parent.contains (look.getTooltipBounds ("Copy A to B", { 190, 140 }, parent)));
    }

    // Long tips wrap at 360 x scale and are centred.
    LookAndFeelToolbar look;
    // With the look's scale left unset, the width bound is the wrap width plus the 16 of padding
    // at scale 1. A height above three 13 px lines shows that the text wrapped.
    const auto wrapped = look.getTooltipBounds (juce::String::repeatedString ("word ", 50), {}, screen);
    EXPECT_LE (wrapped.getWidth(), 360 + 16);
    EXPECT_GT (wrapped.getHeight(), 3 * 13);
}

TEST (ToolbarLook, ComboBoxColourReachesOnlyThatBoxsMenu)
{
    LookAndFeelToolbar look;
    // 0xff323232 is the look's own menu background, which every case below falls back to.
    const auto ownColour = look.findColour (juce::PopupMenu::backgroundColourId);
    ASSERT_EQ (ownColour, juce::Colour (0xff323232));

    juce::ComboBox redBox, plainBox;
    redBox.setColour (juce::PopupMenu::backgroundColourId, juce::Colours::darkred);

    for (auto* box : { &redBox, &plainBox })
    {
        box->setLookAndFeel (&look);
        box->setBounds (0, 0, 150, 24);
        box->addItem ("Default", 1);
        box->setSelectedId (1);
    }

    // Painting a box changes nothing in the look.
    snapshot (redBox);
    // Painting a box with its own colour must not write that colour into the shared look.
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId), ownColour);

    // Paints a menu background as the look would for a menu opened from target, then reads its
    // middle pixel. A null target leaves the options without one.
    const auto menuBackground = [&] (juce::Component* target)
    {
        auto options = juce::PopupMenu::Options();
        if (target != nullptr)
            options = options.withTargetComponent (target);

        const auto image = paintImage (100, 60, [&] (juce::Graphics& g)
                                       { look.drawPopupMenuBackgroundWithOptions (g, 100, 60, options); });
        return pixel (image, 50, 30);
    };

    juce::Label notABox;
    EXPECT_EQ (menuBackground (&redBox), juce::Colours::darkred);
    EXPECT_EQ (menuBackground (&plainBox), ownColour);
    // A target that is not a ComboBox uses the look's colour even though it is a component.
    EXPECT_EQ (menuBackground (&notABox), ownColour);
    EXPECT_EQ (menuBackground (nullptr), ownColour);

    // The scroll arrows of the red box's menu fade from its colour too.
    auto options = juce::PopupMenu::Options().withTargetComponent (&redBox);
    const auto arrow = paintImage (100, 20, [&] (juce::Graphics& g)
                                   { look.drawPopupMenuUpDownArrowWithOptions (g, 100, 20, true, options); });
    // The arrow strip is drawn from the red box's colour at its left end.
    EXPECT_EQ (pixel (arrow, 5, 5), juce::Colours::darkred);

    // The box itself: the bevelled body, never drawn down.
    const auto up = snapshot (plainBox);
    // Row 2 of the box's body must match the released bevel's c4 factor of 0.64, allowing a
    // difference of 2.
    EXPECT_TRUE (near (pixel (up, 75, 2), shade (0.64), 2)) << pixel (up, 75, 2).toString();

    for (auto* box : { &redBox, &plainBox })
        box->setLookAndFeel (nullptr);
}

TEST (ToolbarLook, ComboBoxMenusInRealWindowsTakeTheirBoxsColour)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (the suite runs under Xvfb)";

    LookAndFeelToolbar look;
    juce::Component holder;
    juce::ComboBox redBox, plainBox;
    redBox.setColour (juce::PopupMenu::backgroundColourId, juce::Colours::darkred);

    // The boxes must live in a real desktop window so that their popup menus open as separate
    // desktop windows.
    holder.setBounds (100, 100, 320, 40);
    for (auto* box : { &redBox, &plainBox })
    {
        box->setLookAndFeel (&look);
        box->addItem ("Default", 1);
        box->addItem ("Punchy", 2);
        box->setSelectedId (1);
        holder.addAndMakeVisible (box);
    }

    redBox.setBounds (5, 8, 150, 24);
    plainBox.setBounds (165, 8, 150, 24);
    holder.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    holder.setVisible (true);

    // Treats any other showing desktop window that uses this look as the opened menu, and reads
    // the pixel in its row 1 at the horizontal middle. If no such window is found the result stays
    // transparent black, so the expectation fails visibly.
    const auto openMenuBackground = [&] (juce::ComboBox& box) -> juce::Colour
    {
        // The menu window is read at once: popup menus close themselves when
        // the process is not in the foreground, which a test run may not be.
        box.showPopup();

        juce::Colour result = juce::Colours::transparentBlack;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* window = desktop.getComponent (i);

            if (window != &holder && &window->getLookAndFeel() == &look && window->isShowing())
                result = pixel (snapshot (*window), window->getWidth() / 2, 1);
        }

        // All menus are dismissed and messages are pumped, so this menu's window is gone before
        // the next box opens its own.
        juce::PopupMenu::dismissAllActiveMenus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        return result;
    };

    // The red box is painted on screen before the plain box's menu opens.
    EXPECT_EQ (openMenuBackground (redBox), juce::Colours::darkred);
    // Repainting and pumping messages for 50 ms before the second menu opens.
    holder.repaint();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (openMenuBackground (plainBox), juce::Colour (0xff323232));

    holder.removeFromDesktop();
    for (auto* box : { &redBox, &plainBox })
        box->setLookAndFeel (nullptr);
}

TEST (ToolbarLook, MenuSeparatorStaysInsideItsItem)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> area;
        int darkRow;
        int lightRow;
    };
    // The separator is drawn as a dark row with a light row below it, at the item's middle. For a
    // 20 high item at y 10 that gives rows 19 and 20. A 1 high item has only the dark row at 10
    // (-1 matches no row), and a 2 high item uses rows 10 and 11.
    const Case cases[] = {
        { "20 high", { 0, 10, 120, 20 }, 19, 20 },
        { "1 high", { 0, 10, 120, 1 }, 10, -1 },
        { "2 high", { 0, 10, 120, 2 }, 10, 11 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LookAndFeelToolbar look;
        const auto image = paintImage (120, 40, [&] (juce::Graphics& g)
                                       { look.drawPopupMenuItem (g, c.area, true, true, false, false, false, {}, {}, nullptr, nullptr); });

        // Every row of column 60 is checked, so anything the item paints outside those rows fails.
        for (int y = 0; y < 40; ++y)
        {
            const auto expected = y == c.darkRow    ? juce::Colour (0x33000000)
                                  : y == c.lightRow ? juce::Colour (0x22ffffff)
                                                    : juce::Colours::transparentBlack;
            EXPECT_TRUE (near (pixel (image, 60, y), expected, 1)) << "row " << y << ": " << pixel (image, 60, y).toString();
        }

        // Inset by 15 on each side.
        EXPECT_EQ (pixel (image, 14, c.darkRow).getAlpha(), 0);
        // Dark-row ink must cover exactly x 15 to 104 of the 120 wide item.
        EXPECT_GT (pixel (image, 15, c.darkRow).getAlpha(), 0);
        EXPECT_GT (pixel (image, 104, c.darkRow).getAlpha(), 0);
        EXPECT_EQ (pixel (image, 105, c.darkRow).getAlpha(), 0);
    }
}

TEST (ToolbarLook, MenuItemsKeepTheirSizeWhateverTheStandardHeight)
{
    for (float s : scales)
    {
        SCOPED_TRACE (s);
        LookAndFeelToolbar look;
        look.scale = s;

        int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
        look.getIdealPopupMenuItemSize ("Eco", false, 0, w1, h1);
        look.getIdealPopupMenuItemSize ("Eco", false, 12, w2, h2);
        // The height is 1.5 times the scaled 14 px font, rounded. For example, 1.5 x 14 x 1.25 =
        // 26.25 gives 26. A standard height of 12 must change neither size.
        EXPECT_EQ (h1, (int) std::nearbyint (1.5 * 14.0 * s));
        EXPECT_EQ (h2, h1);
        EXPECT_EQ (w2, w1);

        // A separator item is a fixed 50 x 15 at every scale, whatever standard height it is
        // given.
        look.getIdealPopupMenuItemSize ({}, true, 30, w1, h1);
        EXPECT_EQ (w1, 50);
        EXPECT_EQ (h1, 15);
    }
}

TEST (ToolbarLook, TooltipWindowsStayOnTheDisplay)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (the suite runs under Xvfb)";

    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    LookAndFeelToolbar toolbar;

    // One tip is shown near the top-left of the primary display's user area and one 2 px from its
    // bottom-right. Each must end up on the display without covering the point it was asked for.
    for (const auto corner : { area.getTopLeft() + juce::Point<int> (20, 20), area.getBottomRight() - juce::Point<int> (2, 2) })
    {
        // The window has no parent and a 700 ms delay. displayTip shows it at once, without
        // waiting for the mouse.
        juce::TooltipWindow tips (nullptr, 700);
        tips.setLookAndFeel (&toolbar);
        tips.displayTip (corner, "Copy A to B");

        EXPECT_TRUE (area.contains (tips.getScreenBounds())) << tips.getScreenBounds().toString();
        EXPECT_FALSE (tips.getScreenBounds().contains (corner));

        tips.hideTip();
        tips.setLookAndFeel (nullptr);
    }
}
