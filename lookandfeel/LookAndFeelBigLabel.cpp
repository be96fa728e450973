/*
 * Fills the label's background colour and, unless it is being edited, draws the text twice in 24 ×
 * scale semi-bold: white one pixel lower, then dark grey on top, which gives the emboss. The text
 * stays on one line and is never squeezed horizontally.
 */
#include "lookandfeel/LookAndFeelBigLabel.h"

#include "lookandfeel/SharedFonts.h"

void LookAndFeelBigLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the label is being edited its editor shows the text, so only the background is filled.
    if (label.isBeingEdited())
        return;

    // A headline reads the same whether or not its dialog is enabled.
    const auto border = label.getBorderSize();
    const auto w = label.getWidth();
    const auto h = label.getHeight();
    const auto text = label.getText();
    const auto justification = label.getJustificationType();

    g.setFont (SharedFonts::getSemiBoldFont (24.0f * scale));
    g.setColour (juce::Colours::white);
    g.drawFittedText (text, border.getLeft(), border.getTop() + 1, w, h, justification, 1, 1.0f);
    g.setColour (juce::Colour (0xff111111));
    g.drawFittedText (text, border.getLeft(), border.getTop(), w, h, justification, 1, 1.0f);
}
