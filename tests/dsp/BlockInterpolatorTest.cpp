/*
 * Checks that the block interpolators give the same output as the frame-at-a-time ones.
 * BlockPolyphase is compared with a mono polyphase resampler that gives four outputs per input
 * frame, and BlockFloatInterpolator with FloatInterpolatorX2, which gives two. Each runs on one
 * channel, on two channels into separate buffers, and on two channels interleaved into one buffer.
 * The input is cut into blocks by a fixed cycle of lengths while the references are fed frame by
 * frame, so the state kept across blocks must match theirs.
 */
#include "dsp/BlockInterpolator.h"
#include "dsp/DetectorTaps.h"
#include "dsp/FloatInterpolatorX2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace vlk::dsp;

namespace
{
    // A sine under a slow cosine envelope, peaking at 0.8, with no randomness, so a failure
    // repeats on every run.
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
    const auto preciseTaps = makePreciseTaps();
    const auto ecoTaps = makeEcoTaps();
    // Each channel its own signal.
    const std::size_t length = 900;
    const auto signal = keySignal (length + 37);
    // The second channel reads the same signal 37 frames later. The two channels differ, yet one
    // buffer of length + 37 serves both.
    const double* key[2] = { signal.data(), signal.data() + 37 };

    // One channel, two at once, and two at once written interleaved (as the detector takes them).
    struct Layout
    {
        const char* name;
        unsigned channels;
        unsigned stride;
    };
    const Layout layouts[] = { { "one channel", 1, 1 }, { "two channels", 2, 1 }, { "two channels interleaved", 2, 2 } };

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.name);
        const unsigned channels = layout.channels;
        // Where output k of channel c lands.
        const auto at = [&] (unsigned c, unsigned k)
        { return layout.stride == 2 ? 2 * k + c : k; };
        {
            SCOPED_TRACE ("precise");
            std::unique_ptr<MonoPolyphaseResampler> reference[2];
            BlockPolyphase block[2];
            for (unsigned c = 0; c < 2; ++c)
            {
                reference[c] = PolyphaseResampler::createMono (preciseTaps.data(), preciseTapCount, 4, 4.0);
                // The block takes its setup from the reference. The reference is then reset, so it
                // starts from cleared history, and the block must match it from the first frame.
                block[c].init (*reference[c]);
                reference[c]->reset();
            }
            for (std::size_t start = 0, b = 0; start < length; ++b)
            {
                const auto n = static_cast<unsigned> (std::min<std::size_t> (blockPattern[b % std::size (blockPattern)], length - start));
                // Room for 4 outputs per frame for two channels interleaved into out[0].
                double out[2][8 * BlockPolyphase::maxBlock];
                if (channels == 1)
                    block[0].process (key[0] + start, out[0], n);
                else if (layout.stride == 1)
                    BlockPolyphase::processTwo (block[0], block[1], key[0] + start, key[1] + start, out[0], out[1], n);
                else
                    BlockPolyphase::processTwo (block[0], block[1], key[0] + start, key[1] + start, out[0], out[0] + 1, n, 2);
                for (unsigned c = 0; c < channels; ++c)
                    for (unsigned m = 0; m < n; ++m)
                    {
                        double expected[4];
                        // The argument order differs between the references: the resampler takes
                        // the output first, while the float interpolator below takes the input
                        // first.
                        reference[c]->processMono (expected, key[c][start + m]);
                        const double* o = layout.stride == 2 ? out[0] : out[c];
                        for (unsigned k = 0; k < 4; ++k)
                            ASSERT_NEAR (o[at (c, 4 * m + k)], expected[k], 1e-14)
                                << "channel " << c << ", " << start + m << ", phase " << k;
                    }
                start += n;
            }
        }
        {
            SCOPED_TRACE ("eco");
            FloatInterpolatorX2 reference[2] { FloatInterpolatorX2 (ecoTaps.data()), FloatInterpolatorX2 (ecoTaps.data()) };
            BlockFloatInterpolator block[2];
            for (auto& b : block)
                b.init (ecoTaps.data());
            for (std::size_t start = 0, b = 0; start < length; ++b)
            {
                const auto n = static_cast<unsigned> (std::min<std::size_t> (blockPattern[b % std::size (blockPattern)], length - start));
                float scaled[2][BlockFloatInterpolator::maxBlock];
                // Both paths get the same float input, so their results can be compared bit for
                // bit.
                for (unsigned c = 0; c < channels; ++c)
                    for (unsigned m = 0; m < n; ++m)
                        scaled[c][m] = static_cast<float> (key[c][start + m]) * 2.0f;
                // Room for two outputs per frame for each of up to two channels.
                double out[2][4 * BlockFloatInterpolator::maxBlock];
                if (channels == 1)
                    block[0].process (scaled[0], out[0], n);
                else if (layout.stride == 1)
                    BlockFloatInterpolator::processTwo (block[0], block[1], scaled[0], scaled[1], out[0], out[1], n);
                else
                    BlockFloatInterpolator::processTwo (block[0], block[1], scaled[0], scaled[1], out[0], out[0] + 1, n, 2);
                for (unsigned c = 0; c < channels; ++c)
                    for (unsigned m = 0; m < n; ++m)
                    {
                        double expected[2];
                        reference[c].processMono (scaled[c][m], expected);
                        const double* o = layout.stride == 2 ? out[0] : out[c];
                        ASSERT_EQ (o[at (c, 2 * m)], expected[0]) << "channel " << c << ", " << start + m;
                        ASSERT_EQ (o[at (c, 2 * m + 1)], expected[1]) << "channel " << c << ", " << start + m;
                    }
                start += n;
            }
        }
    }
}
