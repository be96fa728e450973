#pragma once

#include "FirState.h"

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
    // tapCount must be a positive multiple of 8 and factor at least 1.
    FirDecimator (const double* taps, int tapCount, int factor);

    // Fills the history with unity gains, so output starts at 1.
    void reset() noexcept;

    double process (const double* gains) noexcept;

    int getTapCount() const noexcept { return static_cast<int> (state.coefficientCount); }
    int getFactor() const noexcept { return factor; }

private:
    double dotNewest() const noexcept;

    // The mirrored history is a linear buffer written downwards that copies
    // its newest values back to the top when it runs out.
    FirState state;
    int factor;
};

} // namespace vlk::dsp
