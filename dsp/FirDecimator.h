#pragma once

#include "AlignedBuffer.h"

namespace vlk::dsp
{

// Decimates the detector's sub-sample gains back to the input rate in double
// precision. Each call takes `factor` gains in time order and returns
// sum over k of taps[k] * g(newest first), where the newest is the first of
// the call's gains; the later ones enter the following calls' sums.
//
// The sum runs in a fixed order (four two-lane accumulators over taps 8i..8i+7,
// combined pairwise, lanes added last). Unity gains must come out as exactly
// unity, and only this order guarantees it for the stored tap tables.
class FirDecimator
{
public:
    // Sub-samples one block call takes at most at a time (it splits longer ones).
    static constexpr unsigned maxSubSamples = 64;

    // tapCount must be a positive multiple of 8 and factor at least 1.
    FirDecimator (const double* taps, int tapCount, int factor);

    // Fills the history with unity gains, so output starts at 1.
    void reset() noexcept;
    // Fills the history with one gain, so output starts at it.
    void fill (double gain) noexcept;

    double process (const double* gains) noexcept;
    // count calls' worth: factor * count gains in, count outputs.
    void processBlock (const double* gains, double* out, unsigned count) noexcept;

    int getTapCount() const noexcept { return tapCount; }
    int getFactor() const noexcept { return factor; }

private:
    // The taps reversed, and the gains in time order: the newest
    // tapCount - 1 of earlier blocks from `start` on, then the block's own.
    // The window slides along the line and moves back only when the line
    // runs out: a one-frame block would otherwise move all of it every frame.
    AlignedBuffer<double> coefficients;
    AlignedBuffer<double> history;
    std::size_t start = 0;
    std::size_t slack = 0;
    int tapCount;
    int factor;
};

} // namespace vlk::dsp
