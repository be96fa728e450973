#include "DetectorCore.h"

#include "HilbertTransformer.h"

#include <algorithm>
#include <cmath>

namespace vlk::dsp
{

namespace
{
    constexpr double twoPi = 6.283185307179586;
    constexpr double pi = 3.141592653589793;
    // About 1/(2 sqrt 2): puts a steady sine's RMS level 4.51 dB under its peak.
    constexpr double powerScale = 0.354;
    // The Eco decimator's fixed-order sum of unity gains is one ulp short of 1.
    constexpr double ecoUnityCorrection = 1.0000000000000002;

    [[gnu::always_inline]] inline double clamp01 (double w) noexcept { return std::min (std::max (w, 0.0), 1.0); }

    // Smootherstep: S(0) = 0, S(1) = 1, flat at both ends.
    [[gnu::always_inline]] inline double smootherStep (double w) noexcept { return w * w * w * (w * (6.0 * w - 15.0) + 10.0); }

    // Attack well below the state, release well above it, blended within
    // 0.5 / blendScale dB so the envelope has no corner where they meet. Forced
    // inline: it sits on the envelopes' serial recursion, once per sub-sample,
    // where a real call costs more than the blend itself.
    [[gnu::always_inline]] inline double blendedCoefficient (double target, double state, double attack, double release, double blendScale) noexcept
    {
        const double d = (target - state) * blendScale;
        const bool attackLower = attack < release;
        const double low = attackLower ? attack : release;
        const double span = attackLower ? release - attack : attack - release;
        const double w = clamp01 (attackLower ? d + 0.5 : 0.5 - d);
        // Outside the narrow blend the polynomial is exactly 0 or 1: skipped,
        // with the same result.
        if (w == 0.0)
            return low;
        if (w == 1.0)
            return low + span;
        return low + span * smootherStep (w);
    }

    // The kernel's smooth minimum of two path gains in dB (pathGainsToLinear),
    // in the same operations, for one sub-sample.
    inline double smoothMinimum (double a, double b) noexcept
    {
        const double distance = std::abs (a - b);
        return (a > b ? b : a) + distance * smootherStep (clamp01 (0.5 - 4.0 * distance));
    }

} // namespace

namespace kernels
{
    HilbertLanes::HilbertLanes() noexcept
    {
        for (int k = 0; k < stages; ++k)
        {
            const auto direct = hilbertCoefficients[static_cast<std::size_t> (2 * k)];
            const auto delayed = hilbertCoefficients[static_cast<std::size_t> (2 * k + 1)];
            c[k][0] = c[k][1] = delayed;
            c[k][2] = c[k][3] = direct;
        }
    }

    void HilbertLanes::reset() noexcept
    {
        for (auto* a : { x1, x2, y1, y2 })
            std::fill (&a[0][0], &a[0][0] + stages * 4, 0.0);
        previousLeft = previousRight = 0.0;
    }
} // namespace kernels

DetectorCore::DetectorCore() :
    ecoTaps (makeEcoTaps()),
    preciseTaps (makePreciseTaps())
{
    // 20 ms, 20 ms and 40 ms in the parameters' units.
    attackMs = 17.37177927613007;
    updateTimeConstants();
    peakReleaseMs = 17.37177927613007;
    updateTimeConstants();
    rmsReleaseMs = 34.74355855226014;
    updateTimeConstants();

    ecoLeft.init (ecoTaps.data());
    ecoRight.init (ecoTaps.data());
    const auto precise = PolyphaseResampler::createMono (preciseTaps.data(), preciseTapCount, 4, 4.0);
    for (auto* p : { &preciseLeft, &preciseRight, &preciseMono })
        p->init (*precise);
    ecoDecimator = std::make_unique<FirDecimator> (ecoTaps.data(), ecoTapCount, 2);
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
    twin.state = twin.smoother.x1 = twin.smoother.y1 = 0.0;
    monoHilbert.reset();
    stereoHilbert.reset();

    for (auto* p : { &ecoLeft, &ecoRight })
        p->reset();
    for (auto* p : { &preciseLeft, &preciseRight, &preciseMono })
        p->reset();
    ecoDecimator->reset();
    preciseDecimator->reset();

    for (auto& keys : recentKeys)
        std::fill (std::begin (keys), std::end (keys), 0.0);
    keyWrite = 0;
    lastGain = 1.0;
}

void DetectorCore::keepKeys (const double* left, const double* right, unsigned count) noexcept
{
    const double* keys[2] = { left, right != nullptr ? right : left };
    const unsigned from = count > keptKeys ? count - keptKeys : 0;
    for (int c = 0; c < 2; ++c)
    {
        unsigned at = keyWrite;
        for (unsigned k = from; k < count; ++k)
        {
            recentKeys[c][at] = keys[c][k];
            at = (at + 1) % keptKeys;
        }
    }
    keyWrite = (keyWrite + (count - from)) % keptKeys;
}

void DetectorCore::changeFactor (int from, int to) noexcept
{
    if (from == to)
        return;

    // Replaying the newest keys rebuilds the interpolators' whole memory;
    // the outputs are thrown away.
    double up[4 * keptKeys], keys[2][keptKeys];
    for (int c = 0; c < 2; ++c)
        for (unsigned k = 0; k < keptKeys; ++k)
            keys[c][k] = recentKeys[c][(keyWrite + k) % keptKeys];

    if (to == 2)
    {
        float left[keptKeys], right[keptKeys];
        for (unsigned k = 0; k < keptKeys; ++k)
        {
            left[k] = static_cast<float> (keys[0][k]) * 2.0f;
            right[k] = static_cast<float> (keys[1][k]) * 2.0f;
        }
        ecoLeft.reset();
        ecoRight.reset();
        ecoLeft.process (left, up, keptKeys);
        ecoRight.process (right, up, keptKeys);
        ecoDecimator->fill (lastGain);
    }
    else
    {
        for (auto* p : { &preciseLeft, &preciseRight, &preciseMono })
            p->reset();
        preciseLeft.process (keys[0], up, keptKeys);
        preciseMono.process (keys[0], up, keptKeys);
        preciseRight.process (keys[1], up, keptKeys);
        preciseDecimator->fill (lastGain);
    }
}

void DetectorCore::updateTimeConstants() noexcept
{
    const double fs = detectorRate;
    const bool wasFast = fastMode;
    fastMode = attackMs < 1.0;
    if (fastMode && ! wasFast)
    {
        // The fast smoothers were last advanced long ago (or never): without
        // this the gain would start again from their old values.
        peakFastSmoother.x1 = peakFastSmoother.y1 = peakPathState;
        rmsFastSmoother.x1 = rmsFastSmoother.y1 = rmsPathState;
        twin.smoother.x1 = twin.smoother.y1 = twin.state;
    }
    const double rmsAttackMs = 1.3 * attackMs + 6.0;

    if (fastMode)
    {
        const auto cutoff = [fs] (double t)
        { return 1.0 / (twoPi * fs * t / 1000.0); };
        attackCoef = cutoff (attackMs);
        rmsAttackCoef = cutoff (rmsAttackMs);
        rmsReleaseCoef = cutoff (rmsReleaseMs);
    }
    else
    {
        const auto coef = [fs] (double t)
        { return t > 0.01 ? std::exp (-1000.0 / (fs * t)) : 0.0; };
        attackCoef = coef (attackMs);
        rmsAttackCoef = coef (rmsAttackMs);
        rmsReleaseCoef = coef (rmsReleaseMs);
    }
}

void DetectorCore::handOverPaths (int paths, int shifted) noexcept
{
    // The gain in force, in dB: the smooth minimum of the two paths (as the
    // kernel blends them), or the one path that was used.
    const double inForce = pathsInUse == 0   ? smoothMinimum (rmsPathState, peakPathState)
                           : pathsInUse == 1 ? peakPathState
                                             : rmsPathState;

    // A path the crest no longer shifts goes on from its twin: what it would
    // hold had the crest never shifted it, and so what the new setting's own
    // run holds. A path the crest starts to shift goes on from its unshifted
    // state (more reduction than its shifted level settles to, released at
    // its own pace), and its twin from there.
    if (shiftedPath != shifted)
    {
        if (shiftedPath == 1)
        {
            peakPathState = twin.state;
            peakFastSmoother = twin.smoother;
            peakFastCutoff = twin.cutoff;
        }
        else if (shiftedPath == 2)
        {
            rmsPathState = twin.state;
            rmsFastSmoother = twin.smoother;
            rmsFastCutoff = twin.cutoff;
        }
        if (shifted == 1)
            twin = { peakPathState, peakFastSmoother, peakFastCutoff };
        else if (shifted == 2)
            twin = { rmsPathState, rmsFastSmoother, rmsFastCutoff };
        shiftedPath = shifted;
    }

    // The path left alone at an end keeps at least the reduction in force:
    // the other path's would otherwise vanish at once, and this one reach it
    // only at its attack's pace. A path brought back into use needs nothing:
    // the smooth minimum can only add reduction.
    if (paths != pathsInUse && paths != 0)
    {
        double& state = paths == 1 ? peakPathState : rmsPathState;
        FastSmoother& smoother = paths == 1 ? peakFastSmoother : rmsFastSmoother;
        if (inForce < state)
            state = smoother.y1 = inForce;
    }
    pathsInUse = paths;
}

double DetectorCore::smoothPath (double target, double state, double attack, double release, double blendScale,
                                 FastSmoother& smoother, double& cachedCutoff) noexcept
{
    const double blended = blendedCoefficient (target, state, attack, release, blendScale);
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

void DetectorCore::computeGains (double* gains, double* frames, unsigned count, kernels::HilbertLanes& hilbert) noexcept
{
    frames[-2] = hilbert.previousLeft;
    frames[-1] = hilbert.previousRight;
    hilbert.previousLeft = frames[2 * count - 2];
    hilbert.previousRight = frames[2 * count - 1];

    double magnitude[maxSubSamples], meanPower[maxSubSamples];
    kernels::PowerSmoothing smoothing { powerSmoother.b0, powerSmoother.b1, powerSmoother.a1, powerSmoother.x1,
                                        powerSmoother.y1 };
    kernels::analyticPower (hilbert, smoothing, frames, meanPower, magnitude, count, powerScale);
    powerSmoother.x1 = smoothing.x1;
    powerSmoother.y1 = smoothing.y1;

    double* peakLevel = scratch.peakLevel;
    double* rmsLevel = scratch.rmsLevel;
    double* peakGain = scratch.peakGain;
    double* rmsGain = scratch.rmsGain;

    // At either end of the crest one path's gain is not used, but both
    // envelopes run, so that moving the crest away goes on from a current
    // state: a path kept from when it last ran brought back the reduction of
    // a level long gone. There the unused path follows its own level without
    // the crest's shift (a crest of 0 leaves the used path's level as it
    // is), the most reduction it gives at any crest where it is used, so a
    // switch to it is never louder than what the new crest settles to.
    // Inside the range the path the crest shifts has an unshifted twin, so
    // a move to an end or across 0 dB goes on from what the new setting's
    // own run holds (handOverPaths).
    const double c = peakCrestDb;
    const bool peakPath = c < 16.0;
    const bool rmsPath = c > -6.0;
    const bool bothUsed = peakPath && rmsPath;
    const int paths = peakPath ? (rmsPath ? 0 : 1) : 2;
    const int shifted = bothUsed && c != 0.0 ? (c > 0.0 ? 1 : 2) : 0;
    if (paths != pathsInUse || shifted != shiftedPath)
        handOverPaths (paths, shifted);

    double peakTarget[maxSubSamples], rmsTarget[maxSubSamples], twinTarget[maxSubSamples], peakRelease[maxSubSamples];
    const kernels::LevelSettings settings { bothUsed ? c : 0.0, thresholdMinusKneeDb, kneeDb, ratioSlope,
                                            peakReleaseMs, detectorRate, fastMode };
    kernels::levelsAndTargets (settings, magnitude, meanPower, peakLevel, rmsLevel, peakTarget, rmsTarget,
                               shifted != 0 ? twinTarget : nullptr, peakRelease, count);

    // The meters show the levels with the crest's shift, as the kernel would.
    if (! peakPath)
        for (unsigned i = 0; i < count; ++i)
            peakLevel[i] = peakLevel[i] - c;
    if (! rmsPath)
        for (unsigned i = 0; i < count; ++i)
            rmsLevel[i] = rmsLevel[i] + c;

    // Only the envelopes are recursions; everything around them runs over the
    // block. The shifted path's twin runs beside them, with that path's
    // ballistics, on its level before the shift.
    if (fastMode)
    {
        for (unsigned i = 0; i < count; ++i)
        {
            peakPathState = smoothPath (peakTarget[i], peakPathState, attackCoef, peakRelease[i], peakBlendScale,
                                        peakFastSmoother, peakFastCutoff);
            rmsPathState = smoothPath (rmsTarget[i], rmsPathState, rmsAttackCoef, rmsReleaseCoef, rmsBlendScale,
                                       rmsFastSmoother, rmsFastCutoff);
            peakGain[i] = peakPathState;
            rmsGain[i] = rmsPathState;
        }
        if (shifted == 1)
            for (unsigned i = 0; i < count; ++i)
                twin.state = smoothPath (twinTarget[i], twin.state, attackCoef, peakRelease[i], peakBlendScale,
                                         twin.smoother, twin.cutoff);
        else if (shifted == 2)
            for (unsigned i = 0; i < count; ++i)
                twin.state = smoothPath (twinTarget[i], twin.state, rmsAttackCoef, rmsReleaseCoef, rmsBlendScale,
                                         twin.smoother, twin.cutoff);
    }
    else
    {
        const auto step = [] (double target, double state, double attack, double release, double blendScale)
        { return target + (state - target) * blendedCoefficient (target, state, attack, release, blendScale); };
        // The settings in locals, which the gain stores cannot alias.
        const double peakAttack = attackCoef, peakScale = peakBlendScale;
        const double rmsAttack = rmsAttackCoef, rmsRelease = rmsReleaseCoef, rmsScale = rmsBlendScale;
        double peakState = peakPathState, rmsState = rmsPathState, twinState = twin.state;
        // The twin in the same loop: three independent recursions overlap.
        if (shifted == 1)
        {
            for (unsigned i = 0; i < count; ++i)
            {
                peakState = step (peakTarget[i], peakState, peakAttack, peakRelease[i], peakScale);
                rmsState = step (rmsTarget[i], rmsState, rmsAttack, rmsRelease, rmsScale);
                twinState = step (twinTarget[i], twinState, peakAttack, peakRelease[i], peakScale);
                peakGain[i] = peakState;
                rmsGain[i] = rmsState;
            }
        }
        else if (shifted == 2)
        {
            for (unsigned i = 0; i < count; ++i)
            {
                peakState = step (peakTarget[i], peakState, peakAttack, peakRelease[i], peakScale);
                rmsState = step (rmsTarget[i], rmsState, rmsAttack, rmsRelease, rmsScale);
                twinState = step (twinTarget[i], twinState, rmsAttack, rmsRelease, rmsScale);
                peakGain[i] = peakState;
                rmsGain[i] = rmsState;
            }
        }
        else
        {
            for (unsigned i = 0; i < count; ++i)
            {
                peakState = step (peakTarget[i], peakState, peakAttack, peakRelease[i], peakScale);
                rmsState = step (rmsTarget[i], rmsState, rmsAttack, rmsRelease, rmsScale);
                peakGain[i] = peakState;
                rmsGain[i] = rmsState;
            }
        }
        peakPathState = peakState;
        rmsPathState = rmsState;
        twin.state = twinState;
    }

    // A path that the crest leaves out reads as 0 dB on its meter.
    if (! peakPath)
        for (unsigned i = 0; i < count; ++i)
            peakGain[i] = 0.0;
    if (! rmsPath)
        for (unsigned i = 0; i < count; ++i)
            rmsGain[i] = 0.0;

    kernels::pathGainsToLinear (peakGain, rmsGain, gains, paths, count);

    peakLevelDb = peakLevel[count - 1];
    rmsLevelDb = rmsLevel[count - 1];
    peakPathGainDb = peakGain[count - 1];
    rmsPathGainDb = rmsGain[count - 1];
}

double DetectorCore::computeGainMono (double* gains, const double* samples, unsigned count) noexcept
{
    double last = 1.0;
    double frames[2 * maxSubSamples + 2];
    while (count > 0)
    {
        const unsigned n = std::min (count, maxSubSamples);
        for (unsigned i = 0; i < n; ++i)
            frames[2 + 2 * i] = frames[3 + 2 * i] = samples[i];
        computeGains (gains, frames + 2, n, monoHilbert);
        last = gains[n - 1];
        gains += n;
        samples += n;
        count -= n;
    }
    return last;
}

double DetectorCore::computeGainPerChannel (double* gains, const double* frames, unsigned count) noexcept
{
    double last = 1.0;
    double buffer[2 * maxSubSamples + 2];
    while (count > 0)
    {
        const unsigned n = std::min (count, maxSubSamples);
        std::copy (frames, frames + 2 * n, buffer + 2);
        computeGains (gains, buffer + 2, n, stereoHilbert);
        last = gains[n - 1];
        gains += n;
        frames += 2 * n;
        count -= n;
    }
    return last;
}

void DetectorCore::processBlock (double* gains, const double* keyLeft, const double* keyRight, unsigned count,
                                 int factor, DetectorTrace* trace, unsigned traceEvery) noexcept
{
    const bool stereo = keyRight != nullptr;
    const unsigned f = static_cast<unsigned> (factor);
    const unsigned perChunk = maxSubSamples / f;
    double frames[2 * maxSubSamples + 2];
    double* sub = frames + 2;
    double subGains[maxSubSamples];

    while (count > 0)
    {
        const unsigned m = std::min (count, perChunk);
        keepKeys (keyLeft, keyRight, m);
        // Stereo keys come out of the interpolators interleaved; the mono
        // key is interleaved with itself.
        double up[maxSubSamples];
        if (factor == 2)
        {
            float scaled[maxSubSamples / 2], scaledRight[maxSubSamples / 2];
            for (unsigned k = 0; k < m; ++k)
                scaled[k] = static_cast<float> (keyLeft[k]) * 2.0f;
            // The mono detector shares the left history.
            if (stereo)
            {
                for (unsigned k = 0; k < m; ++k)
                    scaledRight[k] = static_cast<float> (keyRight[k]) * 2.0f;
                BlockFloatInterpolator::processTwo (ecoLeft, ecoRight, scaled, scaledRight, sub, sub + 1, m, 2);
            }
            else
            {
                ecoLeft.process (scaled, up, m);
            }
        }
        else if (stereo)
        {
            BlockPolyphase::processTwo (preciseLeft, preciseRight, keyLeft, keyRight, sub, sub + 1, m, 2);
        }
        else
        {
            preciseMono.process (keyLeft, up, m);
        }

        if (! stereo)
            for (unsigned j = 0; j < m * f; ++j)
                sub[2 * j] = sub[2 * j + 1] = up[j];

        computeGains (subGains, sub, m * f, stereo ? stereoHilbert : monoHilbert);

        if (factor == 2)
        {
            ecoDecimator->processBlock (subGains, gains, m);
            for (unsigned k = 0; k < m; ++k)
                gains[k] *= ecoUnityCorrection;
        }
        else
        {
            preciseDecimator->processBlock (subGains, gains, m);
        }
        lastGain = gains[m - 1];

        if (trace != nullptr)
        {
            for (unsigned k = traceEvery - 1; k < m; k += traceEvery)
            {
                const unsigned last = f * k + f - 1;
                *trace++ = { scratch.peakLevel[last], scratch.rmsLevel[last], scratch.peakGain[last],
                             scratch.rmsGain[last] };
            }
        }

        gains += m;
        keyLeft += m;
        if (stereo)
            keyRight += m;
        count -= m;
    }
}

void DetectorCore::processStereoX2 (double* gain, double keyLeft, double keyRight) noexcept
{
    processBlock (gain, &keyLeft, &keyRight, 1, 2, nullptr);
}

void DetectorCore::processMonoX2 (double* gain, double key) noexcept
{
    processBlock (gain, &key, nullptr, 1, 2, nullptr);
}

void DetectorCore::processStereoX4 (double* gain, double keyLeft, double keyRight) noexcept
{
    processBlock (gain, &keyLeft, &keyRight, 1, 4, nullptr);
}

void DetectorCore::processMonoX4 (double* gain, double key) noexcept
{
    processBlock (gain, &key, nullptr, 1, 4, nullptr);
}

} // namespace vlk::dsp
