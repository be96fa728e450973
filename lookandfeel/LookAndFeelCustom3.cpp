/*
 * Paints framed text buttons and framed labels on top of LookAndFeelCustom. Both stretch the
 * shared value frame to the component's width and then draw regular text at 14 × scale. Buttons
 * also get a rounded outline in their on-text colour. Rotary sliders hand their box to
 * drawRotaryKnob with the current scale and ignore the angle arguments.
 */
#include "lookandfeel/LookAndFeelCustom3.h"

#include "lookandfeel/SharedFonts.h"

void LookAndFeelCustom3::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const auto s = scale;
    drawFrame (g, button.getWidth());

    g.setColour (button.findColour (juce::TextButton::textColourOnId));
    // The outline covers the whole component, with corners of 3 × scale and a stroke of 1.5 ×
    // scale, in the same colour as the text.
    g.drawRoundedRectangle (0.0f, 0.0f, static_cast<float> (button.getWidth()), static_cast<float> (button.getHeight()),
                            3.0f * s, 1.5f * s);
}

void LookAndFeelCustom3::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    // The vertical inset is 30% of the height, rounded and capped at 4. A 10-pixel button gets 3
    // and a 22-pixel one gets 4, so taller buttons keep more room for their two allowed lines.
    const auto yIndent = juce::jmin (4, roundHalfEven (0.3 * h));

    g.setFont (SharedFonts::getRegularFont (14.0f * scale));
    g.setColour (button.findColour (juce::TextButton::textColourOnId));
    g.drawFittedText (button.getButtonText(), 1, yIndent, w - 2, h - 2 * yIndent, juce::Justification::centred, 2, 0.0f);
}

void LookAndFeelCustom3::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto w = label.getWidth();
    const auto h = label.getHeight();
    const auto border = label.getBorderSize();
    // Disabled labels draw their text at half alpha.
    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;

    drawFrame (g, w);

    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    g.setFont (SharedFonts::getRegularFont (14.0f * scale));
    // The text always starts one pixel down, whatever the top border. It is kept to one line, and
    // a minimum horizontal scale of 1.0 means it is never squeezed to fit.
    g.drawFittedText (label.getText(), border.getLeft(), 1, w - border.getLeftAndRight(), h - border.getTopAndBottom(),
                      label.getJustificationType(), 1, 1.0f);
}

void LookAndFeelCustom3::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float, float, float, juce::Slider& slider)
{
    drawRotaryKnob (g, x, y, width, height, slider, scale);
}
