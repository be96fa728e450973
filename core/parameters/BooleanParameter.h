#pragma once

#include "core/parameters/Parameter.h"

// An on/off switch over 0..1, shown by its two labels ("Off|On").
class BooleanParameter : public Parameter
{
public:
    BooleanParameter (const juce::String& keyText, const juce::String& label, const juce::String& labelsText, int flags);

    int getNumSteps() const override;
    void setMinMax (double newMinimum, double newMaximum) override;
    juce::String valueToText (double x) const override;
    bool hasLinearTicks() const override;
};
