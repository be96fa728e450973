/*
 * Tests how the looks set and place text. It checks font heights against the UI scale and where
 * glyphs land, using the pen position from each recorded glyph's transform. It checks the two-pass
 * embossed caption, popup menu item sizes and the slider text box set-up. It also checks what bar
 * sliders paint, which typeface fonts resolve to, and which colours the look sets itself versus
 * those left at LookAndFeel_V4 values. All glyph draws come from record. splitPasses assumes the
 * shadow glyphs come first and match the text glyphs in number.
 */
#include "PanelLookTestSupport.h"

#include "lookandfeel/LookAndFeelCustom.h"
#include "lookandfeel/LookAndFeelCustom3.h"
#include "lookandfeel/LookAndFeelNakedButton.h"
#include "lookandfeel/SharedFonts.h"

#include <gtest/gtest.h>

using namespace panellook;

namespace
{
    // The translation of a glyph's transform is its pen position: the left end of its baseline.
    juce::Point<float> penPosition (const RecordingRenderer::GlyphDraw& glyph)
    {
        return { glyph.transform.getTranslationX(), glyph.transform.getTranslationY() };
    }

    // The glyphs of a two-pass (shadow, then text) caption, split in half.
    struct TwoPasses
    {
        std::vector<RecordingRenderer::GlyphDraw> shadow, text;
    };

    TwoPasses splitPasses (const std::vector<RecordingRenderer::GlyphDraw>& glyphs)
    {
        // The split assumes an even count: "RATIO" gives 10 glyphs, 5 for the shadow and 5 for the
        // text.
        const auto half = glyphs.size() / 2;
        return { { glyphs.begin(), glyphs.begin() + (std::ptrdiff_t) half }, { glyphs.begin() + (std::ptrdiff_t) half, glyphs.end() } };
    }
}

// Framed buttons' text grows with the UI scale; naked buttons keep 14 pixels.
TEST (PanelLookText, FramedButtonTextScalesAndNakedButtonTextDoesNot)
{
    for (const auto s : { 1.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (s);
        LookAndFeelCustom3 framed;
        LookAndFeelNakedButton naked;
        framed.scale = naked.scale = s;

        juce::TextButton button ("Go");
        button.setSize (200, 40);

        const auto framedText = record (200, 40, [&] (juce::Graphics& g)
                                        { framed.drawButtonText (g, button, false, false); });
        const auto nakedText = record (200, 40, [&] (juce::Graphics& g)
                                       { naked.drawButtonText (g, button, false, false); });

        // "Go" gives exactly two glyphs in each look.
        ASSERT_EQ (framedText.glyphs.size(), 2u);
        ASSERT_EQ (nakedText.glyphs.size(), 2u);
        EXPECT_FLOAT_EQ (framedText.glyphs[0].fontHeight, 14.0f * s);
        EXPECT_FLOAT_EQ (nakedText.glyphs[0].fontHeight, 14.0f);
    }
}

// Naked button text is fitted into (1, yIndent, w - 2, h - 2 yIndent) with
// yIndent = min(4, round(0.3 h)), right-aligned; JUCE centres fitted text
// vertically when the justification names no vertical side.
TEST (PanelLookText, NakedButtonTextStartsAtTheIndent)
{
    LookAndFeelNakedButton naked;
    const auto font = SharedFonts::getRegularFont (14.0f);

    struct Case
    {
        int height, indent;
    };
    // yIndent = min(4, round(0.3 h)). For 20 that is min(4, 6) = 4, for 10 it is 3, and for 5
    // round(1.5) gives 2.
    for (const auto& c : { Case { 20, 4 }, Case { 10, 3 }, Case { 5, 2 }, Case { 40, 4 } })
    {
        SCOPED_TRACE (c.height);
        juce::TextButton button ("Go");
        button.setSize (100, c.height);
        const auto drawn = record (100, 60, [&] (juce::Graphics& g)
                                   { naked.drawButtonText (g, button, false, false); });

        ASSERT_FALSE (drawn.glyphs.empty());
        // The fitted area is the height less both indents: for height 20 it is 12. The expected
        // baseline is the indent, plus half the room left over, plus the ascent.
        const auto areaHeight = (float) (c.height - 2 * c.indent);
        EXPECT_NEAR (penPosition (drawn.glyphs.front()).y, (float) c.indent + (areaHeight - font.getHeight()) * 0.5f + font.getAscent(), 0.01);
        // In a button 100 wide, a pen start beyond 60 can only come from right alignment.
        EXPECT_GT (penPosition (drawn.glyphs.front()).x, 60.0f); // right-aligned
    }
}

// A fixed (not editable) caption is embossed: a black copy at half alpha, then
// the text; disabled captions halve both.
TEST (PanelLookText, CaptionsAreEmbossedAndDimmedWhenDisabled)
{
    LookAndFeelCustom custom;
    LookAndFeelNakedButton naked;

    struct Case
    {
        const char* what;
        juce::LookAndFeel* look;
        bool enabled;
        float textAlpha;
        int shadowAlpha;
        juce::Point<float> shadowOffset;
    };
    // The panel caption's shadow sits 1 pixel below the text; the naked caption's sits 1 pixel
    // right and 1 below. Disabling halves the shadow alpha from 128 to 64.
    const Case cases[] = {
        // Top-justified so the shadow rectangle's shorter height does not move it.
        { "panel caption", &custom, true, 1.0f, 128, { 0.0f, 1.0f } },
        { "panel caption, disabled", &custom, false, 0.5f, 64, { 0.0f, 1.0f } },
        { "naked caption", &naked, true, 1.0f, 128, { 1.0f, 1.0f } },
        { "naked caption, disabled", &naked, false, 0.5f, 64, { 1.0f, 1.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Label caption ("caption", "RATIO");
        caption.setSize (80, 24);
        caption.setJustificationType (juce::Justification::topLeft);
        // An opaque text colour lets the disabled case be checked as an exact halving of alpha.
        caption.setColour (juce::Label::textColourId, juce::Colour (0xfff2f2f2));
        caption.setEnabled (c.enabled);

        const auto drawn = record (80, 30, [&] (juce::Graphics& g)
                                   { c.look->drawLabel (g, caption); });
        ASSERT_EQ (drawn.glyphs.size(), 10u);
        const auto passes = splitPasses (drawn.glyphs);

        for (size_t i = 0; i < passes.text.size(); ++i)
        {
            SCOPED_TRACE (i);
            // Ignoring alpha, each shadow glyph must be pure black.
            EXPECT_EQ (passes.shadow[i].colour.withAlpha ((juce::uint8) 255), juce::Colours::black);
            EXPECT_EQ (passes.shadow[i].colour.getAlpha(), c.shadowAlpha);
            EXPECT_EQ (passes.text[i].colour, juce::Colour (0xfff2f2f2).withMultipliedAlpha (c.textAlpha));

            // The offset is the shadow glyph's pen position minus that of the same text glyph.
            const auto offset = penPosition (passes.shadow[i]) - penPosition (passes.text[i]);
            EXPECT_NEAR (offset.x, c.shadowOffset.x, 1e-3);
            EXPECT_NEAR (offset.y, c.shadowOffset.y, 1e-3);
        }
    }
}

TEST (PanelLookText, TextSizesFollowTheScale)
{
    for (const auto s : { 1.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (s);
        LookAndFeelCustom custom;
        LookAndFeelNakedButton naked;
        custom.scale = naked.scale = s;

        juce::Label fixed ("caption", "RATIO");
        fixed.setSize (100, 40);
        juce::Label editable ("value", "1.0");
        editable.setSize (100, 40);
        editable.setEditable (true);
        juce::TextButton button ("Go");
        button.setSize (120, 60);

        struct Case
        {
            const char* what;
            std::function<void (juce::Graphics&)> paint;
            float height;
        };
        // Fixed captions and button text are 12.5 s high; editable labels are 14 s.
        const Case cases[] = {
            { "fixed label", [&] (juce::Graphics& g)
              { custom.drawLabel (g, fixed); },
              12.5f * s },
            { "editable label", [&] (juce::Graphics& g)
              { custom.drawLabel (g, editable); },
              14.0f * s },
            { "naked caption", [&] (juce::Graphics& g)
              { naked.drawLabel (g, fixed); },
              12.5f * s },
            { "button", [&] (juce::Graphics& g)
              { custom.drawButtonText (g, button, false, false); },
              12.5f * s },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            const auto drawn = record (120, 60, c.paint);
            ASSERT_FALSE (drawn.glyphs.empty());
            for (const auto& glyph : drawn.glyphs)
                EXPECT_FLOAT_EQ (glyph.fontHeight, c.height);
        }

        // Popup menus and combo boxes use the same 12.5 s height as captions.
        EXPECT_FLOAT_EQ (custom.getPopupMenuFont().getHeight(), 12.5f * s);
        juce::ComboBox box;
        EXPECT_FLOAT_EQ (custom.getComboBoxFont (box).getHeight(), 12.5f * s);
    }
}

// A framed label's text goes in (left border, 1, w - borders, h - borders):
// with JUCE's default border (5, 1, 5, 1) and 60 x 20 that is (5, 1, 50, 18).
TEST (PanelLookText, FramedLabelTextSitsInsideTheBorder)
{
    LookAndFeelCustom3 framed;
    juce::Label label ("value", "12");
    label.setSize (60, 20);
    label.setJustificationType (juce::Justification::centredLeft);
    // JUCE's BorderSize takes top, left, bottom, right, so this is 5 on each side and 1 above and
    // below.
    ASSERT_EQ (label.getBorderSize(), juce::BorderSize<int> (1, 5, 1, 5));

    const auto drawn = record (60, 20, [&] (juce::Graphics& g)
                               { framed.drawLabel (g, label); });
    ASSERT_EQ (drawn.glyphs.size(), 2u);

    const auto font = SharedFonts::getRegularFont (14.0f);
    const auto pen = penPosition (drawn.glyphs.front());
    EXPECT_NEAR (pen.x, 5.0f, 1e-3);
    // The text is centred in the inner height of 18, and the pen sits at the baseline.
    EXPECT_NEAR (pen.y, 1.0f + (18.0f - font.getHeight()) * 0.5f + font.getAscent(), 0.01);
}

TEST (PanelLookText, PopupMenuItemsAreMeasuredAtFourteenTimesScale)
{
    for (const auto s : { 1.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (s);
        LookAndFeelCustom custom;
        custom.scale = s;

        int w = 0, h = 0;
        // For separators, a standard height of 0 gives 10 and a standard height of 24 gives 12.
        // The width is 50 at every scale.
        custom.getIdealPopupMenuItemSize ({}, true, 0, w, h);
        EXPECT_EQ (w, 50);
        EXPECT_EQ (h, 10);
        custom.getIdealPopupMenuItemSize ({}, true, 24, w, h);
        EXPECT_EQ (w, 50);
        EXPECT_EQ (h, 12);

        // 1.5 x 14 s: 21, 26.25 and 31.5, rounded with halves to even.
        const int expectedHeight = s == 1.0f ? 21 : s == 1.25f ? 26
                                                               : 32;
        // The item width is the ceiling of the text width plus twice the item height.
        const juce::String text ("Copy settings");
        const auto textWidth = SharedFonts::getRegularFont (14.0f * s).getStringWidthFloat (text);

        // For ordinary items the result must not depend on the standard height passed, 0 or 40.
        for (const auto standard : { 0, 40 })
        {
            custom.getIdealPopupMenuItemSize (text, false, standard, w, h);
            EXPECT_EQ (h, expectedHeight);
            EXPECT_EQ (w, (int) std::ceil (textWidth) + 2 * expectedHeight);
        }
    }
}

TEST (PanelLookText, SliderTextBoxIsAPlainLabelWithTheSlidersColours)
{
    LookAndFeelCustom custom;
    custom.scale = 1.5f;

    for (const auto style : { juce::Slider::RotaryVerticalDrag, juce::Slider::LinearBar, juce::Slider::LinearBarVertical })
    {
        SCOPED_TRACE ((int) style);
        juce::Slider slider (style, juce::Slider::NoTextBox);
        slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff102030));
        slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff405060));
        slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff708090));
        slider.setColour (juce::Label::textColourId, juce::Colour (0xffa0b0c0));

        // The caller owns the returned label, so unique_ptr deletes it.
        std::unique_ptr<juce::Label> box (custom.createSliderTextBox (slider));
        // Only the horizontal bar gets a transparent label background and a 0.7-alpha editor
        // background. The vertical bar is treated like the rotary slider.
        const auto isBar = style == juce::Slider::LinearBar;

        EXPECT_EQ (box->getName(), juce::String());
        EXPECT_EQ (box->getText(), juce::String());
        // 21 is 14 x 1.5.
        EXPECT_FLOAT_EQ (box->getFont().getHeight(), 21.0f);
        EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
        EXPECT_EQ (box->getWidth(), 75);  // int(50.5 x 1.5)
        EXPECT_EQ (box->getHeight(), 30); // int(20.5 x 1.5)

        EXPECT_EQ (box->findColour (juce::Label::textColourId), juce::Colour (0xffa0b0c0));
        EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), isBar ? juce::Colours::transparentBlack : juce::Colour (0xff102030));
        EXPECT_EQ (box->findColour (juce::Label::outlineColourId), juce::Colour (0xff405060));
        EXPECT_EQ (box->findColour (juce::TextEditor::textColourId), juce::Colour (0xff708090));
        EXPECT_EQ (box->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff102030).withAlpha (isBar ? 0.7f : 1.0f));
        EXPECT_EQ (box->findColour (juce::TextEditor::outlineColourId), juce::Colour (0xff405060));
    }
}

// Bar sliders are value boxes: only their background fill is painted.
TEST (PanelLookText, BarSlidersPaintOnlyTheirBackground)
{
    LookAndFeelCustom custom;

    // LinearHorizontal is the control: it must draw a track and a thumb over the background.
    for (const auto style : { juce::Slider::LinearBar, juce::Slider::LinearBarVertical, juce::Slider::LinearHorizontal })
    {
        SCOPED_TRACE ((int) style);
        juce::Slider slider (style, juce::Slider::NoTextBox);
        slider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff800000));
        slider.setBounds (0, 0, 80, 24);

        const auto image = record (80, 24, [&] (juce::Graphics& g)
                                   { custom.drawLinearSlider (g, 0, 0, 80, 24, 50.0f, 0.0f, 80.0f, style, slider); })
                               .image;

        // The count covers pixels that differ in any way from the exact background colour.
        int otherPixels = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                otherPixels += image.getPixelAt (x, y) != juce::Colour (0xff800000) ? 1 : 0;

        if (style == juce::Slider::LinearHorizontal)
            EXPECT_GT (otherPixels, 20) << "track and thumb expected";
        else
            EXPECT_EQ (otherPixels, 0);
    }
}

TEST (PanelLookText, EveryFontResolvesToTheSharedRegularFace)
{
    LookAndFeelCustom custom;

    // A bold face, a default face and a named face with a style must all resolve to the same
    // shared typeface.
    for (const auto& font : { juce::Font ("Some Face", 12.0f, juce::Font::bold), juce::Font (30.0f), juce::Font ("Open Sans", "SemiBold", 10.0f) })
        EXPECT_EQ (custom.getTypefaceForFont (font), SharedFonts::getRegularTypeface());

    juce::Component window;
    // Windows get no drop shadow from this look.
    EXPECT_EQ (custom.createDropShadowerForComponent (window), nullptr);
}

TEST (PanelLookText, ColourTableKeepsItsNumbersAndLeavesOthersToV4)
{
    LookAndFeelCustom custom;
    // A default LookAndFeel_V4 provides the colours to compare with for ids the look does not set.
    const juce::LookAndFeel_V4 v4;

    struct Case
    {
        int id;
        juce::uint32 argb;
    };
    const Case cases[] = {
        { juce::PopupMenu::backgroundColourId, 0xff151515 },
        { juce::Label::textWhenEditingColourId, 0xff000000 },
        { juce::Slider::textBoxOutlineColourId, 0xb2808080 },
        { juce::TextEditor::shadowColourId, 0x38000000 },
        { 0x1005006, 0xffd3d3d3 }, // keyboard up/down button background, as numbered before JUCE 7
        { 0x1005007, 0xff000000 }, // keyboard up/down button arrow
        { 0x1000850, 0xff000000 }, // file chooser dialog title
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.id));
        EXPECT_EQ (custom.findColour (c.id), juce::Colour (c.argb));
    }

    // Not in the table: V4's dark scheme values stay.
    for (const auto id : { (int) juce::ComboBox::focusedOutlineColourId, (int) juce::ScrollBar::trackColourId })
    {
        // Guards that V4 really sets these ids, so the equality below compares two set colours.
        ASSERT_TRUE (v4.isColourSpecified (id));
        EXPECT_EQ (custom.findColour (id), v4.findColour (id)) << juce::String::toHexString (id);
    }
}
