#pragma once

#include "core/parameters/Parameter.h"

// A compression ratio from its minimum to 7:1 with 2:1 at mid travel; the law
// is linear in the gain 1/ratio on each half and its values come out rounded
// to one decimal.
class RatioParameter : public Parameter
{
public:
    RatioParameter (const juce::String& keyText, const juce::String& label, double minimum);

    double normalisedToValue (float position) const override;
    float valueToNormalised (double v) const override;
    juce::String valueToTextWithUnit (double x) const override;
    bool textToValue (const juce::String& text, double& out) const override;
    bool hasLinearTicks() const override;
};
