/*
 * Checks each parameter type against fixed expectations, mostly through tables of cases run in a
 * loop. Each case holds a factory that builds a fresh parameter, so no state carries from one case
 * to the next. Factories come from the product table or from local helpers that build types with
 * settings the table lacks. The tests cover type names, units and ranges fixed by constructors,
 * the normalised laws and their round trips, and conversion between values and texts in both
 * directions. They also cover text matching under a Turkish locale, clamping on set, and the
 * values handed to processing.
 */
#include "ProductParameters.h"
#include "support/ScopedCLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
    using Factory = std::function<std::unique_ptr<Parameter>()>;

    // Installs the same two skew points on any parameter and hands it back. A table entry can then
    // wrap a factory in a lambda and test a law with a warp; the make-up cases show that a law may
    // ignore the warp.
    std::unique_ptr<Parameter> withSkew (std::unique_ptr<Parameter> p)
    {
        p->setSkew ({ { 0.3f, 0.6f }, { 0.7f, 0.8f } });
        return p;
    }

    std::unique_ptr<Parameter> wideFrequency()
    {
        // Its range reaches well past 2500 Hz, which the cases need where text and processing
        // switch from whole hertz to tenths of a kilohertz, such as 3456 reading as 3500 and "3.5
        // kHz".
        return std::make_unique<FrequencyParameter> ("f", "F", "", 20.0, 20000.0, 1000.0, 0);
    }

    std::unique_ptr<Parameter> splitDecibel()
    {
        // The law expectations put -12 dB at mid travel with a linear half on each side. Position
        // 0.25 lands midway between -60 and -12, at -36, and 0.75 lands midway between -12 and 12,
        // at 0.
        return std::make_unique<SplitDecibelParameter> ("s", "S", 1, "", -60.0, 12.0, 0.0, 0, -12.0);
    }

    std::unique_ptr<Parameter> timeWithMaxLabel()
    {
        // The label text has nothing before its bar, so only the maximum gets a label: 1000 shows
        // as "Infinite" while 0 still shows as a number.
        return std::make_unique<TimeParameter> ("hold", "Hold", "|Infinite", 0.0, 1000.0, 10.0);
    }

    std::unique_ptr<Parameter> valued (std::unique_ptr<Parameter> p, double v)
    {
        // Gives a parameter a starting value other than its default, for the processing cases and
        // for choice reads that must move away from the current choice.
        p->setValue (true, v);
        return p;
    }
}

TEST (ParameterTypes, EachTypeNamesItself)
{
    struct Case
    {
        Factory make;
        const char* typeName;
    };
    const Case cases[] = {
        { ProductParameters::threshold, "Parameter" },
        { timeWithMaxLabel, "TimeParameter" },
        { ProductParameters::attack, "PowerTimeParameter" },
        { ProductParameters::releasePeak, "LogTimeParameter" },
        { ProductParameters::ratio, "RatioParameter" },
        { ProductParameters::dryMix, "DecibelParameter" },
        { splitDecibel, "SplitDecibelParameter" },
        { ProductParameters::makeUp, "MakeupParameter" },
        { ProductParameters::keyHPSlope, "DiscreteParameter" },
        { ProductParameters::keyHPFrequency, "FrequencyParameter" },
        { ProductParameters::delta, "BooleanParameter" },
    };

    // The name is read from a freshly built object, so a table entry that builds the wrong class
    // shows up as a name mismatch.
    for (const auto& c : cases)
        EXPECT_EQ (c.make()->getTypeName(), c.typeName);
}

TEST (ParameterTypes, ConstructorsFixUnitsDecimalsAndRanges)
{
    auto ratio = ProductParameters::ratio();
    EXPECT_EQ (ratio->getUnit(), ":1");
    EXPECT_EQ (ratio->getDecimals(), 1);
    EXPECT_EQ (ratio->getMaximum(), 7.0);
    // The default of 2.0 is also what the ratio law returns at mid travel in the law cases below.
    EXPECT_EQ (ratio->getValue(), 2.0);

    auto release = ProductParameters::releaseRms();
    EXPECT_EQ (release->getUnit(), "ms");
    EXPECT_EQ (release->getDecimals(), 2);
    EXPECT_EQ (release->getMaximum(), 2000.0);

    EXPECT_EQ (ProductParameters::keyHPFrequency()->getUnit(), "Hz");
    EXPECT_EQ (ProductParameters::dryMix()->getUnit(), "dB");

    auto slope = ProductParameters::keyHPSlope();
    EXPECT_EQ (slope->getNumSteps(), 4);
    EXPECT_TRUE (slope->getMinLabel().isEmpty()); // choices never act as end labels
    EXPECT_EQ (slope->getLabels().size(), 4);

    auto delta = ProductParameters::delta();
    EXPECT_EQ (delta->getNumSteps(), 2);
    delta->setMinMax (-5.0, 5.0); // a switch keeps 0..1
    EXPECT_EQ (delta->getMinimum(), 0.0);
    EXPECT_EQ (delta->getMaximum(), 1.0);

    EXPECT_EQ (ProductParameters::makeUp()->getNumSteps(), 0);
}

TEST (ParameterTypes, LawsMatchTheirClosedForms)
{
    struct Case
    {
        const char* name;
        Factory make;
        float position;
        double value;
    };
    // Expectations follow each law's closed form. Power 4 at 0.5 gives 0.5^4 = 0.0625 of the 0.02
    // to 250 span. The log laws give the geometric mean of their ends at mid travel. The slope's
    // indices 0..3 put 0.5 at 1.5. Inverted linear on -50..0 gives 0 - 0.25 x 50 = -12.5.
    const Case cases[] = {
        { "linear, inverted", ProductParameters::threshold, 0.25f, -12.5 },
        { "power 4", ProductParameters::attack, 0.5f, 0.02 + 0.0625 * 249.98 },
        { "logarithmic time", ProductParameters::releasePeak, 0.5f, std::sqrt (10.0 * 2000.0) },
        { "ratio at mid travel", ProductParameters::ratio, 0.5f, 2.0 },
        { "ratio 1.419 rounds to 1.4", ProductParameters::ratio, 0.25f, 1.4 },
        { "ratio 3.111 rounds to 3.1", ProductParameters::ratio, 0.75f, 3.1 },
        { "split below", splitDecibel, 0.25f, -36.0 },
        { "split above", splitDecibel, 0.75f, 0.0 },
        { "makeup square root", ProductParameters::makeUp, 0.125f, -30.0 },
        { "makeup split", ProductParameters::makeUp, 0.5f, 0.0 },
        { "makeup linear", ProductParameters::makeUp, 0.75f, 9.0 },
        { "frequency", ProductParameters::keyHPFrequency, 0.5f, std::sqrt (25.0 * 500.0) },
        { "discrete", ProductParameters::keyHPSlope, 0.5f, 1.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = c.make();
        // The tolerance is one part in a million of the expected value plus an absolute floor of
        // 1e-6, so expected zeros, as in the split and make-up cases, still get a margin.
        EXPECT_NEAR (p->normalisedToValue (c.position), c.value, std::abs (c.value) * 1e-6 + 1e-6);
    }

    // Below 0 dB, make-up uses a square-root law over the lower half of travel. -15 is a quarter
    // of the way down to -60, so sqrt (2p) = 0.75, 2p = 0.5625 and p = 0.28125. The 0.125 case
    // runs the other way: sqrt (0.25) = 0.5, giving -30.
    EXPECT_FLOAT_EQ (ProductParameters::makeUp()->valueToNormalised (-15.0), 0.28125f);
}

TEST (ParameterTypes, ValueNormalisedValueRoundTrip)
{
    struct Case
    {
        const char* name;
        Factory make;
        std::vector<double> values;
        double tolerance;
    };
    // Values include both ends and points inside each piece of a split law. The ratio tolerance of
    // 1e-9 needs an exact return, which holds because the ratio law rounds its output to tenths.
    // The switch tolerance of 0 needs identity.
    const Case cases[] = {
        { "linear", ProductParameters::peakCrest, { -6.0, -1.3, 0.0, 3.0, 16.0 }, 1e-5 },
        { "linear, inverted", ProductParameters::threshold, { -50.0, -33.3, -0.1, 0.0 }, 1e-5 },
        { "linear, skew", []
          { return withSkew (ProductParameters::softKnee()); },
          { 0.0, 2.0, 9.5, 13.0, 16.0 },
          1e-5 },
        { "time", timeWithMaxLabel, { 0.0, 1.0, 499.0, 1000.0 }, 1e-4 },
        { "power time", ProductParameters::attack, { 0.02, 0.5, 6.0, 100.0, 250.0 }, 1e-4 },
        { "power time, skew", []
          { return withSkew (ProductParameters::attack()); },
          { 0.02, 0.5, 6.0, 100.0, 250.0 },
          1e-4 },
        { "log time", ProductParameters::releaseRms, { 20.0, 33.0, 220.0, 1999.0, 2000.0 }, 1e-3 },
        { "ratio", ProductParameters::ratio, { 1.1, 1.5, 2.0, 3.1, 5.5, 7.0 }, 1e-9 },
        { "decibel", ProductParameters::outGain, { -20.0, -0.5, 0.0, 13.7, 20.0 }, 1e-5 },
        { "split decibel", splitDecibel, { -60.0, -30.0, -12.0, 5.0, 12.0 }, 1e-5 },
        { "makeup", ProductParameters::makeUp, { -60.0, -45.0, -15.0, 0.0, 9.0, 18.0 }, 1e-4 },
        { "makeup ignores skew", []
          { return withSkew (ProductParameters::makeUp()); },
          { -60.0, -15.0, 9.0 },
          1e-4 },
        { "frequency", ProductParameters::keyHPFrequency, { 25.0, 90.0, 100.0, 499.0, 500.0 }, 1e-3 },
        { "frequency, skew", []
          { return withSkew (ProductParameters::keyHPFrequency()); },
          { 25.0, 90.0, 500.0 },
          1e-3 },
        { "discrete", ProductParameters::grDispScale, { 0.0, 1.0, 5.0, 6.0 }, 1e-5 },
        { "boolean", ProductParameters::delta, { 0.0, 1.0 }, 0.0 },
    };

    for (const auto& c : cases)
    {
        auto p = c.make();

        for (double v : c.values)
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (v));
            const float position = p->valueToNormalised (v);
            EXPECT_GE (position, 0.0f);
            EXPECT_LE (position, 1.0f);
            EXPECT_NEAR (p->normalisedToValue (position), v, c.tolerance);
        }

        SCOPED_TRACE (c.name);
        const bool inverted = (p->getFlags() & ParameterFlags::Inverted) != 0;
        // Positions outside 0..1 must clamp exactly to the range ends. An inverted parameter swaps
        // which end each side reaches, so -0.5 gives its maximum.
        EXPECT_EQ (p->normalisedToValue (-0.5f), inverted ? p->getMaximum() : p->getMinimum());
        EXPECT_EQ (p->normalisedToValue (1.5f), inverted ? p->getMinimum() : p->getMaximum());
    }

    // The make-up law has no warp: skew points change nothing.
    EXPECT_FLOAT_EQ (withSkew (ProductParameters::makeUp())->valueToNormalised (-15.0), 0.28125f);
    // The other laws do warp.
    EXPECT_NE (withSkew (ProductParameters::releaseRms())->valueToNormalised (220.0),
               ProductParameters::releaseRms()->valueToNormalised (220.0));
}

TEST (ParameterTypes, ValuesToTexts)
{
    struct Case
    {
        const char* name;
        Factory make;
        double value;
        const char* text;
        const char* withUnit;
    };
    // Time text keeps two decimals below 1 ms, one below 10 ms and none above. With its unit, a
    // time over 500 ms switches to seconds with one decimal, so 501 shows as 0.5 sec and 999 as
    // 1.0 sec while the bare text stays in milliseconds.
    const Case cases[] = {
        { "time, 2 decimals below 1 ms", ProductParameters::attack, 0.5, "0.50", "0.50 ms" },
        { "time, 1 decimal below 10 ms", ProductParameters::attack, 5.0, "5.0", "5.0 ms" },
        { "time, 9.96 rounds to 10.0", ProductParameters::attack, 9.96, "10.0", "10.0 ms" },
        { "time, whole ms", ProductParameters::attack, 20.0, "20", "20 ms" },
        { "time, 500 stays in ms", ProductParameters::releasePeak, 500.0, "500", "500 ms" },
        { "time, 501 shows seconds", ProductParameters::releasePeak, 501.0, "501", "0.5 sec" },
        { "time, 1500", ProductParameters::releasePeak, 1500.0, "1500", "1.5 sec" },
        { "time, max label at the end", timeWithMaxLabel, 1000.0, "Infinite", "Infinite" },
        { "time, max label only there", timeWithMaxLabel, 999.0, "999", "1.0 sec" },
        { "time, no min label set", timeWithMaxLabel, 0.0, "0.00", "0.00 ms" },
        { "ratio", ProductParameters::ratio, 2.0, "2.0", "2.0:1" },
        { "ratio at the maximum", ProductParameters::ratio, 7.0, "7.0", "7.0:1" },
        { "decibel min label", ProductParameters::dryMix, -60.0, "off", "off" },
        { "decibel", ProductParameters::dryMix, -6.0, "-6.0", "-6.0 dB" },
        { "end labels", ProductParameters::peakCrest, -6.0, "Peak", "Peak" },
        { "end labels, max", ProductParameters::peakCrest, 16.0, "RMS", "RMS" },
        { "percent", ProductParameters::keyStereoDiff, 80.0, "80", "80 %" },
        { "frequency", ProductParameters::keyHPFrequency, 100.0, "100", "100 Hz" },
        { "frequency at 2500", wideFrequency, 2500.0, "2500", "2500 Hz" },
        { "frequency above 2500", wideFrequency, 3456.0, "3500", "3.5 kHz" },
        { "choices", ProductParameters::keyHPSlope, 0.0, "Flat", "Flat" },
        { "choice index rounds", ProductParameters::keyHPSlope, 3.4, "12dB/Oct", "12dB/Oct" },
        { "choice outside the list", ProductParameters::keyHPSlope, 4.0, "", "" },
        { "choice below the list", ProductParameters::keyHPSlope, -1.0, "", "" },
        { "discrete without choices", ProductParameters::grDispScale, 3.0, "3", "3" },
        { "switch below half", ProductParameters::delta, 0.49, "Off", "Off" },
        { "switch at half", ProductParameters::delta, 0.5, "On", "On" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = c.make();
        // Both forms are checked because an end label or a choice replaces both the number and the
        // unit. A plain number gains its unit after a space, except the ratio, whose ":1" is
        // appended directly.
        EXPECT_EQ (p->valueToText (c.value), c.text);
        EXPECT_EQ (p->valueToTextWithUnit (c.value), c.withUnit);
    }
}

TEST (ParameterTypes, TextsToValues)
{
    struct Case
    {
        const char* name;
        Factory make;
        const char* text;
        bool withUnit;
        bool ok;
        double expected;
    };
    // A failed read expects out to hold the parameter's current value: 220 for the release, 2.0
    // for the ratio, 90 for the filter and 1.0 for the slope. In the unit form, a bare number is
    // tried in the larger unit and kept only if that lands in range. So "2" becomes 2000 ms, while
    // "5" and "30" stay milliseconds. Time reads are not clamped; ratio reads are.
    const Case cases[] = {
        { "seconds by s", ProductParameters::releaseRms, "2 s", false, true, 2000.0 },
        { "seconds by sec", ProductParameters::releaseRms, "2 sec", false, true, 2000.0 },
        { "seconds ignoring case", ProductParameters::releaseRms, "2 SEC", false, true, 2000.0 },
        { "extra spaces", ProductParameters::releaseRms, "  3   s ", false, true, 3000.0 },
        { "decimal comma seconds", ProductParameters::releaseRms, "1,5 s", false, true, 1500.0 },
        { "ms stops the unit retry", ProductParameters::releaseRms, "2 ms", true, true, 2.0 },
        { "bare number, no unit retry", ProductParameters::releaseRms, "2", false, true, 2.0 },
        { "bare number as seconds", ProductParameters::releaseRms, "2", true, true, 2000.0 },
        { "seconds only inside range", ProductParameters::releaseRms, "5", true, true, 5.0 },
        { "time in range is ms", ProductParameters::releaseRms, "30", true, true, 30.0 },
        { "time unreadable", ProductParameters::releaseRms, "fast", false, false, 220.0 },
        { "time overflowing seconds", ProductParameters::releaseRms, "1e307 s", false, false, 220.0 },
        { "time end label", timeWithMaxLabel, "INFINITE", false, true, 1000.0 },
        { "ratio with :1", ProductParameters::ratio, "4:1", false, true, 4.0 },
        { "ratio clamps high", ProductParameters::ratio, "10", false, true, 7.0 },
        { "ratio clamps low", ProductParameters::ratio, "1", false, true, 1.1 },
        { "ratio decimal comma", ProductParameters::ratio, "2,5:1", true, true, 2.5 },
        { "ratio unreadable", ProductParameters::ratio, "hard", false, false, 2.0 },
        { "kilohertz by k", ProductParameters::keyHPFrequency, "2.5k", false, true, 2500.0 },
        { "kilohertz by kHz", ProductParameters::keyHPFrequency, "2 kHz", false, true, 2000.0 },
        { "hertz", ProductParameters::keyHPFrequency, "100 Hz", false, true, 100.0 },
        { "bare kilohertz with unit", ProductParameters::keyHPFrequency, "0.1", true, true, 100.0 },
        { "bare number without unit", ProductParameters::keyHPFrequency, "0.1", false, true, 0.1 },
        { "frequency not finite", ProductParameters::keyHPFrequency, "inf", false, false, 90.0 },
        { "choice ignoring case", ProductParameters::keyHPSlope, "6dB/oct", false, true, 2.0 },
        { "choice wins over its number", ProductParameters::keyHPSlope, "12dB/oct", false, true, 3.0 },
        { "first choice", ProductParameters::keyHPSlope, "flat", false, true, 0.0 },
        { "number beyond the choices", ProductParameters::keyHPSlope, "5", false, true, 5.0 },
        { "choice reader keeps commas", ProductParameters::keyHPSlope, "1,5", false, true, 1.0 },
        { "choice unreadable", ProductParameters::keyHPSlope, "steep", false, false, 1.0 },
        { "switch label", ProductParameters::delta, "on", false, true, 1.0 },
        { "switch label, other case", ProductParameters::delta, "OFF", false, true, 0.0 },
        { "switch number", ProductParameters::delta, "1", false, true, 1.0 },
        { "end label ignoring case", ProductParameters::peakCrest, "rms", false, true, 16.0 },
        { "decibel min label", ProductParameters::dryMix, "OFF", false, true, -60.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = c.make();
        // Seeded with a value no case expects, so a read that leaves out untouched fails the
        // comparison.
        double out = -12345.0;
        const bool ok = c.withUnit ? p->textWithUnitToValue (c.text, out) : p->textToValue (c.text, out);
        EXPECT_EQ (ok, c.ok);
        EXPECT_DOUBLE_EQ (out, c.expected);
    }
}

// Hosts that adopt their user's locale run the plug-in under it; a Turkish one
// must not change which choice or label a typed text names.
TEST (ParameterTypes, TextsWithAnIReadTheSameUnderATurkishLocale)
{
    const ScopedCLocale turkish ("tr_TR.UTF-8");
    if (! turkish.isSet())
        GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (tools/test.sh generates it)";
    ASSERT_TRUE (ScopedCLocale::foldsTheTurkishWay());

    // Each away from the choice typed.
    const auto atEco = []
    { return valued (ProductParameters::quality(), 0.0); };
    const auto showingTotalGain = []
    { return valued (ProductParameters::grDispMode(), 1.0); };
    const auto mixingDryWet = []
    { return valued (ProductParameters::dryMixMode(), 1.0); };

    struct Case
    {
        const char* text;
        Factory make;
        double expected;
    };
    const Case cases[] = {
        { "PRECISE", atEco, 1.0 },
        { "DIFF", ProductParameters::mode, 3.0 },
        { "RIGHT", ProductParameters::mode, 5.0 },
        { "TOTAL GAIN", ProductParameters::grDispMode, 1.0 },
        { "GAIN REDUCTION", showingTotalGain, 0.0 },
        { "DRY MIX", mixingDryWet, 0.0 },
        { "INFINITE", timeWithMaxLabel, 1000.0 },
        { "infinite", timeWithMaxLabel, 1000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto p = c.make();
        double out = -12345.0;
        EXPECT_TRUE (p->textToValue (c.text, out));
        EXPECT_DOUBLE_EQ (out, c.expected);
    }
}

TEST (ParameterTypes, ChoiceAboveTheListReadsBackClamped)
{
    auto slope = ProductParameters::keyHPSlope();
    // textToValue returns 5 for this text, but setFromText clamps it to the last choice index, 3.
    EXPECT_TRUE (slope->setFromText ("5"));
    EXPECT_EQ (slope->getValue(), 3.0);
}

// Whole-number settings with a wide range keep the exact number they read: the
// stored id of the maker-wide settings must come back as itself.
TEST (ParameterTypes, DiscreteSetFromTextKeepsWideIntegersExact)
{
    // The range of 0 to 100000000 lies beyond 2^24, where a float no longer holds every integer.
    // Any float step between text and value would change odd values like 23456789 or 87654321, and
    // getText would show it.
    DiscreteParameter id ("id", {}, {}, 0, 100000000, 0, {}, 0);

    for (const char* text : { "23456789", "99999999", "1", "87654321" })
    {
        SCOPED_TRACE (text);
        ASSERT_TRUE (id.setFromText (text));
        EXPECT_EQ (id.getText(), text);
    }

    // Nine digits clamp to the maximum rather than failing.
    EXPECT_TRUE (id.setFromText ("123456789"));
    EXPECT_EQ (id.getValue(), 100000000.0);
}

TEST (ParameterTypes, ProcessingValues)
{
    struct Case
    {
        const char* name;
        Factory make;
        double value;
        double expected;
    };
    // Time rounds as its text does. Decibels round to their decimals and then become a linear gain
    // of 10^(dB/20), so -6.04 gives the gain for -6.0. Frequency keeps whole hertz at 123.4 and
    // tenths of a kilohertz at 2560, giving 2600. A discrete value without choices passes through
    // unrounded.
    const Case cases[] = {
        { "time below 1 ms keeps 2 decimals", ProductParameters::attack, 0.123456, 0.12 },
        { "time below 1 ms rounds up", ProductParameters::attack, 0.999, 1.0 },
        { "time below 10 ms keeps 1 decimal", ProductParameters::attack, 5.57, 5.6 },
        { "time above 10 ms is whole", ProductParameters::releasePeak, 123.4, 123.0 },
        { "decibel -6", ProductParameters::outGain, -6.0, 0.5011872336272722 },
        { "decibel rounds first", ProductParameters::outGain, -6.04, std::pow (10.0, -6.0 / 20.0) },
        { "decibel 0", ProductParameters::outGain, 0.0, 1.0 },
        { "decibel +20", ProductParameters::outGain, 20.0, 10.0 },
        { "makeup is a decibel", ProductParameters::makeUp, -20.0, 0.1 },
        { "frequency whole hertz", ProductParameters::keyHPFrequency, 123.4, 123.0 },
        { "frequency tenths of kHz", wideFrequency, 3456.0, 3500.0 },
        { "frequency 2560", wideFrequency, 2560.0, 2600.0 },
        { "discrete unrounded", ProductParameters::grDispScale, 2.4, 2.4 },
        { "linear rounds to decimals", ProductParameters::peakCrest, 2.26, 2.3 },
        { "ratio", ProductParameters::ratio, 2.5, 2.5 },
        { "switch", ProductParameters::delta, 1.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = valued (c.make(), c.value);
        EXPECT_DOUBLE_EQ (p->getProcessingValue(), c.expected);
    }
}

TEST (ParameterTypes, ValuesStoredBelowTheRangeActClamped)
{
    auto release = ProductParameters::releaseRms();
    release->setValue (true, 2.0); // a preset text of "2.0"
    // The stored value keeps what was read, below the 20 ms minimum. Every reader of the value
    // sees it clamped to 20, which sits at normalised 0.
    EXPECT_EQ (release->getStoredValue(), 2.0);
    EXPECT_EQ (release->getValue(), 20.0);
    EXPECT_EQ (release->getProcessingValue(), 20.0);
    EXPECT_EQ (release->getNormalisedValue(), 0.0f);
}
