#include "overlays/MouseToggleButton.h"

#include "lookandfeel/SharedFonts.h"

MouseToggleButton::MouseToggleButton() :
    juce::ToggleButton (juce::String())
{
    setClickingTogglesState (true);
    setRepaintsOnMouseActivity (true);
    shape = makeMouseOutline();
}

juce::Path MouseToggleButton::makeMouseOutline()
{
    // A two-button mouse seen from above, drawn as line art: the stroked body,
    // the seam between the buttons and the body, the seam between the two
    // buttons, the wheel and the cable stub. Stroking turns every line into a
    // closed outline, so the result fills correctly with non-zero winding.
    constexpr float width = 254.0f, height = 475.0f, stroke = 16.0f;
    constexpr float half = stroke * 0.5f;
    constexpr float seamY = 200.0f;

    juce::Path lines;
    lines.addRoundedRectangle (half, half + 20.0f, width - stroke, height - stroke - 20.0f, 118.0f, 150.0f);

    lines.startNewSubPath (half, seamY);
    lines.lineTo (width - half, seamY);

    lines.startNewSubPath (width * 0.5f, half + 20.0f);
    lines.lineTo (width * 0.5f, 80.0f);
    lines.startNewSubPath (width * 0.5f, 160.0f);
    lines.lineTo (width * 0.5f, seamY);

    // The cable leaves the mouse at the top.
    lines.startNewSubPath (width * 0.5f, half + 20.0f);
    lines.quadraticTo (width * 0.5f + 10.0f, 6.0f, width * 0.5f + 34.0f, 0.0f);

    juce::Path outline;
    juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, lines);

    // The wheel, solid.
    outline.addRoundedRectangle (width * 0.5f - 13.0f, 88.0f, 26.0f, 64.0f, 13.0f);

    // Keep the box the picture is fitted into exactly 254 by 475.
    outline.applyTransform (juce::AffineTransform::translation (-outline.getBounds().getX(), -outline.getBounds().getY())
                                .scaled (width / outline.getBounds().getWidth(), height / outline.getBounds().getHeight()));
    outline.setUsingNonZeroWinding (true);
    return outline;
}

void MouseToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const int w = getWidth();
    const int h = getHeight();
    const bool on = getToggleState();

    g.setFont (SharedFonts::getRegularFont ((float) (h / 4)));

    const juce::String left = on ? "Continuous" : "Stepped";
    const juce::String right = on ? "Stepped" : "Continuous";
    const int leftEnd = (int) (0.3f * (float) w);
    const int rightStart = (int) (0.7f * (float) w);

    // A white pass one pixel above the black one reads as a light edge.
    g.setColour (juce::Colour (0xffffffff));
    g.drawSingleLineText (left, leftEnd, h / 3 - 1, juce::Justification::right);
    g.drawSingleLineText (right, rightStart, h / 3 - 1, juce::Justification::left);

    g.setColour (juce::Colour (0xff000000));
    g.drawSingleLineText (left, leftEnd, h / 3, juce::Justification::right);
    g.drawSingleLineText (right, rightStart, h / 3, juce::Justification::left);

    g.setColour (juce::Colour (0xff202020));
    const juce::Rectangle<float> box ((float) (int) (0.2f * (float) w), 0.0f, (float) (int) (0.6f * (float) w), (float) h);
    g.fillPath (shape, shape.getTransformToScaleToFit (box, true, juce::Justification::centred));
}
