#pragma once

#include <cstddef>

namespace vlk::dsp::kernels
{

// Four two-speed meter smoothers as lanes: per value u, lane j uses its fast
// coefficients when u moves its output in the fast direction (down where
// down[j] is 1, up where it is 0), else the slow ones, and sums
// b0 u + b1 x1 + a1 y1 in that order, as the one-meter smoother does.
struct MeterLanes
{
    alignas (32) double fastB0[4];
    alignas (32) double fastB1[4];
    alignas (32) double fastA1[4];
    alignas (32) double slowB0[4];
    alignas (32) double slowB1[4];
    alignas (32) double slowA1[4];
    alignas (32) double down[4];
    alignas (32) double x1[4];
    alignas (32) double y1[4];
};

// count groups of four values, one group every `stride` doubles.
void meterLanes (MeterLanes& meters, const double* values, std::size_t stride, std::size_t count) noexcept;

} // namespace vlk::dsp::kernels
