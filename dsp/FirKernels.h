#pragma once

#include <cstddef>

namespace vlk::dsp::kernels
{

// y[f] = sum over i of c[i] * x[f - i] for f = 0 .. count - 1 (x[-taps + 1]
// must be readable, and x[f] up to the next multiple of 32 frames: a short
// tail may be computed as a whole register whose extra lanes are dropped).
// Several outputs share a register; each output is summed
// in one fixed order whatever the block length, so the result does not
// depend on where blocks end:
// - double: four accumulators by i mod 4, combined (0 + 1) + (2 + 3); taps
//   a multiple of 4. Multiply and add fuse where the instruction set has
//   fused multiply-adds (a rounding apart from the separate operations).
// - float: sixteen accumulators by i mod 16, combined as four groups of four
//   lanes; taps a multiple of 16. Never fused: equal to the
//   one-output-at-a-time filters bit for bit.
void firFourAccumulators (const double* c, std::size_t taps, const double* x, double* y, std::size_t count) noexcept;
void firFourAccumulators (const float* c, std::size_t taps, const float* x, float* y, std::size_t count) noexcept;
// Up to four such float filters of one length at once, filter k over input
// k into output k (two phases of two channels).
void firFourAccumulators (const float* const* c, std::size_t taps, const float* const* x, float* const* y,
                          std::size_t filters, std::size_t count) noexcept;
// The two phases of an interpolator (phases[0], phases[1]) over one or two
// channels' inputs, into y0 and y1: the same sums as the call above with the
// four filters, from at most 32 frames. pairTaps: for each four taps from i,
// phase zero's four reversed, then phase one's.
void firFourAccumulatorsPhases (const float* const* phases, const float* pairTaps, std::size_t taps,
                                const float* const* x, float* const* y0, float* const* y1, std::size_t channels,
                                std::size_t count) noexcept;
void firSixteenAccumulators (const float* c, std::size_t taps, const float* x, float* y, std::size_t count) noexcept;
// The same filter over two inputs at once (a block's two channels): a short
// block's few outputs of both keep twice the sums in flight.
void firFourAccumulatorsTwo (const double* c, std::size_t taps, const double* x0, double* y0, const double* x1,
                             double* y1, std::size_t count) noexcept;
void firSixteenAccumulatorsTwo (const float* c, std::size_t taps, const float* x0, float* y0, const float* x1,
                                float* y1, std::size_t count) noexcept;

// The same with one accumulator summing i = 0, 1, ... in order; any tap
// count; fused where the instruction set allows.
void firOneAccumulator (const double* c, std::size_t taps, const double* x, double* y, std::size_t count) noexcept;
// Two such filters of the same length over the same input at once.
void firOneAccumulatorTwice (const double* c0, const double* c1, std::size_t taps, const double* x, double* y0,
                             double* y1, std::size_t count) noexcept;

// The frames of a block of count that firOneAccumulator and
// firOneAccumulatorTwice give whole registers; the rest they would sum one
// lane at a time.
std::size_t oneAccumulatorRegisterFrames (std::size_t count) noexcept;
// Four one-accumulator filters of one length over one input, interleaved
// (c[k][4 i + p] is tap i of filter p), for `jobs` outputs at once: y[k][p] =
// sum over ascending i of c[k][4 i + p] * x[k][-i], equal to
// firOneAccumulator's sums bit for bit.
void firOneAccumulatorPhases (const double* const* c, std::size_t taps, const double* const* x, double* const* y,
                              std::size_t jobs) noexcept;
// The same four filters over two inputs for count outputs each, written
// interleaved: y[8 m + 2 p + ch] = sum over ascending i of c[4 i + p] *
// x_ch[m - i] (ch 0 from xa, 1 from xb).
void firOneAccumulatorPhasesTwo (const double* c, std::size_t taps, const double* xa, const double* xb, double* y,
                                 std::size_t count) noexcept;

// Decimation by `factor`: y[m] = sum over k of c[k] * x[factor * m - k],
// taps a multiple of 8, summed in eight accumulators by k mod 8 over
// ascending k; accumulators r combine as ((0 + 2) + (4 + 6)) + ((1 + 3) + (5 + 7)).
// Takes the taps reversed: reversedTaps[j] = c[taps - 1 - j].
void decimateEightAccumulators (const double* reversedTaps, std::size_t taps, const double* x, std::size_t factor,
                                double* y, std::size_t count) noexcept;

} // namespace vlk::dsp::kernels
