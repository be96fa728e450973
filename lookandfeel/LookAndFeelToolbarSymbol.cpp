/*
 * Paints an icon-font toggle: the bevelled box follows only the press, and the glyph is sized per
 * code point, scaled, and drawn over a dark copy one pixel down and right.
 */
#include "lookandfeel/LookAndFeelToolbarSymbol.h"

#include "lookandfeel/IconFont.h"

#include <cmath>

namespace
{
    // Unscaled glyph heights that give the toolbar's symbols one visual size.
    float glyphHeight (const juce::String& text)
    {
        // Matches only when the whole text equals one of the listed single characters.
        const auto is = [&text] (std::initializer_list<int> codePoints)
        {
            for (auto codePoint : codePoints)
                if (text == juce::String::charToString ((juce::juce_wchar) codePoint))
                    return true;

            return false;
        };

        if (is ({ 0xf060, 0xf061, 0xf062, 0xf063, 0xf0d8 }))
            return 10.0f;

        if (is ({ 0xf27e }))
            return 13.0f;

        if (is ({ 0xf004 }))
            return 10.0f;

        // Any other text, including empty or multi-character text, gets this default height.
        return 12.4f;
    }
}

void LookAndFeelToolbarSymbol::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool down)
{
    const auto enabled = button.isEnabled();
    // Disabled buttons paint at half opacity as one layer, and the glyph colour is halved again
    // below, so a disabled glyph ends at 0.5 x 0.5 = 0.25 alpha.
    const ScopedOpacity dimmed (g, 0.5f, ! enabled);

    const auto w = button.getWidth();
    const auto h = button.getHeight();

    // The box follows the mouse only; the glyph's colour shows the state.
    drawBevelBox (g, down, enabled, button.findColour (juce::TextButton::buttonColourId), (float) w, (float) h);

    const auto text = button.getButtonText();
    auto typeface = IconFont::getTypeface();
    // Without the icon typeface, JUCE's default face draws the text instead.
    juce::Font font = typeface != nullptr ? juce::Font (typeface) : juce::Font();
    font.setHeight (glyphHeight (text) * scale);
    g.setFont (font);

    // The vertical inset is 30% of the height, at most 4 px: h = 10 gives 3, and h = 24 gives 7,
    // capped to 4.
    const auto yIndent = juce::jmin (4, (int) std::nearbyint (h * 0.3));

    g.setColour (juce::Colour (0x99000000));
    g.drawFittedText (text, 2, yIndent + 1, w - 2, h - 2 * yIndent, juce::Justification::centred, 2);

    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (enabled ? 1.0f : 0.5f));
    g.drawFittedText (text, 1, yIndent, w - 2, h - 2 * yIndent, juce::Justification::centred, 2);
}
