/*
 * Paints buttons whose text is one icon-font glyph. Push buttons keep the base overlay body and
 * draw the glyph over a white copy, both moving down one pixel while pressed. Toggles draw only
 * the glyph, and a disabled toggle is painted through a half-opacity ScopedOpacity layer. In both
 * cases the glyph colour comes from glyphColour, which picks the on or off text colour by toggle
 * state.
 */
#include "lookandfeel/LookAndFeelOverlaySymbol.h"
#include "lookandfeel/DrawingHelpers.h"

#include "lookandfeel/IconFont.h"

#include <cmath>

namespace
{

    juce::Font iconFont (float height)
    {
        auto typeface = IconFont::getTypeface();
        // If the icon typeface is not available, this falls back to a default font of the same
        // height.
        juce::Font font = typeface != nullptr ? juce::Font (typeface) : juce::Font();
        font.setHeight (height);
        return font;
    }

    // The arrows and the up caret are drawn a little smaller: their glyphs are
    // wider than the others at the same height.
    bool isSmallGlyph (const juce::String& text)
    {
        // The whole button text is compared with each single-character string, so any text longer
        // than one character is never counted as small.
        for (auto codePoint : { 0xf060, 0xf061, 0xf062, 0xf063, 0xf0d8 })
            if (text == juce::String::charToString ((juce::juce_wchar) codePoint))
                return true;

        return false;
    }

    juce::Colour glyphColour (juce::Button& button)
    {
        // The on or off text colour is chosen by toggle state, and a disabled button's glyph is
        // drawn at half alpha.
        return button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                          : juce::TextButton::textColourOffId)
            .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
    }
}

void LookAndFeelOverlaySymbol::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    g.setFont (iconFont (11.0f * scale));

    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto yIndent = juce::jmin (4, roundHalfEven (h * 0.3));
    // A pressed button moves both copies down by one pixel.
    const auto d = down ? 1 : 0;
    const auto text = button.getButtonText();

    g.setColour (juce::Colours::white);
    // Not pressed, the white copy sits at yIndent and the glyph one pixel above it; pressed, the
    // glyph lands at yIndent and the white copy one pixel lower.
    g.drawFittedText (text, 1, yIndent + d, w - 2, h - 2 * yIndent, juce::Justification::centred, 2);

    g.setColour (glyphColour (button));
    g.drawFittedText (text, 1, yIndent + d - 1, w - 2, h - 2 * yIndent, juce::Justification::centred, 2);
}

void LookAndFeelOverlaySymbol::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // The layer is active only while the toggle is disabled, and it spans everything this painter
    // draws after it.
    const ScopedOpacity dimmed (*this, g, 0.5f, ! button.isEnabled());

    const auto text = button.getButtonText();
    // Small glyphs get height 10 x scale instead of 11 x scale, for example 15 instead of 16.5 at
    // scale 1.5.
    g.setFont (iconFont ((isSmallGlyph (text) ? 10.0f : 11.0f) * scale));

    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto yIndent = juce::jmin (4, roundHalfEven (h * 0.3));

    g.setColour (glyphColour (button));
    g.drawFittedText (text, 1, yIndent, w - 2, h - 2 * yIndent, juce::Justification::centred, 2);
}
