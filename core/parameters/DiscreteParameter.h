#pragma once

#include "core/parameters/Parameter.h"

// A whole-number parameter, optionally with one choice text per step
// ("Flat|3dB/oct|..."); the choices never act as end labels.
class DiscreteParameter : public Parameter
{
public:
    DiscreteParameter (const juce::String& keyText, const juce::String& label, const juce::String& unit,
                       int minimum, int maximum, int defaultValue, const juce::String& choicesText, int flags);

    int getNumSteps() const override;
    double getProcessingValue() const override;
    bool setFromText (const juce::String& text) override;
    juce::String valueToText (double x) const override;
    bool textToValue (const juce::String& text, double& out) const override;
    bool hasLinearTicks() const override;
};
