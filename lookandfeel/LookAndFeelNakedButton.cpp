/*
 * Paints text-only buttons and embossed captions. The button background is left empty and button
 * text is right-aligned regular type in the on-text colour. Labels draw semi-bold 12.5 × scale
 * text twice: first a half-transparent black copy, then the label colour on top.
 */
#include "lookandfeel/LookAndFeelNakedButton.h"

#include "lookandfeel/SharedFonts.h"

// Draws nothing, so only the text from drawButtonText shows.
void LookAndFeelNakedButton::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
}

void LookAndFeelNakedButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    // The inset is 30% of the height, rounded and capped at 4. A 10-pixel button gets 3, a
    // 22-pixel one 4.
    const auto yIndent = juce::jmin (4, roundHalfEven (0.3 * h));

    // Deliberately not scaled.
    g.setFont (SharedFonts::getRegularFont (14.0f));
    g.setColour (button.findColour (juce::TextButton::textColourOnId));
    // Right justification puts the text against the button's right edge, one pixel in, with up to
    // two lines.
    g.drawFittedText (button.getButtonText(), 1, yIndent, w - 2, h - 2 * yIndent, juce::Justification::right, 2, 0.0f);
}

void LookAndFeelNakedButton::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto border = label.getBorderSize();
    // Disabled captions halve both copies, so the shadow drops from 0.5 to 0.25 alpha and the text
    // from full to half.
    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    const auto width = label.getWidth() - border.getLeftAndRight();
    const auto height = label.getHeight() - border.getTopAndBottom();
    const auto justification = label.getJustificationType();
    const auto text = label.getText();

    g.setFont (SharedFonts::getSemiBoldFont (12.5f * scale));

    // A dark copy one pixel right and down lifts the caption off the panel.
    g.setColour (juce::Colour (0xff000000).withMultipliedAlpha (0.5f * alpha));
    // The shadow sits one pixel right of and one pixel below the text drawn next, which starts at
    // y 1.
    g.drawFittedText (text, border.getLeft() + 1, 2, width, height, justification, 1, 1.0f);

    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    g.drawFittedText (text, border.getLeft(), 1, width, height, justification, 1, 1.0f);
}
