#include "product/VelkorinTemplateAudioProcessor.h"

#include "product/editor/VelkorinTemplateAudioProcessorEditor.h"

#include "core/processor/FloatingPointMode.h"
#include "dsp/EngineMapping.h"
#include "dsp/HalfBandPrototype.h"
#include "product/ProductParameterTable.h"

#include <cmath>

namespace
{
    namespace Table = ProductParameterTable;
    namespace mapping = vlk::dsp::mapping;

    constexpr int blockUpdateInterval = 32;

    // How each routing keeps (left, right) in the engine's two-channel lines
    // and forms its output from them, in the order Mono, Stereo, Sum, Diff,
    // Left, Right, single channel. "Mono" outputs the left channel on both
    // sides; it carries the right one along unused, so that a switch away
    // from it still finds the right channel's audio in flight.
    using Domain = vlk::dsp::CompressorEngine::ChannelDomain;
    constexpr Domain channelDomains[] = {
        { { { 1.0, 0.0 }, { 0.0, 1.0 } }, { { 1.0, 0.0 }, { 0.0, 1.0 } }, false, { { 1.0, 0.0 }, { 1.0, 0.0 } } },
        { { { 1.0, 0.0 }, { 0.0, 1.0 } }, { { 1.0, 0.0 }, { 0.0, 1.0 } }, true, { { 1.0, 0.0 }, { 0.0, 1.0 } } },
        { { { 0.5, 0.5 }, { 0.5, -0.5 } }, { { 1.0, 1.0 }, { 1.0, -1.0 } }, false, { { 1.0, 1.0 }, { 1.0, -1.0 } } },
        { { { 0.5, -0.5 }, { 0.5, 0.5 } }, { { 1.0, 1.0 }, { -1.0, 1.0 } }, false, { { 1.0, 1.0 }, { -1.0, 1.0 } } },
        { { { 1.0, 0.0 }, { 0.0, 1.0 } }, { { 1.0, 0.0 }, { 0.0, 1.0 } }, false, { { 1.0, 0.0 }, { 0.0, 1.0 } } },
        { { { 0.0, 1.0 }, { 1.0, 0.0 } }, { { 0.0, 1.0 }, { 1.0, 0.0 } }, false, { { 0.0, 1.0 }, { 1.0, 0.0 } } },
        { { { 1.0, 0.0 }, { 0.0, 0.0 } }, { { 1.0, 0.0 }, { 1.0, 0.0 } }, false, { { 1.0, 0.0 }, { 1.0, 0.0 } } },
    };
}

//==============================================================================
juce::AudioProcessor::BusesProperties VelkorinTemplateAudioProcessor::makeBusesProperties()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

VelkorinTemplateAudioProcessor::VelkorinTemplateAudioProcessor()
    : VelkorinAudioProcessor (createParamManager(), makeBusesProperties(), {}),
      engine (vlk::dsp::halfBandPrototype().data())
{
    for (int k = 0; k < keyFilterCurvePoints; ++k)
        keyFilterCurveFrequencies[(size_t) k] = getKeyFilterCurveFrequency (k);

    for (auto& curve : keyFilterCurves)
    {
        juce::Array<juce::var> points;
        points.insertMultiple (0, juce::var (0.0), keyFilterCurvePoints);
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

//==============================================================================
void VelkorinTemplateAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    VelkorinAudioProcessor::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    const auto inputLayout = getBusesLayout().getMainInputChannelSet();

    {
        // Nobody may dispatch into, or process with, a half-prepared engine.
        const juce::ScopedLock lock (getCallbackLock());

        engine.quality = effectiveQuality (getParamManager().getParameter (Table::quality)->getIntValue());
        engine.prepare (sampleRate);

        if (inputLayout == juce::AudioChannelSet::stereo())
            monoBus.store (false, std::memory_order_relaxed);
        else if (inputLayout == juce::AudioChannelSet::mono())
            monoBus.store (true, std::memory_order_relaxed);

        // A pending quality change delivered here goes through effectiveQuality
        // too, so offline rendering with "always_highest_quality" stays Precise.
        dispatchAllParameterChanges();

        engine.reset();
        storedMode = -1;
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
    const int mode = stereo ? channelMode : singleChannel;

    // Audio already in the lines stays in the routing it was stored in: move
    // it over, or a switch would decode it the wrong way for one latency.
    if (storedMode >= 0 && storedMode != mode)
        engine.convertStoredAudio (channelDomains[storedMode], channelDomains[mode]);
    storedMode = mode;

    if (! bypassed)
        processLoop (mode, left, right, numSamples);
    else if (engine.usesTwiceRatePath())
        bypassLoop<true> (mode, left, right, numSamples);
    else
        bypassLoop<false> (mode, left, right, numSamples);

    if (right != nullptr && engine.usesTwiceRatePath())
        engine.addSwitchCorrection (left, right, numSamples, ! bypassed);
}

template <typename Segment>
void VelkorinTemplateAudioProcessor::runWithBlockUpdates (int numSamples, Segment&& segment)
{
    // The first step is the remainder, so the updates fall after the block's
    // last sample and every 32 samples before it. Between updates the engine
    // takes the samples as one block.
    static_assert (blockUpdateInterval <= (int) vlk::dsp::CompressorEngine::maxBlock);
    int stepEnd = numSamples % blockUpdateInterval;

    if (stepEnd == 0)
        stepEnd = blockUpdateInterval;

    for (int i = 0; i < numSamples; stepEnd += blockUpdateInterval)
    {
        const int end = std::min (stepEnd, numSamples);
        segment (i, end - i);
        i = end;

        processBlockUpdate();
    }
}

void VelkorinTemplateAudioProcessor::processLoop (int mode, double* left, double* right, int numSamples) noexcept
{
    constexpr int maxSegment = blockUpdateInterval;
    double processed[maxSegment], other[maxSegment];

    // Runs the mono engine over one segment; in/out pairs are gathered and
    // scattered by the mode's own lambdas.
    const auto processMono = [this, &processed, &other] (int n)
    {
        engine.processMonoBlock (processed, other, (unsigned) n);
    };

    switch (mode)
    {
        case modeMono:
            runWithBlockUpdates (numSamples, [&] (int start, int n)
            {
                for (int i = 0; i < n; ++i)
                {
                    processed[i] = guardInput (left[start + i]);
                    other[i] = guardInput (right[start + i]); // carried along, never output
                }
                processMono (n);
                for (int i = 0; i < n; ++i)
                    left[start + i] = right[start + i] = processed[i];
            });
            break;

        case modeStereo:
            runWithBlockUpdates (numSamples, [&] (int start, int n)
            {
                for (int i = start; i < start + n; ++i)
                {
                    left[i] = guardInput (left[i]);
                    right[i] = guardInput (right[i]);
                }
                engine.processStereoBlock (left + start, right + start, (unsigned) n);
            });
            break;

        case modeSum:
        case modeDiff:
        {
            const bool sum = mode == modeSum;
            runWithBlockUpdates (numSamples, [&] (int start, int n)
            {
                for (int i = 0; i < n; ++i)
                {
                    const double l = guardInput (left[start + i]);
                    const double r = guardInput (right[start + i]);
                    const double mid = (l + r) * 0.5;
                    const double side = (l - r) * 0.5;
                    processed[i] = sum ? mid : side;
                    other[i] = sum ? side : mid;
                }
                processMono (n);
                for (int i = 0; i < n; ++i)
                {
                    const double mid = sum ? processed[i] : other[i];
                    const double side = sum ? other[i] : processed[i];
                    left[start + i] = mid + side;
                    right[start + i] = mid - side;
                }
            });
            break;
        }

        case modeLeft:
        case modeRight:
        {
            double* p = mode == modeLeft ? left : right;
            double* o = mode == modeLeft ? right : left;
            runWithBlockUpdates (numSamples, [&] (int start, int n)
            {
                for (int i = 0; i < n; ++i)
                {
                    processed[i] = guardInput (p[start + i]);
                    other[i] = guardInput (o[start + i]);
                }
                processMono (n);
                for (int i = 0; i < n; ++i)
                {
                    p[start + i] = processed[i];
                    o[start + i] = other[i];
                }
            });
            break;
        }

        case singleChannel:
        default:
            runWithBlockUpdates (numSamples, [&] (int start, int n)
            {
                for (int i = 0; i < n; ++i)
                {
                    processed[i] = guardInput (left[start + i]);
                    other[i] = 0.0;
                }
                processMono (n);
                for (int i = 0; i < n; ++i)
                    left[start + i] = processed[i];
            });
            break;
    }
}

template <bool twiceRate>
void VelkorinTemplateAudioProcessor::bypassLoop (int mode, double* left, double* right, int numSamples) noexcept
{
    // The input goes through the same latency lines as in processing, so the
    // bypassed output is the input delayed by exactly the reported latency
    // and the lines hold the right history when processing resumes.
    auto& audioDelay = *engine.audioDelay;
    auto& dryDelay = *engine.dryDelay;
    auto& highRateLatency = *engine.highRateLatency;

    const auto delayPair = [&] (double processed, double other)
    {
        if constexpr (twiceRate)
        {
            // The audio line runs at twice the rate: the input zero-stuffed at gain 2.
            audioDelay.push (2.0 * processed, 0.0);
            audioDelay.push (0.0, 0.0);
            return dryDelay.push (processed, other);
        }
        else
        {
            return audioDelay.push (processed, other);
        }
    };

    switch (mode)
    {
        case modeMono:
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const auto d = delayPair (guardInput (left[i]), guardInput (right[i]));
                left[i] = d.first;
                right[i] = d.first;
            }
            break;
        }

        case modeStereo:
            for (int i = 0; i < numSamples; ++i)
            {
                const double l = guardInput (left[i]);
                const double r = guardInput (right[i]);

                if constexpr (twiceRate)
                {
                    audioDelay.push (2.0 * l, 2.0 * r);
                    audioDelay.push (0.0, 0.0);
                    const auto d = dryDelay.push (l, r);
                    left[i] = d.first;
                    right[i] = d.second;
                }
                else
                {
                    // The host-rate stereo frame keeps its dry pair in its own
                    // line; both advance, so neither is stale after the bypass.
                    audioDelay.push (l, r);
                    const auto d = highRateLatency.push (l, r);
                    left[i] = d.first;
                    right[i] = d.second;
                }
            }
            break;

        case modeSum:
        case modeDiff:
        {
            const bool sum = mode == modeSum;
            for (int i = 0; i < numSamples; ++i)
            {
                const double l = guardInput (left[i]);
                const double r = guardInput (right[i]);
                const double mid = (l + r) * 0.5;
                const double side = (l - r) * 0.5;
                const auto d = sum ? delayPair (mid, side) : delayPair (side, mid);
                const double m = sum ? d.first : d.second;
                const double s = sum ? d.second : d.first;
                left[i] = m + s;
                right[i] = m - s;
            }
            break;
        }

        case modeLeft:
            for (int i = 0; i < numSamples; ++i)
            {
                const auto d = delayPair (guardInput (left[i]), guardInput (right[i]));
                left[i] = d.first;
                right[i] = d.second;
            }
            break;

        case modeRight:
            for (int i = 0; i < numSamples; ++i)
            {
                const auto d = delayPair (guardInput (right[i]), guardInput (left[i]));
                left[i] = d.second;
                right[i] = d.first;
            }
            break;

        case singleChannel:
        default:
        {
            double other = 0.0;
            for (int i = 0; i < numSamples; ++i)
            {
                const auto d = delayPair (guardInput (left[i]), other);
                other = d.second;
                left[i] = d.first;
            }
            break;
        }
    }
}

//==============================================================================
void VelkorinTemplateAudioProcessor::parameterChanged (int index)
{
    if (index < 0 || index > Table::mode)
        return;

    const auto& p = *getParamManager().getParameter (index);
    auto& detector = engine.detector;

    const auto updateKnee = [this, &detector]
    {
        detector.kneeDb = engine.knee;
        detector.thresholdMinusKneeDb = engine.threshold - engine.knee;
    };

    switch (index)
    {
        case Table::threshold:
            engine.threshold = p.getValue();
            updateKnee();
            break;

        case Table::peakCrest:
            detector.peakCrestDb = p.getValue();
            break;

        case Table::softKnee:
            engine.knee = p.getValue();
            updateKnee();
            break;

        case Table::ratio:
            // The closed form of the ratio law; no temporary parameter, so the
            // audio thread allocates nothing here.
            detector.ratioSlope = mapping::ratioSlope (p.getValue());
            updateKnee();
            break;

        case Table::attack:
            detector.attackMs = mapping::detectorTimeMs (p.getValue());
            detector.updateTimeConstants();
            break;

        case Table::releasePeak:
            detector.peakReleaseMs = mapping::detectorTimeMs (p.getValue());
            detector.updateTimeConstants();
            break;

        case Table::releaseRms:
            detector.rmsReleaseMs = mapping::detectorTimeMs (p.getValue());
            detector.updateTimeConstants();
            break;

        case Table::makeUp:
            engine.makeupGain = p.getProcessingValue();
            break;

        case Table::dryMix:
            // At its minimum ("off") the dry signal is really silent.
            engine.dryGain = p.getNormalisedValue() == 0.0f ? 0.0 : p.getProcessingValue();
            break;

        case Table::dryWet:
            engine.dryFraction = (double) p.getNormalisedValue();
            break;

        case Table::dryMixMode:
            engine.dryMixMode = p.getIntValue();
            break;

        case Table::outGain:
            engine.outputGain = p.getProcessingValue();
            break;

        case Table::keyHPFrequency:
            engine.keyFilterFrequency = (double) (float) p.getValue();
            engine.setupKeyFilters();
            break;

        case Table::keyHPSlope:
        {
            double factor = 0.0;

            if (! mapping::keySlopeFactor (p.getIntValue(), factor))
                break;

            engine.keyFilterSlope = factor;
            engine.setupKeyFilters();
            break;
        }

        case Table::keyStereoDiff:
            engine.stereoDiff = (double) p.getNormalisedValue();
            break;

        case Table::delta:
            engine.delta = p.getBoolValue();
            break;

        case Table::bypass:
            engine.bypass = p.getBoolValue();
            break;

        case Table::quality:
            // Re-prepared at the current rate without a reset: the delay lines
            // and histories carry on.
            engine.quality = effectiveQuality (p.getIntValue());
            engine.prepare (engine.hostRate);
            break;

        case Table::mode:
            channelMode = p.getIntValue();
            break;

        default:
            break;
    }
}

//==============================================================================
double VelkorinTemplateAudioProcessor::getKeyFilterCurveFrequency (int k) noexcept
{
    return 10.0 * std::pow (10.0, k / 40.0);
}

juce::var VelkorinTemplateAudioProcessor::getValue (int id)
{
    switch (id)
    {
        case DisplayValueId::monoBus:        return juce::var (monoBus.load (std::memory_order_relaxed));
        case DisplayValueId::hostBypass:     return juce::var (hostBypassed.load (std::memory_order_relaxed));
        case DisplayValueId::peakPathGain:   return juce::var (engine.peakGainMeter.getOutput());
        case DisplayValueId::rmsPathGain:    return juce::var (engine.rmsGainMeter.getOutput());
        case DisplayValueId::peakLevel:      return juce::var (engine.peakLevelMeter.getOutput());
        case DisplayValueId::rmsLevel:       return juce::var (engine.rmsLevelMeter.getOutput());
        case DisplayValueId::keyFilterCurve: return takeKeyFilterCurve();
        default:                             return {};
    }
}

juce::var VelkorinTemplateAudioProcessor::takeKeyFilterCurve() noexcept
{
    if (! engine.keyFilterMid.takeCurveDirty())
        return {};

    auto& curve = keyFilterCurves[(size_t) nextKeyFilterCurve];
    nextKeyFilterCurve = (nextKeyFilterCurve + 1) % (int) keyFilterCurves.size();

    // Each element already holds a double, so storing a double allocates nothing.
    auto& points = *curve.getArray();

    for (int k = 0; k < keyFilterCurvePoints; ++k)
        points.getReference (k) = std::abs (engine.keyFilterMid.getResponse (keyFilterCurveFrequencies[(size_t) k]
                                                                              / engine.internalRate));

    return curve;
}

void VelkorinTemplateAudioProcessor::setValue (int id, const juce::var&)
{
    if (id == 0)
        engine.keyFilterMid.markCurveDirty();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelkorinTemplateAudioProcessor();
}
