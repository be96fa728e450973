#pragma once

#include <array>
#include <atomic>
#include <complex>
#include <cstddef>
#include <cstdint>

#include "KeyFilterKernel.h"

namespace vlk::dsp
{

// One direct-form-I second-order section. The feedback coefficients are kept
// with their sign flipped: y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2.
struct BiquadSection
{
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    double processSample (double x) noexcept
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 + a1 * y1 + a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    void clearState() noexcept { x1 = x2 = y1 = y2 = 0.0; }

    // fn: frequency divided by the section's rate.
    std::complex<double> getResponse (double fn) const noexcept;
};

// Slope factors of the "SC HP Slope" steps, as single-precision values.
namespace KeySlope
{
    constexpr double flat = 1.0;
    constexpr double threeDbPerOctave = 1.4125299453735352;
    constexpr double sixDbPerOctave = 1.9952600002288818;
    constexpr double twelveDbPerOctave = 3.9810709953308105;
}

// The side-chain filter: four low shelves an octave apart give a selectable
// dB-per-octave slope below the set frequency, and a gentle second-order
// high-pass sits far below it.
class KeyHighPass
{
public:
    static constexpr int shelfCount = 4;

    // fn: frequency / internal rate; k: slope factor (1 = flat).
    void setup (double fn, double k) noexcept;
    double processSample (double x) noexcept
    {
        double y = x;
        for (auto& s : shelves)
            y = s.processSample (y);
        return highPass.processSample (y);
    }

    void clearState() noexcept;

    std::complex<double> getResponse (double fn) const noexcept;
    const BiquadSection& getShelf (int i) const noexcept { return shelves[static_cast<std::size_t> (i)]; }
    const BiquadSection& getHighPass() const noexcept { return highPass; }

    // The stereo key: mid ((l + r) / 2) through `mid`, side ((l - r) / 2)
    // through `side`, the two chains side by side in vector lanes; keyA =
    // m + s * stereoDiff, keyB = m - s * stereoDiff. Equal to processSample
    // on each filter up to the roundings fused multiply-adds save.
    static void processStereoKeys (KeyHighPass& mid, KeyHighPass& side, const double* left, const double* right,
                                   double stereoDiff, double* keyA, double* keyB, std::size_t count) noexcept;

    void markCurveDirty() noexcept { curveDirty.store (true); }
    bool isCurveDirty() const noexcept { return curveDirty.load(); }
    // True when the curve was dirty; clears the flag in the same step.
    bool takeCurveDirty() noexcept { return curveDirty.exchange (false); }

    // The stage's corner relative to the corrected set frequency.
    static double highPassRatio (double k) noexcept;

private:
    std::array<BiquadSection, shelfCount> shelves {};
    BiquadSection highPass;
    // Counts setup() calls: the coefficients change nowhere else.
    std::uint64_t coefficientVersion = 0;
    // The mid filter of a stereo pair keeps both chains' coefficients in the
    // kernel's lanes while neither filter changes, so a short block gathers
    // only the filter states.
    kernels::BiquadPair pairChain[shelfCount + 1] {};
    const KeyHighPass* pairSide = nullptr;
    std::uint64_t pairMidVersion = 0, pairSideVersion = 0;
    std::atomic<bool> curveDirty { false };
};

} // namespace vlk::dsp
