/*
 * Time parameters in milliseconds whose text changes its decimals with size and turns to seconds
 * above 500 ms. TimeParameter formats and parses the text; PowerTimeParameter and LogTimeParameter
 * replace only the mapping between slider position and value, and their ticks are stepped by
 * position. Parsing takes a decimal comma and an s or sec unit.
 */
#include "core/parameters/TimeParameter.h"

#include "core/parameters/NumberText.h"
#include "core/text/AsciiCase.h"

#include <cmath>

namespace
{
    int timeDecimals (double ms) noexcept
    {
        // Decimals by size: 0.456 gets 2, 5.67 gets 1, 123.4 gets 0.
        return ms < 1.0 ? 2 : (ms < 10.0 ? 1 : 0);
    }
}

TimeParameter::TimeParameter (const juce::String& keyText, const juce::String& labelText, const juce::String& labelsText,
                              double newMinimum, double newMaximum, double newDefault) :
    Parameter (keyText, labelText, "ms", 2, labelsText, newMinimum, newMaximum, newDefault, 0)
{
    typeName = "TimeParameter";
}

double TimeParameter::getProcessingValue() const
{
    const double v = getValue();
    // The value is rounded to the same decimals its text shows: 5.67 becomes 5.7.
    return roundValueTo (timeDecimals (v), v);
}

bool TimeParameter::hasLinearTicks() const { return true; }

juce::String TimeParameter::formatTime (double x, bool withUnitScaling) const
{
    // An end label replaces the number at or beyond either end of the range.
    if (x <= minimum && minLabel.isNotEmpty())
        return minLabel;

    if (x >= maximum && maxLabel.isNotEmpty())
        return maxLabel;

    const int d = timeDecimals (x);

    if (withUnitScaling)
    {
        // Above 500 ms the value is shown in seconds to one decimal: 1234 becomes 1.2, which
        // valueToTextWithUnit follows with " sec".
        if (x > 500.0)
            return NumberText::formatFixed (roundValueTo (1, x / 1000.0), 1);

        if (d > 0)
            return NumberText::formatFixed (roundValueTo (d, x), d);

        return NumberText::formatRounded (x);
    }

    // Without scaling the text stays in milliseconds at timeDecimals places, the unit parseTime
    // reads a bare number in.
    return NumberText::formatFixed (roundValueTo (d, x), d);
}

juce::String TimeParameter::valueToText (double x) const
{
    return formatTime (x, false);
}

juce::String TimeParameter::valueToTextWithUnit (double x) const
{
    if (unit.isEmpty())
        return valueToText (x);

    // End labels are shown without a unit.
    if ((minLabel.isNotEmpty() && isMinimum (x)) || (maxLabel.isNotEmpty() && isMaximum (x)))
        return formatTime (x, true);

    // The stored unit only decides whether a unit is shown; the shown unit
    // follows the value.
    return formatTime (x, true) + (x <= 500.0 ? " ms" : " sec");
}

bool TimeParameter::parseTime (const juce::String& text, double& out, bool withUnit) const
{
    // out holds the current value first, so a text that is neither number nor label leaves it
    // there.
    out = getValue();

    double v = 0.0;

    // Only the number is read with the comma taken as a point; the tokens below come from the text
    // as given.
    if (NumberText::readLeadingNumber (text.replaceCharacter (',', '.'), v))
    {
        juce::StringArray tokens;
        tokens.addTokens (text.trim(), " ", "\"");

        // Empty tokens are removed, so several spaces between number and unit still leave the unit
        // second.
        for (int i = tokens.size(); --i >= 0;)
            if (tokens[i].trim().isEmpty())
                tokens.remove (i);

        if (tokens.size() >= 2)
        {
            // A separate s or sec, in any case, means seconds: "1,5 s" gives 1500. "1.5s" is one
            // token and is not caught here.
            if (AsciiCase::equalsIgnoreCase (tokens[1], "s") || AsciiCase::equalsIgnoreCase (tokens[1], "sec"))
                v *= 1000.0;
        }
        else if (withUnit && v < minimum && v * 1000.0 >= minimum && v * 1000.0 <= maximum)
        {
            // A bare number below the minimum that fits the range once read as seconds is taken as
            // seconds where a unit is expected: with a range of 10 to 2000, "1.5" gives 1500.
            v *= 1000.0;
        }

        // Seconds of a huge number overflow; such a text is not a time.
        if (! std::isfinite (v))
            return false;

        out = v;
        return true;
    }

    return matchEndLabel (text, out);
}

bool TimeParameter::textToValue (const juce::String& text, double& out) const
{
    return parseTime (text, out, false);
}

bool TimeParameter::textWithUnitToValue (const juce::String& text, double& out) const
{
    return parseTime (text, out, true);
}

//==============================================================================
PowerTimeParameter::PowerTimeParameter (const juce::String& keyText, const juce::String& labelText, const juce::String& labelsText,
                                        double newMinimum, double newMaximum, double newDefault, double newExponent) :
    TimeParameter (keyText, labelText, labelsText, newMinimum, newMaximum, newDefault)
{
    typeName = "PowerTimeParameter";
    exponent = newExponent;
    decimals = 2;
    setMinMax (newMinimum, newMaximum);
    // The position is worked out again here: inside the base constructor a call to
    // valueToNormalised reaches only the base class's version, not this law.
    position = valueToNormalised (getValue());
}

double PowerTimeParameter::normalisedToValue (float p) const
{
    p = warpPosition (p);

    // The ends return the bounds exactly, with no pow rounding.
    if (p <= 0.0f)
        return minimum;

    if (p >= 1.0f)
        return maximum;

    // With exponent 2 over 0 to 1000, position 0.5 gives 250.
    return minimum + std::pow ((double) p, exponent) * (maximum - minimum);
}

float PowerTimeParameter::valueToNormalised (double v) const
{
    v = NumberText::clamp (v, minimum, maximum);
    const double ratio = maximum != minimum ? (v - minimum) / (maximum - minimum) : 0.0;
    // Inverse of normalisedToValue: 250 gives a ratio of 0.25 and position 0.5 before
    // unwarpPosition; a range of one value maps to 0.
    return unwarpPosition ((float) std::pow (ratio, 1.0 / exponent));
}

// parseTicks steps these by position unless the step in the text ends in L.
bool PowerTimeParameter::hasLinearTicks() const { return false; }

//==============================================================================
LogTimeParameter::LogTimeParameter (const juce::String& keyText, const juce::String& labelText, const juce::String& labelsText,
                                    double newMinimum, double newDefault) :
    TimeParameter (keyText, labelText, labelsText, newMinimum, 2000.0, newDefault)
{
    typeName = "LogTimeParameter";
    // The maximum is always 2000 ms; setMinMax is called again so that this override fills
    // logMinimum and logMaximum, which the base constructor could not reach.
    setMinMax (newMinimum, 2000.0);
    position = valueToNormalised (getValue());
}

void LogTimeParameter::setMinMax (double newMinimum, double newMaximum)
{
    // An invalid parameter keeps its range and its log bounds.
    if (isInvalid())
        return;

    TimeParameter::setMinMax (newMinimum, newMaximum);
    logMinimum = std::log (newMinimum);
    // Both mappings use these logs, which are finite only for a minimum above zero.
    logMaximum = std::log (newMaximum);
}

double LogTimeParameter::normalisedToValue (float p) const
{
    p = warpPosition (p);

    if (p <= 0.0f)
        return minimum;

    if (p >= 1.0f)
        return maximum;

    // Equal steps of position are equal ratios of value: from 2 to 2000, position 0.5 gives 2
    // times the square root of 1000, about 63.2 ms.
    return std::exp (logMinimum + (double) p * (logMaximum - logMinimum));
}

float LogTimeParameter::valueToNormalised (double v) const
{
    v = NumberText::clamp (v, minimum, maximum);
    const double span = logMaximum - logMinimum;
    // Inverse: 63.2 maps back to about 0.5; a range of one value maps to 0.
    return unwarpPosition ((float) (span != 0.0 ? (std::log (v) - logMinimum) / span : 0.0));
}

bool LogTimeParameter::hasLinearTicks() const { return false; }
