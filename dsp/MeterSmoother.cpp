#include "MeterSmoother.h"

#include <cmath>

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

void MeterSmoother::prepare (double sampleRate) noexcept
{
    fastSet = onePole (1.0 / (fastPeriod * t) / sampleRate);
    slowSet = onePole (1.0 / (slowPeriod * t) / sampleRate);
}

} // namespace vlk::dsp
