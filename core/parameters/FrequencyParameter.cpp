/*
 * Gives a frequency a logarithmic slider travel, using log bounds that setMinMax caches for both
 * mapping directions. Display and processing both switch to tenths of a kilohertz above 2500 Hz.
 * Parsing reads a leading number with a comma taken as the decimal point, scales it to kilohertz
 * where the text or range calls for it, and falls back to the end labels.
 */
#include "core/parameters/FrequencyParameter.h"

#include "core/parameters/NumberText.h"

#include <cmath>

FrequencyParameter::FrequencyParameter (const juce::String& keyText, const juce::String& labelText, const juce::String& labelsText,
                                        double newMinimum, double newMaximum, double newDefault, int newFlags) :
    Parameter (keyText, labelText, "Hz", 0, labelsText, newMinimum, newMaximum, newDefault, newFlags)
{
    typeName = "FrequencyParameter";
    // Called again so the log bounds are filled; the base constructor's virtual calls reached only
    // Parameter's versions, so position is recomputed too.
    setMinMax (newMinimum, newMaximum);
    position = valueToNormalised (getValue());
}

void FrequencyParameter::setMinMax (double newMinimum, double newMaximum)
{
    if (isInvalid())
        return;

    Parameter::setMinMax (newMinimum, newMaximum);
    logMinimum = std::log (newMinimum);
    logMaximum = std::log (newMaximum);
}

double FrequencyParameter::getProcessingValue() const
{
    const double v = getValue();

    if (v <= 2500.0)
        return roundValueTo (0, v);

    // Above 2500 Hz, 3456 becomes 3.5 kHz, returned as 3500.
    return roundValueTo (1, v / 1000.0) * 1000.0;
}

double FrequencyParameter::normalisedToValue (float p) const
{
    p = warpPosition (p);

    if (p <= 0.0f)
        return minimum;

    if (p >= 1.0f)
        return maximum;

    // Between 20 and 20000 Hz, position 0.5 gives the geometric mean, about 632 Hz.
    return std::exp (logMinimum + (double) p * (logMaximum - logMinimum));
}

float FrequencyParameter::valueToNormalised (double v) const
{
    v = NumberText::clamp (v, minimum, maximum);
    const double span = logMaximum - logMinimum;
    // A zero span (minimum equal to maximum) maps every value to 0 instead of dividing by zero.
    return unwarpPosition ((float) (span != 0.0 ? (std::log (v) - logMinimum) / span : 0.0));
}

juce::String FrequencyParameter::formatValue (bool kiloAbove2500, double x) const
{
    if (x <= minimum && minLabel.isNotEmpty())
        return minLabel;

    if (x >= maximum && maxLabel.isNotEmpty())
        return maxLabel;

    if (x <= 2500.0)
        return NumberText::formatRounded (x);

    if (kiloAbove2500)
        return NumberText::formatFixed (roundValueTo (1, x / 1000.0), 1);

    return NumberText::formatRounded (roundValueTo (1, x / 1000.0) * 1000.0);
}

juce::String FrequencyParameter::valueToText (double x) const
{
    return formatValue (false, x);
}

juce::String FrequencyParameter::valueToTextWithUnit (double x) const
{
    if (unit.isEmpty())
        return formatValue (true, x);

    // End labels take no unit; otherwise the suffix follows the same 2500 Hz switch as the number.
    if ((x <= minimum && minLabel.isNotEmpty()) || (x >= maximum && maxLabel.isNotEmpty()))
        return formatValue (true, x);

    return formatValue (true, x) + (x <= 2500.0 ? " Hz" : " kHz");
}

bool FrequencyParameter::parseFrequency (const juce::String& text, double& out, bool withUnit) const
{
    out = getValue();

    double v = 0.0;

    if (NumberText::readLeadingNumber (text.replaceCharacter (',', '.'), v))
    {
        // A "k" anywhere in the text, in either case, means kilohertz. With a unit, a bare number
        // below the range whose thousandfold fits is read as kilohertz: "5" over 20..20000 becomes
        // 5000.
        if (text.containsIgnoreCase ("k"))
            v *= 1000.0;
        else if (withUnit && v < minimum && v * 1000.0 >= minimum && v * 1000.0 <= maximum)
            v *= 1000.0;

        // Kilohertz of a huge number overflow; such a text is not a frequency.
        if (! std::isfinite (v))
            return false;

        out = v;
        return true;
    }

    return matchEndLabel (text, out);
}

bool FrequencyParameter::textToValue (const juce::String& text, double& out) const
{
    return parseFrequency (text, out, false);
}

bool FrequencyParameter::textWithUnitToValue (const juce::String& text, double& out) const
{
    return parseFrequency (text, out, true);
}

bool FrequencyParameter::hasLinearTicks() const { return false; }
