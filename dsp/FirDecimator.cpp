/*
 * Copies the taps reversed and keeps a line of past gains. processBlock writes each chunk's gains
 * after the newest tapCount - 1 older ones and runs the decimation kernel over them. It then moves
 * the window start forward, copying the kept gains back to the front only once start passes slack.
 * fill puts one value everywhere, so the first outputs are that value times the sum of the taps.
 */
#include "FirDecimator.h"

#include "FirKernels.h"

#include <algorithm>
#include <stdexcept>

namespace vlk::dsp
{

FirDecimator::FirDecimator (const double* taps, int tapCountToUse, int factorToUse) :
    tapCount (tapCountToUse), factor (factorToUse)
{
    // The kernel sums taps in blocks of eight, so any taps beyond a multiple of 8 would be
    // dropped.
    if (tapCountToUse <= 0 || tapCountToUse % 8 != 0 || factorToUse < 1)
        throw std::invalid_argument ("FirDecimator needs a positive multiple of 8 taps and a factor of at least 1");

    const auto n = static_cast<std::size_t> (tapCount);
    coefficients.allocate (n);
    std::reverse_copy (taps, taps + n, coefficients.data());
    // The copy back must not overlap its source.
    slack = std::max<std::size_t> (256, n);
    // Room for the kept gains, one chunk's new gains and a start of up to slack.
    history.allocate (n - 1 + maxSubSamples + static_cast<std::size_t> (factor) + slack);
    reset();
}

void FirDecimator::reset() noexcept
{
    fill (1.0);
}

void FirDecimator::fill (double gain) noexcept
{
    std::fill (history.data(), history.data() + history.size(), gain);
    start = 0;
}

double FirDecimator::process (const double* gains) noexcept
{
    double out;
    processBlock (gains, &out, 1);
    return out;
}

void FirDecimator::processBlock (const double* gains, double* out, unsigned count) noexcept
{
    const auto f = static_cast<unsigned> (factor);
    const auto kept = static_cast<std::size_t> (tapCount - 1);
    // For example, factor 4 gives 16 outputs (64 gains) per chunk; a factor above 64 gives one
    // output per chunk.
    const unsigned perChunk = std::max (1u, maxSubSamples / f);
    while (count > 0)
    {
        const unsigned m = std::min (count, perChunk);
        const std::size_t fresh = static_cast<std::size_t> (m) * f;
        double* now = history.data() + start + kept;
        std::copy (gains, gains + fresh, now);
        // Output m ends its window at now + factor * m, so its newest gain is the first gain of
        // call m.
        kernels::decimateEightAccumulators (coefficients.data(), static_cast<std::size_t> (tapCount), now, f, out, m);
        start += fresh;
        // Since slack is at least tapCount, the kept range starting at start lies wholly past the
        // front it is copied to.
        if (start > slack)
        {
            std::copy (history.data() + start, history.data() + start + kept, history.data());
            start = 0;
        }
        gains += fresh;
        out += m;
        count -= m;
    }
}

} // namespace vlk::dsp
