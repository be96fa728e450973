#include "dsp/BlockInterpolator.h"
#include "dsp/DetectorTaps.h"
#include "dsp/FloatInterpolatorX2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vlk::dsp;

namespace
{
    std::vector<double> keySignal (std::size_t n)
    {
        std::vector<double> x (n);
        for (std::size_t i = 0; i < n; ++i)
            x[i] = 0.8 * std::sin (0.07 * static_cast<double> (i)) * std::cos (0.0013 * static_cast<double> (i));
        return x;
    }

    // Every register width and every count of whole registers up to a block.
    const unsigned blockPattern[] = { 1, 16, 3, 32, 7, 2, 31, 9, 12, 20, 24, 5 };
} // namespace

// The block interpolators must equal the frame-at-a-time ones for any split
// into blocks: bit for bit in single precision, up to the roundings fused
// multiply-adds save in double precision.
TEST (BlockInterpolator, EqualsTheFrameAtATimeInterpolators)
{
    const auto x = keySignal (900);
    const auto preciseTaps = makePreciseTaps();
    const auto ecoTaps = makeEcoTaps();

    {
        SCOPED_TRACE ("precise");
        auto reference = PolyphaseResampler::createMono (preciseTaps.data(), preciseTapCount, 4, 4.0);
        BlockPolyphase block;
        block.init (*reference);
        reference->reset();
        for (std::size_t start = 0, b = 0; start < x.size(); ++b)
        {
            const auto n = static_cast<unsigned> (std::min<std::size_t> (blockPattern[b % std::size (blockPattern)], x.size() - start));
            double out[4 * BlockPolyphase::maxBlock];
            block.process (x.data() + start, out, n);
            for (unsigned m = 0; m < n; ++m)
            {
                double expected[4];
                reference->processMono (expected, x[start + m]);
                for (unsigned k = 0; k < 4; ++k)
                    ASSERT_NEAR (out[4 * m + k], expected[k], 1e-14) << start + m << ", phase " << k;
            }
            start += n;
        }
    }
    // One channel, and two at once (each with its own signal).
    const auto other = keySignal (x.size() + 37);
    for (unsigned channels : { 1u, 2u })
    {
        SCOPED_TRACE (channels == 1 ? "eco" : "eco, two channels");
        FloatInterpolatorX2 reference[2] { FloatInterpolatorX2 (ecoTaps.data()), FloatInterpolatorX2 (ecoTaps.data()) };
        BlockFloatInterpolator block[2];
        for (auto& b : block)
            b.init (ecoTaps.data());
        const double* signal[2] = { x.data(), other.data() + 37 };
        for (std::size_t start = 0, b = 0; start < x.size(); ++b)
        {
            const auto n = static_cast<unsigned> (std::min<std::size_t> (blockPattern[b % std::size (blockPattern)], x.size() - start));
            float scaled[2][BlockFloatInterpolator::maxBlock];
            for (unsigned c = 0; c < channels; ++c)
                for (unsigned m = 0; m < n; ++m)
                    scaled[c][m] = static_cast<float> (signal[c][start + m]) * 2.0f;
            double out[2][2 * BlockFloatInterpolator::maxBlock];
            if (channels == 1)
                block[0].process (scaled[0], out[0], n);
            else
                BlockFloatInterpolator::processTwo (block[0], block[1], scaled[0], scaled[1], out[0], out[1], n);
            for (unsigned c = 0; c < channels; ++c)
                for (unsigned m = 0; m < n; ++m)
                {
                    double expected[2];
                    reference[c].processMono (scaled[c][m], expected);
                    ASSERT_EQ (out[c][2 * m], expected[0]) << "channel " << c << ", " << start + m;
                    ASSERT_EQ (out[c][2 * m + 1], expected[1]) << "channel " << c << ", " << start + m;
                }
            start += n;
        }
    }
}
