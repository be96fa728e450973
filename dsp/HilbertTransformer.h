#pragma once

#include "FirState.h"

#include <array>

namespace vlk::dsp
{

// One second-order allpass section in z^-2: y[n] = c * (x[n] + y[n-2]) - x[n-2].
struct HilbertSection
{
    double x1 = 0.0;
    double x2 = 0.0;
    double y1 = 0.0;
    double y2 = 0.0;
    double c = 0.0;
};

struct StereoHilbertSection
{
    StereoSample x1;
    StereoSample x2;
    StereoSample y1;
    StereoSample y2;
    double c = 0.0;
};

// Eight-coefficient polyphase IIR 90-degree phase-difference network after
// Olli Niemitalo, stored squared (the sections run in z^-2). Sections
// alternate in memory, the chain fed directly first, then the chain fed with
// the input delayed by one sample.
inline constexpr std::array<double, 8> hilbertCoefficients {
    0.16175849836770106, // direct
    0.47940086558884,    // delayed
    0.7330289323414905,  // direct
    0.8762184935393101,  // delayed
    0.9453497003291133,  // direct
    0.9765975895081993,  // delayed
    0.9905991566845292,  // direct
    0.9974992559355491,  // delayed
};

// Analytic-signal filter: the outputs of the two chains are the two
// components (u, v) of the analytic signal, so u^2 + v^2 follows the squared
// envelope of a mid-band signal instead of swinging with its waveform.
class HilbertTransformer
{
public:
    HilbertTransformer() noexcept;

    // direct receives the first chain's outputs, delayed the second's.
    // input may be the same array as direct, never as delayed.
    void process (const double* input, double* direct, double* delayed, int count) noexcept;
    void reset() noexcept;

private:
    double previous = 0.0;
    std::array<HilbertSection, hilbertCoefficients.size()> sections;
};

// The same filter for two channels at once, one coefficient per section shared by both.
class StereoHilbertTransformer
{
public:
    StereoHilbertTransformer() noexcept;

    void process (const StereoSample* input, StereoSample* direct, StereoSample* delayed, int count) noexcept;
    void reset() noexcept;

private:
    StereoSample previous;
    std::array<StereoHilbertSection, hilbertCoefficients.size()> sections;
};

} // namespace vlk::dsp
