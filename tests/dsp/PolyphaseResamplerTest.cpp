/*
 * Tests the polyphase resampler against a direct zero-stuffed convolution. createMono and
 * createStereo split a tap table into phases scaled by a gain and produce one output per phase for
 * each input sample. The tests check how taps are shared out, the dropping of an exactly zero last
 * tap, the pure-delay shortcut for phase 0, the time order of outputs and reset.
 */
#include "dsp/PolyphaseResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vlk::dsp;

namespace
{
    // A Nyquist-style table: every fourth tap (from tap 0) is zero except the centre.
    std::vector<double> nyquistTable (unsigned taps, unsigned phases, unsigned centre)
    {
        std::vector<double> t (taps);
        for (unsigned i = 0; i < taps; ++i)
            t[i] = (i % phases == 0) ? (i == centre ? 0.25 : 1e-12) : 0.01 * std::sin (0.37 * i + 1.0);
        return t;
    }

    // Direct reference: convolve the zero-stuffed input with the gained prototype.
    std::vector<double> reference (const std::vector<double>& table, unsigned phases, double gain, const std::vector<double>& x)
    {
        std::vector<double> stuffed (x.size() * phases, 0.0), y (stuffed.size(), 0.0);
        for (std::size_t n = 0; n < x.size(); ++n)
            stuffed[n * phases] = x[n];
        // The inner bound k <= m keeps the unsigned index m - k from wrapping below zero.
        for (std::size_t m = 0; m < y.size(); ++m)
            for (std::size_t k = 0; k < table.size() && k <= m; ++k)
                y[m] += gain * table[k] * stuffed[m - k];
        return y;
    }
} // namespace

TEST (PolyphaseResampler, PhasesSplitTheTapsAndSpareTheLongestFirst)
{
    struct Case
    {
        unsigned taps, phases;
        std::vector<unsigned> counts;
        unsigned history;
    };
    const Case cases[] = {
        { 64, 4, { 16, 16, 16, 16 }, 16 },
        { 128, 8, { 16, 16, 16, 16, 16, 16, 16, 16 }, 16 },
        { 66, 4, { 17, 17, 16, 16 }, 17 },
        { 10, 3, { 4, 3, 3 }, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.taps) + "/" + std::to_string (c.phases));
        std::vector<double> table (c.taps, 0.5);
        // Gain 3 on the 0.5 taps gives the 1.5 checked below. Taps go round-robin, so 66 taps over
        // 4 phases give 17, 17, 16, 16, and the history length equals the longest phase.
        auto r = PolyphaseResampler::createMono (table.data(), c.taps, c.phases, 3.0);
        ASSERT_EQ (r->getPhaseCount(), c.phases);
        EXPECT_EQ (r->getHistoryLength(), c.history);
        for (unsigned k = 0; k < c.phases; ++k)
        {
            EXPECT_EQ (r->getPhase (k).coefficientCount, c.counts[k]);
            EXPECT_EQ (r->getPhase (k).coefficients[0], 1.5);
        }
    }
}

TEST (PolyphaseResampler, OddPhaseLosesAnExactlyZeroLastTap)
{
    std::vector<double> table { 1.0, 2.0, 3.0, 4.0, 0.0, 5.0 }; // phase 0: 1, 3, 0
    auto r = PolyphaseResampler::createMono (table.data(), 6, 2, 1.0);
    // Phase 0 gets taps 0, 2 and 4 (1, 3, 0) and drops the zero last one; phase 1 gets 2, 4 and 5
    // and keeps all three.
    EXPECT_EQ (r->getPhase (0).coefficientCount, 2u);
    EXPECT_EQ (r->getPhase (1).coefficientCount, 3u);
}

TEST (PolyphaseResampler, PurePhaseZeroIsADelayOfHalfItsLength)
{
    const auto table = nyquistTable (64, 4, 32);
    auto r = PolyphaseResampler::createMono (table.data(), 64, 4, 4.0);
    ASSERT_TRUE (r->isPhaseZeroPureDelay());
    EXPECT_DOUBLE_EQ (r->getCentreValue(), 1.0);
    // Centre tap 32 is entry 8 of phase 0 and the only one left non-zero there.
    for (unsigned j = 0; j < 16; ++j)
        if (j != 8)
        {
            EXPECT_EQ (r->getPhase (0).coefficients[j], 0.0);
        }

    double out[4];
    for (int n = 0; n < 20; ++n)
    {
        r->processMono (out, n == 3 ? 1.0 : 0.0);
        // Entry 8 of a 16-entry phase delays by 8 inputs, so the impulse at n = 3 appears on
        // output 0 at n = 11.
        EXPECT_EQ (out[0], n == 11 ? 1.0 : 0.0) << n;
    }

    auto table2 = table;
    // Tap 8 is entry 2 of phase 0.
    table2[8] = 1e-9; // one tap above the limit spoils it
    auto r2 = PolyphaseResampler::createMono (table2.data(), 64, 4, 4.0);
    EXPECT_FALSE (r2->isPhaseZeroPureDelay());
}

TEST (PolyphaseResampler, OutputsFollowTheZeroStuffedConvolutionInTimeOrder)
{
    const auto table = nyquistTable (64, 4, 32);
    std::vector<double> x (60);
    for (std::size_t n = 0; n < x.size(); ++n)
        x[n] = std::cos (0.4 * static_cast<double> (n)) + (n == 5 ? 1.0 : 0.0);
    const auto expected = reference (table, 4, 4.0, x);

    auto mono = PolyphaseResampler::createMono (table.data(), 64, 4, 4.0);
    auto stereo = PolyphaseResampler::createStereo (table.data(), 64, 4, 4.0);
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        double out[4];
        StereoSample outStereo[4];
        mono->processMono (out, x[n]);
        stereo->processStereo (outStereo, x[n], -2.0 * x[n]);
        for (unsigned k = 0; k < 4; ++k)
        {
            // Phase 0's near-zero taps (1e-12) are dropped by the pure-delay rule.
            EXPECT_NEAR (out[k], expected[n * 4 + k], 1e-9);
            // Each stereo channel must equal the mono output exactly, with the right one scaled by
            // -2 like its input.
            EXPECT_EQ (outStereo[k].left, out[k]);
            EXPECT_EQ (outStereo[k].right, -2.0 * out[k]);
        }
    }

    // reset clears the history, so a zero input then gives four zero outputs.
    mono->reset();
    double out[4];
    mono->processMono (out, 0.0);
    for (double v : out)
        EXPECT_EQ (v, 0.0);
}
