#include "CompressorEngine.h"

#include "EngineMapping.h"

#include <vector>

namespace vlk::dsp
{

CompressorEngine::CompressorEngine (const double* prototype)
    : dryDelay (std::make_unique<DelayLine> (oversampledLatency)),
      // At host rates from 70 kHz on the detector's gain belongs to the key
      // 16 host samples back; the dry path waits as long, so every path's
      // delay equals the reported latency.
      highRateLatency (std::make_unique<DelayLine> (hostRateLatency)),
      // Pushed once per detector input sample: 16 internal samples, the
      // detector's own delay, so each gain meets the audio it was measured on.
      audioDelay (std::make_unique<DelayLine> (detectorDelayInternal)),
      floatUpsamplerLeft (std::make_unique<FloatHalfBandFir>()),
      floatUpsamplerRight (std::make_unique<FloatHalfBandFir>()),
      floatDownsamplerLeft (std::make_unique<FloatHalfBandFir>()),
      floatDownsamplerRight (std::make_unique<FloatHalfBandFir>())
{
    std::vector<double> table (static_cast<std::size_t> (halfBandTaps + 1), 0.0);
    for (int i = 0; i < halfBandTaps; ++i)
        table[static_cast<std::size_t> (i + 1)] = prototype[i];

    for (auto* f : { floatUpsamplerLeft.get(), floatUpsamplerRight.get(), floatDownsamplerLeft.get(), floatDownsamplerRight.get() })
        f->init (table.data());

    stereoUpsampler.init (prototype, 2.0);
    stereoDownsampler.init (prototype, 1.0);
    monoUpsampler.init (prototype, 2.0);
    monoDownsampler.init (prototype, 1.0);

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

    for (auto* f : { floatUpsamplerLeft.get(), floatUpsamplerRight.get(), floatDownsamplerLeft.get(), floatDownsamplerRight.get() })
        f->reset();
    stereoUpsampler.reset();
    stereoDownsampler.reset();
    stereoDecimator.reset();
    monoUpsampler.reset();
    monoDownsampler.reset();
    monoDecimator.reset();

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

void CompressorEngine::updateMeters() noexcept
{
    peakGainMeter.process (detector.peakPathGainDb);
    rmsGainMeter.process (detector.rmsPathGainDb);
    peakLevelMeter.process (detector.peakLevelDb);
    rmsLevelMeter.process (detector.rmsLevelDb);
}

void CompressorEngine::processStereoSample (double& left, double& right, double* gain, double keyLeft, double keyRight) noexcept
{
    const double m = keyFilterMid.processSample ((keyLeft + keyRight) * 0.5);
    const double s = keyFilterSide.processSample ((keyLeft - keyRight) * 0.5);
    const double keyA = m + s * stereoDiff;
    const double keyB = m - s * stereoDiff;
    if (quality == 0)
        detector.processStereoX2 (gain, keyA, keyB);
    else
        detector.processStereoX4 (gain, keyA, keyB);

    const auto delayed = audioDelay->push (left, right);
    const double g = gain[0];
    left = g * delayed.first - delayed.first;
    right = g * delayed.second - delayed.second;
}

void CompressorEngine::processStereoFrame (double& left, double& right) noexcept
{
    const double xL = left, xR = right;
    double deltaL = xL, deltaR = xR, gain = 1.0;
    processStereoSample (deltaL, deltaR, &gain, xL, xR);

    const auto dry = highRateLatency->push (xL, xR);
    left = mix (dry.first, deltaL);
    right = mix (dry.second, deltaR);
    updateMeters();
}

void CompressorEngine::processStereoFrameOversampled (double& left, double& right) noexcept
{
    const double xL = left, xR = right;
    StereoSample a, b;
    if (quality == 0)
    {
        floatUpsamplerLeft->upsample (xL, a.left, b.left);
        floatUpsamplerRight->upsample (xR, a.right, b.right);
    }
    else
    {
        stereoUpsampler.upsample ({ xL, xR }, a, b);
    }

    double gain = 1.0;
    StereoSample deltaA = a, deltaB = b;
    processStereoSample (deltaA.left, deltaA.right, &gain, a.left, a.right);
    processStereoSample (deltaB.left, deltaB.right, &gain, b.left, b.right);

    StereoSample d;
    if (quality == 0)
    {
        d.left = floatDownsamplerLeft->downsample (deltaA.left, deltaB.left);
        d.right = floatDownsamplerRight->downsample (deltaA.right, deltaB.right);
    }
    else
    {
        d = stereoDecimator.process (stereoDownsampler, deltaA, deltaB);
    }

    const auto dry = dryDelay->push (xL, xR);
    left = mix (dry.first, d.left);
    right = mix (dry.second, d.right);
    updateMeters();
}

double CompressorEngine::detectMono (double key) noexcept
{
    double gain = 1.0;
    const double k = keyFilterMid.processSample (key);
    if (quality == 0)
        detector.processMonoX2 (&gain, k);
    else
        detector.processMonoX4 (&gain, k);
    return gain;
}

void CompressorEngine::processMonoSample (double& x, double& other, double* gain) noexcept
{
    const double g = detectMono (x);
    gain[0] = g;

    // One push delays by the detector's 16 samples; the delayed sample is
    // both the audio the gain applies to and the dry signal.
    const auto delayed = audioDelay->push (x, other);
    const double dry = delayed.first;
    const double deltaValue = g * dry - dry;

    x = mix (dry, deltaValue);
    other = (delta && ! bypass) ? 0.0 : delayed.second;
    updateMeters();
}

void CompressorEngine::processMonoSampleOversampled (double& x, double& other, double* gain) noexcept
{
    double a, b;
    if (quality == 0)
        floatUpsamplerLeft->upsample (x, a, b);
    else
        monoUpsampler.upsample (x, a, b);

    const double ga = detectMono (a);
    const double delayedA = audioDelay->push (a, 0.0).first;
    const double deltaA = ga * delayedA - delayedA;

    const double gb = detectMono (b);
    const double delayedB = audioDelay->push (b, 0.0).first;
    const double deltaB = gb * delayedB - delayedB;
    gain[0] = gb;

    const double deltaValue = quality == 0 ? floatDownsamplerLeft->downsample (deltaA, deltaB)
                                           : monoDecimator.process (monoDownsampler, deltaA, deltaB);

    const auto dry = dryDelay->push (x, other);
    x = mix (dry.first, deltaValue);
    other = (delta && ! bypass) ? 0.0 : dry.second;
    updateMeters();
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

    // Refills a double-precision down-sampler (FIR history, centre delay and
    // output register) with its source's contents mapped value by value.
    template <typename From, typename To, typename Map>
    void convertDecimator (const HalfBandFirT<From>& sourceFir, const HalfBandDecimatorT<From>& sourceDecimator,
                           HalfBandFirT<To>& fir, HalfBandDecimatorT<To>& decimator, Map map) noexcept
    {
        constexpr auto taps = HalfBandFirT<From>::evenTaps;
        constexpr auto centre = HalfBandDecimatorT<From>::centreDelayLength;

        std::array<To, taps> history; // newest first
        const From* window = sourceFir.getState().newest();
        for (std::size_t i = 0; i < taps; ++i)
            history[i] = map (window[i]);

        std::array<To, centre> centreDelay; // oldest first
        for (std::size_t k = 0; k < centre; ++k)
            centreDelay[k] = map (sourceDecimator.centreDelay[(sourceDecimator.centrePosition + k) % centre]);
        const To previous = map (sourceDecimator.previous);

        fir.reset();
        for (std::size_t i = taps; i-- > 0;)
            fir.pushAndSumEven (history[i]);
        decimator.centreDelay = centreDelay;
        decimator.centrePosition = 0;
        decimator.previous = previous;
    }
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

    if (bothProcessed && quality == 0)
    {
        floatUpsamplerLeft->reset();
        floatUpsamplerRight->reset();
    }
    else if (bothProcessed)
        stereoUpsampler.reset();
    else if (quality == 0)
        floatUpsamplerLeft->reset();
    else
        monoUpsampler.reset();

    for (std::size_t k = 0; k < dryDelay->getLength(); ++k)
    {
        const auto x = dryDelay->oldest (k);
        StereoSample a, b;

        if (bothProcessed && quality == 0)
        {
            floatUpsamplerLeft->upsample (x.first, a.left, b.left);
            floatUpsamplerRight->upsample (x.second, a.right, b.right);
        }
        else if (bothProcessed)
            stereoUpsampler.upsample ({ x.first, x.second }, a, b);
        else if (quality == 0)
            floatUpsamplerLeft->upsample (x.first, a.left, b.left);
        else
            monoUpsampler.upsample (x.first, a.left, b.left);

        audioDelay->push (a.left, a.right);
        audioDelay->push (b.left, b.right);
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
        auto& left = *floatDownsamplerLeft;
        auto& right = *floatDownsamplerRight;

        if (to.bothProcessed)
            right.setHistoryToMix (left, (float) kc, left, 0.0f);
        left.setHistoryToMix (left, (float) ka, right, (float) kb);
        return;
    }

    if (from.bothProcessed)
        convertDecimator (stereoDownsampler, stereoDecimator, monoDownsampler, monoDecimator,
                          [&] (StereoSample s) { return ka * s.left + kb * s.right; });
    else if (to.bothProcessed)
        convertDecimator (monoDownsampler, monoDecimator, stereoDownsampler, stereoDecimator,
                          [&] (double d) { return StereoSample { ka * d, kc * d }; });
    else
        convertDecimator (monoDownsampler, monoDecimator, monoDownsampler, monoDecimator,
                          [&] (double d) { return ka * d; });
}

} // namespace vlk::dsp
