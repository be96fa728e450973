/*
 * Times the detector's four per-sample entry points on fixed noise, as eco (factor 2) and precise
 * (factor 4) stereo and mono variants. prepare fills a DetectorCore's fields directly before each
 * benchmark. The templated body then feeds one left/right pair per call and receives the gain
 * through a pointer each time.
 */
#include "dsp/DetectorCore.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace vlk::dsp;

namespace
{
    constexpr std::size_t blockSize = 4096;
    constexpr double internalRate = 88200.0; // a 44.1 kHz host
    constexpr double parameterUnits = 1.151292546497023;

    // A linear congruential generator: the top 24 bits of the 32-bit state, divided by 2^24, give
    // [0, 1), which is then mapped to [-0.5, 0.5). Seeds 1 and 2 give the two channels different
    // sequences.
    std::vector<double> noise (std::size_t n, unsigned seed)
    {
        std::vector<double> x (n);
        for (auto& v : x)
        {
            seed = seed * 1664525u + 1013904223u;
            v = ((static_cast<double> (seed >> 8) / 16777216.0) * 2.0 - 1.0) * 0.5;
        }
        return x;
    }

    // Prepared as the engine does, with settings that keep both paths busy.
    void prepare (DetectorCore& d, int factor, double attackParameterMs)
    {
        // Eco runs at 176400 and precise at 352800, so peakBlendScale comes out 32 or 16 and
        // rmsBlendScale 16 or 8.
        const double rate = internalRate * factor;
        d.detectorRate = rate;
        const double wc = 1570.7963267948965;
        d.powerSmoother.b0 = d.powerSmoother.b1 = wc / (2.0 * rate + wc);
        d.powerSmoother.a1 = (2.0 * rate - wc) / (2.0 * rate + wc);
        d.peakBlendScale = 16.0 * 352800.0 / rate;
        d.rmsBlendScale = 8.0 * 352800.0 / rate;
        d.thresholdMinusKneeDb = -20.0 - 6.0;
        d.kneeDb = 6.0;
        d.ratioSlope = -0.5;
        d.peakCrestDb = 3.0;
        d.attackMs = attackParameterMs / parameterUnits;
        d.peakReleaseMs = 80.0 / parameterUnits;
        d.rmsReleaseMs = 220.0 / parameterUnits;
        // updateTimeConstants is called only after the rate and all three times are set, and reset
        // comes last.
        d.updateTimeConstants();
        d.reset();
    }

    enum class Entry
    {
        ecoStereo,
        ecoMono,
        preciseStereo,
        preciseMono
    };

    template <Entry entry>
    void Detector (benchmark::State& state)
    {
        DetectorCore d;
        const bool precise = entry == Entry::preciseStereo || entry == Entry::preciseMono;
        // Arg 600 becomes a 6.0 ms attack parameter and 50 becomes 0.5.
        prepare (d, precise ? 4 : 2, static_cast<double> (state.range (0)) / 100.0);
        const auto left = noise (blockSize, 1u);
        const auto right = noise (blockSize, 2u);
        double gain = 1.0;
        for (auto _ : state)
        {
            for (std::size_t i = 0; i < blockSize; ++i)
            {
                // entry is a template argument, so each instantiation compiles to one fixed call.
                switch (entry)
                {
                    case Entry::ecoStereo: d.processStereoX2 (&gain, left[i], right[i]); break;
                    case Entry::ecoMono: d.processMonoX2 (&gain, left[i]); break;
                    case Entry::preciseStereo: d.processStereoX4 (&gain, left[i], right[i]); break;
                    case Entry::preciseMono: d.processMonoX4 (&gain, left[i]); break;
                }
                benchmark::DoNotOptimize (gain);
            }
        }
        // Items are key samples at the internal rate (the detector's input).
        state.SetItemsProcessed (static_cast<std::int64_t> (state.iterations() * blockSize));
    }
} // namespace

// Argument: the attack parameter in hundredths of a ms (6 ms default; 0.5 ms
// runs the fast-mode smoothers).
BENCHMARK_TEMPLATE (Detector, Entry::ecoStereo)->Arg (600)->Arg (50);
BENCHMARK_TEMPLATE (Detector, Entry::ecoMono)->Arg (600);
BENCHMARK_TEMPLATE (Detector, Entry::preciseStereo)->Arg (600)->Arg (50);
BENCHMARK_TEMPLATE (Detector, Entry::preciseMono)->Arg (600);
