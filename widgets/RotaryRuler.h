#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The scale of marks around a rotary knob: short marks at equal divisions of
// the sweep, long marks at both ends and optionally at one marked position.
// The owner writes the fields and repaints the ruler after a change.
class RotaryRuler : public juce::Component
{
public:
    RotaryRuler() = default;
    ~RotaryRuler() override = default;

    void paint (juce::Graphics&) override;
    void resized() override;

    float startAngle = -132.0f; // degrees, 0 at 12 o'clock, clockwise
    float sweepAngle = 264.0f;  // degrees
    float markedValue = -1.0f;  // position of an extra long mark when above 0
    float rangeStart = 0.0f;    // positions at the sweep's start and end
    float rangeEnd = 1.0f;
    int tickCount = 48; // equal divisions; tickCount + 1 short marks
    float scale = 1.0f;
    juce::Colour tickColour { 0xddffffff };
    juce::Colour shadowColour { 0x55000000 };
    int gradientMode = 0;        // 0 faded left to full right, 1 the reverse, else solid
    juce::Rectangle<float> area; // the square the marks fill (width == height == side)

private:
    juce::ColourGradient makeGradient (juce::Colour c) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryRuler)
};
