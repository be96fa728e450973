#pragma once

#include "PolyphaseResampler.h"
#include "SlidingHistory.h"

#include <array>

namespace vlk::dsp
{

// One channel of the detector's interpolators, a block of key samples at a
// time: each phase's sums for several key samples share a register. The
// outputs equal the frame-at-a-time interpolators' bit for bit.
class BlockPolyphase
{
public:
    static constexpr unsigned maxBlock = 32;
    static constexpr unsigned maxPhases = 4;
    static constexpr unsigned maxTaps = 32;

    // Takes the phases of a built interpolator (at most maxPhases of at most maxTaps taps).
    void init (const MonoPolyphaseResampler& source) noexcept;
    void reset() noexcept;

    // out receives phases values per key sample, in time order.
    void process (const double* x, double* out, unsigned count) noexcept;
    // Two channels' interpolators (built alike) at once, the same as each on
    // its own: a short block's few key samples of both run together. Output
    // values sit `stride` apart (2 interleaves the channels for the detector).
    static void processTwo (BlockPolyphase& a, BlockPolyphase& b, const double* xa, const double* xb, double* outA,
                            double* outB, unsigned count, unsigned stride = 1) noexcept;

private:
    static void processChannels (BlockPolyphase* const* channels, const double* const* x, double* const* out,
                                 unsigned channelCount, unsigned count, unsigned stride) noexcept;
    void phaseSums (double* out, unsigned count, unsigned stride) noexcept;

    unsigned phases = 0;
    unsigned kept = 0;
    bool phaseZeroIsDelay = false;
    double centreValue = 0.0;
    unsigned centreOffset = 0;
    std::array<unsigned, maxPhases> lengths {};
    alignas (64) std::array<std::array<double, maxTaps>, maxPhases> coefficients {};
    // With four phases of one length: tap j of phase k at [maxPhases j + k],
    // for the few key samples a register of them leaves over (phase zero's
    // lane is not used when it is a pure delay).
    bool phasesInLanes = false;
    alignas (64) std::array<double, maxTaps * maxPhases> interleaved {};
    // The last `kept` key samples from begin() on (all maxTaps - 1 are moved back).
    SlidingHistory<double, maxTaps - 1, maxBlock> history;
};

// The "Eco" interpolator by two in single precision (16 taps a phase).
class BlockFloatInterpolator
{
public:
    static constexpr unsigned maxBlock = 32;
    static constexpr unsigned tapsPerPhase = 16;

    // taps: the 32-tap prototype in double precision.
    void init (const double* taps) noexcept;
    void reset() noexcept;

    // x: the key already scaled by two; out receives sub-samples 2m and 2m + 1.
    void process (const float* x, double* out, unsigned count) noexcept;
    // Two channels' interpolators (built with the same taps) at once, the
    // same as each on its own; output values `stride` apart.
    static void processTwo (BlockFloatInterpolator& a, BlockFloatInterpolator& b, const float* xa, const float* xb,
                            double* outA, double* outB, unsigned count, unsigned stride = 1) noexcept;

private:
    static void processChannels (BlockFloatInterpolator* const* channels, const float* const* x, double* const* out,
                                 unsigned channelCount, unsigned count, unsigned stride) noexcept;

    alignas (64) std::array<float, tapsPerPhase> phaseZero {};
    alignas (64) std::array<float, tapsPerPhase> phaseOne {};
    // For each four taps: phase zero's reversed, then phase one's.
    alignas (64) std::array<float, 2 * tapsPerPhase> pairTaps {};
    SlidingHistory<float, tapsPerPhase - 1, maxBlock> history;
};

} // namespace vlk::dsp
