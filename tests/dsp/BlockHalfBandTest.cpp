/*
 * Checks that the block half-band filters, in double and in single precision, give the same
 * upsampled and downsampled output as the frame-at-a-time filters. A repeatable noisy signal is
 * cut into blocks by a fixed cycle of lengths. Each block goes to the block filter, and each frame
 * goes separately to the reference filter, so the state the block filter carries across block
 * boundaries must match the reference's. Double precision is compared within a tolerance and
 * single precision exactly, and the first differing frame is reported by its index.
 */
#include "dsp/BlockHalfBand.h"
#include "dsp/HalfBandFir.h"
#include "dsp/HalfBandPrototype.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vlk::dsp;

namespace
{
    // A slow sine plus small pseudo-random noise from a linear congruential step. state >> 8 keeps
    // the top 24 of 32 bits, so dividing by 16777216 gives [0, 1) and the noise spans ±0.15. The
    // fixed seed makes every run see the same input.
    std::vector<double> signal (std::size_t n)
    {
        std::vector<double> x (n);
        unsigned state = 3u;
        for (std::size_t i = 0; i < n; ++i)
        {
            state = state * 1664525u + 1013904223u;
            x[i] = 0.7 * std::sin (0.031 * static_cast<double> (i)) + 0.3 * ((state >> 8) / 16777216.0 - 0.5);
        }
        return x;
    }

    // Block lengths that cross every register width, every count of whole
    // registers up to a block, and the largest block.
    const unsigned blockPattern[] = { 1, 3, 32, 7, 16, 2, 31, 5, 8, 1, 17, 12, 20, 24 };

    // Holds the two output streams: upsampling fills both a and b for each input frame, while
    // downsampling fills only a.
    struct Outputs
    {
        std::vector<double> a, b;
    };

    // Runs a block filter over x in the pattern's blocks.
    template <typename Filter, typename Op>
    Outputs runInBlocks (Filter& filter, const std::vector<double>& x, const std::vector<double>& y, Op op)
    {
        Outputs out { std::vector<double> (x.size()), std::vector<double> (x.size()) };
        for (std::size_t start = 0, b = 0; start < x.size(); ++b)
        {
            // Cycles through the pattern and cuts the last block to what is left. Over 1500 frames
            // the cycle of 179 repeats 8 times to reach 1432; then 1, 3, 32, 7, 16 and 2 reach
            // 1493, and the 31 is cut to 7.
            const auto n = static_cast<unsigned> (std::min<std::size_t> (blockPattern[b % std::size (blockPattern)], x.size() - start));
            op (filter, x.data() + start, y.data() + start, out.a.data() + start, out.b.data() + start, n);
            start += n;
        }
        return out;
    }
} // namespace

// The block filters must equal the frame-at-a-time filters, for any split
// into blocks: bit for bit in single precision; in double precision up to the
// roundings that fused multiply-adds save (on instruction sets that have them).
TEST (BlockHalfBand, EqualsTheFrameAtATimeFilters)
{
    const auto& prototype = halfBandPrototype();
    // The float filters take a table with a zero at index 0 and the prototype taps from index 1.
    std::vector<double> table (halfBandTaps + 1, 0.0);
    for (int i = 0; i < halfBandTaps; ++i)
        table[static_cast<std::size_t> (i + 1)] = prototype[static_cast<std::size_t> (i)];

    const auto x = signal (1500);
    // Downsampling takes this second input stream. It is longer than x, but only its first
    // x.size() frames are read, since the blocks follow x.
    const auto y = signal (1700);
    // Outputs stay below 2 in magnitude: a few ulps of that.
    const double fused = 1e-14;

    {
        SCOPED_TRACE ("double up");
        HalfBandFir reference;
        reference.init (prototype.data(), 2.0);
        BlockHalfBand block;
        block.init (prototype.data(), 2.0);
        const auto out = runInBlocks (block, x, y, [] (auto& f, const double* in, const double*, double* a, double* b, unsigned n)
                                      { f.upsample (in, a, b, n); });
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            double a, b;
            reference.upsample (x[i], a, b);
            ASSERT_NEAR (out.a[i], a, fused) << i;
            ASSERT_NEAR (out.b[i], b, fused) << i;
        }
    }
    {
        SCOPED_TRACE ("double down");
        HalfBandFir filter;
        filter.init (prototype.data(), 1.0);
        HalfBandDecimator reference;
        BlockHalfBand block;
        block.init (prototype.data(), 1.0);
        const auto out = runInBlocks (block, x, y, [] (auto& f, const double* a, const double* b, double* o, double*, unsigned n)
                                      { f.downsample (a, b, o, n); });
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR (out.a[i], reference.process (filter, x[i], y[i]), fused) << i;
    }
    {
        SCOPED_TRACE ("float up");
        FloatHalfBandFir reference;
        reference.init (table.data());
        BlockFloatHalfBand block;
        block.init (table.data());
        const auto out = runInBlocks (block, x, y, [] (auto& f, const double* in, const double*, double* a, double* b, unsigned n)
                                      { f.upsample (in, a, b, n); });
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            double a, b;
            reference.upsample (x[i], a, b);
            // Exact equality: the float path must round the same way in blocks as frame by frame.
            ASSERT_EQ (out.a[i], a) << i;
            ASSERT_EQ (out.b[i], b) << i;
        }
    }
    {
        SCOPED_TRACE ("float down");
        FloatHalfBandFir reference;
        reference.init (table.data());
        BlockFloatHalfBand block;
        block.init (table.data());
        const auto out = runInBlocks (block, x, y, [] (auto& f, const double* a, const double* b, double* o, double*, unsigned n)
                                      { f.downsample (a, b, o, n); });
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (out.a[i], reference.downsample (x[i], y[i])) << i;
    }
}
