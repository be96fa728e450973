#include "CompressorEngine.h"

#include "EngineMapping.h"
#include "SimdTargets.h"

#include <algorithm>
#include <complex>
#include <vector>

namespace vlk::dsp
{

namespace
{
    // The up-samplers give each frame's earlier sub-sample in the first half
    // of their output and the later one in the second; the stages between
    // them run on the sub-samples in time order.
    void toTimeOrder (const double* halves, double* subSamples, unsigned n) noexcept
    {
        for (unsigned f = 0; f < n; ++f)
        {
            subSamples[2 * f] = halves[f];
            subSamples[2 * f + 1] = halves[n + f];
        }
    }

    void fromTimeOrder (const double* subSamples, double* halves, unsigned n) noexcept
    {
        for (unsigned f = 0; f < n; ++f)
        {
            halves[f] = subSamples[2 * f];
            halves[n + f] = subSamples[2 * f + 1];
        }
    }

    void upsampleInTimeOrder (bool eco, BlockFloatHalfBand& ecoFilter, BlockHalfBand& preciseFilter, const double* x,
                              double* subSamples, unsigned n) noexcept
    {
        double halves[2 * CompressorEngine::maxBlock];
        if (eco)
            ecoFilter.upsample (x, halves, halves + n, n);
        else
            preciseFilter.upsample (x, halves, halves + n, n);
        toTimeOrder (halves, subSamples, n);
    }

    void downsampleFromTimeOrder (bool eco, BlockFloatHalfBand& ecoFilter, BlockHalfBand& preciseFilter,
                                  const double* subSamples, double* out, unsigned n) noexcept
    {
        double halves[2 * CompressorEngine::maxBlock];
        fromTimeOrder (subSamples, halves, n);
        if (eco)
            ecoFilter.downsample (halves, halves + n, out, n);
        else
            preciseFilter.downsample (halves, halves + n, out, n);
    }

    // Both channels' filters in one call each: the same results, and the few
    // outputs of a short block keep twice the sums in flight.
    struct StereoFilters
    {
        BlockFloatHalfBand& ecoLeft;
        BlockFloatHalfBand& ecoRight;
        BlockHalfBand& preciseLeft;
        BlockHalfBand& preciseRight;
    };

    void upsampleInTimeOrder (bool eco, StereoFilters filters, const double* left, const double* right,
                              double* subLeft, double* subRight, unsigned n) noexcept
    {
        double l[2 * CompressorEngine::maxBlock], r[2 * CompressorEngine::maxBlock];
        if (eco)
            BlockFloatHalfBand::upsampleTwo (filters.ecoLeft, filters.ecoRight, left, right, l, l + n, r, r + n, n);
        else
            BlockHalfBand::upsampleTwo (filters.preciseLeft, filters.preciseRight, left, right, l, l + n, r, r + n, n);
        toTimeOrder (l, subLeft, n);
        toTimeOrder (r, subRight, n);
    }

    void downsampleFromTimeOrder (bool eco, StereoFilters filters, const double* subLeft, const double* subRight,
                                  double* left, double* right, unsigned n) noexcept
    {
        double l[2 * CompressorEngine::maxBlock], r[2 * CompressorEngine::maxBlock];
        fromTimeOrder (subLeft, l, n);
        fromTimeOrder (subRight, r, n);
        if (eco)
            BlockFloatHalfBand::downsampleTwo (filters.ecoLeft, filters.ecoRight, l, l + n, r, r + n, left, right, n);
        else
            BlockHalfBand::downsampleTwo (filters.preciseLeft, filters.preciseRight, l, l + n, r, r + n, left, right, n);
    }
} // namespace

CompressorEngine::CompressorEngine (const double* prototype) :
    dryDelay (std::make_unique<DelayLine> (oversampledLatency)),
    // At host rates from 70 kHz on the detector's gain belongs to the key
    // 16 host samples back; the dry path waits as long, so every path's
    // delay equals the reported latency.
    highRateLatency (std::make_unique<DelayLine> (hostRateLatency)),
    // Pushed once per detector input sample: 16 internal samples, the
    // detector's own delay, so each gain meets the audio it was measured on.
    audioDelay (std::make_unique<DelayLine> (detectorDelayInternal))
{
    std::vector<double> table (static_cast<std::size_t> (halfBandTaps + 1), 0.0);
    for (int i = 0; i < halfBandTaps; ++i)
        table[static_cast<std::size_t> (i + 1)] = prototype[i];

    for (auto* f : { &floatUpsamplerLeft, &floatUpsamplerRight, &floatDownsamplerLeft, &floatDownsamplerRight })
        f->init (table.data());

    for (auto* f : { &upsamplerLeft, &upsamplerRight, &monoUpsampler })
        f->init (prototype, 2.0);
    for (auto* f : { &downsamplerLeft, &downsamplerRight, &monoDownsampler })
        f->init (prototype, 1.0);

    // The first vector call picks the instruction set (CPUID): here, not on the audio thread.
    simd::activeTargetName();
    setUpMeterLanes();

    // Neutral detector settings until the first parameter dispatch.
    detector.peakCrestDb = settings.peakCrest;
    updateKnee();
    detector.ratioSlope = settings.ratioSlope;

    reset();
}

CompressorEngine::~CompressorEngine() = default;

void CompressorEngine::prepare (double sampleRate, int quality) noexcept
{
    settings.quality = quality;
    hostRate = sampleRate;
    internalRate = usesTwiceRatePath (sampleRate) ? 2.0 * sampleRate : sampleRate;
    detector.detectorRate = internalRate * (settings.quality == 0 ? 2.0 : 4.0);

    const auto power = mapping::powerSmootherCoefficients (detector.detectorRate);
    detector.powerSmoother.b0 = power.b0;
    detector.powerSmoother.b1 = power.b1;
    detector.powerSmoother.a1 = power.a1;
    detector.peakBlendScale = mapping::peakBlendScale (detector.detectorRate);
    detector.rmsBlendScale = mapping::rmsBlendScale (detector.detectorRate);
    detector.updateTimeConstants();

    setupKeyFilters();

    for (auto* m : { &peakGainMeter, &rmsGainMeter, &peakLevelMeter, &rmsLevelMeter })
        m->prepare (sampleRate);
    setUpMeterLanes();
}

void CompressorEngine::setQuality (int quality) noexcept
{
    if (quality != settings.quality)
    {
        detector.changeFactor (settings.quality == 0 ? 2 : 4, quality == 0 ? 2 : 4);
        if (usesTwiceRatePath())
            handOverAudioPath (quality);
    }
    prepare (hostRate, quality);
}

void CompressorEngine::handOverAudioPath (int toQuality) noexcept
{
    StereoSample held[switchFrames];
    const double zeros[maxBlock] {};
    for (std::size_t f = 0; f < switchFrames; f += maxBlock)
    {
        const auto n = (unsigned) std::min<std::size_t> (maxBlock, switchFrames - f);
        double a[maxBlock], b[maxBlock];
        if (settings.quality == 0)
        {
            floatDownsamplerLeft.downsample (zeros, zeros, a, n);
            floatDownsamplerRight.downsample (zeros, zeros, b, n);
        }
        else
        {
            // The single-channel routings use the mono filter, the stereo
            // one the pair; the filters not in use are empty.
            double mono[maxBlock];
            downsamplerLeft.downsample (zeros, zeros, a, n);
            downsamplerRight.downsample (zeros, zeros, b, n);
            monoDownsampler.downsample (zeros, zeros, mono, n);
            for (unsigned i = 0; i < n; ++i)
                a[i] += mono[i];
        }
        for (unsigned i = 0; i < n; ++i)
            held[f + i] = { a[i], b[i] };
    }
    // A tail still playing from an earlier change goes on in the new one.
    takeRestOfDeltaTail (held, true);
    std::copy (held, held + switchFrames, deltaTail.begin());
    tailRead = 0;
    tailEnd = switchFrames;

    for (auto* d : { &floatDownsamplerLeft, &floatDownsamplerRight })
        d->reset();
    for (auto* d : { &downsamplerLeft, &downsamplerRight, &monoDownsampler })
        d->reset();

    // Every up-sampler of the new quality, as the audio line holds both
    // channels: the single-channel paths read only the first.
    settings.quality = toQuality;
    refillOversampledAudio (true, true);
}

void CompressorEngine::setUpMeterLanes() noexcept
{
    // In the trace's field order, as updateMeters passes them.
    const MeterSmoother* const meters[4] = { &peakLevelMeter, &rmsLevelMeter, &peakGainMeter, &rmsGainMeter };
    MeterSmoother::setUpLanes (meters, meterLanes);
}

void CompressorEngine::updateKnee() noexcept
{
    detector.kneeDb = settings.knee;
    detector.thresholdMinusKneeDb = settings.threshold - settings.knee;
}

void CompressorEngine::setThreshold (double dB) noexcept
{
    settings.threshold = dB;
    updateKnee();
}

void CompressorEngine::setKnee (double dB) noexcept
{
    settings.knee = dB;
    updateKnee();
}

void CompressorEngine::setRatioSlope (double slope) noexcept
{
    settings.ratioSlope = slope;
    detector.ratioSlope = slope;
}

void CompressorEngine::setPeakCrest (double dB) noexcept
{
    settings.peakCrest = dB;
    detector.peakCrestDb = dB;
}

void CompressorEngine::setAttackTime (double time) noexcept
{
    settings.attackTime = time;
    detector.attackMs = time;
    detector.updateTimeConstants();
}

void CompressorEngine::setPeakReleaseTime (double time) noexcept
{
    settings.peakReleaseTime = time;
    detector.peakReleaseMs = time;
    detector.updateTimeConstants();
}

void CompressorEngine::setRmsReleaseTime (double time) noexcept
{
    settings.rmsReleaseTime = time;
    detector.rmsReleaseMs = time;
    detector.updateTimeConstants();
}

void CompressorEngine::setKeyFilterFrequency (double hz) noexcept
{
    settings.keyFilterFrequency = hz;
    setupKeyFilters();
}

void CompressorEngine::setKeyFilterSlope (double factor) noexcept
{
    settings.keyFilterSlope = factor;
    setupKeyFilters();
}

double CompressorEngine::getKeyFilterMagnitude (double hz) const noexcept
{
    return std::abs (keyFilterMid.getResponse (hz / internalRate));
}

void CompressorEngine::setupKeyFilters() noexcept
{
    keyFilterMid.setup (settings.keyFilterFrequency / internalRate, settings.keyFilterSlope);
    keyFilterSide.setup (2.0 * settings.keyFilterFrequency / internalRate, settings.keyFilterSlope);
}

void CompressorEngine::reset() noexcept
{
    correctionRead = correctionEnd = 0;
    tailRead = tailEnd = 0;
    dryDelay->clear();
    highRateLatency->clear();
    audioDelay->clear();

    for (auto* f : { &floatUpsamplerLeft, &floatUpsamplerRight, &floatDownsamplerLeft, &floatDownsamplerRight })
        f->reset();
    for (auto* f : { &upsamplerLeft, &upsamplerRight, &monoUpsampler, &downsamplerLeft, &downsamplerRight, &monoDownsampler })
        f->reset();

    keyFilterMid.clearState();
    keyFilterSide.clearState();
    detector.reset();

    peakLevelMeter.preset (-70.0);
    rmsLevelMeter.preset (-70.0);
    peakGainMeter.preset (0.0);
    rmsGainMeter.preset (0.0);
}

std::size_t CompressorEngine::getLatencySamples() const noexcept
{
    return usesTwiceRatePath() ? dryDelay->getLength() : highRateLatency->getLength();
}

double CompressorEngine::mix (double dry, double deltaValue) const noexcept
{
    if (bypassed())
        return dry;
    if (settings.delta)
        return deltaValue * settings.outputGain * settings.makeupGain;
    const double wet = dry + deltaValue;
    if (settings.dryMixMode == 0)
        return (dry * settings.dryGain + wet * settings.makeupGain) * settings.outputGain;
    return (dry * settings.dryFraction + (1.0 - settings.dryFraction) * wet * settings.makeupGain) * settings.outputGain;
}

void CompressorEngine::detectStereo (double* gains, const double* left, const double* right, unsigned count) noexcept
{
    double keyA[2 * maxBlock], keyB[2 * maxBlock];
    KeyHighPass::processStereoKeys (keyFilterMid, keyFilterSide, left, right, settings.stereoDiff, keyA, keyB, count);
    detector.processBlock (gains, keyA, keyB, count, settings.quality == 0 ? 2 : 4, trace, traceEvery());
}

void CompressorEngine::detectMonoBlock (double* gains, const double* key, unsigned count) noexcept
{
    double k[2 * maxBlock];
    for (unsigned i = 0; i < count; ++i)
        k[i] = keyFilterMid.processSample (key[i]);
    detector.processBlock (gains, k, nullptr, count, settings.quality == 0 ? 2 : 4, trace, traceEvery());
}

void CompressorEngine::mixBlock (const double* dry, const double* deltas, double* out, unsigned count) const noexcept
{
    // The same arithmetic as mix(), with the mode chosen once per block.
    if (bypassed())
    {
        std::copy (dry, dry + count, out);
    }
    else if (settings.delta)
    {
        for (unsigned i = 0; i < count; ++i)
            out[i] = deltas[i] * settings.outputGain * settings.makeupGain;
    }
    else if (settings.dryMixMode == 0)
    {
        for (unsigned i = 0; i < count; ++i)
            out[i] = (dry[i] * settings.dryGain + (dry[i] + deltas[i]) * settings.makeupGain) * settings.outputGain;
    }
    else
    {
        for (unsigned i = 0; i < count; ++i)
            out[i] = (dry[i] * settings.dryFraction + (1.0 - settings.dryFraction) * (dry[i] + deltas[i]) * settings.makeupGain)
                     * settings.outputGain;
    }
}

void CompressorEngine::updateMeters (const DetectorTrace* first, unsigned count) noexcept
{
    if (hostBypass)
        return;
    // In the trace's field order.
    MeterSmoother* const meters[4] = { &peakLevelMeter, &rmsLevelMeter, &peakGainMeter, &rmsGainMeter };
    static_assert (sizeof (DetectorTrace) == 4 * sizeof (double), "four plain doubles");
    MeterSmoother::processFour (meters, meterLanes, &first->peakLevelDb, 4, count);
}

void CompressorEngine::processStereoBlock (double* left, double* right, unsigned count) noexcept
{
    const bool twice = usesTwiceRatePath();
    while (count > 0)
    {
        const unsigned n = std::min (count, maxBlock);
        const unsigned internal = twice ? 2 * n : n;
        double l[2 * maxBlock], r[2 * maxBlock], gains[2 * maxBlock];

        if (! twice)
        {
            std::copy (left, left + n, l);
            std::copy (right, right + n, r);
        }
        else
        {
            upsampleInTimeOrder (settings.quality == 0, { floatUpsamplerLeft, floatUpsamplerRight, upsamplerLeft, upsamplerRight },
                                 left, right, l, r, n);
        }

        detectStereo (gains, l, r, internal);

        // The gain as a delta, (g - 1) x, on the audio delayed as long as the detector.
        {
            double delayedL[2 * maxBlock], delayedR[2 * maxBlock];
            audioDelay->pushBlock (l, r, delayedL, delayedR, internal);
            for (unsigned i = 0; i < internal; ++i)
            {
                l[i] = gains[i] * delayedL[i] - delayedL[i];
                r[i] = gains[i] * delayedR[i] - delayedR[i];
            }
        }

        double dL[maxBlock], dR[maxBlock];
        if (twice)
        {
            downsampleFromTimeOrder (settings.quality == 0,
                                     { floatDownsamplerLeft, floatDownsamplerRight, downsamplerLeft, downsamplerRight },
                                     l, r, dL, dR, n);
            if (tailRead < tailEnd)
                addDeltaTail (dL, dR, n);
        }
        else
        {
            std::copy (l, l + n, dL);
            std::copy (r, r + n, dR);
        }

        double dryL[maxBlock], dryR[maxBlock];
        (twice ? dryDelay : highRateLatency)->pushBlock (left, right, dryL, dryR, n);
        mixBlock (dryL, dL, left, n);
        mixBlock (dryR, dR, right, n);
        updateMeters (trace, n);

        left += n;
        right += n;
        count -= n;
    }
}

double CompressorEngine::processMonoBlock (double* processed, double* other, unsigned count) noexcept
{
    const bool twice = usesTwiceRatePath();
    double lastGain = 1.0;
    while (count > 0)
    {
        const unsigned n = std::min (count, maxBlock);
        const unsigned internal = twice ? 2 * n : n;
        double x[2 * maxBlock], gains[2 * maxBlock];

        if (! twice)
            std::copy (processed, processed + n, x);
        else
            upsampleInTimeOrder (settings.quality == 0, floatUpsamplerLeft, monoUpsampler, processed, x, n);

        detectMonoBlock (gains, x, internal);
        lastGain = gains[internal - 1];

        const bool silenceOther = settings.delta && ! bypassed();
        double deltas[maxBlock], dryA[maxBlock], dryB[maxBlock];
        if (! twice)
        {
            // One push delays by the detector's 16 samples; the delayed sample is
            // both the audio the gain applies to and the dry signal.
            audioDelay->pushBlock (processed, other, dryA, dryB, n);
            for (unsigned f = 0; f < n; ++f)
                deltas[f] = gains[f] * dryA[f] - dryA[f];
            updateMeters (trace, n);
        }
        else
        {
            double delayed[2 * maxBlock], unused[2 * maxBlock];
            const double silence[2 * maxBlock] {};
            audioDelay->pushBlock (x, silence, delayed, unused, internal);
            for (unsigned i = 0; i < internal; ++i)
                delayed[i] = gains[i] * delayed[i] - delayed[i];
            downsampleFromTimeOrder (settings.quality == 0, floatDownsamplerLeft, monoDownsampler, delayed, deltas, n);
            if (tailRead < tailEnd)
                addDeltaTail (deltas, nullptr, n);
            dryDelay->pushBlock (processed, other, dryA, dryB, n);
            updateMeters (trace, n);
        }
        mixBlock (dryA, deltas, processed, n);
        for (unsigned f = 0; f < n; ++f)
            other[f] = silenceOther ? 0.0 : dryB[f];

        processed += n;
        other += n;
        count -= n;
    }
    return lastGain;
}

void CompressorEngine::processStereoSample (double& left, double& right, double* gain, double keyLeft, double keyRight) noexcept
{
    detectStereo (gain, &keyLeft, &keyRight, 1);

    const auto delayed = audioDelay->push (left, right);
    const double g = gain[0];
    left = g * delayed.first - delayed.first;
    right = g * delayed.second - delayed.second;
}

void CompressorEngine::processStereoFrame (double& left, double& right) noexcept
{
    processStereoBlock (&left, &right, 1);
}

void CompressorEngine::processStereoFrameOversampled (double& left, double& right) noexcept
{
    processStereoBlock (&left, &right, 1);
}

void CompressorEngine::processMonoSample (double& x, double& other, double* gain) noexcept
{
    gain[0] = processMonoBlock (&x, &other, 1);
}

void CompressorEngine::processMonoSampleOversampled (double& x, double& other, double* gain) noexcept
{
    gain[0] = processMonoBlock (&x, &other, 1);
}

namespace
{
    using Domain = ChannelRouting;

    // The matrix taking a pair stored in `from` to the same audio stored in `to`.
    struct DomainMap
    {
        double m[2][2];

        DomainMap (const Domain& from, const Domain& to) noexcept
        {
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 2; ++c)
                    m[r][c] = to.encode[r][0] * from.decode[0][c] + to.encode[r][1] * from.decode[1][c];
        }

        std::pair<double, double> operator() (double a, double b) const noexcept
        {
            return { m[0][0] * a + m[0][1] * b, m[1][0] * a + m[1][1] * b };
        }
    };

}

void CompressorEngine::convertStoredAudio (const ChannelRouting& from, const ChannelRouting& to) noexcept
{
    // Only one routing processes both channels: between two such the audio stays as it is.
    if (from.bothProcessed && to.bothProcessed)
        return;

    const DomainMap map (from, to);
    correctionRead = correctionEnd = 0;

    if (! usesTwiceRatePath())
    {
        // Host rate: the audio line holds the pairs in flight, and in the
        // stereo frame the dry line holds the same pairs.
        audioDelay->transform (map);
        if (to.bothProcessed)
        {
            highRateLatency->clear();
            for (std::size_t k = 0; k < audioDelay->getLength(); ++k)
            {
                const auto pair = audioDelay->oldest (k);
                highRateLatency->push (pair.first, pair.second);
            }
        }
        return;
    }

    // The frames the held deltas reach are output as the old routing would
    // have (its deltas, its dry part), fading into the new routing's dry
    // part as the new deltas take over; without this the new routing would
    // give audio that was passed, and has no delta waiting, its make-up gain
    // without its gain reduction, or pass audio that was being compressed.
    // mix is linear in (dry, delta).
    const double dryScale = mix (1.0, 0.0), deltaScale = mix (0.0, 1.0);
    const double passScale = settings.delta && ! bypassed() ? 0.0 : 1.0;

    const auto output = [] (const ChannelRouting& d, double a, double b) -> StereoSample
    {
        return { d.output[0][0] * a + d.output[0][1] * b, d.output[1][0] * a + d.output[1][1] * b };
    };
    const auto dryOutput = [&] (const ChannelRouting& d, double l, double r)
    {
        const double a = d.encode[0][0] * l + d.encode[0][1] * r;
        const double b = d.encode[1][0] * l + d.encode[1][1] * r;
        return output (d, dryScale * a, (d.bothProcessed ? dryScale : passScale) * b);
    };

    StereoSample held[switchFrames];
    flushDeltas (from.bothProcessed, held, switchFrames);

    // The dry part that changes with the switch, for every frame in flight.
    const std::size_t length = dryDelay->getLength();
    double change[2][oversampledLatency];
    for (std::size_t k = 0; k < length; ++k)
    {
        const auto stored = dryDelay->oldest (k);
        const double l = from.decode[0][0] * stored.first + from.decode[0][1] * stored.second;
        const double r = from.decode[1][0] * stored.first + from.decode[1][1] * stored.second;
        const auto before = dryOutput (from, l, r);
        const auto after = dryOutput (to, l, r);
        change[0][k] = before.left - after.left;
        change[1][k] = before.right - after.right;
    }

    double heldChange[2][switchFrames];
    for (int c = 0; c < 2; ++c)
        heldPartOfChange (change[c], length, heldChange[c]);

    for (std::size_t k = 0; k < switchFrames; ++k)
    {
        auto c = output (from, deltaScale * held[k].left, deltaScale * held[k].right);
        c.left += heldChange[0][k];
        c.right += heldChange[1][k];
        switchCorrection[k] = c;
    }
    correctionEnd = switchFrames;

    dryDelay->transform (map);
    refillOversampledAudio (to.bothProcessed);
}

void CompressorEngine::addSwitchCorrection (double* left, double* right, int numSamples, bool processed) noexcept
{
    for (int i = 0; i < numSamples && correctionRead < correctionEnd; ++i, ++correctionRead)
    {
        if (processed)
        {
            left[i] += switchCorrection[correctionRead].left;
            right[i] += switchCorrection[correctionRead].right;
        }
    }
}

void CompressorEngine::refillOversampledAudio (bool bothProcessed, bool alsoMono) noexcept
{
    // The dry line holds the last 184 inputs: more than the up-sampler's
    // memory plus the audio line, so replaying them rebuilds both exactly.
    audioDelay->clear();

    BlockHalfBand* precise[2] = { bothProcessed ? &upsamplerLeft : &monoUpsampler, &upsamplerRight };
    BlockFloatHalfBand* eco[2] = { &floatUpsamplerLeft, &floatUpsamplerRight };
    const int channels = bothProcessed ? 2 : 1;
    // The "Precise" single-channel filter is its own; "Eco" shares the left one.
    const bool mono = alsoMono && bothProcessed && settings.quality != 0;
    for (int c = 0; c < channels; ++c)
        if (settings.quality == 0)
            eco[c]->reset();
        else
            precise[c]->reset();
    if (mono)
        monoUpsampler.reset();

    for (std::size_t k = 0; k < dryDelay->getLength(); ++k)
    {
        const auto x = dryDelay->oldest (k);
        const double in[2] = { x.first, x.second };
        double a[2] = { 0.0, 0.0 }, b[2] = { 0.0, 0.0 };
        for (int c = 0; c < channels; ++c)
            if (settings.quality == 0)
                eco[c]->upsample (in + c, a + c, b + c, 1);
            else
                precise[c]->upsample (in + c, a + c, b + c, 1);
        if (mono)
        {
            double unusedA, unusedB;
            monoUpsampler.upsample (in, &unusedA, &unusedB, 1);
        }

        audioDelay->push (a[0], a[1]);
        audioDelay->push (b[0], b[1]);
    }
}

void CompressorEngine::heldPartOfChange (const double* change, std::size_t length, double* held) noexcept
{
    // The change, up-sampled as the audio path does it, split where the
    // switch cut the sub-samples (those past the audio line were made into
    // deltas by the old routing) and each side down-sampled: the old side is
    // the share of each frame's dry part that belongs to the old routing.
    // Frames before the cut's centre take it as the whole minus the new side,
    // those after it as the old side, so that neither needs audio from
    // outside the lines (zeros there reach only the filters' far tails).
    // The precise filters serve as scratch: the switch resets or refills them.
    // The newest eight frames in flight are still in the audio line (16
    // sub-samples); every older one was made into deltas. The up- and
    // down-sampler together delay by the rest of the latency.
    constexpr std::size_t cut = oversampledLatency - detectorDelayInternal / 2;
    constexpr std::size_t chainLatency = oversampledLatency - detectorDelayInternal / 2;
    auto& up = upsamplerLeft;
    auto& oldSide = downsamplerLeft;
    auto& newSide = downsamplerRight;
    up.reset();
    oldSide.reset();
    newSide.reset();

    const std::size_t steps = chainLatency + switchFrames;
    for (std::size_t s = 0; s < steps; s += maxBlock)
    {
        const auto n = (unsigned) std::min<std::size_t> (maxBlock, steps - s);
        double x[maxBlock], earlier[maxBlock], later[maxBlock];
        double oldEarlier[maxBlock], oldLater[maxBlock], newEarlier[maxBlock], newLater[maxBlock];
        double oldOut[maxBlock], newOut[maxBlock];
        for (unsigned i = 0; i < n; ++i)
            x[i] = s + i < length ? change[s + i] : 0.0;
        up.upsample (x, earlier, later, n);
        for (unsigned i = 0; i < n; ++i)
        {
            const bool before = s + i < cut;
            oldEarlier[i] = before ? earlier[i] : 0.0;
            oldLater[i] = before ? later[i] : 0.0;
            newEarlier[i] = before ? 0.0 : earlier[i];
            newLater[i] = before ? 0.0 : later[i];
        }
        oldSide.downsample (oldEarlier, oldLater, oldOut, n);
        newSide.downsample (newEarlier, newLater, newOut, n);
        for (unsigned i = 0; i < n; ++i)
        {
            if (s + i < chainLatency)
                continue;
            const std::size_t k = s + i - chainLatency;
            held[k] = k >= BlockHalfBand::centreOffset ? oldOut[i] : change[k] - newOut[i];
        }
    }

    up.reset();
    oldSide.reset();
    newSide.reset();
}

void CompressorEngine::flushDeltas (bool bothProcessed, StereoSample* deltas, std::size_t frames) noexcept
{
    // The single-channel paths keep their delta in the left "Eco" filter.
    const double zeros[maxBlock] {};
    for (std::size_t f = 0; f < frames; f += maxBlock)
    {
        const auto n = (unsigned) std::min<std::size_t> (maxBlock, frames - f);
        double a[maxBlock], b[maxBlock] {};
        if (settings.quality == 0)
        {
            floatDownsamplerLeft.downsample (zeros, zeros, a, n);
            if (bothProcessed)
                floatDownsamplerRight.downsample (zeros, zeros, b, n);
        }
        else
        {
            (bothProcessed ? downsamplerLeft : monoDownsampler).downsample (zeros, zeros, a, n);
            if (bothProcessed)
                downsamplerRight.downsample (zeros, zeros, b, n);
        }
        for (unsigned i = 0; i < n; ++i)
            deltas[f + i] = { a[i], b[i] };
    }

    // What a quality change left in flight goes with the rest.
    takeRestOfDeltaTail (deltas, bothProcessed);

    // The other routings' filters may hold deltas from long ago.
    for (auto* d : { &floatDownsamplerLeft, &floatDownsamplerRight })
        d->reset();
    for (auto* d : { &downsamplerLeft, &downsamplerRight, &monoDownsampler })
        d->reset();
}

} // namespace vlk::dsp
