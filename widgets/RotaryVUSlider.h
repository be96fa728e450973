#pragma once

#include "widgets/BetterSlider.h"

// A knob that also shows a level as a band around its face. The band changes
// at the refresh rate, so the knob is not buffered and repaints only the
// wedges between the band's old and new edges.
class RotaryVUSlider : public BetterSlider
{
public:
    RotaryVUSlider();
    ~RotaryVUSlider() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // The owner writes levelStart and levelEnd, then calls this.
    virtual void updateLevelRing();

    float ringThickness = 1.0f; // inner radius = 1 - 0.12 x this of the outer
    juce::Colour ringColour { 0xffff0000 };
    float levelStart = 1.0f; // band edges, positions along the sweep
    float levelEnd = 1.0f;
    float drawnStart = 0.0f; // the edges the band was last built for
    float drawnEnd = 0.0f;
    juce::Path ringPath;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryVUSlider)
};
