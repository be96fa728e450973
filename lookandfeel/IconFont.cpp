/*
 * Creates one shared icon typeface from the embedded font bytes on the first getTypeface call and
 * keeps it until exit. drawGlyph builds a font of the requested height from it on each call and
 * draws the code point as a centred string.
 */
#include "lookandfeel/IconFont.h"

#include "resources/EmbeddedResources.h"

juce::Typeface::Ptr IconFont::getTypeface()
{
    // Thread-safe one-time initialisation; released at process exit.
    static const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor (
        EmbeddedResources::FontAwesome_ttf, static_cast<size_t> (EmbeddedResources::FontAwesome_ttfSize));

    return typeface;
}

void IconFont::drawGlyph (juce::Graphics& g, juce::juce_wchar codePoint, float height, juce::Rectangle<float> area)
{
    auto typeface = getTypeface();

    // Null when the embedded bytes could not be turned into a typeface; nothing is drawn then.
    if (typeface == nullptr)
        return;

    juce::Font font (typeface);
    font.setHeight (height);
    g.setFont (font);
    g.drawText (juce::String::charToString (codePoint), area, juce::Justification::centred, false);
}
