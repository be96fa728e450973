/*
 * Tests DelayLine and MeterSmoother. DelayLine must return each pushed pair unchanged after
 * exactly its length in pushes, with zeros before that. Block pushes, in place or into separate
 * buffers, must match single pushes. MeterSmoother's fast and slow one-pole time constants are
 * measured on steps in each direction, and a cutoff at or above half the rate must pass input
 * straight through. processFour over strided lanes must equal four separate smoothers bit for bit.
 */
#include "dsp/DelayLine.h"
#include "dsp/MeterSmoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

using namespace vlk::dsp;

TEST (DelayLine, PairsComeBackAfterTheirLength)
{
    // 184 and 16 are the engine latencies; 8 adds a short line.
    for (std::size_t length : { 184u, 8u, 16u })
    {
        SCOPED_TRACE (length);
        DelayLine d (length);
        EXPECT_EQ (d.getLength(), length);
        for (std::size_t n = 0; n < 3 * length; ++n)
        {
            const auto out = d.push (static_cast<double> (n + 1), -static_cast<double> (n + 1));
            // Pushed values start at 1, so a returned zero can only come from the cleared line.
            // For example, with length 8 and n = 8, the push returns 1.
            const double expected = n >= length ? static_cast<double> (n + 1 - length) : 0.0;
            ASSERT_EQ (out.first, expected);
            ASSERT_EQ (out.second, -expected);
        }
        // After clear, the first push must read back a zero, not the old contents.
        d.clear();
        EXPECT_EQ (d.push (1.0, 1.0).first, 0.0);
    }
}

// Blocks shorter and longer than the line, in place and not, give what
// single pushes give.
TEST (DelayLine, BlockPushesEqualSinglePushes)
{
    // Block 64 is longer than the 16-sample line, and block 7 does not divide either length, so
    // wraparound inside a block is covered.
    for (std::size_t length : { 16u, 184u })
        for (std::size_t block : { 1u, 7u, 16u, 64u })
            for (bool inPlace : { false, true })
            {
                SCOPED_TRACE (testing::Message() << length << " " << block << " " << inPlace);
                DelayLine single (length), blocks (length);
                std::size_t n = 0;
                while (n < 5 * length)
                {
                    double a[64], b[64], outA[64], outB[64];
                    for (std::size_t i = 0; i < block; ++i)
                    {
                        a[i] = static_cast<double> (n + i + 1);
                        b[i] = -0.5 * a[i];
                    }
                    double expectedA[64], expectedB[64];
                    for (std::size_t i = 0; i < block; ++i)
                        std::tie (expectedA[i], expectedB[i]) = single.push (a[i], b[i]);
                    if (inPlace)
                        blocks.pushBlock (a, b, a, b, block);
                    else
                        blocks.pushBlock (a, b, outA, outB, block);
                    for (std::size_t i = 0; i < block; ++i)
                    {
                        ASSERT_EQ (inPlace ? a[i] : outA[i], expectedA[i]);
                        ASSERT_EQ (inPlace ? b[i] : outB[i], expectedB[i]);
                    }
                    n += block;
                }
                // The final internal state must also agree, checked through the oldest stored
                // value.
                EXPECT_EQ (blocks.oldest (0), single.oldest (0));
            }
}

namespace
{
    // Samples until the smoother covers 1 - 1/e of a step from `from` to `to`.
    double timeConstantSeconds (MeterSmoother& m, double from, double to, double rate)
    {
        // Starts exactly at from. The target is 1 − 1/e, about 63.2 % of the step, which a
        // one-pole filter reaches after one time constant.
        m.preset (from);
        const double target = from + (to - from) * (1.0 - std::exp (-1.0));
        for (int n = 1; n < 10 * static_cast<int> (rate); ++n)
        {
            m.process (to);
            if ((to > from && m.getOutput() >= target) || (to < from && m.getOutput() <= target))
                return n / rate;
        }
        // Returns −1 if the target is not reached within 10 seconds, which fails the EXPECT_NEAR
        // check.
        return -1.0;
    }
} // namespace

TEST (MeterSmoother, FastAndSlowTimeConstantsFollowTheDirection)
{
    struct Case
    {
        const char* name;
        MeterSmoother::FastDirection dir;
        double from, to, seconds;
    };
    // For FastDirection::upwards, rises take 0.5 ms and falls take 300 ms; downwards swaps the
    // two. Each case is checked within 6 %.
    const Case cases[] = {
        { "level rises fast", MeterSmoother::FastDirection::upwards, -70.0, 0.0, 0.0005 },
        { "level falls slowly", MeterSmoother::FastDirection::upwards, 0.0, -70.0, 0.3 },
        { "reduction grows fast", MeterSmoother::FastDirection::downwards, 0.0, -12.0, 0.0005 },
        { "reduction recovers slowly", MeterSmoother::FastDirection::downwards, -12.0, 0.0, 0.3 },
    };
    for (double rate : { 44100.0, 96000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + " @ " + std::to_string (rate));
            MeterSmoother m (c.dir);
            m.prepare (rate);
            EXPECT_NEAR (timeConstantSeconds (m, c.from, c.to, rate), c.seconds, c.seconds * 0.06);
        }
}

TEST (MeterSmoother, CutoffAtOrAboveHalfTheRatePassesThrough)
{
    // At half the rate the coefficients reduce to b0 = 1 and b1 = a1 = 0, a pure pass-through.
    const auto c = MeterSmoother::onePole (0.5);
    EXPECT_EQ (c.b0, 1.0);
    EXPECT_EQ (c.b1, 0.0);
    EXPECT_EQ (c.a1, 0.0);

    MeterSmoother m (MeterSmoother::FastDirection::upwards);
    m.prepare (500.0); // 318 Hz fast cutoff is above 250 Hz
    m.preset (-70.0);
    m.process (-3.0);
    EXPECT_EQ (m.getOutput(), -3.0);
}

// Four meters as lanes (two falling fast, two rising fast, the values
// crossing each meter's output both ways) equal four meters fed one value at
// a time, bit for bit.
TEST (MeterSmoother, FourAtOnceEqualOneAtATime)
{
    using Dir = MeterSmoother::FastDirection;
    const Dir dirs[4] = { Dir::upwards, Dir::upwards, Dir::downwards, Dir::downwards };
    MeterSmoother single[4] = { MeterSmoother (dirs[0]), MeterSmoother (dirs[1]), MeterSmoother (dirs[2]), MeterSmoother (dirs[3]) };
    MeterSmoother lanes[4] = { MeterSmoother (dirs[0]), MeterSmoother (dirs[1]), MeterSmoother (dirs[2]), MeterSmoother (dirs[3]) };
    MeterSmoother* const lanePointers[4] = { &lanes[0], &lanes[1], &lanes[2], &lanes[3] };
    for (int j = 0; j < 4; ++j)
    {
        single[j].prepare (88200.0);
        lanes[j].prepare (88200.0);
        // Presets of 0, −20, −40 and −60 dB, against values between −55 and −5, make the input
        // cross each meter's output in both directions.
        single[j].preset (-20.0 * j);
        lanes[j].preset (-20.0 * j);
    }
    // Stride 8: every other group of four is skipped, as with a trace read at every second sub-sample.
    std::vector<double> values (8 * 300);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = -30.0 + 25.0 * std::sin (0.05 * static_cast<double> (i)) * (i % 700 < 350 ? 1.0 : 0.2);
    std::size_t done = 0;
    // The block lengths sum to 300, which is values.size() / 8, so every group is used exactly
    // once.
    for (std::size_t block : { 1u, 32u, 7u, 260u })
    {
        for (std::size_t i = done; i < done + block; ++i)
            for (int j = 0; j < 4; ++j)
                single[j].process (values[8 * i + static_cast<std::size_t> (j)]);
        MeterSmoother::processFour (lanePointers, values.data() + 8 * done, 8, block);
        done += block;
        for (int j = 0; j < 4; ++j)
            ASSERT_EQ (lanes[j].getOutput(), single[j].getOutput()) << j << " after " << done;
    }
}
