#pragma once

#include "core/parameters/Parameter.h"

// A time in milliseconds with a linear law. Texts show 2 decimals below 1 ms,
// 1 below 10 ms and whole milliseconds above; with unit, values above 500 ms
// show in seconds ("0.5 sec").
class TimeParameter : public Parameter
{
public:
    TimeParameter (const juce::String& keyText, const juce::String& label, const juce::String& labelsText,
                   double minimum, double maximum, double defaultValue);

    double getProcessingValue() const override;
    juce::String valueToText (double x) const override;
    juce::String valueToTextWithUnit (double x) const override;
    bool textToValue (const juce::String& text, double& out) const override;
    bool textWithUnitToValue (const juce::String& text, double& out) const override;
    bool hasLinearTicks() const override;

    juce::String formatTime (double ms, bool withUnitScaling) const;

    // Reads a time; "s" or "sec" after the number means seconds. With withUnit,
    // a bare number below the range whose thousandfold lies inside it is taken
    // as seconds too.
    bool parseTime (const juce::String& text, double& out, bool withUnit) const;
};

// A time whose slider travel follows p^exponent.
class PowerTimeParameter : public TimeParameter
{
public:
    PowerTimeParameter (const juce::String& keyText, const juce::String& label, const juce::String& labelsText,
                        double minimum, double maximum, double defaultValue, double exponent);

    double normalisedToValue (float position) const override;
    float valueToNormalised (double v) const override;
    bool hasLinearTicks() const override;

protected:
    double exponent = 1.0;
};

// A time from its minimum to 2000 ms on a logarithmic slider travel.
class LogTimeParameter : public TimeParameter
{
public:
    LogTimeParameter (const juce::String& keyText, const juce::String& label, const juce::String& labelsText,
                      double minimum, double defaultValue);

    void setMinMax (double newMinimum, double newMaximum) override;
    double normalisedToValue (float position) const override;
    float valueToNormalised (double v) const override;
    bool hasLinearTicks() const override;

protected:
    double logMinimum = 0.0;
    double logMaximum = 0.0;
};
