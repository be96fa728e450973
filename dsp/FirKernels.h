#pragma once

#include <cstddef>

namespace vlk::dsp::kernels
{

// y[f] = sum over i of c[i] * x[f - i] for f = 0 .. count - 1 (x[-taps + 1]
// must be readable). Several outputs share a register; each output is summed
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
void firSixteenAccumulators (const float* c, std::size_t taps, const float* x, float* y, std::size_t count) noexcept;

// The same with one accumulator summing i = 0, 1, ... in order; any tap
// count; fused where the instruction set allows.
void firOneAccumulator (const double* c, std::size_t taps, const double* x, double* y, std::size_t count) noexcept;
// Two such filters of the same length over the same input at once.
void firOneAccumulatorTwice (const double* c0, const double* c1, std::size_t taps, const double* x, double* y0,
                             double* y1, std::size_t count) noexcept;

// Decimation by `factor`: y[m] = sum over k of c[k] * x[factor * m - k],
// taps a multiple of 8, summed in eight accumulators by k mod 8 over
// ascending k; accumulators r combine as ((0 + 2) + (4 + 6)) + ((1 + 3) + (5 + 7)).
// Takes the taps reversed: reversedTaps[j] = c[taps - 1 - j].
void decimateEightAccumulators (const double* reversedTaps, std::size_t taps, const double* x, std::size_t factor,
                                double* y, std::size_t count) noexcept;

} // namespace vlk::dsp::kernels
