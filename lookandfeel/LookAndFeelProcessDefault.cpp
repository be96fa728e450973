/*
 * Answers JUCE's typeface requests with the shared regular face, falling back to LookAndFeel_V4's
 * choice when none is available.
 */
#include "lookandfeel/LookAndFeelProcessDefault.h"

#include "lookandfeel/SharedFonts.h"

juce::Typeface::Ptr LookAndFeelProcessDefault::getTypefaceForFont (const juce::Font& font)
{
    if (auto typeface = SharedFonts::getRegularTypeface())
        return typeface;

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}
