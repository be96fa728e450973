/*
 * Builds and runs the side-chain key filter. setup maps a set frequency and slope factor to four
 * low shelves and a high-pass, bumps coefficientVersion and flags the curve dirty.
 * processStereoKeys lays a mid and a side filter into the mid filter's pairChain as two kernel
 * lanes, runs the vector kernel, then copies the section states back.
 */
#include "KeyHighPass.h"

#include "KeyFilterKernel.h"

#include <cmath>

namespace vlk::dsp
{
namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;
    constexpr double sqrtHalf = 0.7071067811865476;
    constexpr double ln2 = 0.6931471805599453;
    constexpr double stageBranchFactor = 1.4125375446227544;        // 10^(3/20), compared exactly
    constexpr double minimumStageFrequency = 2.2675736961451247e-6; // 0.1 Hz at 44100 Hz
} // namespace

std::complex<double> BiquadSection::getResponse (double fn) const noexcept
{
    // z1 = e^(-jω) with ω = 2π·fn; the minus signs in d undo the stored sign flip of a1 and a2.
    const std::complex<double> z1 = std::polar (1.0, -twoPi * fn);
    const std::complex<double> z2 = z1 * z1;
    std::complex<double> n = b0 + b1 * z1 + b2 * z2;
    std::complex<double> d = 1.0 - a1 * z1 - a2 * z2;
    // Where d vanishes, the ratio of the derivatives in z^-1 gives the limit (l'Hôpital).
    if (std::abs (d) <= 1e-9)
    {
        n = b1 + 2.0 * b2 * z1;
        d = -a1 - 2.0 * a2 * z1;
    }
    return n / d;
}

double KeyHighPass::highPassRatio (double k) noexcept
{
    // The single-precision 3 dB step (1.41252994) sits just below the branch factor and takes the
    // cubic; the 6 and 12 dB steps take the seventh-degree fit.
    if (k < stageBranchFactor)
        return 0.022715 * k * k * k - 0.068241 * k * k + 0.065797 * k;

    const double k2 = k * k, k3 = k2 * k, k4 = k3 * k, k5 = k4 * k, k6 = k5 * k, k7 = k6 * k;
    return -6.885015e-6 * k7 + 0.0002152339 * k6 - 0.002672 * k5 + 0.016627 * k4
           - 0.053945 * k3 + 0.085607 * k2 - 0.03612 * k + 2.634065e-6;
}

void KeyHighPass::setup (double fn, double k) noexcept
{
    ++coefficientVersion;
    // Frequency correction: with p = ln 2 / ln k, c = sqrt(k)^p and d = sqrt(1/2)^p.
    // For k = 1 ("Flat") p is infinite; that case is computed directly (c = 1)
    // instead of through infinity arithmetic.
    double corrected;
    // At k = 1, A is 1, so each shelf's numerator equals its denominator, and the high-pass is
    // bypassed; this corner then does not change the output.
    if (k == 1.0)
    {
        corrected = fn / sqrtHalf;
    }
    else
    {
        // sqrt(k)^p = e^(ln2/2) = √2 for any positive k other than 1, so for k ≤ 2 corrected comes
        // back to fn. Above 2, d shrinks it: k = 3.981 gives p ≈ 0.502, d ≈ 0.840 and corrected ≈
        // 0.841·fn.
        const double p = ln2 / std::log (k);
        const double c = std::pow (std::sqrt (k), p);
        const double d = std::pow (sqrtHalf, p);
        corrected = fn / c;
        corrected = k > 2.0 ? corrected / d : corrected / sqrtHalf;
    }

    // Low shelves (audio-EQ cookbook, shelf slope 1) with gain 1/k at fn', fn'/2, fn'/4, fn'/8.
    const double A = std::sqrt (1.0 / k);
    double fs = corrected;
    for (auto& s : shelves)
    {
        // At or above Nyquist the whole band lies under the shelf, which leaves plain gain 1/k.
        if (fs >= 0.5)
        {
            s.b0 = 1.0 / k;
            s.b1 = s.b2 = s.a1 = s.a2 = 0.0;
        }
        else
        {
            const double w = twoPi * fs;
            const double cosw = std::cos (w);
            const double alpha = std::sin (w) / std::sqrt (2.0);
            const double beta = 2.0 * std::sqrt (A) * alpha;
            const double a0 = (A + 1.0) + (A - 1.0) * cosw + beta;
            s.b0 = A * ((A + 1.0) - (A - 1.0) * cosw + beta) / a0;
            s.b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cosw) / a0;
            s.b2 = A * ((A + 1.0) - (A - 1.0) * cosw - beta) / a0;
            s.a1 = 2.0 * ((A - 1.0) + (A + 1.0) * cosw) / a0;
            s.a2 = -((A + 1.0) + (A - 1.0) * cosw - beta) / a0;
        }
        fs *= 0.5;
    }

    if (k > 1.0)
    {
        double fh = corrected * highPassRatio (k);
        // Floored so the corner never reaches 0.
        if (fh < minimumStageFrequency)
            fh = minimumStageFrequency;

        // All-zero coefficients make this stage output 0.
        if (fh > 0.5)
        {
            highPass.b0 = highPass.b1 = highPass.b2 = highPass.a1 = highPass.a2 = 0.0;
        }
        else
        {
            const double w = twoPi * fh;
            const double cosw = std::cos (w);
            const double sinw = std::sin (w);
            const double K = 1.0 + sinw; // Q = 0.5
            highPass.b0 = (1.0 + cosw) / (2.0 * K);
            highPass.b1 = -(1.0 + cosw) / K;
            highPass.b2 = highPass.b0;
            highPass.a1 = 2.0 * cosw / K;
            highPass.a2 = -(1.0 - sinw) / K;
        }
    }
    else
    {
        // For k ≤ 1 the high-pass is a unity pass-through.
        highPass.b0 = 1.0;
        highPass.b1 = highPass.b2 = highPass.a1 = highPass.a2 = 0.0;
    }

    markCurveDirty();
}

void KeyHighPass::processStereoKeys (KeyHighPass& mid, KeyHighPass& side, const double* left, const double* right,
                                     double stereoDiff, double* keyA, double* keyB, std::size_t count) noexcept
{
    constexpr int stages = shelfCount + 1;
    const auto stage = [] (KeyHighPass& f, int k) -> BiquadSection&
    { return k < shelfCount ? f.shelves[static_cast<std::size_t> (k)] : f.highPass; };

    kernels::BiquadPair* const chain = mid.pairChain;
    // The lane coefficients are still valid only if the same side filter was paired last time and
    // neither filter has run setup since then.
    const bool coefficientsHeld = mid.pairSide == &side && mid.pairMidVersion == mid.coefficientVersion
                                  && mid.pairSideVersion == side.coefficientVersion;
    for (int k = 0; k < stages; ++k)
    {
        const BiquadSection* lanes[2] = { &stage (mid, k), &stage (side, k) };
        auto& c = chain[k];
        for (int j = 0; j < 2; ++j)
        {
            const auto& b = *lanes[j];
            if (! coefficientsHeld)
                c.b0[j] = b.b0, c.b1[j] = b.b1, c.b2[j] = b.b2, c.a1[j] = b.a1, c.a2[j] = b.a2;
            // States are gathered on every call, because processSample or clearState may have
            // moved them between blocks.
            c.x1[j] = b.x1, c.x2[j] = b.x2, c.y1[j] = b.y1, c.y2[j] = b.y2;
        }
    }
    // Marked fresh (the first call included: the versions start equal, the side pointer does not).
    mid.pairSide = &side;
    mid.pairMidVersion = mid.coefficientVersion;
    mid.pairSideVersion = side.coefficientVersion;

    kernels::stereoKeyFilters (chain, stages, left, right, stereoDiff, keyA, keyB, count);

    // Writing the lane states back lets either filter continue with processSample or with another
    // stereo block.
    for (int k = 0; k < stages; ++k)
    {
        BiquadSection* lanes[2] = { &stage (mid, k), &stage (side, k) };
        const auto& c = chain[k];
        for (int j = 0; j < 2; ++j)
        {
            auto& b = *lanes[j];
            b.x1 = c.x1[j], b.x2 = c.x2[j], b.y1 = c.y1[j], b.y2 = c.y2[j];
        }
    }
}

void KeyHighPass::clearState() noexcept
{
    for (auto& s : shelves)
        s.clearState();
    highPass.clearState();
}

std::complex<double> KeyHighPass::getResponse (double fn) const noexcept
{
    std::complex<double> r = highPass.getResponse (fn);
    for (const auto& s : shelves)
        r *= s.getResponse (fn);
    return r;
}

} // namespace vlk::dsp
