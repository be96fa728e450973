#include "MeterSmoother.h"

#include <cmath>
#include <cstring>

namespace vlk::dsp
{

MeterSmoother::Coefficients MeterSmoother::onePole (double f) noexcept
{
    if (! (f < 0.5))
        return { 1.0, 0.0, 0.0 };
    constexpr double pi = 3.141592653589793238462643383279502884;
    const double k = 1.0 / std::tan (pi * f);
    return { 1.0 / (1.0 + k), 1.0 / (1.0 + k), (k - 1.0) / (1.0 + k) };
}

void MeterSmoother::processFour (MeterSmoother* const meters[4], const double* values, std::size_t stride,
                                std::size_t count) noexcept
{
    // Both candidate outputs are computed and the direction test only picks
    // one, so the test is off the recursion's critical path; each lane's
    // arithmetic is process()'s own. Two lanes a register: the width every
    // x86-64 processor has.
    using Pair = double __attribute__ ((vector_size (16)));
    using Bits = decltype (Pair {} < Pair {});
    struct Half
    {
        Pair fb0, fb1, fa1, sb0, sb1, sa1, x1, y1;
        Bits down;
    } h[2];
    for (int j = 0; j < 4; ++j)
    {
        const MeterSmoother& m = *meters[j];
        Half& half = h[j / 2];
        const int l = j % 2;
        half.fb0[l] = m.fastSet.b0, half.fb1[l] = m.fastSet.b1, half.fa1[l] = m.fastSet.a1;
        half.sb0[l] = m.slowSet.b0, half.sb1[l] = m.slowSet.b1, half.sa1[l] = m.slowSet.a1;
        half.x1[l] = m.previousInput, half.y1[l] = m.previousOutput;
        half.down[l] = m.fastDirection == FastDirection::downwards ? -1 : 0;
    }
    const auto step = [] (Half& half, Pair u)
    {
        const auto fast = (half.down & (u < half.y1)) | (~half.down & (u > half.y1));
        const Pair yFast = half.fb0 * u + half.fb1 * half.x1 + half.fa1 * half.y1;
        const Pair ySlow = half.sb0 * u + half.sb1 * half.x1 + half.sa1 * half.y1;
        // A bitwise pick: the ternary would branch per lane without a blend instruction.
        half.y1 = (Pair) (((Bits) yFast & fast) | ((Bits) ySlow & ~fast));
        half.x1 = u;
    };
    for (std::size_t i = 0; i < count; ++i)
    {
        Pair a, b;
        std::memcpy (&a, values + i * stride, sizeof (a));
        std::memcpy (&b, values + i * stride + 2, sizeof (b));
        step (h[0], a);
        step (h[1], b);
    }
    for (int j = 0; j < 4; ++j)
        meters[j]->end ({ h[j / 2].x1[j % 2], h[j / 2].y1[j % 2] });
}

void MeterSmoother::prepare (double sampleRate) noexcept
{
    fastSet = onePole (1.0 / (fastPeriod * t) / sampleRate);
    slowSet = onePole (1.0 / (slowPeriod * t) / sampleRate);
}

} // namespace vlk::dsp
