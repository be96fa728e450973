#pragma once

#include <array>

namespace vlk::dsp
{

inline constexpr int ecoTapCount = 32;
inline constexpr int preciseTapCount = 64;

// Low-pass prototypes of the detector's interpolators and gain decimators
// (factor 2 and factor 4). Tap 0 is 0 and taps 1..N-1 are symmetric about
// N/2, so both filters delay by N/2 sub-samples: 16 input samples either way.
std::array<double, ecoTapCount> makeEcoTaps();
std::array<double, preciseTapCount> makePreciseTaps();

} // namespace vlk::dsp
