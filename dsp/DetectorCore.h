#pragma once

#include "BlockInterpolator.h"
#include "DetectorKernels.h"
#include "DetectorTaps.h"
#include "FirDecimator.h"
#include "PolyphaseResampler.h"

#include <array>
#include <memory>

namespace vlk::dsp
{

// One-pole low-pass used by a path in fast mode (attack below 1 ms).
struct FastSmoother
{
    double b0 = 1.0;
    double b1 = 0.0;
    double a1 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
};

// The RMS integrator: a one-pole low-pass over the analytic-signal power.
// The engine writes its coefficients for the detector rate.
struct PowerSmoother
{
    double x1 = 0.0;
    double y1 = 0.0;
    double b0 = 0.0;
    double b1 = 0.0;
    double a1 = 0.0;
};

// The meter values after the last sub-sample of one key sample.
struct DetectorTrace
{
    double peakLevelDb;
    double rmsLevelDb;
    double peakPathGainDb;
    double rmsPathGainDb;
};

// Level detector and gain computer of the compressor. The key is oversampled
// by two ("Eco") or four ("Precise"); per sub-sample a peak and an RMS level
// go through their own soft-knee curve and decibel-domain ballistics, the two
// path gains meet in a smooth minimum, and the linear gains are decimated
// back to one gain per input sample, 16 input samples after the key.
//
// Settings and outputs are plain fields: the engine writes the settings (it
// derives them from its own) and reads the outputs for its meters. Everything
// runs on the thread holding the processor's callback lock; nothing allocates
// after construction.
class DetectorCore
{
public:
    // The gain computers work through blocks of up to this many sub-samples
    // at a time: each stage runs over the whole block before the next one.
    static constexpr unsigned maxSubSamples = 64;

    DetectorCore();
    ~DetectorCore();

    DetectorCore (const DetectorCore&) = delete;
    DetectorCore& operator= (const DetectorCore&) = delete;

    // Clears the envelope state and the oversampling histories; settings,
    // coefficients and the level outputs keep their values.
    void reset() noexcept;

    // Recomputes fastMode and the attack/RMS-release coefficients from the
    // three time constants and detectorRate. Entering fast mode starts the
    // fast smoothers from the path states, so the gain goes on from where it
    // stands.
    void updateTimeConstants() noexcept;

    // Before the oversampling factor changes from `from` to `to` (2 or 4)
    // while the key plays: the new factor's interpolators take the last key
    // samples and its decimator the last gain, so the gain goes on from
    // where it stands instead of from their stale or empty histories.
    void changeFactor (int from, int to) noexcept;

    // frames: count two-channel sub-samples interleaved (left, right, ...);
    // one gain, linked by the louder channel, per frame. Returns the last gain.
    double computeGainPerChannel (double* gains, const double* frames, unsigned count) noexcept;
    // The same for one channel.
    double computeGainMono (double* gains, const double* samples, unsigned count) noexcept;

    // One call per key sample at the internal rate; *gain receives the linear
    // gain for the audio 16 samples back.
    void processStereoX2 (double* gain, double keyLeft, double keyRight) noexcept;
    void processMonoX2 (double* gain, double key) noexcept;
    void processStereoX4 (double* gain, double keyLeft, double keyRight) noexcept;
    void processMonoX4 (double* gain, double key) noexcept;

    // count key samples at once, the same as count single calls; factor 2 or
    // 4. keyRight null: the mono detector. trace (optional) receives the
    // meter values after every traceEvery-th key sample (1 or 2; count a
    // multiple of it).
    void processBlock (double* gains, const double* keyLeft, const double* keyRight, unsigned count, int factor,
                       DetectorTrace* trace, unsigned traceEvery = 1) noexcept;

    // Levels and path gains of the last sub-sample (dB), for the meters.
    double peakLevelDb = -160.0;
    double rmsLevelDb = -80.0;
    // "Peak Crest", -6 (peak path only) to 16 (RMS path only).
    double peakCrestDb = 8.0;
    double rmsPathGainDb = 0.0;
    double peakPathGainDb = -60.0;

    // Time constants in ms (the parameter value divided by ln(10)/2).
    double attackMs = 0.0;
    double peakReleaseMs = 0.0;
    double rmsReleaseMs = 0.0;
    // Derived by updateTimeConstants: one-pole coefficients in normal mode,
    // normalised cut-off frequencies in fast mode.
    double attackCoef = 0.0;
    double rmsAttackCoef = 0.0;
    double rmsReleaseCoef = 0.0;

    // Per-dB width of the attack/release blend of each path.
    double peakBlendScale = 2.0;
    double rmsBlendScale = 0.5;

    double thresholdMinusKneeDb = 0.0;
    // Gain change per dB above the knee: 0 or negative.
    double ratioSlope = 0.0;
    // Soft-knee half-width; 0 is a hard knee.
    double kneeDb = 0.0;
    // The oversampled rate the gain computers run at, Hz.
    double detectorRate = 176400.0;

    double peakPathState = 0.0;
    double rmsPathState = 0.0;
    FastSmoother peakFastSmoother;
    FastSmoother rmsFastSmoother;
    double peakFastCutoff = 0.0;
    double rmsFastCutoff = 0.0;
    bool fastMode = false;
    PowerSmoother powerSmoother;

private:
    // frames: interleaved left/right, index -1 readable (the kernel fills it).
    void computeGains (double* gains, double* frames, unsigned count, kernels::HilbertLanes& hilbert) noexcept;
    // Before the first sub-sample after the crest changed which paths it
    // uses (paths: 0 both, 1 peak only, 2 RMS only) or which it shifts
    // (shifted: 0 none, 1 the peak path, 2 the RMS path).
    void handOverPaths (int paths, int shifted) noexcept;
    // One fast-mode envelope step: the blended cut-off through the path's one-pole.
    double smoothPath (double target, double state, double attack, double release, double blendScale,
                       FastSmoother& smoother, double& cachedCutoff) noexcept;

    BlockFloatInterpolator ecoLeft, ecoRight;
    BlockPolyphase preciseLeft, preciseRight, preciseMono;
    std::unique_ptr<FirDecimator> ecoDecimator;
    std::unique_ptr<FirDecimator> preciseDecimator;
    std::array<double, ecoTapCount> ecoTaps {};
    std::array<double, preciseTapCount> preciseTaps {};

    // Per sub-sample values of the last block, for the meter trace.
    struct Scratch
    {
        double peakLevel[maxSubSamples];
        double rmsLevel[maxSubSamples];
        double peakGain[maxSubSamples];
        double rmsGain[maxSubSamples];
    } scratch {};

    kernels::HilbertLanes monoHilbert;
    kernels::HilbertLanes stereoHilbert;

    // The newest key samples in a ring (the oldest at keyWrite), enough for
    // either interpolator's memory; the right one holds the left key after a
    // mono block.
    static constexpr unsigned keptKeys = BlockPolyphase::maxTaps;
    void keepKeys (const double* left, const double* right, unsigned count) noexcept;
    double recentKeys[2][keptKeys] {};
    unsigned keyWrite = 0;
    double lastGain = 1.0;
    // The paths the last sub-sample used and shifted, as handOverPaths takes them.
    int pathsInUse = 0;
    int shiftedPath = 0;
    // The envelope of the path the crest shifts, run on its level before the
    // shift, with the fast-mode smoother and its cached cut-off.
    struct PathTwin
    {
        double state = 0.0;
        FastSmoother smoother;
        double cutoff = 0.0;
    } twin;
};

} // namespace vlk::dsp
