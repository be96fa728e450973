/*
 * Builds a parameter's tick list, the values where its slider shows marks, either as an evenly
 * spaced default or from a text. The default is written out as a text of positions and handed to
 * parseTicks, so both paths end in the same parser. Each tick but the closing maximum goes through
 * appendTick, which ends a list at TickList::maxTicks however many the text asks for.
 */
#include "core/parameters/TickList.h"

#include "core/parameters/NumberText.h"
#include "core/parameters/Parameter.h"

#include <cmath>

namespace
{
    // Appends while the list has room; false once it is full.
    bool appendTick (std::vector<double>& ticks, double v)
    {
        if (ticks.size() >= TickList::maxTicks)
            return false;

        ticks.push_back (v);
        return true;
    }

    // Walks slider positions from p0 to p1 in steps of dp (single precision, as
    // the positions are stored) and appends the law's value at each. A step
    // that does not move the position ends the walk after the first tick.
    void appendPositions (const Parameter& parameter, std::vector<double>& ticks, float p0, float p1, float dp)
    {
        for (float p = p0; p <= p1;)
        {
            if (! appendTick (ticks, parameter.normalisedToValue (p)))
                return;

            const float next = p + dp;

            // A zero or negative dp, or one too small to move p at float precision, leaves next
            // not above p; without this check the loop would never end.
            if (! (next > p))
                return;

            p = next;
        }
    }
}

void Parameter::buildDefaultTicks()
{
    if (sentinel)
        return;

    const double span = maximum - minimum;
    const double step = niceStep (span, decimals, 15.0);
    // The step as a fraction of the travel: for a span of 100 and a step of 10, positions 0, 0.1,
    // and so on up to 1.0.
    const double sliderStep = step / span;

    juce::String text;
    int count = 0;

    for (double p = 0.0; p <= 1.0 && count < (int) TickList::maxTicks; ++count)
    {
        // Positions go through the parameter's own text form, so parseTicks reads them back as
        // values under the same rules as a user's list.
        text << normalisedToText ((float) p) << ",";

        // An empty range has no step: its list is its one position.
        if (! (sliderStep > 0.0) || ! std::isfinite (sliderStep))
            break;

        p += sliderStep;
    }

    // Drops the comma left after the last position.
    parseTicks (text.dropLastCharacters (1));
}

void Parameter::parseTicks (const juce::String& tickText)
{
    if (sentinel)
        return;

    if (! tickText.startsWithChar (':'))
    {
        juce::StringArray tokens;
        tokens.addTokens (tickText, ",", "\"");
        ticks.clear();

        for (int i = 0; i < tokens.size(); ++i)
        {
            double v = 0.0;

            if (! textToValue (tokens[i], v))
                continue;

            // The minimum is put in front when the first token is another value, so the list
            // starts at the bottom of the range.
            if (i == 0 && v != getMinimum() && ! appendTick (ticks, getMinimum()))
                break;

            if (! appendTick (ticks, v))
                break;
        }

        // The maximum closes the list without appendTick, so it is there even when the cap cut the
        // tokens short; an empty list gets it unless the maximum is zero.
        const double last = ticks.empty() ? 0.0 : ticks.back();

        if (last != getMaximum())
            ticks.push_back (getMaximum());

        return;
    }

    juce::StringArray fields;
    // Colon form, from:to:step after the colon; a missing or unreadable field keeps the visible
    // range end or a step of 1.
    fields.addTokens (tickText.substring (1), ":", {});

    double from = visibleMinimum;
    double to = visibleMaximum;
    double v = 0.0;

    if (fields.size() > 0 && textToValue (fields[0], v))
        from = v;

    if (fields.size() > 1 && textToValue (fields[1], v))
        to = v;

    const juce::String stepField = fields.size() > 2 ? fields[2] : juce::String();
    double step = 1.0;
    int subdivisions = 10;
    bool subdivide = false;
    bool valueSteps = hasLinearTicks();

    // A step ending in S asks for that many equal position steps: "4S" over positions 0.2 to 0.6
    // walks by 0.1.
    if (stepField.endsWithChar ('S'))
    {
        subdivide = true;

        if (! NumberText::readLeadingInt (stepField, subdivisions) || subdivisions == 0)
            subdivisions = 10;
    }
    else
    {
        // L asks for steps in value units even where the parameter's law is not linear.
        if (stepField.endsWithChar ('L'))
            valueSteps = true;

        if (! NumberText::readLeadingNumber (stepField, step) || step == 0.0)
            step = 1.0;
    }

    ticks.clear();

    if (subdivide)
    {
        const float p0 = valueToNormalised (from);
        const float p1 = valueToNormalised (to);

        // A to below from leaves the list empty.
        if (p1 >= p0)
            appendPositions (*this, ticks, p0, p1, (p1 - p0) / (float) subdivisions);
    }
    else if (valueSteps)
    {
        for (double t = from; t <= to;)
        {
            if (! appendTick (ticks, t))
                break;

            const double next = t + step;

            // Stops on a negative step, or on one lost to rounding beside a large t.
            if (! (next > t))
                break;

            t = next;
        }
    }
    else
    {
        const float p0 = valueToNormalised (from);
        const float p1 = valueToNormalised (to);

        if (p1 >= p0)
            appendPositions (*this, ticks, p0, p1, valueToNormalised (from + step) - p0);
    }
}
