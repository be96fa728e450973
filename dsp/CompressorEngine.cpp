#include "CompressorEngine.h"

#include "EngineMapping.h"
#include "SimdTargets.h"

#include <algorithm>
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

CompressorEngine::CompressorEngine (const double* prototype)
    : dryDelay (std::make_unique<DelayLine> (oversampledLatency)),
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

    // Neutral detector settings until the first parameter dispatch.
    detector.peakCrestDb = 8.0;
    detector.thresholdMinusKneeDb = 0.0;
    detector.ratioSlope = 0.0;
    detector.kneeDb = 0.0;

    reset();
}

CompressorEngine::~CompressorEngine() = default;

void CompressorEngine::prepare (double sampleRate) noexcept
{
    hostRate = sampleRate;
    internalRate = usesTwiceRatePath (sampleRate) ? 2.0 * sampleRate : sampleRate;
    detector.detectorRate = internalRate * (quality == 0 ? 2.0 : 4.0);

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
}

void CompressorEngine::setupKeyFilters() noexcept
{
    keyFilterMid.setup (keyFilterFrequency / internalRate, keyFilterSlope);
    keyFilterSide.setup (2.0 * keyFilterFrequency / internalRate, keyFilterSlope);
}

void CompressorEngine::reset() noexcept
{
    passingRead = passingEnd = 0;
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
    if (bypass)
        return dry;
    if (delta)
        return deltaValue * outputGain * makeupGain;
    const double wet = dry + deltaValue;
    if (dryMixMode == 0)
        return (dry * dryGain + wet * makeupGain) * outputGain;
    return (dry * dryFraction + (1.0 - dryFraction) * wet * makeupGain) * outputGain;
}

void CompressorEngine::detectStereo (double* gains, const double* left, const double* right, unsigned count) noexcept
{
    double keyA[2 * maxBlock], keyB[2 * maxBlock];
    KeyHighPass::processStereoKeys (keyFilterMid, keyFilterSide, left, right, stereoDiff, keyA, keyB, count);
    detector.processBlock (gains, keyA, keyB, count, quality == 0 ? 2 : 4, trace);
}

void CompressorEngine::detectMonoBlock (double* gains, const double* key, unsigned count) noexcept
{
    double k[2 * maxBlock];
    for (unsigned i = 0; i < count; ++i)
        k[i] = keyFilterMid.processSample (key[i]);
    detector.processBlock (gains, k, nullptr, count, quality == 0 ? 2 : 4, trace);
}

void CompressorEngine::mixBlock (const double* dry, const double* deltas, double* out, unsigned count) const noexcept
{
    // The same arithmetic as mix(), with the mode chosen once per block.
    if (bypass)
    {
        std::copy (dry, dry + count, out);
    }
    else if (delta)
    {
        for (unsigned i = 0; i < count; ++i)
            out[i] = deltas[i] * outputGain * makeupGain;
    }
    else if (dryMixMode == 0)
    {
        for (unsigned i = 0; i < count; ++i)
            out[i] = (dry[i] * dryGain + (dry[i] + deltas[i]) * makeupGain) * outputGain;
    }
    else
    {
        for (unsigned i = 0; i < count; ++i)
            out[i] = (dry[i] * dryFraction + (1.0 - dryFraction) * (dry[i] + deltas[i]) * makeupGain) * outputGain;
    }
}

void CompressorEngine::updateMeters (const DetectorTrace* first, std::size_t stride, unsigned count) noexcept
{
    // In the trace's field order.
    MeterSmoother* const meters[4] = { &peakLevelMeter, &rmsLevelMeter, &peakGainMeter, &rmsGainMeter };
    static_assert (sizeof (DetectorTrace) == 4 * sizeof (double), "four plain doubles");
    MeterSmoother::processFour (meters, &first->peakLevelDb, 4 * stride, count);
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
            upsampleInTimeOrder (quality == 0, { floatUpsamplerLeft, floatUpsamplerRight, upsamplerLeft, upsamplerRight },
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
            downsampleFromTimeOrder (quality == 0,
                                     { floatDownsamplerLeft, floatDownsamplerRight, downsamplerLeft, downsamplerRight },
                                     l, r, dL, dR, n);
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
        // The meters see the last sub-sample of each frame.
        if (twice)
            updateMeters (trace + 1, 2, n);
        else
            updateMeters (trace, 1, n);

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
            upsampleInTimeOrder (quality == 0, floatUpsamplerLeft, monoUpsampler, processed, x, n);

        detectMonoBlock (gains, x, internal);
        lastGain = gains[internal - 1];

        const bool silenceOther = delta && ! bypass;
        double deltas[maxBlock], dryA[maxBlock], dryB[maxBlock];
        if (! twice)
        {
            // One push delays by the detector's 16 samples; the delayed sample is
            // both the audio the gain applies to and the dry signal.
            audioDelay->pushBlock (processed, other, dryA, dryB, n);
            for (unsigned f = 0; f < n; ++f)
                deltas[f] = gains[f] * dryA[f] - dryA[f];
            updateMeters (trace, 1, n);
        }
        else
        {
            double delayed[2 * maxBlock], unused[2 * maxBlock];
            const double silence[2 * maxBlock] {};
            audioDelay->pushBlock (x, silence, delayed, unused, internal);
            for (unsigned i = 0; i < internal; ++i)
                delayed[i] = gains[i] * delayed[i] - delayed[i];
            downsampleFromTimeOrder (quality == 0, floatDownsamplerLeft, monoDownsampler, delayed, deltas, n);
            dryDelay->pushBlock (processed, other, dryA, dryB, n);
            updateMeters (trace + 1, 2, n);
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
    using Domain = CompressorEngine::ChannelDomain;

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

void CompressorEngine::convertStoredAudio (const ChannelDomain& from, const ChannelDomain& to) noexcept
{
    // Only one routing processes both channels: between two such the audio stays as it is.
    if (from.bothProcessed && to.bothProcessed)
        return;

    const DomainMap map (from, to);
    passingRead = passingEnd = 0;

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

    if (to.bothProcessed)
    {
        for (std::size_t k = 0; k < passingAudio.size(); ++k)
        {
            const double passing = dryDelay->oldest (k).second;
            passingAudio[k] = { from.decode[0][1] * passing, from.decode[1][1] * passing };
        }
        passingEnd = passingAudio.size();
    }

    dryDelay->transform (map);
    refillOversampledAudio (to.bothProcessed);
    convertDeltas (from, to);
}

void CompressorEngine::restorePassingAudio (double* left, double* right, int numSamples, bool processed) noexcept
{
    // The old routing passed this audio unscaled (silenced with "Delta");
    // the stereo mix scaled it by mix (1, 0).
    const double correction = (delta && ! bypass ? 0.0 : 1.0) - mix (1.0, 0.0);

    for (int i = 0; i < numSamples && passingRead < passingEnd; ++i, ++passingRead)
    {
        if (processed)
        {
            left[i] += correction * passingAudio[passingRead].left;
            right[i] += correction * passingAudio[passingRead].right;
        }
    }
}

void CompressorEngine::refillOversampledAudio (bool bothProcessed) noexcept
{
    // The dry line holds the last 184 inputs: more than the up-sampler's
    // memory plus the audio line, so replaying them rebuilds both exactly.
    audioDelay->clear();

    BlockHalfBand* precise[2] = { bothProcessed ? &upsamplerLeft : &monoUpsampler, &upsamplerRight };
    BlockFloatHalfBand* eco[2] = { &floatUpsamplerLeft, &floatUpsamplerRight };
    const int channels = bothProcessed ? 2 : 1;
    for (int c = 0; c < channels; ++c)
        if (quality == 0)
            eco[c]->reset();
        else
            precise[c]->reset();

    for (std::size_t k = 0; k < dryDelay->getLength(); ++k)
    {
        const auto x = dryDelay->oldest (k);
        const double in[2] = { x.first, x.second };
        double a[2] = { 0.0, 0.0 }, b[2] = { 0.0, 0.0 };
        for (int c = 0; c < channels; ++c)
            if (quality == 0)
                eco[c]->upsample (in + c, a + c, b + c, 1);
            else
                precise[c]->upsample (in + c, a + c, b + c, 1);

        audioDelay->push (a[0], a[1]);
        audioDelay->push (b[0], b[1]);
    }
}

void CompressorEngine::convertDeltas (const ChannelDomain& from, const ChannelDomain& to) noexcept
{
    // A single-channel routing's second channel was never processed: its delta is 0.
    const DomainMap map (from, to);
    const double ka = map.m[0][0], kb = from.bothProcessed ? map.m[0][1] : 0.0;
    const double kc = map.m[1][0];

    if (quality == 0)
    {
        // The single-channel paths keep their delta in the left filter.
        auto& left = floatDownsamplerLeft;
        auto& right = floatDownsamplerRight;

        if (to.bothProcessed)
            right.setMemoryToMix (left, (float) kc, left, 0.0f);
        left.setMemoryToMix (left, (float) ka, right, (float) kb);
        return;
    }

    if (from.bothProcessed)
    {
        monoDownsampler.setMemoryToMix (downsamplerLeft, ka, &downsamplerRight, kb);
    }
    else if (to.bothProcessed)
    {
        downsamplerLeft.setMemoryToMix (monoDownsampler, ka, nullptr, 0.0);
        downsamplerRight.setMemoryToMix (monoDownsampler, kc, nullptr, 0.0);
    }
    else
    {
        monoDownsampler.setMemoryToMix (monoDownsampler, ka, nullptr, 0.0);
    }
}

} // namespace vlk::dsp
