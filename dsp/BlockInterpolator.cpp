#include "BlockInterpolator.h"

#include "FirKernels.h"

#include <algorithm>
#include <cstddef>

namespace vlk::dsp
{

void BlockPolyphase::init (const MonoPolyphaseResampler& source) noexcept
{
    phases = std::min (source.getPhaseCount(), maxPhases);
    unsigned longest = 0;
    for (unsigned k = 0; k < phases; ++k)
    {
        const auto& p = source.getPhase (k);
        lengths[k] = std::min (static_cast<unsigned> (p.coefficientCount), maxTaps);
        for (unsigned j = 0; j < lengths[k]; ++j)
            coefficients[k][j] = p.coefficients[j];
        longest = std::max (longest, lengths[k]);
    }
    kept = longest > 0 ? longest - 1 : 0;
    phaseZeroIsDelay = source.isPhaseZeroPureDelay();
    centreValue = source.getCentreValue();
    centreOffset = lengths[0] / 2;
    reset();
}

void BlockPolyphase::reset() noexcept
{
    history.fill (0.0);
}

void BlockPolyphase::process (const double* x, double* out, unsigned count) noexcept
{
    double* now = history.data() + kept;
    std::copy (x, x + count, now);
    double sums[maxBlock], moreSums[maxBlock];
    for (unsigned k = 0; k < phases;)
    {
        if (k == 0 && phaseZeroIsDelay)
        {
            for (unsigned m = 0; m < count; ++m)
                out[phases * m] = centreValue * now[static_cast<std::ptrdiff_t> (m) - static_cast<std::ptrdiff_t> (centreOffset)];
            ++k;
            continue;
        }
        // Two phases of one length run together.
        if (k + 1 < phases && lengths[k + 1] == lengths[k])
        {
            kernels::firOneAccumulatorTwice (coefficients[k].data(), coefficients[k + 1].data(), lengths[k], now, sums,
                                             moreSums, count);
            for (unsigned m = 0; m < count; ++m)
            {
                out[phases * m + k] = sums[m];
                out[phases * m + k + 1] = moreSums[m];
            }
            k += 2;
            continue;
        }
        kernels::firOneAccumulator (coefficients[k].data(), lengths[k], now, sums, count);
        for (unsigned m = 0; m < count; ++m)
            out[phases * m + k] = sums[m];
        ++k;
    }
    std::copy (history.data() + count, history.data() + count + kept, history.data());
}

void BlockFloatInterpolator::init (const double* taps) noexcept
{
    for (unsigned k = 0; k < tapsPerPhase; ++k)
    {
        phaseZero[k] = static_cast<float> (taps[2 * k]);
        phaseOne[k] = static_cast<float> (taps[2 * k + 1]);
    }
    reset();
}

void BlockFloatInterpolator::reset() noexcept
{
    history.fill (0.0f);
}

void BlockFloatInterpolator::process (const float* x, double* out, unsigned count) noexcept
{
    constexpr unsigned kept = tapsPerPhase - 1;
    float* now = history.data() + kept;
    std::copy (x, x + count, now);
    float even[maxBlock], odd[maxBlock];
    kernels::firFourAccumulators (phaseZero.data(), tapsPerPhase, now, even, count);
    kernels::firFourAccumulators (phaseOne.data(), tapsPerPhase, now, odd, count);
    for (unsigned m = 0; m < count; ++m)
    {
        out[2 * m] = static_cast<double> (even[m]);
        out[2 * m + 1] = static_cast<double> (odd[m]);
    }
    std::copy (history.data() + count, history.data() + count + kept, history.data());
}

} // namespace vlk::dsp
