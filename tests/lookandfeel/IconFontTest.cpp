#include "lookandfeel/IconFont.h"
#include "lookandfeel/SharedFonts.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

namespace
{
    struct Ink
    {
        double amount = 0.0;
        juce::Rectangle<int> bounds;
        juce::Image image;
    };

    Ink drawIcon (juce::juce_wchar codePoint, float height, juce::Rectangle<float> area)
    {
        Ink ink;
        ink.image = juce::Image (juce::Image::ARGB, 120, 120, true, juce::SoftwareImageType());
        {
            juce::Graphics g (ink.image);
            g.setColour (juce::Colours::white);
            IconFont::drawGlyph (g, codePoint, height, area);
        }

        const juce::Image::BitmapData pixels (ink.image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < ink.image.getHeight(); ++y)
        {
            for (int x = 0; x < ink.image.getWidth(); ++x)
            {
                const auto alpha = pixels.getPixelColour (x, y).getFloatAlpha();
                ink.amount += alpha;

                if (alpha > 0.25f)
                    ink.bounds = ink.bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                                      : ink.bounds.getUnion ({ x, y, 1, 1 });
            }
        }

        return ink;
    }

    // Every code point the looks and dialogs draw, and the heights they use.
    struct Icon
    {
        juce::juce_wchar codePoint;
        const char* picture;
        float height;
    };
    const Icon icons[] = {
        { 0xf00c, "check mark", 13.0f },
        { 0xf00d, "cross", 11.0f },
        { 0xf004, "heart", 10.0f },
        { 0xf013, "cog wheel", 12.4f },
        { 0xf060, "arrow left", 10.0f },
        { 0xf061, "arrow right", 10.0f },
        { 0xf062, "arrow up", 10.0f },
        { 0xf063, "arrow down", 10.0f },
        { 0xf07c, "open folder", 11.0f },
        { 0xf099, "bird", 11.0f },
        { 0xf09a, "f", 11.0f },
        { 0xf0ac, "globe", 11.0f },
        { 0xf0d7, "caret down", 12.4f },
        { 0xf0d8, "caret up", 10.0f },
        { 0xf128, "question mark", 12.4f },
        { 0xf12a, "exclamation mark", 13.0f },
        { 0xf1f8, "waste bin", 11.0f },
        { 0xf27e, "symbol", 13.0f },
    };
}

TEST (IconFont, OneTypefaceForTheWholeProcess)
{
    const auto first = IconFont::getTypeface();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getName(), "FontAwesome");

    // Emptying the shared text fonts leaves the icon font alone.
    SharedFonts::deleteInstance();
    EXPECT_EQ (IconFont::getTypeface(), first);
}

TEST (IconFont, EveryIconDrawsItsOwnGlyphCentredInTheArea)
{
    // A code point the font lacks shows what a missing glyph looks like.
    const juce::Rectangle<float> area (10.0f, 20.0f, 60.0f, 40.0f);
    const auto missing = drawIcon (0xe000, 32.0f, area);
    std::vector<juce::Image> seen;

    for (const auto& icon : icons)
    {
        SCOPED_TRACE (icon.picture);

        // Large enough to measure; the real heights are checked below.
        const auto ink = drawIcon (icon.codePoint, 32.0f, area);
        ASSERT_GT (ink.amount, 40.0);
        EXPECT_FALSE (Pictures::samePixels (ink.image, missing.image));

        for (const auto& other : seen)
            EXPECT_FALSE (Pictures::samePixels (ink.image, other));
        seen.push_back (ink.image);

        // The glyph's ink sits within a few pixels of the area's centre (glyphs
        // are centred by their advance box, not by their ink).
        EXPECT_NEAR (ink.bounds.toFloat().getCentreX(), area.getCentreX(), 32.0f * 0.2f);
        EXPECT_NEAR (ink.bounds.toFloat().getCentreY(), area.getCentreY(), 32.0f * 0.2f);
        EXPECT_TRUE (area.expanded (1.0f).contains (ink.bounds.toFloat()));

        // Moving the area moves the glyph by exactly as much.
        const auto moved = drawIcon (icon.codePoint, 32.0f, area.translated (23.0f, 31.0f));
        EXPECT_EQ (moved.bounds, ink.bounds.translated (23, 31));

        // At the height its look uses (scale 1.0 and 1.5) it still leaves ink.
        for (auto scale : { 1.0f, 1.5f })
            EXPECT_GT (drawIcon (icon.codePoint, icon.height * scale, { 0.0f, 0.0f, 30.0f, 30.0f }).amount, 5.0);
    }
}
