#include "DetectorCore.h"

#include <algorithm>
#include <cmath>

namespace vlk::dsp
{

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double pi = 3.141592653589793;
// 20 / ln(10): natural logarithm to decibels of amplitude.
constexpr double lnToDb = 8.685889638065037;
// ln(10) / 20: decibels of amplitude to natural exponent.
constexpr double dbToLn = 0.11512925464970228;
// About 1/(2 sqrt 2): puts a steady sine's RMS level 4.51 dB under its peak.
constexpr double powerScale = 0.354;
constexpr double peakFloorDb = -160.0;
constexpr double rmsFloorDb = -80.0;
constexpr double levelFloor = 1e-8;
// Release of the peak path on strongly transient material, whatever the setting.
constexpr double transientReleaseMs = 10.0;
// The Eco decimator's fixed-order sum of unity gains is one ulp short of 1.
constexpr double ecoUnityCorrection = 1.0000000000000002;

double clamp01 (double w) noexcept { return std::min (std::max (w, 0.0), 1.0); }

// Smootherstep: S(0) = 0, S(1) = 1, flat at both ends.
double smootherStep (double w) noexcept { return w * w * w * (w * (6.0 * w - 15.0) + 10.0); }

// Level above the knee start, shaped by the soft knee of half-width k.
double overshootDb (double level, double thresholdMinusKnee, double knee) noexcept
{
    const double x = level - thresholdMinusKnee - knee;
    if (x < -knee)
        return 0.0;
    if (x < knee)
        return knee * 0.25 + x * 0.5 + x * x / (4.0 * knee);
    return x;
}
} // namespace

DetectorCore::DetectorCore()
    : ecoTaps (makeEcoTaps()),
      preciseTaps (makePreciseTaps())
{
    // 20 ms, 20 ms and 40 ms in the parameters' units.
    attackMs = 17.37177927613007;
    updateTimeConstants();
    peakReleaseMs = 17.37177927613007;
    updateTimeConstants();
    rmsReleaseMs = 34.74355855226014;
    updateTimeConstants();

    ecoInterpolator = std::make_unique<FloatInterpolatorX2> (ecoTaps.data());
    ecoDecimator = std::make_unique<FirDecimator> (ecoTaps.data(), ecoTapCount, 2);
    preciseResampler = PolyphaseResampler::createStereo (preciseTaps.data(), preciseTapCount, 4, 4.0);
    preciseResamplerMono = PolyphaseResampler::createMono (preciseTaps.data(), preciseTapCount, 4, 4.0);
    preciseDecimator = std::make_unique<FirDecimator> (preciseTaps.data(), preciseTapCount, 4);
}

DetectorCore::~DetectorCore() = default;

void DetectorCore::reset() noexcept
{
    peakPathState = 0.0;
    rmsPathState = 0.0;
    peakPathGainDb = -60.0;
    powerSmoother.x1 = powerSmoother.y1 = 0.0;
    peakFastSmoother.x1 = peakFastSmoother.y1 = 0.0;
    rmsFastSmoother.x1 = rmsFastSmoother.y1 = 0.0;
    monoHilbert.reset();
    stereoHilbert.reset();

    ecoInterpolator->reset();
    ecoDecimator->reset();
    preciseResampler->reset();
    preciseResamplerMono->reset();
    preciseDecimator->reset();
}

void DetectorCore::updateTimeConstants() noexcept
{
    const double fs = detectorRate;
    fastMode = attackMs < 1.0;
    const double rmsAttackMs = 1.3 * attackMs + 6.0;

    if (fastMode)
    {
        const auto cutoff = [fs] (double t) { return 1.0 / (twoPi * fs * t / 1000.0); };
        attackCoef = cutoff (attackMs);
        rmsAttackCoef = cutoff (rmsAttackMs);
        rmsReleaseCoef = cutoff (rmsReleaseMs);
    }
    else
    {
        const auto coef = [fs] (double t) { return t > 0.01 ? std::exp (-1000.0 / (fs * t)) : 0.0; };
        attackCoef = coef (attackMs);
        rmsAttackCoef = coef (rmsAttackMs);
        rmsReleaseCoef = coef (rmsReleaseMs);
    }
}

double DetectorCore::smoothPath (double target, double state, double attack, double release, double blendScale,
                                 FastSmoother& smoother, double& cachedCutoff) noexcept
{
    // Attack well below the state, release well above it, blended within
    // 0.5 / blendScale dB so the envelope has no corner where they meet.
    const double d = (target - state) * blendScale;
    const double blended = attack < release
                               ? attack + (release - attack) * smootherStep (clamp01 (d + 0.5))
                               : release + (attack - release) * smootherStep (clamp01 (0.5 - d));

    if (! fastMode)
        return target + (state - target) * blended;

    // The tangent only when the blended cut-off moves.
    if (blended != cachedCutoff)
    {
        if (blended < 0.5)
        {
            const double k = std::tan (pi * blended);
            smoother.b0 = smoother.b1 = k / (1.0 + k);
            smoother.a1 = (1.0 - k) / (1.0 + k);
        }
        else
        {
            smoother.b0 = 1.0;
            smoother.b1 = 0.0;
            smoother.a1 = 0.0;
        }
        cachedCutoff = blended;
    }
    const double y = smoother.b0 * target + smoother.b1 * smoother.x1 + smoother.a1 * smoother.y1;
    smoother.x1 = target;
    smoother.y1 = y;
    return y;
}

double DetectorCore::gainForSubSample (double power, double magnitude) noexcept
{
    const double fs = detectorRate;

    auto& ps = powerSmoother;
    const double meanPower = ps.b0 * power + ps.b1 * ps.x1 + ps.a1 * ps.y1;
    ps.x1 = power;
    ps.y1 = meanPower;

    const double peak = magnitude < levelFloor ? peakFloorDb : std::log (magnitude) * lnToDb;
    const double rms = meanPower < levelFloor ? rmsFloorDb : std::log (meanPower) * lnToDb * 0.5;
    const double crest = peak - rms;

    const double c = peakCrestDb;
    const double peakLevel = c >= 0.0 ? peak - c : peak;
    const double rmsLevel = c >= 0.0 ? rms : rms + c;
    peakLevelDb = peakLevel;
    rmsLevelDb = rmsLevel;

    if (c < 16.0)
    {
        const double target = overshootDb (peakLevel, thresholdMinusKneeDb, kneeDb) * ratioSlope;
        // Transient material (crest 6 dB or more) recovers in 10 ms whatever
        // the setting, so one snare hit does not hold the gain down.
        const double releaseMs = transientReleaseMs
                                 + (peakReleaseMs - transientReleaseMs) * smootherStep (clamp01 ((6.0 - crest) * 0.5));
        double release;
        if (fastMode)
        {
            release = 1.0 / (twoPi * fs * releaseMs / 1000.0);
        }
        else
        {
            // Second-order series of exp(-k): saves an exponential per sub-sample.
            const double k = 1000.0 / (releaseMs * fs);
            release = 1.0 - k + k * k * 0.5;
        }
        peakPathState = smoothPath (target, peakPathState, attackCoef, release, peakBlendScale,
                                    peakFastSmoother, peakFastCutoff);
        peakPathGainDb = peakPathState;
    }

    if (c > -6.0)
    {
        const double target = overshootDb (rmsLevel, thresholdMinusKneeDb, kneeDb) * ratioSlope;
        rmsPathState = smoothPath (target, rmsPathState, rmsAttackCoef, rmsReleaseCoef, rmsBlendScale,
                                   rmsFastSmoother, rmsFastCutoff);
        rmsPathGainDb = rmsPathState;
    }

    double gainDb;
    if (c <= -6.0)
    {
        gainDb = peakPathGainDb;
        rmsPathGainDb = 0.0;
    }
    else if (c >= 16.0)
    {
        gainDb = rmsPathGainDb;
        peakPathGainDb = 0.0;
    }
    else
    {
        // Smooth minimum: the path demanding more reduction wins, blended
        // only where the two lie within 0.125 dB of each other.
        const double a = rmsPathGainDb;
        const double b = peakPathGainDb;
        gainDb = a > b ? b + (a - b) * smootherStep (clamp01 (4.0 * (b - a) + 0.5))
                       : a + (b - a) * smootherStep (clamp01 (0.5 - 4.0 * (b - a)));
    }

    return std::exp (gainDb * dbToLn);
}

double DetectorCore::computeGainMono (double* gains, const double* samples, unsigned count) noexcept
{
    double last = 1.0;
    double u[maxSubSamples], v[maxSubSamples];
    while (count > 0)
    {
        const unsigned n = std::min (count, maxSubSamples);
        monoHilbert.process (samples, u, v, static_cast<int> (n));
        for (unsigned i = 0; i < n; ++i)
        {
            const double power = powerScale * (u[i] * u[i] + v[i] * v[i]);
            last = gains[i] = gainForSubSample (power, std::abs (samples[i]));
        }
        gains += n;
        samples += n;
        count -= n;
    }
    return last;
}

double DetectorCore::computeGainPerChannel (double* gains, const double* frames, unsigned count) noexcept
{
    double last = 1.0;
    StereoSample in[maxSubSamples], u[maxSubSamples], v[maxSubSamples];
    while (count > 0)
    {
        const unsigned n = std::min (count, maxSubSamples);
        for (unsigned i = 0; i < n; ++i)
            in[i] = { frames[2 * i], frames[2 * i + 1] };
        stereoHilbert.process (in, u, v, static_cast<int> (n));
        for (unsigned i = 0; i < n; ++i)
        {
            // Linked by the louder channel, for the power and the peak alike.
            const double powerLeft = powerScale * (u[i].left * u[i].left + v[i].left * v[i].left);
            const double powerRight = powerScale * (u[i].right * u[i].right + v[i].right * v[i].right);
            const double magnitude = std::max (std::abs (in[i].left), std::abs (in[i].right));
            last = gains[i] = gainForSubSample (std::max (powerLeft, powerRight), magnitude);
        }
        gains += n;
        frames += 2 * n;
        count -= n;
    }
    return last;
}

void DetectorCore::processStereoX2 (double* gain, double keyLeft, double keyRight) noexcept
{
    double frames[4];
    ecoInterpolator->processStereo (static_cast<float> (keyLeft) * 2.0f, static_cast<float> (keyRight) * 2.0f, frames);
    double gains[2];
    computeGainPerChannel (gains, frames, 2);
    *gain = ecoDecimator->process (gains) * ecoUnityCorrection;
}

void DetectorCore::processMonoX2 (double* gain, double key) noexcept
{
    double samples[2];
    ecoInterpolator->processMono (static_cast<float> (key) * 2.0f, samples);
    double gains[2];
    computeGainMono (gains, samples, 2);
    *gain = ecoDecimator->process (gains) * ecoUnityCorrection;
}

void DetectorCore::processStereoX4 (double* gain, double keyLeft, double keyRight) noexcept
{
    StereoSample sub[4];
    preciseResampler->processStereo (sub, keyLeft, keyRight);
    double frames[8];
    for (int j = 0; j < 4; ++j)
    {
        frames[2 * j] = sub[j].left;
        frames[2 * j + 1] = sub[j].right;
    }
    double gains[4];
    computeGainPerChannel (gains, frames, 4);
    *gain = preciseDecimator->process (gains);
}

void DetectorCore::processMonoX4 (double* gain, double key) noexcept
{
    double samples[4];
    preciseResamplerMono->processMono (samples, key);
    double gains[4];
    computeGainMono (gains, samples, 4);
    *gain = preciseDecimator->process (gains);
}

} // namespace vlk::dsp
