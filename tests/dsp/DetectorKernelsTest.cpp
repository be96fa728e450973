/*
 * Checks the vectorised detector kernels against scalar re-derivations: analyticPower against a
 * per-sample Hilbert transformer and first-order smoother, levelsAndTargets against the dB, knee
 * and release formulas written out below, and pathGainsToLinear against a smooth minimum followed
 * by an exponential. Inputs come from a seeded integer generator, so every run sees the same data.
 * Exact equality is required where block boundaries or unity gain must not change a bit. Elsewhere
 * results must agree within a relative 1e-12.
 */
#include "dsp/DetectorKernels.h"
#include "dsp/HilbertTransformer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace vlk::dsp;

namespace
{
    // Linear congruential step on a 32-bit seed: the top 24 bits divided by 2^24 give [0, 1),
    // which is mapped to [-amplitude, amplitude). A given seed always yields the same sequence.
    std::vector<double> noise (std::size_t n, unsigned seed, double amplitude)
    {
        std::vector<double> x (n);
        for (auto& v : x)
        {
            seed = seed * 1664525u + 1013904223u;
            v = amplitude * (static_cast<double> (seed >> 8) / 16777216.0 * 2.0 - 1.0);
        }
        return x;
    }

    // The scalar forms the vector code must follow: the C library's log and exp,
    // the same expressions in the same order.
    double clamp01 (double w) { return std::min (std::max (w, 0.0), 1.0); }
    // Horner form of 6w^5 - 15w^4 + 10w^3, so S(0) = 0, S(0.5) = 0.5 and S(1) = 1.
    double smootherStep (double w) { return w * w * w * (w * (6.0 * w - 15.0) + 10.0); }
    // x is level minus threshold, because the settings store threshold minus knee. Below -k the
    // result is zero, above k it is the full excess, and in between it follows a quadratic: with k
    // = 6, x = -6, 0 and 6 give 0, 1.5 and 6, meeting both lines. With k = 0 the middle branch is
    // never reached, so the quadratic never divides by zero.
    double overshoot (double level, const kernels::LevelSettings& s)
    {
        const double k = s.kneeDb;
        const double x = level - s.thresholdMinusKneeDb - k;
        if (x < -k)
            return 0.0;
        if (x < k)
            return k * 0.25 + x * 0.5 + x * x / (4.0 * k);
        return x;
    }

    // Rounding differences only: well inside what two C libraries differ by.
    void expectClose (double actual, double expected, const char* what, std::size_t i)
    {
        // The bound is relative above magnitude 1 and an absolute 1e-12 below it, so values near
        // zero are not held to an impossible relative bound.
        ASSERT_LE (std::abs (actual - expected), 1e-12 * std::max (1.0, std::abs (expected))) << what << " " << i;
    }
} // namespace

TEST (DetectorKernels, AnalyticPowerFollowsTheSectionBySectionFilterAndIntegrator)
{
    const auto left = noise (700, 5u, 0.9);
    const auto right = noise (700, 9u, 0.3);
    const double b0 = 0.002, b1 = 0.002, a1 = 0.996;
    // Interleaved left/right frames with two leading slots, so every block, the first included,
    // has room for one frame in front of it.
    std::vector<double> frames (2 * left.size() + 2);
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        frames[2 * i + 2] = left[i];
        frames[2 * i + 3] = right[i];
    }

    // Odd and even block lengths, single frames included.
    const auto run = [&] (const std::vector<std::size_t>& blocks, std::vector<double>& power, std::vector<double>& magnitude)
    {
        kernels::HilbertLanes lanes;
        kernels::PowerSmoothing smoothing { b0, b1, a1, 0.0, 0.0 };
        std::vector<double> scratch (frames);
        power.assign (left.size(), 0.0);
        magnitude.assign (left.size(), 0.0);
        for (std::size_t start = 0, b = 0; start < left.size(); ++b)
        {
            // Block sizes cycle through the list, and the last block is cut to what remains.
            const std::size_t n = std::min (blocks[b % blocks.size()], left.size() - start);
            double* block = scratch.data() + 2 + 2 * start;
            // The slots before the block receive the previous block's last frame from the lanes,
            // and the lanes then take this block's last frame for the next call.
            block[-2] = lanes.previousLeft;
            block[-1] = lanes.previousRight;
            lanes.previousLeft = block[2 * n - 2];
            lanes.previousRight = block[2 * n - 1];
            // 0.354 scales each channel's analytic power before the larger channel is taken, as in
            // the reference below.
            kernels::analyticPower (lanes, smoothing, block, power.data() + start, magnitude.data() + start, n, 0.354);
            start += n;
        }
    };
    std::vector<double> power, magnitude;
    // Mixed sizes from 1 to 64, compared below against uniform blocks of 64 and single frames.
    run ({ 1, 64, 7, 2, 33, 3, 63, 5 }, power, magnitude);

    // Where a block ends must not change a single bit.
    for (const std::vector<std::size_t>& other : { std::vector<std::size_t> { 64 }, std::vector<std::size_t> { 1 } })
    {
        std::vector<double> otherPower, otherMagnitude;
        run (other, otherPower, otherMagnitude);
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_EQ (otherPower[i], power[i]) << i;
            ASSERT_EQ (otherMagnitude[i], magnitude[i]) << i;
        }
    }

    StereoHilbertTransformer reference;
    // Previous input and previous output of the first-order smoother.
    double x1 = 0.0, y1 = 0.0;
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        const StereoSample in { left[i], right[i] };
        StereoSample u, v;
        reference.process (&in, &u, &v, 1);
        // Power per channel is the squared magnitude of the analytic pair u, v, and only the
        // louder channel feeds the smoother.
        const double p = std::max (0.354 * (u.left * u.left + v.left * v.left),
                                   0.354 * (u.right * u.right + v.right * v.right));
        y1 = b0 * p + b1 * x1 + a1 * y1;
        x1 = p;
        ASSERT_LE (std::abs (power[i] - y1), 1e-12 * y1) << i;
        // Magnitude is the raw peak of the two inputs, not the analytic envelope.
        ASSERT_EQ (magnitude[i], std::max (std::abs (left[i]), std::abs (right[i]))) << i;
    }
}

TEST (DetectorKernels, LevelsTargetsAndGainsFollowTheScalarFormulas)
{
    struct Case
    {
        const char* name;
        kernels::LevelSettings s;
    };
    const Case cases[] = {
        { "hard knee, crest on the peak", { 8.0, -30.0, 0.0, -0.75, 40.0, 352800.0, false } },
        { "soft knee, crest on the RMS", { -4.0, -26.0, 6.0, -0.5, 7.0, 176400.0, false } },
        { "fast mode", { 0.0, -20.0, 3.0, -0.9, 120.0, 384000.0, true } },
    };

    // Magnitudes and powers from below the floors to well above full scale.
    std::vector<double> magnitude (203), meanPower (203);
    for (std::size_t i = 0; i < magnitude.size(); ++i)
    {
        magnitude[i] = std::pow (10.0, -9.0 + 0.05 * static_cast<double> (i));
        // 37 and 203 share no factor, so (i * 37) % 203 visits every index once. Power therefore
        // spans about 10^-9.5 to 10^0.4 in an order unrelated to magnitude, which spreads the
        // peak-minus-RMS gap that drives the release.
        meanPower[i] = std::pow (10.0, -9.5 + 0.049 * static_cast<double> ((i * 37) % 203));
    }
    const std::size_t n = magnitude.size();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<double> peak (n), rms (n), peakTarget (n), rmsTarget (n), unshiftedTarget (n), release (n);
        kernels::levelsAndTargets (c.s, magnitude.data(), meanPower.data(), peak.data(), rms.data(),
                                   peakTarget.data(), rmsTarget.data(), unshiftedTarget.data(), release.data(), n);
        // Without the unshifted target the rest is the same.
        std::vector<double> peakAlone (n), rmsTargetAlone (n);
        kernels::levelsAndTargets (c.s, magnitude.data(), meanPower.data(), peakAlone.data(), rms.data(),
                                   peakTarget.data(), rmsTargetAlone.data(), nullptr, release.data(), n);
        // The second call also overwrote peakTarget and rms, so only the two outputs that differ
        // are compared.
        EXPECT_EQ (peakAlone, peak);
        EXPECT_EQ (rmsTargetAlone, rmsTarget);
        for (std::size_t i = 0; i < n; ++i)
        {
            // Floors: a magnitude below 1e-8 reads as -160 dB and a mean power below 1e-8 as -80
            // dB. The RMS level is half the power's dB value.
            const double p = magnitude[i] < 1e-8 ? -160.0 : std::log (magnitude[i]) * 8.685889638065037;
            const double r = meanPower[i] < 1e-8 ? -80.0 : std::log (meanPower[i]) * 8.685889638065037 * 0.5;
            // A non-negative crest is subtracted from the peak level, while a negative one is
            // added to the RMS level; the other path stays as measured.
            const double pl = c.s.peakCrestDb >= 0.0 ? p - c.s.peakCrestDb : p;
            const double rl = c.s.peakCrestDb >= 0.0 ? r : r + c.s.peakCrestDb;
            // Release blends from 10 ms to peakReleaseMs by the peak-to-RMS gap: a gap of 6 dB or
            // more gives 10 ms, 4 dB or less gives the full peakReleaseMs, and 5 dB gives the
            // midpoint.
            const double releaseMs = 10.0 + (c.s.peakReleaseMs - 10.0) * smootherStep (clamp01 ((6.0 - (p - r)) * 0.5));
            const double k = 1000.0 / (releaseMs * c.s.detectorRate);
            // Outside fast mode the coefficient is the series 1 - k + k^2/2 of exp(-k). For
            // example, 10 ms at 352800 Hz gives k ≈ 2.83e-4.
            const double expectedRelease = c.s.fastMode ? 1.0 / (6.283185307179586 * c.s.detectorRate * releaseMs / 1000.0)
                                                        : 1.0 - k + k * k * 0.5;
            expectClose (peak[i], pl, "peak level", i);
            expectClose (rms[i], rl, "RMS level", i);
            expectClose (peakTarget[i], overshoot (pl, c.s) * c.s.ratioSlope, "peak target", i);
            expectClose (rmsTarget[i], overshoot (rl, c.s) * c.s.ratioSlope, "RMS target", i);
            // The unshifted target applies the curve to the level before the crest shift, on
            // whichever path the crest's sign selects.
            expectClose (unshiftedTarget[i], overshoot (c.s.peakCrestDb >= 0.0 ? p : r, c.s) * c.s.ratioSlope,
                         "unshifted target", i);
            expectClose (release[i], expectedRelease, "release", i);
        }
    }

    // The smooth minimum and the exponential, across the blend zone.
    std::vector<double> peakGain (n), rmsGain (n), gains (n);
    for (std::size_t i = 0; i < n; ++i)
    {
        // RMS gains step between -3 and -3.49 dB while peak gains rise from -3.25 to about -2.75
        // dB, so their difference crosses the blend zone many times.
        rmsGain[i] = -3.0 - 0.01 * static_cast<double> (i % 50);
        peakGain[i] = -3.25 + 0.0025 * static_cast<double> (i);
    }
    for (int paths : { 0, 1, 2 })
    {
        SCOPED_TRACE ("paths " + std::to_string (paths));
        kernels::pathGainsToLinear (peakGain.data(), rmsGain.data(), gains.data(), paths, n);
        for (std::size_t i = 0; i < n; ++i)
        {
            const double a = rmsGain[i], b = peakGain[i];
            // paths 1 takes the peak gain, 2 the RMS gain, and 0 a smooth minimum of both.
            double db = paths == 1 ? b : a;
            if (paths == 0)
                db = a > b ? b + (a - b) * smootherStep (clamp01 (4.0 * (b - a) + 0.5))
                           : a + (b - a) * smootherStep (clamp01 (0.5 - 4.0 * (b - a)));
            expectClose (gains[i], std::exp (db * 0.11512925464970228), "gain", i);
        }
    }
}

TEST (DetectorKernels, NoReductionIsAGainOfExactlyOne)
{
    // Both paths at 0 dB (also -0 dB, what a zero target times a negative
    // slope gives) must give unity, or quiet audio would not pass bit for bit.
    const std::size_t n = 37;
    std::vector<double> zeros (n, 0.0), negativeZeros (n, -0.0), gains (n, 0.0);
    for (int paths : { 0, 1, 2 })
        for (const auto* peak : { &zeros, &negativeZeros })
        {
            // RMS is -0 throughout, while peak is +0 or -0.
            kernels::pathGainsToLinear (peak->data(), negativeZeros.data(), gains.data(), paths, n);
            for (std::size_t i = 0; i < n; ++i)
                ASSERT_EQ (gains[i], 1.0) << paths << ", " << i;
        }
}
