/*
 * Benchmarks the product processor on host-style float blocks, and a bare engine on the same
 * signal, for each SIMD target. Each run builds a TargetScope before processing anything, so the
 * target restriction and the label are in place throughout the run and are lifted when it ends,
 * even on an early return. Processor runs go through prepareCompressing, which sets the bus
 * layout, three parameters and the rate before prepareToPlay. Input generation is kept out of the
 * timed region with PauseTiming, and report turns iteration counts into frames and a real-time
 * factor. The three Apply functions register one run per combination of arguments and target.
 */
#include "product/VelkorinTemplateAudioProcessor.h"
#include "dsp/HalfBandPrototype.h"
#include "dsp/SimdTargets.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

// The whole processor as a host drives it (float blocks of 512 frames, while
// compressing) beside the bare engine on the same signal, once per
// instruction set the machine offers. Items are frames; x_real_time is
// seconds of audio per second of processing.
namespace
{
    constexpr int blockSize = 512;

    // n is the running frame number, so the sine continues across blocks; with the caller's index
    // taken modulo 64, the signal repeats every 32768 frames. blockIndex 3 and i 10 give n = 1546,
    // which lies past 512 in its 1024-frame cycle and so is quiet. Mono buffers get only channel
    // 0.
    void fill (juce::AudioBuffer<float>& block, int blockIndex)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const int n = blockIndex * blockSize + i;
            const float v = 0.5f * (float) std::sin (0.05 * n) * ((n % 1024) < 512 ? 1.0f : 0.1f);
            block.setSample (0, i, v);
            if (block.getNumChannels() > 1)
                block.setSample (1, i, -0.5f * v);
        }
    }

    // Construction writes the settings files: keep them out of the real home.
    TempHome& benchmarkHome()
    {
        // A function-local static: created on the first call and kept until exit, so every run in
        // the process shares one temporary home.
        static TempHome home;
        return home;
    }

    // Picks the instruction set for one run and names it in the label.
    struct TargetScope
    {
        explicit TargetScope (benchmark::State& state, std::int64_t index, const std::string& what)
        {
            const auto targets = vlk::dsp::simd::availableTargets();
            // index must be below the number of available targets; the Apply functions register
            // only such indices.
            vlk::dsp::simd::restrictToTarget (targets[(std::size_t) index].bits);
            state.SetLabel (what + " " + vlk::dsp::simd::activeTargetName());
        }
        // Restores the unrestricted setting on every exit from the run, including the early return
        // after a refused layout.
        ~TargetScope() { vlk::dsp::simd::restrictToTarget (0); }
    };

    // The settings every run uses: threshold -30 dB, 4:1, the quality asked for.
    bool prepareCompressing (VelkorinTemplateAudioProcessor& processor, benchmark::State& state,
                             const juce::AudioChannelSet& set, double quality, double rate, int block)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        // A refused layout skips the run before any parameter is touched.
        if (! processor.setBusesLayout (layout))
        {
            state.SkipWithError ("layout refused");
            return false;
        }

        auto& params = processor.getParamManager();
        params.getParameter (0)->setValue (false, -30.0); // threshold
        params.getParameter (3)->setValue (false, 4.0);   // ratio
        params.getParameter (17)->setValue (false, quality);
        // The rate and block size are set before prepareToPlay, which is given the same values.
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
        return true;
    }

    void report (benchmark::State& state, double rate)
    {
        state.SetItemsProcessed (state.iterations() * blockSize);
        // kIsRate divides by the run's time: 1000 iterations at 44100 Hz are about 11.6 s of
        // audio, and if they take 0.1 s the counter reads about 116.
        state.counters["x_real_time"] = benchmark::Counter ((double) state.iterations() * blockSize / rate,
                                                            benchmark::Counter::kIsRate);
    }

    // args: quality (0 Eco, 1 Precise), rate, channels, target (index into the available ones)
    void ProcessorFloatBlocks (benchmark::State& state)
    {
        benchmarkHome();
        const double rate = (double) state.range (1);
        const int channels = (int) state.range (2);
        const TargetScope target (state, state.range (3), channels == 1 ? "mono" : "stereo");

        VelkorinTemplateAudioProcessor processor;
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        if (! prepareCompressing (processor, state, set, (double) state.range (0), rate, blockSize))
            return;

        juce::AudioBuffer<float> block (channels, blockSize);
        juce::MidiBuffer midi;
        int blockIndex = 0;

        for (auto _ : state)
        {
            state.PauseTiming();
            // Filling is excluded from the time; the lock and processBlock are timed.
            fill (block, blockIndex++ % 64);
            state.ResumeTiming();

            // The callback lock is held around processBlock, and taking it is part of the measured
            // time.
            const juce::ScopedLock lock (processor.getCallbackLock());
            processor.processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }

        report (state, rate);
    }

    // args: quality, target. Stereo at 44.1 kHz, in the processor's 32-frame blocks.
    void EngineAlone (benchmark::State& state)
    {
        const double rate = 44100.0;
        const TargetScope target (state, state.range (1), "stereo");

        // The settings the processor's engine gets: "Default" with threshold -30 dB and 4:1.
        vlk::dsp::CompressorEngine engine (vlk::dsp::halfBandPrototype().data());
        engine.setThreshold (-30.0);
        engine.setKnee (1.0);
        engine.setRatioSlope (-0.85);
        engine.setPeakCrest (3.0);
        engine.setAttackTime (6.0 / 1.151292546497023);
        engine.setPeakReleaseTime (80.0 / 1.151292546497023);
        engine.setRmsReleaseTime (220.0 / 1.151292546497023);
        engine.setKeyFilterFrequency (100.0);
        engine.setKeyFilterSlope (1.4125299453735352);
        // 0.8f is widened to double, so the engine gets the float-rounded value, not exactly 0.8.
        engine.setStereoDiff ((double) 0.8f);
        engine.prepare (rate, (int) state.range (0));
        engine.reset();

        juce::AudioBuffer<float> block (2, blockSize);
        // Two stack arrays of 512 doubles, 8 KiB in all; the float-to-double copies in and out
        // fall inside the timed region.
        double left[blockSize], right[blockSize];
        int blockIndex = 0;

        for (auto _ : state)
        {
            state.PauseTiming();
            fill (block, blockIndex++ % 64);
            state.ResumeTiming();

            for (int i = 0; i < blockSize; ++i)
            {
                left[i] = block.getSample (0, i);
                right[i] = block.getSample (1, i);
            }
            // 512 frames in maxBlock-sized steps; each call gets a full maxBlock, so 512 must be a
            // multiple of it.
            for (int i = 0; i < blockSize; i += (int) vlk::dsp::CompressorEngine::maxBlock)
                engine.processStereoBlock (left + i, right + i, vlk::dsp::CompressorEngine::maxBlock);
            for (int i = 0; i < blockSize; ++i)
            {
                block.setSample (0, i, (float) left[i]);
                block.setSample (1, i, (float) right[i]);
            }

            benchmark::DoNotOptimize (block.getReadPointer (0));
        }

        report (state, rate);
    }

    // args: quality, host block size, target. Float stereo at 44.1 kHz, while
    // compressing: the block lengths hosts send at low latency and when they split
    // blocks at automation points. Each iteration runs one span of at least 8192
    // frames, cut into blocks of the given size.
    void ProcessorBlockSweep (benchmark::State& state)
    {
        benchmarkHome();
        const double rate = 44100.0;
        const int block = (int) state.range (1);
        const TargetScope target (state, state.range (2), "stereo block " + std::to_string (block));

        VelkorinTemplateAudioProcessor processor;
        if (! prepareCompressing (processor, state, juce::AudioChannelSet::stereo(), (double) state.range (0), rate, block))
            return;

        // Rounds 8192 up to a whole number of blocks: block 100 gives 82 blocks, 8200 frames;
        // block 3 gives 8193; block 4096 gives 8192.
        const int span = block * ((8192 + block - 1) / block);
        juce::AudioBuffer<float> audio (2, span);
        juce::MidiBuffer midi;
        int spanIndex = 0;

        for (auto _ : state)
        {
            state.PauseTiming();
            for (int i = 0; i < span; ++i)
            {
                // The modulo 64 * blockSize gives the same 32768-frame repeat as fill.
                const int n = (spanIndex * span + i) % (64 * blockSize);
                const float v = 0.5f * (float) std::sin (0.05 * n) * ((n % 1024) < 512 ? 1.0f : 0.1f);
                audio.setSample (0, i, v);
                audio.setSample (1, i, -0.5f * v);
            }
            ++spanIndex;
            state.ResumeTiming();

            // One lock is held across all blocks of the span.
            const juce::ScopedLock lock (processor.getCallbackLock());
            for (int start = 0; start < span; start += block)
            {
                // A view of the span: no allocation, as a host's buffer.
                juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, block);
                processor.processBlock (view, midi);
            }
            benchmark::DoNotOptimize (audio.getReadPointer (0));
        }

        // Items and the real-time factor count the whole span, not blockSize.
        state.SetItemsProcessed (state.iterations() * span);
        state.counters["x_real_time"] = benchmark::Counter ((double) state.iterations() * span / rate,
                                                            benchmark::Counter::kIsRate);
    }

    void everyTarget (benchmark::internal::Benchmark* b)
    {
        b->ArgNames ({ "quality", "rate", "channels", "target" });
        const auto targets = (std::int64_t) vlk::dsp::simd::availableTargets().size();
        // Eight runs per target: two channel counts, two rates, two qualities.
        for (std::int64_t t = 0; t < targets; ++t)
            for (std::int64_t channels : { 2, 1 })
                for (std::int64_t rate : { 44100, 96000 })
                    for (std::int64_t quality : { 1, 0 })
                        b->Args ({ quality, rate, channels, t });
    }

    void everyTargetEngine (benchmark::internal::Benchmark* b)
    {
        b->ArgNames ({ "quality", "target" });
        const auto targets = (std::int64_t) vlk::dsp::simd::availableTargets().size();
        // Two runs per target, one per quality.
        for (std::int64_t t = 0; t < targets; ++t)
            for (std::int64_t quality : { 1, 0 })
                b->Args ({ quality, t });
    }

    void everyTargetSweep (benchmark::internal::Benchmark* b)
    {
        b->ArgNames ({ "quality", "block", "target" });
        const auto targets = (std::int64_t) vlk::dsp::simd::availableTargets().size();
        for (std::int64_t t = 0; t < targets; ++t)
            for (std::int64_t quality : { 1, 0 })
                for (std::int64_t block : { 1, 2, 3, 4, 7, 8, 12, 15, 16, 24, 31, 32, 33, 64, 100, 512, 4096 })
                    b->Args ({ quality, block, t });
    }
}

BENCHMARK (ProcessorFloatBlocks)->Apply (everyTarget);
BENCHMARK (ProcessorBlockSweep)->Apply (everyTargetSweep);
BENCHMARK (EngineAlone)->Apply (everyTargetEngine);
