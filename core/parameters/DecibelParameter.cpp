/*
 * Three gain types stack here: DecibelParameter hands the DSP a linear factor,
 * SplitDecibelParameter maps slider position piecewise-linearly around splitValue, and
 * MakeupParameter swaps the lower half for a square law around makeupSplitValue. Each derived
 * constructor stores its split and then recomputes position, since both mapping directions read
 * that split.
 */
#include "core/parameters/DecibelParameter.h"

#include "core/parameters/NumberText.h"

#include <cmath>

DecibelParameter::DecibelParameter (const juce::String& keyText, const juce::String& labelText, int numDecimals,
                                    const juce::String& labelsText, double newMinimum, double newMaximum,
                                    double newDefault, int newFlags) :
    Parameter (keyText, labelText, "dB", numDecimals, labelsText, newMinimum, newMaximum, newDefault, newFlags)
{
    typeName = "DecibelParameter";
}

double DecibelParameter::getProcessingValue() const
{
    // ln(10) / 20: decibels to a linear gain factor.
    return std::exp (roundValue (getValue()) * 0.11512925464970229);
}

bool DecibelParameter::hasLinearTicks() const { return false; }

//==============================================================================
SplitDecibelParameter::SplitDecibelParameter (const juce::String& keyText, const juce::String& labelText, int numDecimals,
                                              const juce::String& labelsText, double newMinimum, double newMaximum,
                                              double newDefault, int newFlags, double newSplitValue) :
    DecibelParameter (keyText, labelText, numDecimals, labelsText, newMinimum, newMaximum, newDefault, newFlags)
{
    typeName = "SplitDecibelParameter";
    splitValue = newSplitValue;
    // Recomputed here because virtual calls made while the base constructors ran reached their own
    // mappings, before splitValue was set.
    position = valueToNormalised (getValue());
}

double SplitDecibelParameter::normalisedToValue (float p) const
{
    p = warpPosition (p);

    if (p <= 0.0f)
        return minimum;

    if (p >= 1.0f)
        return maximum;

    // With minimum -60, split -20 and maximum 20, position 0.25 gives -40 and 0.75 gives 0; 0.5
    // lands exactly on the split.
    if (p < 0.5f)
        return minimum + 2.0 * (double) p * (splitValue - minimum);

    return splitValue + 2.0 * ((double) p - 0.5) * (maximum - splitValue);
}

float SplitDecibelParameter::valueToNormalised (double v) const
{
    v = NumberText::clamp (v, minimum, maximum);

    // The inverse of normalisedToValue before its warp: values below the split fill 0..0.5, the
    // rest 0.5..1.
    const double p = v < splitValue ? (v - minimum) / (2.0 * (splitValue - minimum))
                                    : 0.5 + (v - splitValue) / (2.0 * (maximum - splitValue));
    return unwarpPosition ((float) p);
}

//==============================================================================
MakeupParameter::MakeupParameter (const juce::String& keyText, const juce::String& labelText, int numDecimals,
                                  const juce::String& labelsText, double newMinimum, double newMaximum,
                                  double newDefault, int newFlags, double newSplitValue, double newMakeupSplitValue) :
    SplitDecibelParameter (keyText, labelText, numDecimals, labelsText, newMinimum, newMaximum,
                           newDefault, newFlags, newSplitValue)
{
    typeName = "MakeupParameter";
    makeupSplitValue = newMakeupSplitValue;
    // Replaces the position SplitDecibelParameter computed, which used the linear halves.
    position = valueToNormalised (getValue());
}

// The make-up law ignores skew points.
double MakeupParameter::normalisedToValue (float p) const
{
    if (p <= 0.0f)
        return minimum;

    if (p >= 1.0f)
        return maximum;

    // With minimum -60 and makeup split 0, position 0.125 gives sqrt(0.25) = 0.5 of the way, which
    // is -30.
    if (p < 0.5f)
        return minimum + std::sqrt (2.0 * (double) p) * (makeupSplitValue - minimum);

    return makeupSplitValue + 2.0 * ((double) p - 0.5) * (maximum - makeupSplitValue);
}

float MakeupParameter::valueToNormalised (double v) const
{
    v = NumberText::clamp (v, minimum, maximum);

    if (v < makeupSplitValue)
    {
        const double r = (v - minimum) / (makeupSplitValue - minimum);
        // Squaring undoes the square root: -30 in -60..0 is r = 0.5, so position 0.125.
        return (float) (0.5 * r * r);
    }

    return (float) (0.5 + (v - makeupSplitValue) / (2.0 * (maximum - makeupSplitValue)));
}
