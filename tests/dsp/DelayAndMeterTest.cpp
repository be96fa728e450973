#include "dsp/DelayLine.h"
#include "dsp/MeterSmoother.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vlk::dsp;

TEST (DelayLine, PairsComeBackAfterTheirLength)
{
    for (std::size_t length : { 184u, 8u, 16u })
    {
        SCOPED_TRACE (length);
        DelayLine d (length);
        EXPECT_EQ (d.getLength(), length);
        for (std::size_t n = 0; n < 3 * length; ++n)
        {
            const auto out = d.push (static_cast<double> (n + 1), -static_cast<double> (n + 1));
            const double expected = n >= length ? static_cast<double> (n + 1 - length) : 0.0;
            ASSERT_EQ (out.first, expected);
            ASSERT_EQ (out.second, -expected);
        }
        d.clear();
        EXPECT_EQ (d.push (1.0, 1.0).first, 0.0);
    }
}

namespace
{
// Samples until the smoother covers 1 - 1/e of a step from `from` to `to`.
double timeConstantSeconds (MeterSmoother& m, double from, double to, double rate)
{
    m.preset (from);
    const double target = from + (to - from) * (1.0 - std::exp (-1.0));
    for (int n = 1; n < 10 * static_cast<int> (rate); ++n)
    {
        m.process (to);
        if ((to > from && m.getOutput() >= target) || (to < from && m.getOutput() <= target))
            return n / rate;
    }
    return -1.0;
}
} // namespace

TEST (MeterSmoother, FastAndSlowTimeConstantsFollowTheDirection)
{
    struct Case { const char* name; MeterSmoother::FastDirection dir; double from, to, seconds; };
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
