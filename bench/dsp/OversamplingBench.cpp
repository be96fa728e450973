/*
 * Times a round trip through 2x up- and downsampling with the half-band filters in double, stereo
 * and float form, and the key high-pass on its own, each over one fixed block of noise. Each input
 * sample becomes two upsampled values, a and b, which the down side folds back into one.
 */
#include "dsp/HalfBandFir.h"
#include "dsp/HalfBandPrototype.h"
#include "dsp/KeyHighPass.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace vlk::dsp;

namespace
{
    // A linear congruential generator from a fixed seed, scaled to [-1, 1).
    std::vector<double> noise (std::size_t n)
    {
        std::vector<double> x (n);
        unsigned state = 12345u;
        for (auto& v : x)
        {
            state = state * 1664525u + 1013904223u;
            v = (static_cast<double> (state >> 8) / 16777216.0) * 2.0 - 1.0;
        }
        return x;
    }

    constexpr std::size_t blockSize = 4096;

    void HalfBandUpDownDouble (benchmark::State& state)
    {
        HalfBandFir up, down;
        up.init (halfBandPrototype().data(), 2.0);
        down.init (halfBandPrototype().data(), 1.0);
        // The double and stereo paths use a separate decimator that takes the down filter; the
        // float filter below downsamples by itself.
        HalfBandDecimator decimator;
        const auto x = noise (blockSize);
        for (auto _ : state)
            for (double v : x)
            {
                double a, b;
                up.upsample (v, a, b);
                benchmark::DoNotOptimize (decimator.process (down, a, b));
            }
        // Items are input samples at the low rate, one per round trip.
        state.SetItemsProcessed (static_cast<int64_t> (state.iterations() * blockSize));
    }

    void HalfBandUpDownStereo (benchmark::State& state)
    {
        StereoHalfBandFir up, down;
        up.init (halfBandPrototype().data(), 2.0);
        down.init (halfBandPrototype().data(), 1.0);
        StereoHalfBandDecimator decimator;
        const auto x = noise (blockSize);
        for (auto _ : state)
            for (double v : x)
            {
                StereoSample a, b;
                // The right channel is the negated left.
                up.upsample ({ v, -v }, a, b);
                benchmark::DoNotOptimize (decimator.process (down, a, b));
            }
        state.SetItemsProcessed (static_cast<int64_t> (state.iterations() * blockSize));
    }

    void HalfBandUpDownFloat (benchmark::State& state)
    {
        FloatHalfBandFir up, down;
        // The float filter takes a table and no second argument, unlike the double ones.
        up.init (halfBandTable352().data());
        down.init (halfBandTable352().data());
        const auto x = noise (blockSize);
        for (auto _ : state)
            for (double v : x)
            {
                double a, b;
                up.upsample (v, a, b);
                benchmark::DoNotOptimize (down.downsample (a, b));
            }
        state.SetItemsProcessed (static_cast<int64_t> (state.iterations() * blockSize));
    }

    void KeyFilter (benchmark::State& state)
    {
        KeyHighPass f;
        // The first argument is 90 divided by 88200, about 0.00102.
        f.setup (90.0 / 88200.0, KeySlope::twelveDbPerOctave);
        const auto x = noise (blockSize);
        for (auto _ : state)
            for (double v : x)
                benchmark::DoNotOptimize (f.processSample (v));
        state.SetItemsProcessed (static_cast<int64_t> (state.iterations() * blockSize));
    }
} // namespace

BENCHMARK (HalfBandUpDownDouble);
BENCHMARK (HalfBandUpDownStereo);
BENCHMARK (HalfBandUpDownFloat);
BENCHMARK (KeyFilter);
