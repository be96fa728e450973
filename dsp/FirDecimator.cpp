#include "FirDecimator.h"

#include <algorithm>
#include <stdexcept>

namespace vlk::dsp
{

FirDecimator::FirDecimator (const double* taps, int tapCount, int factorToUse)
    : factor (factorToUse)
{
    if (tapCount <= 0 || tapCount % 8 != 0 || factorToUse < 1)
        throw std::invalid_argument ("FirDecimator needs a positive multiple of 8 taps and a factor of at least 1");

    const auto n = static_cast<std::uint32_t> (tapCount);
    state.setCoefficientCount (n);
    for (std::uint32_t i = 0; i < n; ++i)
        state.coefficients[i] = taps[i];
    state.setHistoryLength (n);
    reset();
}

void FirDecimator::reset() noexcept
{
    std::fill (state.history.data(), state.history.data() + state.history.size(), 1.0);
    state.writePosition = state.historyLength;
}

double FirDecimator::dotNewest() const noexcept
{
    const double* t = state.coefficients.data();
    const double* g = state.newest();
    double a0l = 0.0, a0r = 0.0, a1l = 0.0, a1r = 0.0, a2l = 0.0, a2r = 0.0, a3l = 0.0, a3r = 0.0;
    for (std::uint32_t i = 0; i < state.coefficientCount; i += 8)
    {
        a0l += t[i] * g[i];
        a0r += t[i + 1] * g[i + 1];
        a1l += t[i + 2] * g[i + 2];
        a1r += t[i + 3] * g[i + 3];
        a2l += t[i + 4] * g[i + 4];
        a2r += t[i + 5] * g[i + 5];
        a3l += t[i + 6] * g[i + 6];
        a3r += t[i + 7] * g[i + 7];
    }
    const double left = (a0l + a1l) + (a2l + a3l);
    const double right = (a0r + a1r) + (a2r + a3r);
    return left + right;
}

double FirDecimator::process (const double* gains) noexcept
{
    state.push (gains[0]);
    const double out = dotNewest();
    for (int i = 1; i < factor; ++i)
        state.push (gains[i]);
    return out;
}

} // namespace vlk::dsp
