#pragma once

#include "core/parameters/Parameter.h"

// A frequency in hertz on a logarithmic slider travel. Above 2500 Hz it is
// shown and processed in tenths of a kilohertz; "k" in a text means kilohertz.
class FrequencyParameter : public Parameter
{
public:
    FrequencyParameter (const juce::String& keyText, const juce::String& label, const juce::String& labelsText,
                        double minimum, double maximum, double defaultValue, int flags);

    void setMinMax (double newMinimum, double newMaximum) override;
    double getProcessingValue() const override;
    double normalisedToValue (float position) const override;
    float valueToNormalised (double v) const override;
    juce::String valueToText (double x) const override;
    juce::String valueToTextWithUnit (double x) const override;
    bool textToValue (const juce::String& text, double& out) const override;
    bool textWithUnitToValue (const juce::String& text, double& out) const override;
    bool hasLinearTicks() const override;

    virtual juce::String formatValue (bool kiloAbove2500, double x) const;

    bool parseFrequency (const juce::String& text, double& out, bool withUnit) const;

protected:
    double logMinimum = 0.0;
    double logMaximum = 0.0;
};
