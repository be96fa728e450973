#pragma once

#include <array>

namespace vlk::dsp
{

// The 351-tap linear-phase half-band low-pass every audio-path oversampler is
// built from: a Kaiser-windowed (beta 11.938052083640844) half-band sinc,
// normalised to unit DC gain. h(175) is the centre; every other odd index is 0.
constexpr int halfBandTaps = 351;
constexpr int halfBandCentre = 175;
constexpr double halfBandKaiserBeta = 11.938052083640844;

const std::array<double, halfBandTaps>& halfBandPrototype();

// The same taps behind one leading 0 (352 entries), the form the
// single-precision half-band takes.
const std::array<double, halfBandTaps + 1>& halfBandTable352();

} // namespace vlk::dsp
