#pragma once

#include "HalfBandPrototype.h"
#include "SlidingHistory.h"

#include <array>
#include <cstdint>

namespace vlk::dsp
{

// The audio path's half-band filters for one channel, a block of host
// frames at a time: the history is a straight line in time order, the new
// block appended, so the even-tap sums of several frames share registers.
// Every output equals the frame-at-a-time filter's bit for bit.
class BlockHalfBand
{
public:
    static constexpr unsigned maxBlock = 32;
    static constexpr unsigned evenTaps = (halfBandTaps + 1) / 2; // 176
    static constexpr unsigned centreOffset = evenTaps / 2;       // 88

    // gain 2 for up-sampling (making up for the inserted zeros), 1 for down-sampling.
    void init (const double* prototype, double gain) noexcept;
    void reset() noexcept;

    // Per host frame the earlier and the later sub-sample at twice the rate.
    void upsample (const double* x, double* earlier, double* later, unsigned count) noexcept;
    // One host-rate output per earlier/later pair; the output is one frame
    // late, as the frame-at-a-time decimator's output register makes it.
    void downsample (const double* earlier, const double* later, double* out, unsigned count) noexcept;

    // Two channels' filters (built with the same prototype and gain) at
    // once, the same as each on its own: the few outputs of a short block
    // keep twice the sums in flight.
    static void upsampleTwo (BlockHalfBand& a, BlockHalfBand& b, const double* xa, const double* xb, double* earlierA,
                             double* laterA, double* earlierB, double* laterB, unsigned count) noexcept;
    static void downsampleTwo (BlockHalfBand& a, BlockHalfBand& b, const double* earlierA, const double* laterA,
                               const double* earlierB, const double* laterB, double* outA, double* outB,
                               unsigned count) noexcept;

private:
    static constexpr unsigned kept = evenTaps - 1;
    static constexpr unsigned centreKept = centreOffset - 1;
    double* now() noexcept { return history.begin() + kept; }
    void finishUpsample (double* earlier, unsigned count) noexcept;
    void finishDownsample (const double* earlier, const double* sums, double* out, unsigned count) noexcept;

    alignas (64) std::array<double, evenTaps> coefficients {};
    double centreTap = 0.0;
    double previous = 0.0;
    SlidingHistory<double, kept, maxBlock> history;
    SlidingHistory<double, centreKept, maxBlock> centreHistory;
};

// The single-precision ("Eco") half-band, the same way. table: 352 entries,
// a leading 0 then h(0)..h(350).
class BlockFloatHalfBand
{
public:
    static constexpr unsigned maxBlock = 32;
    static constexpr unsigned evenTaps = 176;
    static constexpr unsigned centreOffset = 88;

    void init (const double* table) noexcept;
    void reset() noexcept;

    void upsample (const double* x, double* earlier, double* later, unsigned count) noexcept;
    void downsample (const double* earlier, const double* later, double* out, unsigned count) noexcept;

    // Two channels' filters at once, as BlockHalfBand's.
    static void upsampleTwo (BlockFloatHalfBand& a, BlockFloatHalfBand& b, const double* xa, const double* xb,
                             double* earlierA, double* laterA, double* earlierB, double* laterB, unsigned count) noexcept;
    static void downsampleTwo (BlockFloatHalfBand& a, BlockFloatHalfBand& b, const double* earlierA,
                               const double* laterA, const double* earlierB, const double* laterB, double* outA,
                               double* outB, unsigned count) noexcept;

private:
    float* now() noexcept { return history.begin() + evenTaps - 1; }
    void startUpsample (const double* x, unsigned count) noexcept;
    void finishUpsample (const float* sums, double* earlier, double* later, unsigned count) noexcept;
    void startDownsample (const double* later, unsigned count) noexcept;
    void finishDownsample (const double* earlier, const float* sums, double* out, unsigned count) noexcept;

    alignas (64) std::array<float, evenTaps> coefficients {};
    float centre = 0.0f;
    // Up-sampling: the scaled inputs; down-sampling: the later sub-samples,
    // one frame behind (the sum of frame f ends at f - 1).
    SlidingHistory<float, evenTaps, maxBlock> history;
    SlidingHistory<float, centreOffset, maxBlock> centreHistory;
};

} // namespace vlk::dsp
