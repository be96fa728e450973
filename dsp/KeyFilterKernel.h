#pragma once

#include <cstddef>

namespace vlk::dsp::kernels
{

// One biquad section of the mid (lane 0) and the side (lane 1) key filter.
struct BiquadPair
{
    alignas (16) double b0[2];
    alignas (16) double b1[2];
    alignas (16) double b2[2];
    alignas (16) double a1[2];
    alignas (16) double a2[2];
    alignas (16) double x1[2];
    alignas (16) double x2[2];
    alignas (16) double y1[2];
    alignas (16) double y2[2];
};

// Mid ((l + r) / 2) and side ((l - r) / 2) through their chains of `sections`
// biquads side by side in two lanes, then keyA = m + s * stereoDiff and
// keyB = m - s * stereoDiff. Each lane sums as the scalar filter does; where
// the instruction set has fused multiply-adds they fuse (a rounding apart).
void stereoKeyFilters (BiquadPair* chain, int sections, const double* left, const double* right, double stereoDiff,
                       double* keyA, double* keyB, std::size_t count) noexcept;

} // namespace vlk::dsp::kernels
