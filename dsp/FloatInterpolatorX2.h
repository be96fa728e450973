#pragma once

#include <array>

namespace vlk::dsp
{

// The "Eco" detector upsampler: a 32-tap interpolator by two in single
// precision, split into its even (phase 0) and odd (phase 1) taps. Each
// history is a ring of 16 written twice, so the newest 16 values are always
// contiguous and each phase is one straight dot product.
class FloatInterpolatorX2
{
public:
    static constexpr int tapsPerPhase = 16;
    static constexpr int historyLength = 2 * tapsPerPhase;

    // taps: the 32-tap prototype in double precision.
    explicit FloatInterpolatorX2 (const double* taps) noexcept;

    void reset() noexcept;

    // x is the key already scaled by two (making up for the inserted zero).
    // frames receives (left 2m, right 2m, left 2m+1, right 2m+1).
    void processStereo (float left, float right, double* frames) noexcept;

    // Uses the left history; out receives sub-samples 2m and 2m + 1.
    void processMono (float x, double* out) noexcept;

private:
    void advance() noexcept { writeIndex = (writeIndex == 0 ? tapsPerPhase : writeIndex) - 1; }
    static void write (std::array<float, historyLength>& history, int index, float value) noexcept
    {
        history[static_cast<std::size_t> (index)] = value;
        history[static_cast<std::size_t> (index + tapsPerPhase)] = value;
    }
    static float dot (const float* taps, const float* history) noexcept;

    int fillValue = 0;
    alignas (16) std::array<float, tapsPerPhase> phaseZeroTaps {};
    alignas (16) std::array<float, tapsPerPhase> phaseOneTaps {};
    alignas (16) std::array<float, historyLength> leftHistory {};
    alignas (16) std::array<float, historyLength> rightHistory {};
    int writeIndex = 0;
};

} // namespace vlk::dsp
