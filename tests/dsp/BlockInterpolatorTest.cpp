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
    {
        SCOPED_TRACE ("eco");
        FloatInterpolatorX2 reference (ecoTaps.data());
        BlockFloatInterpolator block;
        block.init (ecoTaps.data());
        for (std::size_t start = 0, b = 0; start < x.size(); ++b)
        {
            const auto n = static_cast<unsigned> (std::min<std::size_t> (blockPattern[b % std::size (blockPattern)], x.size() - start));
            float scaled[BlockFloatInterpolator::maxBlock];
            for (unsigned m = 0; m < n; ++m)
                scaled[m] = static_cast<float> (x[start + m]) * 2.0f;
            double out[2 * BlockFloatInterpolator::maxBlock];
            block.process (scaled, out, n);
            for (unsigned m = 0; m < n; ++m)
            {
                double expected[2];
                reference.processMono (scaled[m], expected);
                ASSERT_EQ (out[2 * m], expected[0]) << start + m;
                ASSERT_EQ (out[2 * m + 1], expected[1]) << start + m;
            }
            start += n;
        }
    }
}
