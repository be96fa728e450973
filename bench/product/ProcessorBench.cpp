#include "product/VelkorinTemplateAudioProcessor.h"
#include "dsp/HalfBandPrototype.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// The whole processor as a host drives it (float blocks of 512 frames, stereo,
// 44.1 kHz) beside the bare engine on the same signal. Items are frames;
// the real-time factor is items per second / 44100.
namespace
{
constexpr int blockSize = 512;
constexpr double rate = 44100.0;

void fill (juce::AudioBuffer<float>& block, int blockIndex)
{
    for (int i = 0; i < blockSize; ++i)
    {
        const int n = blockIndex * blockSize + i;
        const float v = 0.5f * (float) std::sin (0.05 * n) * ((n % 1024) < 512 ? 1.0f : 0.1f);
        block.setSample (0, i, v);
        block.setSample (1, i, -0.5f * v);
    }
}

// Construction writes the settings files: keep them out of the real home.
TempHome& benchmarkHome()
{
    static TempHome home;
    return home;
}

// arg: quality (0 Eco, 1 Precise)
void ProcessorFloatBlocks (benchmark::State& state)
{
    benchmarkHome();
    VelkorinTemplateAudioProcessor processor;
    auto& params = processor.getParamManager();
    params.getParameter (0)->setValue (false, -30.0);           // threshold
    params.getParameter (3)->setValue (false, 4.0);             // ratio
    params.getParameter (17)->setValue (false, (double) state.range (0));
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int blockIndex = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        fill (block, blockIndex++ % 64);
        state.ResumeTiming();

        const juce::ScopedLock lock (processor.getCallbackLock());
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

void EngineAlone (benchmark::State& state)
{
    // The settings the processor's engine gets: "Default" with threshold -30 dB and 4:1.
    vlk::dsp::CompressorEngine engine (vlk::dsp::halfBandPrototype().data());
    engine.quality = (int) state.range (0);
    engine.threshold = -30.0;
    engine.knee = 1.0;
    engine.detector.kneeDb = 1.0;
    engine.detector.thresholdMinusKneeDb = -31.0;
    engine.detector.ratioSlope = -0.85;
    engine.detector.peakCrestDb = 3.0;
    engine.detector.attackMs = 6.0 / 1.151292546497023;
    engine.detector.peakReleaseMs = 80.0 / 1.151292546497023;
    engine.detector.rmsReleaseMs = 220.0 / 1.151292546497023;
    engine.keyFilterFrequency = 100.0;
    engine.keyFilterSlope = 1.4125299453735352;
    engine.stereoDiff = (double) 0.8f;
    engine.prepare (rate);
    engine.reset();

    juce::AudioBuffer<float> block (2, blockSize);
    int blockIndex = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        fill (block, blockIndex++ % 64);
        state.ResumeTiming();

        for (int i = 0; i < blockSize; ++i)
        {
            double l = block.getSample (0, i), r = block.getSample (1, i);
            engine.processStereoFrameOversampled (l, r);
            block.setSample (0, i, (float) l);
            block.setSample (1, i, (float) r);
        }

        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
}

BENCHMARK (ProcessorFloatBlocks)->Arg (0)->Arg (1);
BENCHMARK (EngineAlone)->Arg (0)->Arg (1);
