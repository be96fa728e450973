/*
 * Maps a compression ratio to and from slider travel with a law that is linear in the gain 1/ratio
 * on each half of the travel, and reads and writes it as "N:1" text. Position warping through the
 * skew points wraps the law on both sides.
 */
#include "core/parameters/RatioParameter.h"

#include "core/parameters/NumberText.h"

RatioParameter::RatioParameter (const juce::String& keyText, const juce::String& labelText, double newMinimum) :
    Parameter (keyText, labelText, ":1", 1, {}, newMinimum, 7.0, 2.0, 0)
{
    // The base constructor's valueToNormalised call still ran the base law, so the position is
    // computed again here with this class's law.
    typeName = "RatioParameter";
    position = valueToNormalised (getValue());
}

double RatioParameter::normalisedToValue (float p) const
{
    // The warp is undone before the law, so skew points reshape travel without touching the ratio
    // curve.
    p = warpPosition (p);

    if (p <= 0.0f)
        return minimum;

    if (p >= 1.0f)
        return maximum;

    double gain;

    if (p < 0.5f)
    {
        // With minimum 1, p = 0.25 gives gain 0.75, ratio 1.333, rounded to 1.3.
        const double c0 = 1.0 - 1.0 / minimum;
        const double f = c0 + (0.5 - c0) * 2.0 * (double) p;
        gain = 1.0 - f;
    }
    else
    {
        // At p = 0.75, gain 0.5 - (0.5 - 1/7) * 0.5 = 0.321, ratio 3.1.
        gain = 0.5 - (0.5 - 1.0 / maximum) * 2.0 * ((double) p - 0.5);
    }

    return roundValue (1.0 / gain);
}

float RatioParameter::valueToNormalised (double v) const
{
    v = NumberText::clamp (v, minimum, maximum);

    double p;

    if (v < 2.0)
    {
        const double c = 1.0 - 1.0 / v;
        const double c0 = 1.0 - 1.0 / minimum;
        p = 0.5 * (c - c0) / (0.5 - c0);
    }
    else
    {
        p = 0.5 + (0.5 - 1.0 / v) / (2.0 * (0.5 - 1.0 / maximum));
    }

    return unwarpPosition ((float) p);
}

juce::String RatioParameter::valueToTextWithUnit (double x) const
{
    if (unit.isEmpty())
        return valueToText (x);

    if ((minLabel.isNotEmpty() && x <= minimum) || (maxLabel.isNotEmpty() && x >= maximum))
        return valueToText (x);

    return valueToText (x) + unit;
}

bool RatioParameter::textToValue (const juce::String& text, double& out) const
{
    // A failed parse leaves the current value in out.
    out = getValue();

    // "2,5:1" becomes "2.5", so ratios with or without ":1" and with a decimal comma all parse.
    const auto cleaned = text.replace (":1", "").replace (":", "").replaceCharacter (',', '.');
    double v = 0.0;

    if (NumberText::readLeadingNumber (cleaned, v))
    {
        out = NumberText::clamp (v, minimum, maximum);
        return true;
    }

    // The raw text is matched, so a label containing ":" still matches.
    return matchEndLabel (text, out);
}

bool RatioParameter::hasLinearTicks() const { return false; }
