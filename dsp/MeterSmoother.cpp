/*
 * Derives the two one-pole coefficient sets and runs four smoothers as kernel lanes. setUpLanes
 * gathers coefficients and direction flags. processFour loads each meter's previous input and
 * output, calls the kernel, then stores the results back so that getOutput reports the last value.
 */
#include "MeterSmoother.h"

#include "MeterKernel.h"

#include <cmath>

namespace vlk::dsp
{

MeterSmoother::Coefficients MeterSmoother::onePole (double f) noexcept
{
    // Also catches NaN: f ≥ 0.5 or NaN passes the input straight through.
    if (! (f < 0.5))
        return { 1.0, 0.0, 0.0 };
    constexpr double pi = 3.141592653589793238462643383279502884;
    // Prewarped bilinear transform with k = cot(πf); for example, f = 0.25 gives k = 1, b0 = b1 =
    // 0.5 and a1 = 0.
    const double k = 1.0 / std::tan (pi * f);
    return { 1.0 / (1.0 + k), 1.0 / (1.0 + k), (k - 1.0) / (1.0 + k) };
}

void MeterSmoother::processFour (MeterSmoother* const meters[4], const double* values, std::size_t stride,
                                 std::size_t count) noexcept
{
    kernels::MeterLanes lanes;
    setUpLanes (meters, lanes);
    processFour (meters, lanes, values, stride, count);
}

void MeterSmoother::setUpLanes (const MeterSmoother* const meters[4], kernels::MeterLanes& lanes) noexcept
{
    for (int j = 0; j < 4; ++j)
    {
        const MeterSmoother& m = *meters[j];
        lanes.fastB0[j] = m.fastSet.b0, lanes.fastB1[j] = m.fastSet.b1, lanes.fastA1[j] = m.fastSet.a1;
        lanes.slowB0[j] = m.slowSet.b0, lanes.slowB1[j] = m.slowSet.b1, lanes.slowA1[j] = m.slowSet.a1;
        lanes.down[j] = m.fastDirection == FastDirection::downwards ? 1.0 : 0.0;
    }
}

void MeterSmoother::processFour (MeterSmoother* const meters[4], kernels::MeterLanes& lanes, const double* values,
                                 std::size_t stride, std::size_t count) noexcept
{
    for (int j = 0; j < 4; ++j)
        lanes.x1[j] = meters[j]->previousInput, lanes.y1[j] = meters[j]->previousOutput;
    kernels::meterLanes (lanes, values, stride, count);
    for (int j = 0; j < 4; ++j)
        meters[j]->store (lanes.x1[j], lanes.y1[j]);
}

void MeterSmoother::prepare (double sampleRate) noexcept
{
    // The cutoff is 1/(period·t). For the fast set at t = 1 that is about 318.3 Hz, so f ≈ 0.00663
    // at 48000 Hz.
    fastSet = onePole (1.0 / (fastPeriod * t) / sampleRate);
    slowSet = onePole (1.0 / (slowPeriod * t) / sampleRate);
}

} // namespace vlk::dsp
