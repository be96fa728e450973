#include "product/VelkorinTemplateAudioProcessor.h"

#include "product/editor/VelkorinTemplateAudioProcessorEditor.h"

#include "core/processor/FloatingPointMode.h"
#include "dsp/EngineMapping.h"
#include "dsp/HalfBandPrototype.h"
#include "product/KeyCurveFrequencies.h"
#include "product/ProductParameterTable.h"

#include <cmath>

namespace
{
    namespace Table = ProductParameterTable;
    namespace mapping = vlk::dsp::mapping;

    constexpr int blockUpdateInterval = 32;
}

//==============================================================================
juce::AudioProcessor::BusesProperties VelkorinTemplateAudioProcessor::makeBusesProperties()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

VelkorinTemplateAudioProcessor::VelkorinTemplateAudioProcessor() :
    VelkorinAudioProcessor (createParamManager(), makeBusesProperties(), {}),
    engine (vlk::dsp::halfBandPrototype().data())
{
    for (auto& curve : keyFilterCurves)
    {
        juce::Array<juce::var> points;
        points.insertMultiple (0, juce::var (0.0), keyCurvePointCount);
        curve = juce::var (std::move (points));
    }

    auto& stateManager = getStateManager();

    for (const int index : Table::tickedParameters)
        stateManager.setParameterTicks (index, Table::getBuiltInTicks (index), true);

    stateManager.saveParameterTicks();

    // Hosts may read the latency before they prepare us (or before the wrapper
    // forwards our change notice): report the common rates' figure from the start.
    setLatencySamples ((int) vlk::dsp::CompressorEngine::latencyForRate (44100.0));
}

VelkorinTemplateAudioProcessor::~VelkorinTemplateAudioProcessor() = default;

ParamManager* VelkorinTemplateAudioProcessor::createParamManager()
{
    return Table::createParamManager().release();
}

int VelkorinTemplateAudioProcessor::getLargestLatencySamples() const
{
    return (int) juce::jmax (vlk::dsp::CompressorEngine::oversampledLatency, vlk::dsp::CompressorEngine::hostRateLatency);
}

//==============================================================================
void VelkorinTemplateAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    VelkorinAudioProcessor::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    const auto inputLayout = getBusesLayout().getMainInputChannelSet();

    {
        // Nobody may dispatch into, or process with, a half-prepared engine.
        const juce::ScopedLock lock (getCallbackLock());

        engine.prepare (sampleRate, effectiveQuality (getParamManager().getParameter (Table::quality)->getIntValue()));

        if (inputLayout == juce::AudioChannelSet::stereo())
            monoBus.store (false, std::memory_order_relaxed);
        else if (inputLayout == juce::AudioChannelSet::mono())
            monoBus.store (true, std::memory_order_relaxed);

        // A pending quality change delivered here goes through effectiveQuality
        // too, so offline rendering with "always_highest_quality" stays Precise.
        dispatchAllParameterChanges();

        engine.reset();
        router.reset();
    }

    setLatencySamples ((int) vlk::dsp::CompressorEngine::latencyForRate (sampleRate));
}

double VelkorinTemplateAudioProcessor::getTailLengthSeconds() const
{
    const double rate = preparedSampleRate.load();
    return (double) vlk::dsp::CompressorEngine::latencyForRate (rate) / rate;
}

juce::AudioProcessorEditor* VelkorinTemplateAudioProcessor::createEditor()
{
    return new VelkorinTemplateAudioProcessorEditor (*this);
}

bool VelkorinTemplateAudioProcessor::hasEditor() const
{
    return true;
}

juce::int32 VelkorinTemplateAudioProcessor::getAAXPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInputLayout,
                                                                            const juce::AudioChannelSet& mainOutputLayout,
                                                                            bool idForAudioSuite) const
{
    const juce::int32 base = idForAudioSuite ? 0x6A796161 /* 'jyaa' */ : 0x6A636161 /* 'jcaa' */;
    const int configurations[][2] = { { 2, 2 }, { 1, 1 } };

    for (int i = 0; i < 2; ++i)
        if (mainInputLayout.size() == configurations[i][0] && mainOutputLayout.size() == configurations[i][1])
            return base + i;

    return base - 1;
}

bool VelkorinTemplateAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    return (in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::mono())
           || (in == juce::AudioChannelSet::stereo() && out == juce::AudioChannelSet::stereo());
}

int VelkorinTemplateAudioProcessor::effectiveQuality (int parameterQuality) const noexcept
{
    if (isNonRealtime() && alwaysHighestQuality.load())
        return 1;

    return parameterQuality;
}

//==============================================================================
void VelkorinTemplateAudioProcessor::processDouble (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&, bool bypassed)
{
    // Flush-to-zero and denormals-are-zero for this block only; the host's
    // mode comes back on every exit.
    const ScopedFlushToZero fpMode (true);

    hostBypassed.store (bypassed, std::memory_order_relaxed);
    dispatchParameterChanges();

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    if (numChannels < 1)
        return;

    // The main input and output buses both start at channel 0: in place.
    const bool stereo = getMainBusNumInputChannels() == 2 && numChannels >= 2;
    monoBus.store (! stereo, std::memory_order_relaxed);

    double* left = buffer.getWritePointer (0);
    double* right = stereo ? buffer.getWritePointer (1) : nullptr;

    // The host's bypass runs the engine too, with the latency-aligned dry
    // signal as its output: bypassed loops that left the filters and the
    // detector standing made the first block after it neither dry nor
    // compressed. No periodic update runs in a bypassed block. It is set
    // before a routing change, which hands the audio in flight over as this
    // block outputs it (dry or compressed).
    engine.setHostBypass (bypassed);
    router.beginBlock (stereo ? channelMode : vlk::dsp::ChannelMode::singleChannel);

    if (bypassed)
    {
        router.process (left, right, numSamples);
    }
    else
    {
        // The first step is the remainder, so the updates fall after the
        // block's last sample and every 32 samples before it. Between updates
        // the engine takes the samples as one block.
        static_assert (blockUpdateInterval <= (int) vlk::dsp::CompressorEngine::maxBlock);
        int stepEnd = numSamples % blockUpdateInterval;

        if (stepEnd == 0)
            stepEnd = blockUpdateInterval;

        for (int i = 0; i < numSamples; stepEnd += blockUpdateInterval)
        {
            const int end = std::min (stepEnd, numSamples);
            router.process (left + i, right != nullptr ? right + i : nullptr, end - i);
            i = end;

            processBlockUpdate();
        }
    }

    router.endBlock (left, right, numSamples, ! bypassed);
}

//==============================================================================
void VelkorinTemplateAudioProcessor::parameterChanged (int index)
{
    if (index < 0 || index > Table::mode)
        return;

    const auto& p = *getParamManager().getParameter (index);
    double slopeFactor = 0.0;

    switch (index)
    {
        case Table::threshold: engine.setThreshold (p.getValue()); break;
        case Table::peakCrest: engine.setPeakCrest (p.getValue()); break;
        case Table::softKnee: engine.setKnee (p.getValue()); break;
        // The closed form of the ratio law: no temporary parameter, so the audio thread allocates nothing.
        case Table::ratio: engine.setRatioSlope (mapping::ratioSlope (p.getValue())); break;
        case Table::attack: engine.setAttackTime (mapping::detectorTimeMs (p.getValue())); break;
        case Table::releasePeak: engine.setPeakReleaseTime (mapping::detectorTimeMs (p.getValue())); break;
        case Table::releaseRms: engine.setRmsReleaseTime (mapping::detectorTimeMs (p.getValue())); break;
        case Table::makeUp: engine.setMakeupGain (p.getProcessingValue()); break;
        // At its minimum ("off") the dry signal is really silent.
        case Table::dryMix: engine.setDryGain (p.getNormalisedValue() == 0.0f ? 0.0 : p.getProcessingValue()); break;
        case Table::dryWet: engine.setDryFraction ((double) p.getNormalisedValue()); break;
        case Table::dryMixMode: engine.setDryMixMode (p.getIntValue()); break;
        case Table::outGain: engine.setOutputGain (p.getProcessingValue()); break;
        case Table::keyHPFrequency: engine.setKeyFilterFrequency ((double) (float) p.getValue()); break;
        case Table::keyHPSlope:
            if (mapping::keySlopeFactor (p.getIntValue(), slopeFactor)) engine.setKeyFilterSlope (slopeFactor);
            break;
        case Table::keyStereoDiff: engine.setStereoDiff ((double) p.getNormalisedValue()); break;
        case Table::delta: engine.setDelta (p.getBoolValue()); break;
        case Table::bypass: engine.setBypass (p.getBoolValue()); break;
        case Table::quality: engine.setQuality (effectiveQuality (p.getIntValue())); break;
        case Table::mode: channelMode = static_cast<vlk::dsp::ChannelMode> (p.getIntValue()); break;
        default: break;
    }
}

//==============================================================================
juce::var VelkorinTemplateAudioProcessor::getValue (int id)
{
    switch (id)
    {
        case DisplayValueId::monoBus: return juce::var (monoBus.load (std::memory_order_relaxed));
        case DisplayValueId::hostBypass: return juce::var (hostBypassed.load (std::memory_order_relaxed));
        case DisplayValueId::peakPathGain: return juce::var (engine.getPeakGainMeter());
        case DisplayValueId::rmsPathGain: return juce::var (engine.getRmsGainMeter());
        case DisplayValueId::peakLevel: return juce::var (engine.getPeakLevelMeter());
        case DisplayValueId::rmsLevel: return juce::var (engine.getRmsLevelMeter());
        case DisplayValueId::keyFilterCurve: return takeKeyFilterCurve();
        default: return {};
    }
}

juce::var VelkorinTemplateAudioProcessor::takeKeyFilterCurve() noexcept
{
    if (! engine.takeKeyFilterCurveDue())
        return {};

    auto& curve = keyFilterCurves[(size_t) nextKeyFilterCurve];
    nextKeyFilterCurve = (nextKeyFilterCurve + 1) % (int) keyFilterCurves.size();

    // Each element already holds a double, so storing a double allocates nothing.
    auto& points = *curve.getArray();

    for (int k = 0; k < keyCurvePointCount; ++k)
        points.getReference (k) = engine.getKeyFilterMagnitude (keyCurveFrequencies[(size_t) k]);

    return curve;
}

void VelkorinTemplateAudioProcessor::setValue (int id, const juce::var&)
{
    if (id == 0)
        engine.requestKeyFilterCurve();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelkorinTemplateAudioProcessor();
}
