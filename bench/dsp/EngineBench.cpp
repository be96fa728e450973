/*
 * Measures the whole compressor engine three ways: per stereo frame, per mono sample, and in fixed
 * blocks under each instruction set the machine offers. makeEngine prepares and resets an engine,
 * then sets threshold, knee and ratio slope, and every benchmark feeds it the same bursty sine
 * from programme. The per-sample runs choose between the oversampled and the plain call once, from
 * usesTwiceRatePath. The block run restricts the SIMD target for its own duration and lifts the
 * restriction at the end.
 */
#include "dsp/CompressorEngine.h"
#include "dsp/HalfBandPrototype.h"
#include "dsp/SimdTargets.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace vlk::dsp;

namespace
{
    constexpr std::size_t frames = 4096;

    std::unique_ptr<CompressorEngine> makeEngine (double rate, int quality)
    {
        auto e = std::make_unique<CompressorEngine> (halfBandPrototype().data());
        e->prepare (rate, quality);
        e->reset();
        e->setThreshold (-27.0);
        e->setKnee (3.0);
        e->setRatioSlope (-0.75);
        return e;
    }

    std::vector<double> programme()
    {
        std::vector<double> x (frames);
        for (std::size_t n = 0; n < frames; ++n)
            x[n] = 0.5 * std::sin (0.05 * static_cast<double> (n)) * (n % 1024 < 512 ? 1.0 : 0.1);
        return x;
    }

    // args: host rate, quality. Items are host-rate stereo frames.
    void EngineStereo (benchmark::State& state)
    {
        const double rate = static_cast<double> (state.range (0));
        auto e = makeEngine (rate, static_cast<int> (state.range (1)));
        const auto x = programme();
        const bool twice = e->usesTwiceRatePath();
        for (auto _ : state)
            for (double v : x)
            {
                // The right channel is the left scaled by -0.5, so the two differ; both are passed
                // to be processed in place.
                double l = v, r = -0.5 * v;
                if (twice)
                    e->processStereoFrameOversampled (l, r);
                else
                    e->processStereoFrame (l, r);
                benchmark::DoNotOptimize (l);
            }
        state.SetItemsProcessed (static_cast<int64_t> (state.iterations() * frames));
    }

    void EngineMono (benchmark::State& state)
    {
        const double rate = static_cast<double> (state.range (0));
        auto e = makeEngine (rate, static_cast<int> (state.range (1)));
        const auto x = programme();
        const bool twice = e->usesTwiceRatePath();
        for (auto _ : state)
            for (double v : x)
            {
                // other carries the same sample as s; the gain comes back through its pointer and
                // is not read here.
                double s = v, other = v, gain;
                if (twice)
                    e->processMonoSampleOversampled (s, other, &gain);
                else
                    e->processMonoSample (s, other, &gain);
                benchmark::DoNotOptimize (s);
            }
        state.SetItemsProcessed (static_cast<int64_t> (state.iterations() * frames));
    }
    // The engine as the processor drives it: blocks of 32 frames (the parameter
    // interval). Third argument: the instruction set, an index into the available ones.
    void EngineStereoBlocks (benchmark::State& state)
    {
        const auto targets = vlk::dsp::simd::availableTargets();
        // range(2) must index the list; everyTarget only registers indices below its size.
        vlk::dsp::simd::restrictToTarget (targets[static_cast<std::size_t> (state.range (2))].bits);
        const double rate = static_cast<double> (state.range (0));
        auto e = makeEngine (rate, static_cast<int> (state.range (1)));
        const auto x = programme();
        std::vector<double> l (frames), r (frames);
        for (auto _ : state)
        {
            // The block call gets writable pointers to l and r, so both are refilled from x on
            // every iteration.
            for (std::size_t n = 0; n < frames; ++n)
            {
                l[n] = x[n];
                r[n] = -0.5 * x[n];
            }
            // Each call gets a full maxBlock, so frames must be a multiple of it: 4096 frames in
            // 32-frame blocks are 128 calls.
            for (std::size_t n = 0; n < frames; n += CompressorEngine::maxBlock)
                e->processStereoBlock (l.data() + n, r.data() + n, CompressorEngine::maxBlock);
            benchmark::DoNotOptimize (l.data());
        }
        state.SetItemsProcessed (static_cast<int64_t> (state.iterations() * frames));
        state.SetLabel (vlk::dsp::simd::activeTargetName());
        // Lifts the restriction so it does not carry into later benchmarks.
        vlk::dsp::simd::restrictToTarget (0);
    }

    void everyTarget (benchmark::internal::Benchmark* b)
    {
        b->ArgNames ({ "rate", "quality", "target" });
        // Four runs per target, two rates by two qualities; the target list is read at
        // registration, not per run.
        const auto targets = static_cast<std::int64_t> (vlk::dsp::simd::availableTargets().size());
        for (std::int64_t t = 0; t < targets; ++t)
            for (std::int64_t rate : { 44100, 96000 })
                for (std::int64_t quality : { 1, 0 })
                    b->Args ({ rate, quality, t });
    }
} // namespace

BENCHMARK (EngineStereoBlocks)->Apply (everyTarget);
BENCHMARK (EngineStereo)->ArgNames ({ "rate", "quality" })->Args ({ 44100, 0 })->Args ({ 44100, 1 })->Args ({ 96000, 0 })->Args ({ 96000, 1 });
BENCHMARK (EngineMono)->ArgNames ({ "rate", "quality" })->Args ({ 44100, 0 })->Args ({ 44100, 1 })->Args ({ 96000, 1 });
