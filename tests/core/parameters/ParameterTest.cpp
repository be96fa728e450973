/*
 * Tests Parameter and DiscreteParameter: key and label parsing, the split between the stored and
 * clamped value, text conversion, change bits, visible and full ranges, defaults, step size,
 * inverted and skewed travel, and the invalid sentinel. Change bits build up until
 * testAndClearChanged clears them, so many tests clear them between steps to see only the bits of
 * the next call.
 */
#include "core/parameters/DiscreteParameter.h"
#include "core/parameters/Parameter.h"

#include "ProductParameters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Builds a Parameter with key "p" and label "P", by default one decimal, no flags, no labels
    // and unit dB.
    std::unique_ptr<Parameter> linear (double minimum, double maximum, double value, int decimals = 1, int flags = 0,
                                       const juce::String& labels = {}, const juce::String& unit = "dB")
    {
        return std::make_unique<Parameter> ("p", "P", unit, decimals, labels, minimum, maximum, value, flags);
    }

    // Mask of the nineteen low bits, passed where any raised bit in them should count.
    constexpr int allBits = 0x7ffff;
}

TEST (Parameter, KeyAlternativeKeyAndLabelComeFromTheKeyText)
{
    // A key text with '|' splits into name and alternative name, and with an empty label getLabel
    // returns the whole key text.
    Parameter withAlt ("thresholdParam|threshold", {}, "dB", 1, {}, -50.0, 0.0, 0.0, 0);
    EXPECT_EQ (withAlt.getName(), "thresholdParam");
    EXPECT_EQ (withAlt.getAltName(), "threshold");
    EXPECT_TRUE (withAlt.hasAltName());
    EXPECT_EQ (withAlt.getLabel(), "thresholdParam|threshold");
    EXPECT_EQ (withAlt.getTypeName(), "Parameter");

    Parameter plain ("ratioParam", "Ratio", ":1", 1, {}, 1.1, 7.0, 2.0, 0);
    EXPECT_EQ (plain.getName(), "ratioParam");
    EXPECT_FALSE (plain.hasAltName());
    EXPECT_EQ (plain.getLabel(), "Ratio");
    EXPECT_EQ (plain.getUnit(), ":1");
}

TEST (Parameter, LabelsTextSetsEndLabelsByTokenCount)
{
    struct Case
    {
        const char* labels;
        int tokens;
        const char* minLabel;
        const char* centreLabel;
        const char* maxLabel;
    };
    // One token sets only the minimum label, two set minimum and maximum, three add the centre;
    // four are all kept but set no end label.
    const Case cases[] = {
        { "off", 1, "off", "", "" },
        { "Off|On", 2, "Off", "", "On" },
        { "Low|Mid|High", 3, "Low", "Mid", "High" },
        { "a|b|c|d", 4, "", "", "" },
        { "", 0, "", "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.labels);
        Parameter p ("p", "P", {}, 0, c.labels, 0.0, 10.0, 0.0, 0);
        EXPECT_EQ (p.getLabels().size(), c.tokens);
        EXPECT_EQ (p.getMinLabel(), c.minLabel);
        EXPECT_EQ (p.getCentreLabel(), c.centreLabel);
        EXPECT_EQ (p.getMaxLabel(), c.maxLabel);
    }
}

TEST (Parameter, ConstructionClampsTheValueButKeepsTheGivenDefault)
{
    // The value 20 is clamped to 10 for both reads, while default and reset keep 20; the centre is
    // the midpoint 5 and construction raises no bit.
    auto p = linear (0.0, 10.0, 20.0);
    EXPECT_EQ (p->getValue(), 10.0);
    EXPECT_EQ (p->getStoredValue(), 10.0);
    EXPECT_EQ (p->getDefaultValue(), 20.0);
    EXPECT_EQ (p->getResetValue(), 20.0);
    EXPECT_EQ (p->getCentre(), 5.0);
    EXPECT_FLOAT_EQ (p->getNormalisedValue(), 1.0f);
    EXPECT_FALSE (p->isChanged (allBits));
}

TEST (Parameter, ValueToTextRoundsHalfUpAndLabelsWin)
{
    struct Case
    {
        const char* name;
        int decimals;
        int flags;
        const char* labels;
        double x;
        const char* text;
        const char* withUnit;
    };
    // Half rounds upward (2.25 to 2.3, -2.25 to -2.2); end labels replace the number and drop the
    // unit, even below the minimum, while the centre label keeps it and 0.04 beside the centre
    // prints a number.
    const Case cases[] = {
        { "1 decimal rounds half up", 1, 0, "", 2.25, "2.3", "2.3 dB" },
        { "0 decimals rounds half up", 0, 0, "", 2.5, "3", "3 dB" },
        { "negative half rounds up", 1, 0, "", -2.25, "-2.2", "-2.2 dB" },
        { "negative half, 0 decimals", 0, 0, "", -2.5, "-2", "-2 dB" },
        { "NoRounding prints unrounded", 1, ParameterFlags::NoRounding, "", 2.25, "2.2", "2.2 dB" },
        { "min label, no unit", 1, 0, "Peak|RMS", -10.0, "Peak", "Peak" },
        { "max label, no unit", 1, 0, "Peak|RMS", 10.0, "RMS", "RMS" },
        { "below the minimum shows label", 1, 0, "Peak|RMS", -11.0, "Peak", "Peak" },
        { "centre label gets the unit", 1, 0, "L|C|R", 0.0, "C", "C dB" },
        { "beside the centre is a number", 1, 0, "L|C|R", 0.04, "0.0", "0.0 dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = linear (-10.0, 10.0, 0.0, c.decimals, c.flags, c.labels);
        EXPECT_EQ (p->valueToText (c.x), c.text);
        EXPECT_EQ (p->valueToTextWithUnit (c.x), c.withUnit);
    }

    auto unitless = linear (0.0, 10.0, 2.0, 1, 0, {}, {});
    // Without a unit no trailing space is added.
    EXPECT_EQ (unitless->getTextWithUnit(), "2.0");
}

TEST (Parameter, TextToValueReadsNumbersCommasAndLabelsOnly)
{
    // The single token "off" becomes the minimum label, so "OFF" reads as -60, matched regardless
    // of case.
    auto p = linear (-60.0, 0.0, -10.0, 1, 0, "off");

    struct Case
    {
        const char* text;
        bool ok;
        double expected;
    };
    // Successful reads are not clamped (12 above the maximum 0), and every failing row expects out
    // to hold the current value -10 rather than its starting 12345.
    const Case cases[] = {
        { "1,5", true, 1.5 },
        { "  12 dB", true, 12.0 }, // unclamped, trailing unit ignored
        { "-3.5e1", true, -35.0 },
        { "+2", true, 2.0 },
        { "OFF", true, -60.0 },
        { "off ", false, -10.0 }, // labels match whole texts only
        { "abc", false, -10.0 },
        { "", false, -10.0 },
        { "inf", false, -10.0 },
        { "-Infinity", false, -10.0 },
        { "nan", false, -10.0 },
        { "1e999", false, -10.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        double out = 12345.0;
        EXPECT_EQ (p->textToValue (c.text, out), c.ok);
        EXPECT_EQ (out, c.expected);
    }
}

TEST (Parameter, SetFromTextClampsAndLeavesUnreadableTextsAlone)
{
    auto p = linear (-60.0, 0.0, -10.0);

    // An unreadable text leaves both the value and the change bits untouched.
    EXPECT_FALSE (p->setFromText ("nan"));
    EXPECT_EQ (p->getValue(), -10.0);
    EXPECT_FALSE (p->isChanged (allBits));

    // 12 is clamped to the maximum 0 and raises the value bits.
    EXPECT_TRUE (p->setFromText ("12"));
    EXPECT_EQ (p->getValue(), 0.0);
    EXPECT_TRUE (p->testAndClearChanged (ParameterChanges::AllValueBits));

    EXPECT_TRUE (p->setFromText ("-30,5"));
    EXPECT_NEAR (p->getValue(), -30.5, 1e-5);
}

TEST (Parameter, SteppedTypeWithinTheSameStepStoresThePositionButRaisesNoBit)
{
    // A stepped parameter over 0..3 starting at step 1, with one label per step.
    DiscreteParameter p ("slope", {}, {}, 0, 3, 1, "Flat|3dB/oct|6dB/Oct|12dB/Oct", 0);

    // 0.4 of 0..3 is 1.2, still step 1: the position is kept but no bit rises.
    p.setNormalisedValue (false, ParameterChanges::AllValueBits, 0.4f); // 1.2, still step 1
    EXPECT_FLOAT_EQ (p.getNormalisedValue(), 0.4f);
    EXPECT_EQ (p.getIntValue(), 1);
    EXPECT_FALSE (p.isChanged (allBits));

    // 0.6 of 0..3 is 1.8, which reaches step 2 and raises the value bits.
    p.setNormalisedValue (false, ParameterChanges::AllValueBits, 0.6f); // 1.8, step 2
    EXPECT_EQ (p.getIntValue(), 2);
    EXPECT_TRUE (p.isChanged (ParameterChanges::AllValueBits));
    p.testAndClearChanged (allBits);

    // Forcing the same position with HostValueBits raises the DSP and editor pending bits but not
    // PendingHost.
    p.setNormalisedValue (true, ParameterChanges::HostValueBits, 0.6f); // forced: told, host excepted
    EXPECT_TRUE (p.isChanged (ParameterChanges::PendingDsp | ParameterChanges::PendingEditor));
    EXPECT_FALSE (p.isChanged (ParameterChanges::PendingHost));
}

TEST (Parameter, SetValueStoresUnclampedAndRaisesBitsOnlyWhenSomethingMoves)
{
    auto p = linear (0.0, 100.0, 50.0);

    // Setting the current value again raises nothing.
    p->setValue (false, 50.0);
    EXPECT_FALSE (p->isChanged (allBits));

    p->setValue (false, 150.0);
    // The stored value keeps 150 while reads clamp to 100.
    EXPECT_EQ (p->getStoredValue(), 150.0);
    EXPECT_EQ (p->getValue(), 100.0);
    EXPECT_TRUE (p->isAtMaximum());
    EXPECT_TRUE (p->testAndClearChanged (ParameterChanges::AllValueBits));
    EXPECT_FALSE (p->isChanged (allBits)); // exactly the sixteen low bits

    // Forcing the same value raises PendingDsp again.
    p->setValue (true, 150.0);
    EXPECT_TRUE (p->testAndClearChanged (ParameterChanges::PendingDsp));
}

TEST (Parameter, EndTestsAreInclusive)
{
    auto p = linear (-50.0, 0.0, 0.0);
    // End tests are inclusive and open outward: 1.0 above the maximum counts, but -49.9 inside the
    // range is not the minimum.
    EXPECT_TRUE (p->isMaximum (0.0));
    EXPECT_TRUE (p->isMaximum (1.0));
    EXPECT_FALSE (p->isMaximum (-1e-9));
    EXPECT_TRUE (p->isMinimum (-50.0));
    EXPECT_FALSE (p->isMinimum (-49.9));
}

TEST (Parameter, VisibleRangeClampsReadsWithoutWritingTheValue)
{
    auto p = linear (0.0, 100.0, 90.0, 0);

    // Visible range 10..50 with reset 20: the stored 90 reads as 50, and that read value moving
    // raises the value bits beside the range bit.
    p->setVisibleRange (0, 10.0, 50.0, 20.0);
    EXPECT_EQ (p->getValue(), 50.0);
    EXPECT_EQ (p->getStoredValue(), 90.0);
    EXPECT_EQ (p->getResetValue(), 20.0);
    EXPECT_TRUE (p->testAndClearChanged (ParameterChanges::VisibleRangeChanged));
    EXPECT_TRUE (p->testAndClearChanged (ParameterChanges::AllValueBits));
    // The normalised position stays relative to the full range, so 50 of 0..100 gives 0.5.
    EXPECT_FLOAT_EQ (p->getNormalisedValue(), 0.5f);

    // A visible range wider than the full one is cut to it; the value inside
    // does not move, so only the range bit is raised.
    p->setValue (true, 30.0);
    // Clears the bits of the forced set so only those of the next call are seen.
    p->testAndClearChanged (allBits);
    p->setVisibleRange (0, -10.0, 200.0, 20.0);
    EXPECT_EQ (p->getVisibleMinimum(), 0.0);
    EXPECT_EQ (p->getVisibleMaximum(), 100.0);
    EXPECT_TRUE (p->testAndClearChanged (ParameterChanges::VisibleRangeChanged));
    EXPECT_FALSE (p->isChanged (allBits));
}

TEST (Parameter, SetRangeKeepsEitherTheValueOrThePosition)
{
    auto kept = linear (0.0, 100.0, 50.0);
    // Keeping the value holds 50, whose position in 0..200 becomes 0.25; default and reset take
    // the new 10.
    kept->setRange (1, true, 0.0, 200.0, 10.0);
    EXPECT_EQ (kept->getValue(), 50.0);
    EXPECT_FLOAT_EQ (kept->getNormalisedValue(), 0.25f);
    EXPECT_EQ (kept->getDefaultValue(), 10.0);
    EXPECT_EQ (kept->getResetValue(), 10.0);
    EXPECT_TRUE (kept->isChanged (ParameterChanges::RangeChanged | ParameterChanges::PendingDsp));

    auto moved = linear (0.0, 100.0, 50.0);
    // Keeping the position holds 0.5 instead, so the value becomes 100 of 0..200.
    moved->setRange (1, false, 0.0, 200.0, 10.0);
    EXPECT_EQ (moved->getValue(), 100.0);
    EXPECT_FLOAT_EQ (moved->getNormalisedValue(), 0.5f);

    moved->testAndClearChanged (allBits);
    moved->setRange (1, false, 0.0, 200.0, 10.0); // nothing differs
    EXPECT_FALSE (moved->isChanged (allBits));
}

TEST (Parameter, DefaultSettersRaiseDefaultChangedOnlyOnAChange)
{
    auto p = linear (0.0, 10.0, 2.0);

    // An equal default raises no bit.
    p->setDefaultValue (2.0);
    EXPECT_FALSE (p->isChanged (allBits));

    // 0.5 of 0..10 sets the default to 5 and raises only DefaultChanged.
    p->setDefaultValueNormalised (0.5f);
    EXPECT_EQ (p->getDefaultValue(), 5.0);
    EXPECT_EQ (p->getDefaultValueInt(), 5);
    EXPECT_TRUE (p->testAndClearChanged (ParameterChanges::DefaultChanged));
    EXPECT_FALSE (p->isChanged (allBits));
}

TEST (Parameter, NormalisedIntervalIsAPleasantStep)
{
    struct Case
    {
        const char* name;
        double minimum, maximum;
        int decimals;
        double visibleLow, visibleHigh;
        bool visible;
        double expected;
    };
    // Expected steps are a step in value units over the range width, e.g. 2 over 78 for -60..18, 2
    // over 100 for 0..100 and 1 over 3 for 0..3; empty and reversed ranges give 0.
    const Case cases[] = {
        { "-60..18, 1 decimal", -60.0, 18.0, 1, -60.0, 18.0, false, 2.0 / 78.0 },
        { "0..100, 1 decimal", 0.0, 100.0, 1, 0.0, 100.0, false, 0.02 },
        { "0..100, 0 decimals", 0.0, 100.0, 0, 0.0, 100.0, false, 0.02 },
        { "visible 0..10 of 0..100", 0.0, 100.0, 1, 0.0, 10.0, true, 0.002 },
        { "short range, step 1", 0.0, 3.0, 0, 0.0, 3.0, false, 1.0 / 3.0 },
        { "empty range has no step", 5.0, 5.0, 1, 5.0, 5.0, false, 0.0 },
        { "reversed range", 10.0, 0.0, 1, 10.0, 0.0, false, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = linear (c.minimum, c.maximum, c.minimum, c.decimals);

        // Visible rows narrow the range with reset at the minimum before the interval is asked for
        // with visible true.
        if (c.visible)
            p->setVisibleRange (c.decimals, c.visibleLow, c.visibleHigh, c.minimum);

        EXPECT_FLOAT_EQ (p->getNormalisedInterval (c.visible), (float) c.expected);
    }
}

TEST (Parameter, InvertedLawMirrorsTheTravel)
{
    // Inverted travel maps position 0 to the maximum, so 0.25 gives 75 and the value 75 reads
    // 0.25.
    auto p = linear (0.0, 100.0, 75.0, 1, ParameterFlags::Inverted);
    EXPECT_EQ (p->normalisedToValue (0.0f), 100.0);
    EXPECT_EQ (p->normalisedToValue (1.0f), 0.0);
    EXPECT_DOUBLE_EQ (p->normalisedToValue (0.25f), 75.0);
    EXPECT_FLOAT_EQ (p->getNormalisedValue(), 0.25f);

    // The clamp to the visible range's positions still works mirrored.
    p->setVisibleRange (1, 0.0, 50.0, 0.0);
    // The value 75 clamps to the visible maximum 50, whose mirrored position is 0.5.
    EXPECT_FLOAT_EQ (p->getNormalisedValue(), 0.5f);
}

TEST (Parameter, SkewPointsWarpTheTravelPiecewiseLinearly)
{
    auto p = linear (0.0, 100.0, 0.0);
    // The point (0.5, 0.2) sends mid travel to 20% of 0..100, and each half is linear: 0.25 gives
    // 10 and 0.75 gives 20 plus half of 80, so 60.
    p->setSkew ({ { 0.5f, 0.2f } });

    struct Case
    {
        float position;
        double value;
    };
    const Case cases[] = { { 0.0f, 0.0 }, { 0.25f, 10.0 }, { 0.5f, 20.0 }, { 0.75f, 60.0 }, { 1.0f, 100.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        EXPECT_NEAR (p->normalisedToValue (c.position), c.value, 1e-4);
        // Checks that the inverse mapping returns the same position.
        EXPECT_NEAR (p->valueToNormalised (c.value), c.position, 1e-6);
    }
}

TEST (Parameter, TheSentinelNeverChanges)
{
    // Parameter::invalid is one shared object, so every setter below is expected to leave it at a
    // 0..1 range with value, default and decimals of zero.
    Parameter& s = Parameter::invalid;
    ASSERT_TRUE (s.isInvalid());
    EXPECT_EQ (s.getName(), "invalid");

    s.setValue (true, 0.7);
    s.setNormalisedValue (true, ParameterChanges::AllValueBits, 0.9f);
    EXPECT_FALSE (s.setFromText ("abc"));
    s.setFromText ("1");
    s.setRange (2, false, -5.0, 5.0, 3.0);
    s.setVisibleRange (2, 0.2, 0.4, 0.3);
    s.setMinMax (10.0, 20.0);
    s.setDefaultValue (0.5);
    s.setDefaultValueNormalised (0.5f);
    s.setChanged (allBits);
    s.setSkew ({ { 0.5f, 0.1f } });
    s.parseTicks (":::0.1");
    s.buildDefaultTicks();

    EXPECT_EQ (s.getValue(), 0.0);
    EXPECT_EQ (s.getNormalisedValue(), 0.0f);
    EXPECT_EQ (s.getMinimum(), 0.0);
    EXPECT_EQ (s.getMaximum(), 1.0);
    EXPECT_EQ (s.getVisibleMinimum(), 0.0);
    EXPECT_EQ (s.getVisibleMaximum(), 1.0);
    EXPECT_EQ (s.getDefaultValue(), 0.0);
    EXPECT_EQ (s.getResetValue(), 0.0);
    EXPECT_EQ (s.getDecimals(), 0);
    EXPECT_FALSE (s.isChanged (allBits));
    EXPECT_FALSE (s.testAndClearChanged (allBits));
    EXPECT_TRUE (s.getTicks().empty());
    EXPECT_TRUE (s.getSkew().empty());
}
