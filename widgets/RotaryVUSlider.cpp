/*
 * Draws a level band as a ring segment over the knob. updateLevelRing rebuilds the path in the
 * square above the text box and repaints only the wedges between the old and new edges. It then
 * stores the new edges in drawnStart and drawnEnd. paintOverChildren fills the path over the
 * slider's own drawing.
 */
#include "widgets/RotaryVUSlider.h"

namespace
{
    // 0 at 12 o'clock, clockwise, over the knob's 264-degree sweep.
    float ringAngle (float position) { return (position * 264.0f - 132.0f) * 0.017453292f; }
}

RotaryVUSlider::RotaryVUSlider() :
    BetterSlider (juce::String())
{
    setBufferedToImage (false);
}

RotaryVUSlider::~RotaryVUSlider() = default;

void RotaryVUSlider::paint (juce::Graphics&) {}

void RotaryVUSlider::paintOverChildren (juce::Graphics& g)
{
    BetterSlider::paintOverChildren (g);

    if (levelStart != levelEnd)
    {
        g.setColour (ringColour);
        g.fillPath (ringPath);
    }

    g.setOpacity (1.0f);
}

void RotaryVUSlider::resized()
{
    BetterSlider::resized();
    updateLevelRing();
    repaint();
}

void RotaryVUSlider::updateLevelRing()
{
    // The ruler's square, so the band lies on the marks' circle.
    const float w = (float) getWidth();
    const float h = (float) (getHeight() - textBoxSpace());
    const float side = juce::jmin (w, h);
    const float x = h < w ? (w + 0.5f - h) * 0.5f : 0.0f;
    const juce::Rectangle<float> square (x, 0.0f, side, side);
    // With ringThickness 1 the inner radius is 0.88, so the band covers the outer 12 percent.
    const float inner = 1.0f - 0.12f * ringThickness;

    ringPath.clear();
    ringPath.addPieSegment (square, ringAngle (levelStart), ringAngle (levelEnd), inner);

    auto repaintWedge = [&] (float from, float to)
    {
        juce::Path wedge;
        wedge.addPieSegment (square, from, to, inner);
        repaint (wedge.getBounds().getSmallestIntegerContainer());
    };

    // If levelStart moves from 0.2 to 0.3, only the wedge between those two angles is redrawn.
    if (ringAngle (levelStart) != ringAngle (drawnStart))
        repaintWedge (ringAngle (levelStart), ringAngle (drawnStart));

    drawnStart = levelStart;

    if (ringAngle (levelEnd) != ringAngle (drawnEnd))
        repaintWedge (ringAngle (levelEnd), ringAngle (drawnEnd));

    drawnEnd = levelEnd;
}
