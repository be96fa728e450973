#pragma once

#include "core/processor/VelkorinAudioProcessor.h"
#include "dsp/CompressorEngine.h"
#include "lookandfeel/SharedFonts.h"

#include <array>
#include <atomic>

// The ids of the values the processor serves to the editor through its
// DataInterface.
struct DisplayValueId
{
    enum : int
    {
        monoBus = 0,   // bool: the input is processed as one channel
        hostBypass,    // bool: the last block was the host's bypassed block
        peakPathGain,  // double, dB
        rmsPathGain,   // double, dB
        peakLevel,     // double, dB
        rmsLevel,      // double, dB
        keyFilterCurve // 90 magnitudes of the key high-pass, when a new curve is due
    };
};

/*  The compressor plug-in: the framework processor with the product's
    parameter table and factory presets, the compressor engine, the per-block
    driver, the parameter-to-engine mapping and the display values.

    Threads: processDouble, parameterChanged, getValue and setValue run with
    the callback lock held (audio thread, or a host or editor thread that got
    the lock); prepareToPlay takes the lock for its whole re-preparation.
    monoBus and hostBypassed are atomics because the editor may read them
    through the value channel from another thread.
*/
class VelkorinTemplateAudioProcessor : public VelkorinAudioProcessor
{
public:
    VelkorinTemplateAudioProcessor();
    ~VelkorinTemplateAudioProcessor() override;

    // The 21 parameters and 10 factory presets; the caller owns the result.
    static ParamManager* createParamManager();

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    double getTailLengthSeconds() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    juce::int32 getAAXPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInputLayout,
                                                const juce::AudioChannelSet& mainOutputLayout,
                                                bool idForAudioSuite) const override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    // The LV2 latency port's range: the longest latency at any rate.
    int getLargestLatencySamples() const override;

    // The per-block driver.
    void processDouble (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi, bool bypassed) override;

    // One parameter onto the engine; indices outside 0..18 do nothing.
    void parameterChanged (int index) override;

    // The display values and the editor's control (id 0: a new key-filter
    // curve is due).
    juce::var getValue (int id) override;
    void setValue (int id, const juce::var& value) override;

    //==============================================================================
    // Read access for the editor and tests. The engine's settings belong to
    // whoever holds the callback lock.
    const vlk::dsp::CompressorEngine& getEngine() const noexcept { return engine; }
    int getChannelMode() const noexcept { return static_cast<int> (channelMode); }
    bool isMonoBus() const noexcept { return monoBus.load (std::memory_order_relaxed); }
    bool isHostBypassed() const noexcept { return hostBypassed.load (std::memory_order_relaxed); }

private:
    // One input bus "Input" and one output bus "Output", stereo, active.
    static BusesProperties makeBusesProperties();

    // The quality the engine runs at: the parameter's, or "Precise" while
    // rendering offline with "always_highest_quality" set.
    int effectiveQuality (int parameterQuality) const noexcept;

    juce::var takeKeyFilterCurve() noexcept;

    // The editors' fonts last as long as any processor of the product.
    SharedFonts::Lifetime sharedFonts;

    vlk::dsp::CompressorEngine engine;
    vlk::dsp::ChannelRouter router { engine };
    std::atomic<bool> monoBus { false };
    std::atomic<bool> hostBypassed { false };
    // Written only by parameterChanged, read once per block by the driver.
    vlk::dsp::ChannelMode channelMode = vlk::dsp::ChannelMode::stereo;

    // The curve is written into one of these arrays, prepared by the
    // constructor, so serving it on the audio thread allocates nothing. They
    // are used in turn: a value handed out stays untouched until two more
    // curves have been served.
    std::array<juce::var, 3> keyFilterCurves;
    int nextKeyFilterCurve = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelkorinTemplateAudioProcessor)
};
