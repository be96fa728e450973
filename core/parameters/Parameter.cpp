/*
 * A parameter holds a value in [minimum, maximum] and a normalised position in 0..1 tied to it by
 * an optional inversion and a piecewise-linear skew. It also has text forms with optional end and
 * centre labels. Setters keep value and position in step and raise bits in the atomic changed
 * mask. Consumers clear their own bits with testAndClearChanged, and a PendingDsp bit also raises
 * the owning list's shared flag. A visible range narrows what getValue and getNormalisedValue
 * report without changing the stored value. The shared sentinel ignores every setter.
 */
#include "core/parameters/Parameter.h"

#include "core/parameters/NumberText.h"
#include "core/text/AsciiCase.h"

#include <algorithm>
#include <cmath>

// The object ParamList::getParameter returns for a bad index or an empty slot, so callers never
// receive null.
Parameter Parameter::invalid { Parameter::SentinelTag {} };

Parameter::Parameter (SentinelTag) :
    Parameter ("invalid", {}, {}, 0, {}, 0.0, 1.0, 0.0, 0)
{
    // From here on every setter of the sentinel returns at once.
    sentinel = true;
}

Parameter::Parameter (const juce::String& keyText, const juce::String& labelText, const juce::String& unitText,
                      int numDecimals, const juce::String& labelsText,
                      double newMinimum, double newMaximum, double newDefault, int newFlags)
{
    typeName = "Parameter";

    // setMinMax also resets the visible range to the full range.
    setMinMax (newMinimum, newMaximum);
    // The centre is only matched against the centre label when formatting and parsing: a range of
    // -1..1 has its centre at 0.
    centre = (newMinimum + newMaximum) * 0.5;

    // A key of "gain|vol" gives the name "gain" and the alt name "vol". An empty label falls back
    // to the whole key text, bar included.
    const int bar = keyText.indexOfChar ('|');
    name = bar < 0 ? keyText : keyText.substring (0, bar);
    altName = bar < 0 ? juce::String() : keyText.substring (bar + 1);
    label = labelText.isEmpty() ? keyText : labelText;
    unit = unitText;

    // Only the value is clamped; the default and reset values keep what was passed.
    value = defaultValue = resetValue = newDefault;
    decimals = numDecimals;
    flags = newFlags;
    value = NumberText::clamp (value, minimum, maximum);

    if (labelsText.isNotEmpty())
    {
        // Split at '|', with '"' as the quote character. One label is the minimum's, two are
        // minimum and maximum, and three add the centre. Any other count leaves the labels unused,
        // so "Off|On" labels the two ends.
        labels.addTokens (labelsText, "|", "\"");

        switch (labels.size())
        {
            case 1: minLabel = labels[0]; break;
            case 2:
                minLabel = labels[0];
                maxLabel = labels[1];
                break;
            case 3:
                minLabel = labels[0];
                centreLabel = labels[1];
                maxLabel = labels[2];
                break;
            default: break;
        }
    }

    // A new parameter starts reporting no change.
    changed.store (0);
    // The position is derived last, once the range and flags are in place.
    position = valueToNormalised (getValue());
}

Parameter::~Parameter() = default;

//==============================================================================
juce::String Parameter::getTypeName() const { return typeName; }
juce::String Parameter::getName() const { return name; }
bool Parameter::hasAltName() const { return altName.isNotEmpty(); }
juce::String Parameter::getAltName() const { return altName; }
juce::String Parameter::getLabel() const { return label; }
juce::String Parameter::getUnit() const { return unit; }
int Parameter::getFlags() const { return flags; }
// The base type is continuous, so setNormalisedValue never treats it as stepped.
int Parameter::getNumSteps() const { return 0; }
bool Parameter::hasLinearTicks() const { return true; }

float Parameter::getNormalisedValue() const
{
    // Taking the smaller end as the lower bound is the swap for Inverted, and
    // stays right for any law whose direction the flag does not describe.
    const float a = valueToNormalised (visibleMinimum);
    // Positions outside the visible range are pulled in. With a range of 0..100, a visible range
    // of 20..80 and a position of 0.9, the result is 0.8.
    const float b = valueToNormalised (visibleMaximum);
    const float low = std::min (a, b);
    const float high = std::max (a, b);
    const float p = position.load (std::memory_order_relaxed);
    return p < low ? low : (p > high ? high : p);
}

// force skips both the "nothing changed" return and the same-step silence.
void Parameter::setNormalisedValue (bool force, int mask, float newPosition)
{
    if (sentinel)
        return;

    const double v = normalisedToValue (newPosition);

    if (! force)
    {
        if (newPosition == position && v == value)
            return;

        // A stepped type that stays on the same step stores the new position
        // but tells nobody.
        if (getNumSteps() != 0 && getIntValue() == NumberText::roundToInt (v))
            mask = 0;
    }

    // The position is stored even when the mask was cleared, so a drag keeps following the pointer
    // between steps.
    position = newPosition;
    value = v;
    setChanged (mask);
}

float Parameter::getNormalisedInterval (bool visibleRange) const
{
    // The step is a nice value for the span, given as a fraction of the full range. With a range
    // of 0..100 and 0 decimals, niceStep (100) is 2, giving 0.02. With a visible range of 20..80
    // the step is 1, and 1/60 × 60/100 gives 0.01.
    const double fullSpan = maximum - minimum;
    const double span = visibleRange ? visibleMaximum - visibleMinimum : fullSpan;
    const double step = niceStep (span, decimals, 90.0);

    // A zero full span would divide by zero below, and a step of 0 means there is no interval.
    if (step == 0.0 || fullSpan == 0.0)
        return 0.0f;

    double result = step / span;

    if (visibleRange)
        result *= span / fullSpan;

    return (float) result;
}

double Parameter::niceStep (double span, int numDecimals, double limit)
{
    // n counts the smallest decimal units in the span, halved until it is at most limit, and e is
    // the raw step. For a span of 100 with 0 decimals, n = 50 and e = 2.
    double n = std::pow (10.0, (double) numDecimals) * span;

    while (n > limit)
        n *= 0.5;

    double e = std::abs (span) / n;

    // An empty or reversed range has no step; without this the power-of-ten
    // loops below would never end.
    if (! (e > 0.0) || ! std::isfinite (e))
        return 0.0;

    // The step is split into a mantissa in [1, 10) and a power-of-ten exponent k.
    int k = 0;

    while (e >= 10.0)
    {
        e /= 10.0;
        ++k;
    }
    while (e < 1.0)
    {
        e *= 10.0;
        --k;
    }

    // The mantissa snaps to the nearest of 1, 2, 5 and 10. The tests are strict, so a tie keeps
    // the smaller: 1.5 gives 1.
    double m = 1.0;
    double distance = std::abs (e - 1.0);

    if (std::abs (e - 2.0) < distance)
    {
        m = 2.0;
        distance = std::abs (e - 2.0);
    }
    if (std::abs (e - 5.0) < distance)
    {
        m = 5.0;
        distance = std::abs (e - 5.0);
    }
    if (std::abs (e - 10.0) < distance)
    {
        m = 10.0;
    }

    return m * std::pow (10.0, (double) k);
}

double Parameter::roundValue (double x) const
{
    return roundValueTo (decimals, x);
}

double Parameter::roundValueTo (int numDecimals, double x) const
{
    // With NoRounding the processing value and the text keep full precision.
    if ((flags & ParameterFlags::NoRounding) != 0)
        return x;

    // Halves round up at the given decimals: 0.125 at 2 decimals gives floor (12.5 + 0.5) / 100 =
    // 0.13.
    const double scale = std::pow (10.0, (double) numDecimals);
    return std::floor (x * scale + 0.5) / scale;
}

void Parameter::setRange (int numDecimals, bool keepValue, double newMinimum, double newMaximum, double newDefault)
{
    if (sentinel)
        return;

    // Setting the same range again raises no bits.
    if (newMinimum == minimum && newMaximum == maximum && newDefault == resetValue && numDecimals == decimals)
        return;

    // keepValue keeps the value and moves the position; otherwise the visible position is kept and
    // the value follows. Going from 0..100 to 0..200 with a value of 50 gives a position of 0.25,
    // or else a value of 100.
    if (keepValue)
    {
        setMinMax (newMinimum, newMaximum);
        decimals = numDecimals;
        position = valueToNormalised (getValue());
        setChanged (ParameterChanges::AllValueBits);
    }
    else
    {
        const float p = getNormalisedValue();
        setMinMax (newMinimum, newMaximum);
        decimals = numDecimals;
        setNormalisedValue (true, ParameterChanges::AllValueBits, p);
    }

    // In both cases the reset and default values are replaced after the value is settled, and
    // RangeChanged is always raised.
    resetValue = defaultValue = newDefault;
    setChanged (ParameterChanges::RangeChanged);
}

void Parameter::setVisibleRange (int numDecimals, double low, double high, double newResetValue)
{
    if (sentinel)
        return;

    const double valueBefore = getValue();
    const float positionBefore = getNormalisedValue();

    // The visible range is intersected with the full range; the stored value is left alone.
    visibleMinimum = std::max (minimum, low);
    visibleMaximum = std::min (maximum, high);
    resetValue = newResetValue;
    decimals = numDecimals;
    setChanged (ParameterChanges::VisibleRangeChanged);

    // Value bits are raised only when what is reported moved. A value of 90 reads as 80 once the
    // visible top drops to 80.
    if (getValue() != valueBefore || getNormalisedValue() != positionBefore)
        setChanged (ParameterChanges::AllValueBits);
}

void Parameter::setMinMax (double newMinimum, double newMaximum)
{
    if (sentinel)
        return;

    minimum = visibleMinimum = newMinimum;
    maximum = visibleMaximum = newMaximum;
}

void Parameter::setValue (bool force, double newValue)
{
    if (sentinel)
        return;

    // The value is stored unclamped; the position is derived from the clamped value, and getValue
    // clamps when read.
    const float p = valueToNormalised (newValue);

    if (! force && newValue == value && p == position)
        return;

    value = newValue;
    position = p;
    setChanged (ParameterChanges::AllValueBits);
}

double Parameter::getProcessingValue() const { return roundValue (getValue()); }
int Parameter::getIntValue() const { return NumberText::roundToInt (getValue()); }
// Any value at or above 0.5 counts as true.
bool Parameter::getBoolValue() const { return getValue() >= 0.5; }

// The stored value may lie outside the visible range; every reader sees it clamped.
double Parameter::getValue() const
{
    return NumberText::clamp (value, visibleMinimum, visibleMaximum);
}

// These compare against the full range, not the visible one.
bool Parameter::isAtMinimum() const { return getValue() <= minimum; }
bool Parameter::isAtMaximum() const { return getValue() >= maximum; }
bool Parameter::isMinimum (double x) const { return x <= minimum; }
bool Parameter::isMaximum (double x) const { return x >= maximum; }
double Parameter::getMinimum() const { return minimum; }
double Parameter::getMaximum() const { return maximum; }
double Parameter::getDefaultValue() const { return defaultValue; }
int Parameter::getMinimumInt() const { return NumberText::roundToInt (minimum); }
int Parameter::getMaximumInt() const { return NumberText::roundToInt (maximum); }
int Parameter::getDefaultValueInt() const { return NumberText::roundToInt (defaultValue); }

void Parameter::setDefaultValueNormalised (float p)
{
    setDefaultValue (normalisedToValue (p));
}

void Parameter::setDefaultValue (double d)
{
    // An unchanged default raises no bit.
    if (sentinel || d == defaultValue)
        return;

    defaultValue = d;
    setChanged (ParameterChanges::DefaultChanged);
}

//==============================================================================
juce::String Parameter::getText() const { return valueToText (getValue()); }
juce::String Parameter::getTextWithUnit() const { return valueToTextWithUnit (getValue()); }

bool Parameter::setFromText (const juce::String& text)
{
    float p = 0.0f;

    // Text that is not understood leaves the parameter as it is.
    if (! textToNormalised (text, p))
        return false;

    // Forced, so all value bits are raised even when the text names the current value.
    setNormalisedValue (true, ParameterChanges::AllValueBits, p);
    return true;
}

juce::String Parameter::normalisedToText (float p) const
{
    return valueToText (normalisedToValue (p));
}

juce::String Parameter::normalisedToTextWithUnit (float p) const
{
    return valueToTextWithUnit (normalisedToValue (p));
}

juce::String Parameter::valueToText (double x) const
{
    // Labels are tried in order minimum, maximum, centre, then the number. With "Off|On" on 0..1,
    // 0 reads as "Off". With 0 decimals, 2.5 reads as "3".
    if (x <= minimum && minLabel.isNotEmpty())
        return minLabel;

    if (x >= maximum && maxLabel.isNotEmpty())
        return maxLabel;

    if (x == centre && centreLabel.isNotEmpty())
        return centreLabel;

    if (decimals != 0)
        return NumberText::formatFixed (roundValue (x), decimals);

    return NumberText::formatRounded (x);
}

juce::String Parameter::valueToTextWithUnit (double x) const
{
    if (unit.isEmpty())
        return valueToText (x);

    // End labels stand without the unit, but a centre label gets it appended.
    if ((x <= minimum && minLabel.isNotEmpty()) || (x >= maximum && maxLabel.isNotEmpty()))
        return valueToText (x);

    return valueToText (x) + " " + unit;
}

bool Parameter::textToValue (const juce::String& text, double& out) const
{
    // Set first so that text which is not understood yields the current value, and with it the
    // current position.
    out = getValue();

    double v = 0.0;

    // A comma reads as a decimal point, so "1,5" is 1.5. The number is tried before the labels, so
    // a label starting with digits reads as that number.
    if (NumberText::readLeadingNumber (text.replaceCharacter (',', '.'), v))
    {
        out = v;
        return true;
    }

    if (matchEndLabel (text, out))
        return true;

    if (centreLabel.isNotEmpty() && AsciiCase::equalsIgnoreCase (text, centreLabel))
    {
        out = centre;
        return true;
    }

    return false;
}

// The unit needs no stripping: readLeadingNumber ignores trailing text, so "3 dB" reads as 3.
bool Parameter::textWithUnitToValue (const juce::String& text, double& out) const
{
    return textToValue (text, out);
}

bool Parameter::textToNormalised (const juce::String& text, float& out) const
{
    double v = 0.0;
    const bool understood = textToValue (text, v);
    // out is set even when the text was not understood; it is then the current position.
    out = valueToNormalised (v);
    return understood;
}

bool Parameter::textWithUnitToNormalised (const juce::String& text, float& out) const
{
    double v = 0.0;
    const bool understood = textWithUnitToValue (text, v);
    out = valueToNormalised (v);
    return understood;
}

//==============================================================================
double Parameter::normalisedToValue (float p) const
{
    // The skew is applied first, then the inversion, then the linear map into the range. The ends
    // return the exact minimum and maximum.
    p = warpPosition (p);

    if ((flags & ParameterFlags::Inverted) != 0)
        p = 1.0f - p;

    if (p <= 0.0f)
        return minimum;

    if (p >= 1.0f)
        return maximum;

    return minimum + (double) p * (maximum - minimum);
}

float Parameter::valueToNormalised (double v) const
{
    // The reverse order of normalisedToValue. On 0..10 with Inverted and no skew, 2 gives 0.2,
    // then 0.8.
    v = NumberText::clamp (v, minimum, maximum);

    // A range without extent has one position; dividing by it would store NaN.
    double p = maximum != minimum ? (v - minimum) / (maximum - minimum) : 0.0;

    if ((flags & ParameterFlags::Inverted) != 0)
        p = 1.0 - p;

    return unwarpPosition ((float) p);
}

namespace
{
    // Piecewise-linear map through (0, 0), the given points and (1, 1), from the
    // "from" coordinate to the "to" coordinate; p outside every segment stays.
    template <typename From, typename To>
    float mapThroughSkew (const std::vector<SkewPoint>& points, float p, From from, To to)
    {
        // With the single point (0.5, 0.25), warping 0.75 lands in the segment from 0.5 to 1 and
        // gives 0.25 + 0.25 × 0.75 / 0.5 = 0.625; unwarping 0.625 gives 0.75 back.
        if (points.empty())
            return p;

        std::vector<SkewPoint> all;
        all.reserve (points.size() + 2);
        all.push_back ({ 0.0f, 0.0f });
        all.insert (all.end(), points.begin(), points.end());
        all.push_back ({ 1.0f, 1.0f });

        for (size_t i = 0; i + 1 < all.size(); ++i)
        {
            const double a0 = from (all[i]), a1 = from (all[i + 1]);

            if (p >= a0 && p <= a1)
            {
                const double b0 = to (all[i]), b1 = to (all[i + 1]);

                // A zero-width segment would divide by zero, so its start is taken.
                if (a1 == a0)
                    return (float) b0;

                return (float) (b0 + ((double) p - a0) * (b1 - b0) / (a1 - a0));
            }
        }

        // A p that falls in no segment, such as one outside 0..1, comes back unchanged.
        return p;
    }
}

float Parameter::warpPosition (float p) const
{
    return mapThroughSkew (
        skew, p,
        [] (const SkewPoint& s)
        { return (double) s.x; },
        [] (const SkewPoint& s)
        { return (double) s.y; });
}

float Parameter::unwarpPosition (float p) const
{
    return mapThroughSkew (
        skew, p,
        [] (const SkewPoint& s)
        { return (double) s.y; },
        [] (const SkewPoint& s)
        { return (double) s.x; });
}

void Parameter::setSkew (std::vector<SkewPoint> points)
{
    if (sentinel)
        return;

    skew = std::move (points);
    // The value stays and the position is moved onto the new curve; no change bit is raised.
    position = valueToNormalised (getValue());
}

//==============================================================================
bool Parameter::isChanged (int mask) const
{
    return (changed.load (std::memory_order_acquire) & (uint32_t) mask) != 0;
}

bool Parameter::testAndClearChanged (int mask)
{
    // Acquire pairs with the release in setChanged: a consumer that sees its bit
    // also sees the value written before the bit was raised.
    // The audio thread asks every parameter in every block, and nearly always
    // nothing changed: a plain load answers that without the locked
    // read-modify-write, which costs as much as a small block's filtering.
    const auto bits = (uint32_t) mask;
    if ((changed.load (std::memory_order_acquire) & bits) == 0)
        return false;
    // fetch_and returns the old bits, so only the caller that actually cleared a bit gets true; a
    // second consumer racing on the same bit gets false.
    return (changed.fetch_and (~bits, std::memory_order_acq_rel) & bits) != 0;
}

void Parameter::setChanged (int mask)
{
    if (sentinel)
        return;

    // The bits are raised before the list's flag, so a consumer that acquires the flag sees them.
    changed.fetch_or ((uint32_t) mask, std::memory_order_acq_rel);

    if ((mask & ParameterChanges::PendingDsp) != 0 && dspChangeSignal != nullptr)
        dspChangeSignal->store (true, std::memory_order_release);
}

// Compared ignoring ASCII case. The minimum is tried first, so equal end labels read as the
// minimum.
bool Parameter::matchEndLabel (const juce::String& text, double& out) const
{
    if (minLabel.isNotEmpty() && AsciiCase::equalsIgnoreCase (text, minLabel))
    {
        out = minimum;
        return true;
    }

    if (maxLabel.isNotEmpty() && AsciiCase::equalsIgnoreCase (text, maxLabel))
    {
        out = maximum;
        return true;
    }

    return false;
}
