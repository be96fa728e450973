/*
 * Tests how a parameter builds its tick list: the default list over its travel, the
 * comma-separated list form, the ":from:to:step" range form, and the limits that stop malformed or
 * oversized texts. Small helpers make linear parameters and evenly stepped expectations. runCases
 * then builds a fresh parameter for each case, parses the case's text and compares getTicks()
 * element by element within a tolerance. No parameter is shared between cases, so one case's list
 * cannot leak into the next.
 */
#include "core/parameters/TickList.h"

#include "ProductParameters.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    using Factory = std::function<std::unique_ptr<Parameter>()>;

    // Builds a plain parameter over minimum..maximum; the tests use it as a linear law, with its
    // minimum passed again in the later value slot.
    std::unique_ptr<Parameter> linear (double minimum, double maximum, int decimals = 0)
    {
        return std::make_unique<Parameter> ("p", "P", "", decimals, "", minimum, maximum, minimum, 0);
    }

    // Multiplies from + i*step instead of adding step repeatedly, so long lists do not drift. The
    // 1e-9 slack keeps the end: steps (0, 5, 1) gives the six values 0 to 5.
    std::vector<double> steps (double from, double to, double step)
    {
        std::vector<double> v;

        for (int i = 0; from + i * step <= to + 1e-9; ++i)
            v.push_back (from + i * step);

        return v;
    }

    void expectTicks (const std::vector<double>& actual, const std::vector<double>& expected, double tolerance)
    {
        // The size check comes first so the loop never indexes past actual; a mismatch ends only
        // this helper, not the test.
        ASSERT_EQ (actual.size(), expected.size());

        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], tolerance) << "tick " << i;
    }

    struct Case
    {
        const char* name;
        Factory make;
        const char* text;
        std::vector<double> expected;
        // The default tolerance suits exact values; cases on nonlinear laws pass a looser one.
        double tolerance = 1e-9;
    };

    void runCases (const std::vector<Case>& cases)
    {
        for (const auto& c : cases)
        {
            // All cases share one test, so the trace names the failing case in each message.
            SCOPED_TRACE (c.name);
            auto p = c.make();
            p->parseTicks (c.text);
            expectTicks (p->getTicks(), c.expected, c.tolerance);
        }
    }

    std::unique_ptr<Parameter> linear0to100() { return linear (0.0, 100.0); }
    std::unique_ptr<Parameter> linear0to5() { return linear (0.0, 5.0); }
}

TEST (TickList, DefaultListStepsEquallyOverTheTravel)
{
    auto p = linear (0.0, 100.0);
    // 0..100 in equal steps gives the 11 ticks 0, 10, ..., 100.
    p->buildDefaultTicks();
    expectTicks (p->getTicks(), steps (0.0, 100.0, 10.0), 1e-9);

    // A logarithmic law gives the law's values at equal slider steps, as shown
    // and read back: step 200 of 1990 -> the second tick is 10 * 200^0.1005,
    // shown as "17".
    auto release = ProductParameters::releasePeak();
    release->buildDefaultTicks();
    const auto& ticks = release->getTicks();
    // The log law still gives 11 ticks, one per equal slider step, like the linear case.
    ASSERT_EQ (ticks.size(), 11u);
    EXPECT_EQ (ticks.front(), 10.0);
    EXPECT_EQ (ticks[1], 17.0);
    EXPECT_EQ (ticks.back(), 2000.0);

    // The ticks must rise strictly, even though the law is not linear.
    for (size_t i = 1; i < ticks.size(); ++i)
        EXPECT_GT (ticks[i], ticks[i - 1]);
}

TEST (TickList, ListForm)
{
    // The list form keeps token order, repeats and out-of-range values. The minimum goes first
    // only when the first token is readable and differs from it, and the maximum closes the list
    // unless the last token equals it. Labels and choice names are read as values too.
    runCases ({
        { "tokens get the ends", linear0to100, "10,20,30", { 0.0, 10.0, 20.0, 30.0, 100.0 } },
        { "first token at the minimum", linear0to100, "0,50", { 0.0, 50.0, 100.0 } },
        { "single token at the maximum", linear0to100, "100", { 0.0, 100.0 } },
        { "empty list is the maximum", linear0to100, "", { 100.0 } },
        { "empty list, maximum 0", []
          { return linear (-10.0, 0.0); },
          "",
          {} },
        { "order and repeats stay", linear0to100, "0,50,20,50", { 0.0, 50.0, 20.0, 50.0, 100.0 } },
        { "values outside the range stay", linear0to100, "0,150,-5", { 0.0, 150.0, -5.0, 100.0 } },
        { "minimum goes before a lower token", ProductParameters::releaseRms, "10.0,12.0,15.0", { 20.0, 10.0, 12.0, 15.0, 2000.0 } },
        { "unreadable tokens are skipped", linear0to100, "10,abc,30", { 0.0, 10.0, 30.0, 100.0 } },
        { "unreadable first token: no minimum", linear0to100, "abc,50", { 50.0, 100.0 } },
        { "non-finite tokens are unreadable", linear0to100, "inf,nan,50", { 50.0, 100.0 } },
        { "labels are read", ProductParameters::dryMix, "off,-30", { -60.0, -30.0, 0.0 } },
        { "choices are read", ProductParameters::keyHPSlope, "Flat,6dB/oct", { 0.0, 2.0, 3.0 } },
        { "decimal commas cannot appear", linear0to100, "1,5", { 0.0, 1.0, 5.0, 100.0 } },
    });
}

TEST (TickList, RangeForm)
{
    // A 10..1000 frequency law; the log cases below rely on its nonlinear travel.
    auto logFrequency = []
    { return std::make_unique<FrequencyParameter> ("f", "F", "", 10.0, 1000.0, 100.0, 0); };

    // Empty fields fall back to the visible range, and a missing or zero step means 1. "S" divides
    // the range into that many parts, and "L" steps by value on a log law.
    runCases ({
        { "from, to and step", linear0to100, ":0:100:2.0", steps (0.0, 100.0, 2.0) },
        { "visible range by default", linear0to5, ":::1.0", steps (0.0, 5.0, 1.0) },
        { "no step field steps by 1", linear0to5, ":1:3", { 1.0, 2.0, 3.0 } },
        { "unreadable from falls back", linear0to5, ":abc:3:1", { 0.0, 1.0, 2.0, 3.0 } },
        { "zero step means 1", linear0to5, ":::0", steps (0.0, 5.0, 1.0) },
        { "subdivisions", []
          { return linear (0.0, 4.0); },
          ":0:1:4S",
          { 0.0, 0.25, 0.5, 0.75, 1.0 } },
        { "value steps on a log law", logFrequency, ":10:100:10L", steps (10.0, 100.0, 10.0) },
        { "end before start is empty", linear0to100, ":100:10:1", {} },
        { "from equal to is one tick", linear0to100, ":7:7:1", { 7.0 } },
    });

    // Without a count there are ten subdivisions; the positions add up in
    // single precision, so the last one may fall just past the end.
    auto tenths = linear (0.0, 10.0);
    // Ten parts of 0..10 should give 0..10, but accumulated single-precision positions may land
    // just past 10. That drops the last tick, so 10 or 11 are both accepted.
    tenths->parseTicks (":::S");
    ASSERT_GE (tenths->getTicks().size(), 10u);
    ASSERT_LE (tenths->getTicks().size(), 11u);

    for (size_t i = 0; i < tenths->getTicks().size(); ++i)
        EXPECT_NEAR (tenths->getTicks()[i], (double) i, 1e-5);

    // Subdivisions on a logarithmic law sit at equal slider distances.
    auto f = logFrequency();
    // Two parts on the log travel put the middle tick at 100, halfway between 10 and 1000 in
    // slider terms.
    f->parseTicks (":10:1000:2S");
    expectTicks (f->getTicks(), { 10.0, 100.0, 1000.0 }, 1e-3);

    // Position steps on a nonlinear law: the step measured at the start of the
    // range and repeated as an equal slider distance (10 -> 20 is a factor 2
    // on the log travel, so 10, 20, 40, 80).
    f->parseTicks (":10:100:10");
    // The next position step would reach 160, which is past the end at 100, so the list stops at
    // 80.
    expectTicks (f->getTicks(), { 10.0, 20.0, 40.0, 80.0 }, 1e-3);
}

// The texts come from a user-editable file: nothing in them may make a list
// grow without bound or loop.
TEST (TickList, MalformedTickTextsEndTheList)
{
    auto outGain = []
    { return ProductParameters::outGain(); };
    auto fixed = []
    { return linear (5.0, 5.0, 1); };
    auto fixedDecibel = []
    { return std::make_unique<DecibelParameter> ("d", "D", 1, "", 5.0, 5.0, 5.0, 0); };

    // Each text here either cannot advance or has no extent to cover, so the list ends after its
    // first tick instead of looping.
    runCases ({
        { "negative value step", linear0to5, ":0:5:-1", { 0.0 } },
        { "negative subdivisions", linear0to5, ":0:5:-3S", { 0.0 } },
        { "value step below the resolution", linear0to5, ":4:5:1e-20", { 4.0 } },
        { "position step below the resolution", outGain, ":0:20:1e-9", { 0.0 } },
        { "position step past the maximum", outGain, ":20:20:5", { 20.0 } },
        { "no extent, value steps", fixed, ":::1.0", { 5.0 } },
        { "no extent, subdivisions", fixed, ":::4S", { 5.0 } },
        { "no extent, position steps", fixedDecibel, ":::1.0", { 5.0 } },
        { "non-finite step reads as none", linear0to5, ":0:2:nan", { 0.0, 1.0, 2.0 } },
    });

    struct Flood
    {
        const char* name;
        Factory make;
        juce::String text;
    };
    // 20000 tokens, far more than any cap would allow.
    juce::String manyTokens;

    for (int i = 0; i < 20000; ++i)
        manyTokens << "1,";

    const Flood floods[] = {
        { "tiny value step", linear0to5, ":0:5:1e-20" },
        { "huge subdivision count", linear0to5, ":0:5:99999999999S" },
        { "tiny position step", outGain, ":-20:20:1e-6" },
        { "very long list", linear0to5, manyTokens },
    };

    for (const auto& f : floods)
    {
        SCOPED_TRACE (f.name);
        auto p = f.make();
        p->parseTicks (f.text);
        // Each flood is cut at TickList::maxTicks, with room for one extra tick for a closing end.
        EXPECT_GE (p->getTicks().size(), TickList::maxTicks);
        EXPECT_LE (p->getTicks().size(), TickList::maxTicks + 1);
    }

    // A range of zero width still gives its one value as the default list.
    auto p = fixed();
    p->buildDefaultTicks();
    expectTicks (p->getTicks(), { 5.0 }, 0.0);
}

// The built-in lists of the product's parameter table.
TEST (TickList, BuiltInListsOfTheProduct)
{
    const std::vector<double> releaseTexts { 10.0, 12.0, 15.0, 18.0, 20.0, 25.0, 30.0, 35.0, 40.0, 50.0, 60.0, 80.0, 100.0,
                                             150.0, 180.0, 200.0, 250.0, 300.0, 400.0, 500.0, 600.0, 800.0, 1000.0, 1500.0, 2000.0 };
    const char* releaseText = "10.0,12.0,15.0,18.0,20.0,25.0,30.0,35.0,40.0,50.0,60.0,80.0,100.0,150.0,180.0,200.0,250.0,"
                              "300.0,400.0,500.0,600.0,800.0,1000.0,1500.0,2000.0";
    // The release RMS minimum of 20 goes before the first token, 10, as in the list-form case
    // above.
    std::vector<double> releaseRms { 20.0 };
    releaseRms.insert (releaseRms.end(), releaseTexts.begin(), releaseTexts.end());

    // The product's built-in texts must give exactly these lists.
    runCases ({
        { "thresholdParam", ProductParameters::threshold, ":::1.0", steps (-50.0, 0.0, 1.0) },
        { "peakCrestParam", ProductParameters::peakCrest, ":::0.5", steps (-6.0, 16.0, 0.5) },
        { "softKneeParam", ProductParameters::softKnee, ":::1.0", steps (0.0, 16.0, 1.0) },
        { "ratioParam", ProductParameters::ratio, "1.1,1.2,1.3,1.4,1.5,1.7,2.0,2.5,3.0,4.0,5.0,7.0", { 1.1, 1.2, 1.3, 1.4, 1.5, 1.7, 2.0, 2.5, 3.0, 4.0, 5.0, 7.0 } },
        { "attackParam", ProductParameters::attack, "0.02,0.01,0.02,0.05,0.1,0.5,1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0,10.0,12.0,15.0,18.0,20.0,25.0,"
                                                    "30.0,35.0,40.0,50.0,60.0,80.0,100.0,150.0,180.0,200.0,250.0",
          { 0.02, 0.01, 0.02, 0.05, 0.1, 0.5, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 10.0, 12.0, 15.0, 18.0, 20.0, 25.0, 30.0, 35.0, 40.0, 50.0, 60.0, 80.0, 100.0, 150.0, 180.0, 200.0, 250.0 } },
        { "releasePeakParam", ProductParameters::releasePeak, releaseText, releaseTexts },
        { "releaseRMSParam", ProductParameters::releaseRms, releaseText, releaseRms },
        { "dryMixParam", ProductParameters::dryMix, "-60.0,-50.0,-40.0,-30.0,-25.0,-20.0,-16.0,-12.0,-10.0,-9.0,-8.0,-7.0,-6.0,-5.0,-4.0,-3.5,"
                                                    "-3.0,-2.5,-2.0,-1.5,-1.0,-0.5,0.0",
          { -60.0, -50.0, -40.0, -30.0, -25.0, -20.0, -16.0, -12.0, -10.0, -9.0, -8.0, -7.0, -6.0, -5.0, -4.0, -3.5, -3.0, -2.5, -2.0, -1.5, -1.0, -0.5, 0.0 } },
        { "dryWetParam", ProductParameters::dryWet, ":0:100:2.0", steps (0.0, 100.0, 2.0) },
        { "keyHPFrequencyParam", ProductParameters::keyHPFrequency, "25.0,40.0,80.0,100.0,120.0,150.0,180.0,200.0,250.0,300.0,400.0,500.0", { 25.0, 40.0, 80.0, 100.0, 120.0, 150.0, 180.0, 200.0, 250.0, 300.0, 400.0, 500.0 } },
        { "keyStereoDiffParam", ProductParameters::keyStereoDiff, ":0.0:100.0:5.0", steps (0.0, 100.0, 5.0) },
    });

    // Decibel laws step by slider position: the first step (1 dB) repeated as
    // an equal slider distance. On the linear out gain that is every decibel.
    auto outGain = ProductParameters::outGain();
    // The out gain runs linearly from -20 to 20, so one-decibel position steps give 40 ticks, or
    // 41 if the top is reached exactly.
    outGain->parseTicks (":::1.0");
    const auto& gains = outGain->getTicks();
    ASSERT_GE (gains.size(), 40u);
    ASSERT_LE (gains.size(), 41u);

    for (size_t i = 0; i < gains.size(); ++i)
        EXPECT_NEAR (gains[i], -20.0 + (double) i, 1e-4) << "tick " << i;

    // On the make-up gain the first decibel is 1/7200 of the travel, so the
    // list is long; it must still reach the top of the range, not stop short.
    auto makeUp = ProductParameters::makeUp();
    // The first decibel on this law is a small slider distance, so repeating it yields about 7200
    // ticks. Tick 3600 lands near 0 dB, and the last tick must pass 17.9.
    makeUp->parseTicks (":::1.0");
    const auto& makeUps = makeUp->getTicks();
    ASSERT_GE (makeUps.size(), 7200u);
    ASSERT_LE (makeUps.size(), 7201u);
    EXPECT_EQ (makeUps.front(), -60.0);
    EXPECT_NEAR (makeUps[1], -59.0, 1e-3);
    EXPECT_NEAR (makeUps[3600], 0.0, 0.05);
    EXPECT_GT (makeUps.back(), 17.9);

    // ASSERT stops at the first tick that fails to rise, instead of reporting thousands of
    // failures.
    for (size_t i = 1; i < makeUps.size(); ++i)
        ASSERT_GT (makeUps[i], makeUps[i - 1]) << "tick " << i;
}
