#pragma once

#include "core/parameters/Parameter.h"

// A gain in decibels with a linear law; the DSP receives the linear gain.
class DecibelParameter : public Parameter
{
public:
    DecibelParameter (const juce::String& keyText, const juce::String& label, int decimals,
                      const juce::String& labelsText, double minimum, double maximum,
                      double defaultValue, int flags);

    double getProcessingValue() const override;
    bool hasLinearTicks() const override;
};

// A decibel gain whose two slider halves are linear, meeting at splitValue.
class SplitDecibelParameter : public DecibelParameter
{
public:
    SplitDecibelParameter (const juce::String& keyText, const juce::String& label, int decimals,
                           const juce::String& labelsText, double minimum, double maximum,
                           double defaultValue, int flags, double splitValue);

    double normalisedToValue (float position) const override;
    float valueToNormalised (double v) const override;

protected:
    double splitValue = 0.0;
};

// A make-up gain: square-root travel below makeupSplitValue (fine control near
// the split, fast travel towards the minimum), linear above.
class MakeupParameter : public SplitDecibelParameter
{
public:
    MakeupParameter (const juce::String& keyText, const juce::String& label, int decimals,
                     const juce::String& labelsText, double minimum, double maximum,
                     double defaultValue, int flags, double splitValue, double makeupSplitValue);

    double normalisedToValue (float position) const override;
    float valueToNormalised (double v) const override;

protected:
    double makeupSplitValue = 0.0;
};
