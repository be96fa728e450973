#pragma once

#include <cstddef>

namespace vlk::dsp::kernels
{

// State of the analytic-signal filter run as one four-lane chain: lanes 0-1
// carry the chain fed with the previous input (left, right), lanes 2-3 the
// chain fed directly; stage k holds sections 2k + 1 and 2k side by side.
struct HilbertLanes
{
    static constexpr int stages = 4;
    alignas (64) double x1[stages][4] {};
    alignas (64) double x2[stages][4] {};
    alignas (64) double y1[stages][4] {};
    alignas (64) double y2[stages][4] {};
    alignas (64) double c[stages][4] {};
    // The frame before the next block's first, for the delayed chain.
    double previousLeft = 0.0;
    double previousRight = 0.0;

    HilbertLanes() noexcept;
    void reset() noexcept;
};

// The RMS integrator's one-pole low-pass: y = b0 x + b1 x1 + a1 y1.
struct PowerSmoothing
{
    double b0, b1, a1;
    double x1, y1;
};

// frames: interleaved left/right sub-samples whose index -1 holds the frame
// before the first. Writes the linked power (the louder channel's scaled
// u^2 + v^2) through the smoother, and the linked magnitude, per frame.
void analyticPower (HilbertLanes& state, PowerSmoothing& smoother, const double* frames, double* meanPower,
                    double* magnitude, std::size_t count, double powerScale) noexcept;

struct LevelSettings
{
    double peakCrestDb;
    double thresholdMinusKneeDb;
    double kneeDb;
    double ratioSlope;
    double peakReleaseMs;
    double detectorRate;
    bool fastMode;
};

// Levels, gain-computer targets and the crest-dependent peak release of each
// sub-sample. unshiftedTarget (may be null) receives the target of the level
// the crest shifts (the peak level for a crest of 0 or more, else the RMS
// level) as it would be without the shift.
void levelsAndTargets (const LevelSettings& s, const double* magnitude, const double* meanPower,
                       double* peakLevel, double* rmsLevel, double* peakTarget, double* rmsTarget,
                       double* unshiftedTarget, double* peakRelease, std::size_t count) noexcept;

// Smooth minimum of the two path gains (dB) and the linear gain.
// paths: 0 both paths, 1 peak path only, 2 RMS path only.
void pathGainsToLinear (const double* peakGainDb, const double* rmsGainDb, double* gains, int paths,
                        std::size_t count) noexcept;

} // namespace vlk::dsp::kernels
