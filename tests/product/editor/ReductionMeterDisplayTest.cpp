/*
 * Checks the gain-reduction meter panel without a window, through the support helpers makeDisplay
 * and pushReduction, by reading the public fields of its bar (meter) and ruler (meterScale). Each
 * table-driven test builds a fresh panel per case, so no state carries over between cases. The
 * range tests write rangeIndex and then call updateRange. They expect it to clamp the index and
 * give the bar and the ruler the same pixels per dB. The auto-range, hold and total-gain tests
 * feed levels through pushLevels. Where announcements matter, they count the action messages an
 * ActionRecorder drains from the message loop.
 */
#include "ReductionMeterTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace MeterTest;

namespace
{
    // One expected row per mode and scale, compared exactly against both the bar and the ruler.
    struct RangeCase
    {
        const char* name;
        float scale;
        int mode;
        std::vector<float> pixelsPerDb; // range index 0 to 6
    };
}

TEST (ReductionMeterRange, PixelsPerDbFollowTheModeAndTheScaleRoundedToWholePixels)
{
    // Base rows 58 29 21 14 11 8 5 and 42 21 16 10 8 6 4, times the scale, halves up.
    const std::vector<RangeCase> cases {
        { "reduction 100%", 1.0f, 0, { 58, 29, 21, 14, 11, 8, 5 } },
        { "reduction 125%", 1.25f, 0, { 73, 36, 26, 18, 14, 10, 6 } },
        { "reduction 150%", 1.5f, 0, { 87, 44, 32, 21, 17, 12, 8 } },
        { "total gain 100%", 1.0f, 1, { 42, 21, 16, 10, 8, 6, 4 } },
        { "total gain 125%", 1.25f, 1, { 53, 26, 20, 13, 10, 8, 5 } },
        { "total gain 150%", 1.5f, 1, { 63, 32, 24, 15, 12, 9, 6 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto display = makeDisplay (c.scale, c.mode);

        for (int index = 0; index < 7; ++index)
        {
            SCOPED_TRACE (index);
            // Writing rangeIndex alone is not relied on; updateRange is what the test expects to
            // apply it to both children.
            display->rangeIndex = index;
            display->updateRange();
            EXPECT_EQ (display->meter.pixelsPerDb, c.pixelsPerDb[(size_t) index]);
            EXPECT_EQ (display->meterScale.pixelsPerDb, c.pixelsPerDb[(size_t) index]);
        }
    }
}

// Index 9 clamps to 6, the widest range at 5 px per dB, and -2 clamps to 0, the finest at 58; the
// clamped value is written back into rangeIndex.
TEST (ReductionMeterRange, OutOfRangeIndicesAreClamped)
{
    auto display = makeDisplay();

    display->rangeIndex = 9;
    display->updateRange();
    EXPECT_EQ (display->rangeIndex, 6);
    EXPECT_EQ (display->meter.pixelsPerDb, 5.0f);

    display->rangeIndex = -2;
    display->updateRange();
    EXPECT_EQ (display->rangeIndex, 0);
    EXPECT_EQ (display->meter.pixelsPerDb, 58.0f);
}

// Most edges follow the support's rounding r(k, s) = floor(k * s + 0.5), e.g. the ruler top 50
// becomes 62.5 and then 63 at 125%; both children also receive the scale itself.
TEST (ReductionMeterLayout, RulerAndBarSitBelowTheCaptionAtEveryScale)
{
    struct Case
    {
        float scale;
        juce::Rectangle<int> ruler, bar;
    };
    const std::vector<Case> cases {
        { 1.0f, { 5, 50, 25, 187 }, { 38, 55, 30, 183 } },
        { 1.25f, { 6, 63, 31, 234 }, { 48, 69, 38, 229 } },
        { 1.5f, { 8, 75, 38, 280 }, { 57, 83, 45, 274 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        auto display = makeDisplay (c.scale);
        EXPECT_EQ (display->meterScale.getBounds(), c.ruler);
        EXPECT_EQ (display->meter.getBounds(), c.bar);
        EXPECT_EQ (display->meter.scale, c.scale);
        EXPECT_EQ (display->meterScale.scale, c.scale);
    }
}

// Each update widens the range by at most one index, and a change message is expected only on
// updates that moved it. At 150% the bar is 274 px and index 0 is 87 px per dB, a 3.149 dB span,
// so 3.15 dB steps up; at 100% 183 / 58 = 3.155 dB, so the same level fits.
TEST (ReductionMeterAutoRange, GrowsOneStepPerUpdateUntilTheReductionFits)
{
    struct Case
    {
        const char* name;
        float scale;
        int mode;
        int startIndex;
        float reductionDb;
        std::vector<int> indexAfterEachUpdate;
    };

    // Spans at 100%: 183 px / (58 29 21 14 ...) = 3.16 6.31 8.71 13.1 dB;
    // Total Gain uses 0.7 of 183 px / (42 21 16 ...) = 3.05 6.10 8.01 dB.
    const std::vector<Case> cases {
        { "reduction fits at once", 1.0f, 0, 0, 3.0f, { 0, 0 } },
        { "reduction needs three steps", 1.0f, 0, 0, 10.0f, { 1, 2, 3, 3 } },
        { "total gain uses 0.7 of the span", 1.0f, 1, 0, 6.2f, { 1, 2, 2 } },
        { "the same level fits the reduction view", 1.0f, 0, 0, 6.2f, { 1, 1 } },
        { "clipped at the widest range", 1.0f, 0, 5, 80.0f, { 6, 6, 6 } },
        { "at 150% the scaled span counts", 1.5f, 0, 0, 3.15f, { 1, 1 } },
        { "at 100% the same level fits", 1.0f, 0, 0, 3.15f, { 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto display = makeDisplay (c.scale, c.mode, c.startIndex);
        ActionRecorder recorder (*display);

        // previous starts at startIndex, so a first update that leaves the index alone counts no
        // message.
        int expectedMessages = 0, previous = c.startIndex;

        for (auto expected : c.indexAfterEachUpdate)
        {
            pushReduction (*display, c.reductionDb);
            EXPECT_EQ (display->rangeIndex, expected);
            EXPECT_EQ (display->meter.pixelsPerDb, display->meterScale.pixelsPerDb);
            expectedMessages += expected != previous ? 1 : 0;
            previous = expected;
        }

        const auto messages = recorder.collect();
        EXPECT_EQ (messages.size(), expectedMessages);

        for (const auto& m : messages)
            EXPECT_EQ (m, "ReductionMeterDisplay_change");
    }
}

// The bar reads the larger of the two negated path levels: -1.5 and -0.5 give 1.5 dB, -0.25 and
// -2.0 give 2.0; the last three arguments (make-up, dry mix, output) stay neutral.
TEST (ReductionMeterAutoRange, LevelIsTheLargerReductionOfTheTwoPaths)
{
    auto display = makeDisplay();

    display->pushLevels (-1.5, -0.5, 0.0, -60.0, 0.0);
    EXPECT_FLOAT_EQ (display->meter.level, 1.5f);

    display->pushLevels (-0.25, -2.0, 0.0, -60.0, 0.0);
    EXPECT_FLOAT_EQ (display->meter.level, 2.0f);

    display->pushLevels (0.0, 0.0, 0.0, -60.0, 0.0);
    EXPECT_FLOAT_EQ (display->meter.level, 0.0f);
}

// A peak set at update 1 reads 6 through update 101 and then drops 0.075 dB per update, never
// below the level; the min hold rises the same way but drops to a lower level at once.
TEST (ReductionMeterHolds, HoldForAHundredUpdatesThenMoveBy0075DbEach)
{
    struct Segment
    {
        float reductionDb;
        int updates;
    };
    struct Check
    {
        int update;
        float maxHold;
        float minHold;
    }; // a negative hold is not checked
    struct Case
    {
        const char* name;
        std::vector<Segment> segments;
        std::vector<Check> checks; // update numbers count from 1
    };

    const std::vector<Case> cases {
        { "peak hold falls after 100 updates",
          { { 6.0f, 1 }, { 2.0f, 200 } },
          { { 1, 6.0f, 0.0f }, { 101, 6.0f, 0.075f }, { 102, 5.925f, 0.15f }, { 103, 5.85f, 0.225f } } },
        { "peak hold stops at the level",
          { { 6.0f, 1 }, { 5.96f, 110 } },
          { { 101, 6.0f, -1.0f }, { 102, 5.96f, -1.0f }, { 110, 5.96f, -1.0f } } },
        { "a new peak restarts the hold",
          { { 6.0f, 1 }, { 2.0f, 50 }, { 7.0f, 1 }, { 2.0f, 150 } },
          { { 52, 7.0f, -1.0f }, { 152, 7.0f, -1.0f }, { 153, 6.925f, -1.0f } } },
        { "min hold rises after 100 updates",
          { { 0.0f, 1 }, { 4.0f, 110 } },
          { { 2, 4.0f, 0.0f }, { 101, 4.0f, 0.0f }, { 102, 4.0f, 0.075f }, { 103, 4.0f, 0.15f } } },
        { "min hold follows a falling level at once",
          { { 4.0f, 150 }, { 1.0f, 1 } },
          { { 150, 4.0f, 3.75f }, { 151, 4.0f, 1.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // At the widest range the levels used here never make auto-range step, so only the holds
        // change.
        auto display = makeDisplay (1.0f, 0, 6);
        auto check = c.checks.begin();
        int update = 0;

        for (const auto& segment : c.segments)
        {
            for (int i = 0; i < segment.updates; ++i)
            {
                pushReduction (*display, segment.reductionDb);
                ++update;

                // Checks must be listed in rising update order because the iterator only moves
                // forward; the final expectation catches a check that no update reached.
                if (check != c.checks.end() && check->update == update)
                {
                    SCOPED_TRACE (update);
                    EXPECT_NEAR (display->meter.maxHold, check->maxHold, 1.0e-4f);
                    if (check->minHold >= 0.0f)
                    {
                        EXPECT_NEAR (display->meter.minHold, check->minHold, 1.0e-4f);
                    }
                    ++check;
                }
            }
        }

        EXPECT_TRUE (check == c.checks.end()) << "a check lies beyond the updates";
    }
}

// The expected gains equal 20 * log10(10^(makeUp/20) + 10^(dry/20)) + output while the dry mix is
// above -60 dB, and make-up plus output otherwise; e.g. -6 and -6 dB give 0.501 + 0.501, which is
// +0.0206 dB, and the -3 dB output gives -2.9794.
TEST (ReductionMeterTotalGain, ZeroLineReadsTheStaticGain)
{
    struct Case
    {
        const char* name;
        float makeUp, dryMix, outGain, expectedGainDb;
    };

    const std::vector<Case> cases {
        { "dry mix off at -60 dB: make-up plus output", 3.0f, -60.0f, 2.0f, 5.0f },
        { "dry mix below -60 dB counts as off", 3.0f, -75.0f, -4.0f, -1.0f },
        { "equal dry and wet add up", 0.0f, 0.0f, 0.0f, 6.0206f },
        { "dry mix just above off adds a little", 0.0f, -59.9f, 0.0f, 0.00875f },
        { "output gain shifts everything", -6.0f, -6.0f, -3.0f, -2.9794f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto display = makeDisplay (1.0f, 1, 0);
        display->pushLevels (0.0, 0.0, c.makeUp, c.dryMix, c.outGain);

        // 42 px per dB at index 0; the zero line a quarter down the 187 px ruler.
        const float q = 187.0f / 4.0f;
        EXPECT_NEAR (display->meter.zeroOffset, q, 1.0e-4f);
        // The ruler's zero line moves by the gain at 42 px per dB while the bar's stays at the
        // quarter mark; the tolerance is 0.001 dB in pixels.
        EXPECT_NEAR (display->meterScale.zeroOffset, 42.0f * c.expectedGainDb + q, 42.0f * 1.0e-3f);
    }
}

TEST (ReductionMeterTotalGain, ReductionViewIgnoresTheStaticGains)
{
    auto display = makeDisplay (1.0f, 1, 0);
    display->pushLevels (0.0, 0.0, 6.0, -10.0, 3.0);
    // Makes sure there is an offset for the switch to clear.
    ASSERT_NE (display->meterScale.zeroOffset, 0.0f);

    // Both offsets must drop to zero even though the static gains pushed before are unchanged.
    display->setMode (0, false);
    EXPECT_EQ (display->meter.zeroOffset, 0.0f);
    EXPECT_EQ (display->meterScale.zeroOffset, 0.0f);
    EXPECT_EQ (display->meter.totalGainMode, 0);
    EXPECT_EQ (display->meterScale.totalGainMode, 0);
}

TEST (ReductionMeterMode, OnlyTheNotifyingModeChangeAnnouncesItself)
{
    auto display = makeDisplay();
    ActionRecorder recorder (*display);

    // The second argument of setMode decides whether a change message is sent.
    display->setMode (1, false);
    EXPECT_EQ (display->meter.totalGainMode, 1);
    EXPECT_EQ (display->meterScale.totalGainMode, 1);
    EXPECT_EQ (recorder.collect().size(), 0);

    display->setMode (0, true);
    EXPECT_EQ (recorder.collect(), juce::StringArray { "ReductionMeterDisplay_change" });

    // Not a mode of this meter: stored, children untouched.
    display->setMode (1, false);
    display->setMode (4, false);
    EXPECT_EQ (display->mode, 4);
    EXPECT_EQ (display->meter.totalGainMode, 1);
}
