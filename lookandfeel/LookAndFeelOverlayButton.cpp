/*
 * Paints the text-only buttons, toggles and labels of the overlay dialogs. Each painter draws its
 * text twice: first a white copy one pixel lower, then the real colour on top, so the text looks
 * engraved into the grey. drawButtonBackground paints nothing and drawToggleButton draws no tick
 * box, so only text shows. Every size is multiplied by the look's current scale at the time of
 * drawing.
 */
#include "lookandfeel/LookAndFeelOverlayButton.h"
#include "lookandfeel/ColourTable.h"
#include "lookandfeel/DrawingHelpers.h"

#include "lookandfeel/SharedFonts.h"

#include <cmath>

LookAndFeelOverlayButton::LookAndFeelOverlayButton()
{
    // The dialogButton entry of the shared colour table gives this look its colours; the label
    // painter reads its text and background colours from them.
    applyColourTable (*this, ColourLook::dialogButton);
}

// Empty on purpose, so push buttons show only their text with no body.
void LookAndFeelOverlayButton::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
}

void LookAndFeelOverlayButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The semi-bold face is set here directly; getButtonFont, which returns the regular face,
    // plays no part in this painter.
    g.setFont (SharedFonts::getSemiBoldFont (14.0f * scale));

    const auto w = button.getWidth();
    const auto h = button.getHeight();
    // The vertical inset is 30% of the height, rounded and capped at 4. For example, h = 24 gives
    // 7.2, which rounds to 7 and is capped to 4, leaving a 16-pixel band for the text; h = 10
    // gives 3 and leaves a 4-pixel band.
    const auto yIndent = juce::jmin (4, roundHalfEven (h * 0.3));
    const auto text = button.getButtonText();

    g.setColour (juce::Colours::white);
    // The white copy goes one pixel below the dark text, and both fit on at most two lines within
    // one pixel of each side.
    g.drawFittedText (text, 1, yIndent + 1, w - 2, h - 2 * yIndent, juce::Justification::centred, 2);
    g.setColour (juce::Colour (0xff111111));
    g.drawFittedText (text, 1, yIndent, w - 2, h - 2 * yIndent, juce::Justification::centred, 2);
}

void LookAndFeelOverlayButton::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    g.setFont (SharedFonts::getSemiBoldFont (16.0f * scale));

    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto text = button.getButtonText();

    g.setColour (juce::Colours::white);
    // A toggle gets no tick box, only left-aligned text on up to ten lines, with its white copy
    // one pixel lower.
    g.drawFittedText (text, 0, 1, w, h, juce::Justification::centredLeft, 10);

    // A page button reads black while it is selected or under the mouse.
    g.setColour (juce::Colour (button.getToggleState() || highlighted ? 0xff000000 : 0xff999999));
    g.drawFittedText (text, 0, 0, w, h, juce::Justification::centredLeft, 10);
}

void LookAndFeelOverlayButton::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The background is filled before the editing check, so it still shows behind the label's
    // editor.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (label.isBeingEdited())
        return; // its editor shows the text

    // A disabled label dims only its coloured text to half alpha; the white copy under it stays at
    // full strength.
    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    const auto border = label.getBorderSize();
    const auto w = label.getWidth();
    const auto h = label.getHeight();
    const auto text = label.getText();
    const auto justification = label.getJustificationType();

    g.setFont (SharedFonts::getSemiBoldFont (16.0f * scale));
    g.setColour (juce::Colours::white);
    // One line, and a minimum horizontal scale of 1.0 means the text is never squeezed sideways to
    // fit.
    g.drawFittedText (text, border.getLeft(), border.getTop() + 1, w, h, justification, 1, 1.0f);
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    g.drawFittedText (text, border.getLeft(), border.getTop(), w, h, justification, 1, 1.0f);
}

juce::Font LookAndFeelOverlayButton::getButtonFont()
{
    return SharedFonts::getRegularFont (14.0f * scale);
}
