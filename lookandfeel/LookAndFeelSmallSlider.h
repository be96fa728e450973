#pragma once

#include "lookandfeel/LookAndFeelCustom.h"

/*  The panel's small knobs. The knob drawing picks its proportions from the
    slider's width, so small sliders get the small-knob ridges, cap and
    pointer. */
class LookAndFeelSmallSlider : public LookAndFeelCustom
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;
};
