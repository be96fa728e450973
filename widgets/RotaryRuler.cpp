/*
 * Draws the tick scale of a knob inside the largest square that fits the component. resized fixes
 * that square, and paint builds pie segments on it: short marks at every division, and long marks
 * at both ends and at the marked value. Each set is filled twice, first in the shadow colour
 * shifted by scale pixels, then in the tick colour on top.
 */
#include "widgets/RotaryRuler.h"

#include "lookandfeel/DrawingHelpers.h"

namespace
{
    float toRadians (float degrees) { return degrees / 360.0f * juce::MathConstants<float>::pi * 2.0f; }

    // A tenth of the alpha, halves to even, so 0x55 gives 0x08 and 0xdd 0x16.
    juce::Colour faded (juce::Colour c)
    {
        const int a = roundHalfEven ((double) c.getAlpha() * 0.1);
        return c.withAlpha ((juce::uint8) juce::jmin (255, a));
    }
}

void RotaryRuler::resized()
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float side = juce::jmin (w, h);
    // A wide component centres the square horizontally: 100 by 60 gives x = (100.5 - 60) / 2 =
    // 20.25 and side 60.
    const float x = w > h ? (w + 0.5f - h) * 0.5f : 0.0f;
    area = { x, 0.0f, side, side };
}

juce::ColourGradient RotaryRuler::makeGradient (juce::Colour c) const
{
    auto left = c, right = c;

    if (gradientMode == 0)
        left = faded (c);
    else if (gradientMode == 1)
        right = faded (c);

    return juce::ColourGradient (left, area.getX(), area.getY(), right, area.getX() + area.getWidth(), area.getY(), false);
}

void RotaryRuler::paint (juce::Graphics& g)
{
    const float side = area.getWidth();
    const float sideAtScale1 = side / scale;
    // Mark width in radians is picked from the size at scale 1, so every UI scale looks alike: a
    // 90-pixel side at scale 1.5 counts as 60 and gets 0.0552.
    const float d = sideAtScale1 < 60.0f ? 0.0644f : (sideAtScale1 < 80.0f ? 0.0552f : 0.046f);
    const float division = sweepAngle / (float) tickCount;
    const auto shadowOffset = juce::AffineTransform::translation (scale, scale);

    juce::Path shortMarks;

    for (int i = 0; i <= tickCount; ++i)
    {
        const float centre = toRadians (startAngle + (float) i * division);
        shortMarks.addPieSegment (area, centre - 0.4f * d, centre + 0.4f * d, 0.904f);
    }

    g.setGradientFill (makeGradient (shadowColour));
    g.fillPath (shortMarks, shadowOffset);
    g.setGradientFill (makeGradient (tickColour));
    g.fillPath (shortMarks);

    // Long marks use a square grown by half a scale step on each side, so they reach past the
    // short marks.
    const auto longArea = juce::Rectangle<float> (area.getX() - scale * 0.5f, area.getY() - scale * 0.5f,
                                                  juce::jmax (0.0f, side + scale), juce::jmax (0.0f, side + scale));
    juce::Path longMarks;
    auto addLongMark = [&] (float degrees)
    {
        const float centre = toRadians (degrees);
        longMarks.addPieSegment (longArea, centre - 0.6f * d, centre + 0.6f * d, 0.88f);
    };

    addLongMark (startAngle);
    // With the defaults and range 0 to 1, a markedValue of 0.5 lands at -132 + 0.5 x 264 = 0
    // degrees, straight up.
    addLongMark (startAngle + division * (float) tickCount);

    // A range without extent has no position for the mark; dividing by it
    // would put NaN into the path.
    if (markedValue > 0.0f && rangeEnd != rangeStart)
        addLongMark (startAngle + (markedValue - rangeStart) * sweepAngle / (rangeEnd - rangeStart));

    g.setColour (shadowColour);
    g.fillPath (longMarks, shadowOffset);
    g.setColour (tickColour);
    g.fillPath (longMarks);
}
