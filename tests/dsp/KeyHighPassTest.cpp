/*
 * Tests the key high-pass, made of a high-pass section and shelf sections read through getShelf.
 * The tests read its magnitude from getResponse and check it against a table at 90 Hz. They also
 * cover the curve-dirty flag, out-of-range sections, state kept across setup, and the two-lane
 * stereo routine, checked against the scalar sample loop.
 */
#include "dsp/KeyHighPass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace vlk::dsp;

namespace
{
    constexpr double pi = 3.141592653589793238462643383279502884;
    constexpr double rate = 88200.0;

    double magnitudeDb (const KeyHighPass& f, double hz, double atRate = rate)
    {
        // getResponse takes the frequency as a fraction of the sample rate, so 90 Hz at 88200 Hz
        // is about 0.00102.
        return 20.0 * std::log10 (std::abs (f.getResponse (hz / atRate)));
    }
} // namespace

TEST (KeyHighPass, MagnitudeTableAt90Hz)
{
    struct Row
    {
        const char* name;
        double k;
        double db[6];
    };
    const double freqs[6] = { 10.0, 22.5, 45.0, 90.0, 180.0, 1000.0 };
    // Each step roughly doubles the attenuation below the corner, e.g. -11.02, -22.10 and -41.97
    // dB at 10 Hz, and all three are flat at 1000 Hz.
    const Row rows[] = {
        { "3dB/oct", KeySlope::threeDbPerOctave, { -11.02, -7.55, -4.53, -1.70, -0.19, 0.00 } },
        { "6dB/Oct", KeySlope::sixDbPerOctave, { -22.10, -15.12, -9.06, -3.41, -0.41, 0.00 } },
        { "12dB/Oct", KeySlope::twelveDbPerOctave, { -41.97, -27.35, -15.23, -4.78, -0.52, 0.00 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        KeyHighPass f;
        f.setup (90.0 / rate, row.k);
        for (int i = 0; i < 6; ++i)
        {
            SCOPED_TRACE (freqs[i]);
            EXPECT_NEAR (magnitudeDb (f, freqs[i]), row.db[i], 0.01);
        }
    }
}

TEST (KeyHighPass, FlatPassesTheKeyUnchanged)
{
    KeyHighPass f;
    // A fresh filter is not dirty; setup marks the curve dirty, and takeCurveDirty reports that
    // once and clears it.
    EXPECT_FALSE (f.isCurveDirty());
    f.setup (90.0 / rate, KeySlope::flat);
    EXPECT_TRUE (f.takeCurveDirty());
    EXPECT_FALSE (f.isCurveDirty());

    for (double hz : { 5.0, 30.0, 90.0, 1000.0, 20000.0, 44000.0 })
        EXPECT_NEAR (magnitudeDb (f, hz), 0.0, 1e-9) << hz;
    // Flat turns the high-pass into a plain pass-through yet still leaves every shelf with finite
    // coefficients.
    EXPECT_EQ (f.getHighPass().b0, 1.0);
    EXPECT_EQ (f.getHighPass().a1, 0.0);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (std::isfinite (f.getShelf (i).b1));

    for (int n = 0; n < 2000; ++n)
    {
        // An extra 1.0 at n = 100 checks the pass-through on a transient as well as on a slow
        // sine.
        const double x = std::sin (0.01 * n) + (n == 100 ? 1.0 : 0.0);
        ASSERT_NEAR (f.processSample (x), x, 1e-10) << n;
    }
}

TEST (KeyHighPass, SideFilterIsTheSameCurveAnOctaveHigher)
{
    KeyHighPass mid, side;
    mid.setup (90.0 / rate, KeySlope::sixDbPerOctave);
    side.setup (180.0 / rate, KeySlope::sixDbPerOctave);
    // Doubling the corner frequency must shift the whole curve up one octave, so the side filter
    // at 2f matches the mid filter at f within 0.01 dB.
    for (double hz : { 10.0, 22.5, 45.0, 90.0, 180.0 })
        EXPECT_NEAR (magnitudeDb (side, 2.0 * hz), magnitudeDb (mid, hz), 0.01) << hz;
}

TEST (KeyHighPass, ShelfAtHalfTheRateBecomesAConstantGain)
{
    KeyHighPass f;
    f.setup (0.3, KeySlope::sixDbPerOctave); // fn' = 0.3: shelves at 0.3, 0.15, 0.075, 0.0375
    f.setup (0.6, KeySlope::sixDbPerOctave); // shelf 0 at 0.6
    // Shelf 0 at 0.6 lies above half the rate, so it collapses to the constant gain 1/k with no
    // feedback or delayed term, while shelf 1 at 0.3 stays a real section.
    EXPECT_DOUBLE_EQ (f.getShelf (0).b0, 1.0 / KeySlope::sixDbPerOctave);
    EXPECT_EQ (f.getShelf (0).b1, 0.0);
    EXPECT_EQ (f.getShelf (0).a1, 0.0);
    EXPECT_NE (f.getShelf (1).b1, 0.0);

    f.setup (40.0, KeySlope::twelveDbPerOctave); // every section out of range: the stage is silent
    EXPECT_EQ (f.getHighPass().b0, 0.0);
    EXPECT_EQ (f.processSample (1.0), 0.0);
}

TEST (KeyHighPass, RunningFilterMatchesItsResponseAndSetupKeepsState)
{
    KeyHighPass f;
    f.setup (90.0 / rate, KeySlope::twelveDbPerOctave);
    const double hz = 45.0;
    double peak = 0.0;
    for (int n = 0; n < 200000; ++n)
    {
        const double y = f.processSample (std::sin (2.0 * pi * hz / rate * n));
        // Only the last 50000 samples count, after the transient has died away, so their peak is
        // the steady amplitude.
        if (n > 150000)
            peak = std::max (peak, std::abs (y));
    }
    EXPECT_NEAR (20.0 * std::log10 (peak), magnitudeDb (f, hz), 0.01);

    // setup changes only coefficients: the shelf's output history y1 survives it, and only
    // clearState zeros it.
    const double before = f.getShelf (0).y1;
    f.setup (100.0 / rate, KeySlope::twelveDbPerOctave);
    EXPECT_EQ (f.getShelf (0).y1, before);
    f.clearState();
    EXPECT_EQ (f.getShelf (0).y1, 0.0);
}

TEST (KeyHighPass, ResponseFallsBackToDerivativesAtAPoleOnTheCircle)
{
    BiquadSection s;
    s.b0 = 1.0;
    s.b1 = -1.0;
    s.a1 = 1.0; // D = 1 - z^-1 vanishes at DC; so does N
    const auto r = s.getResponse (0.0);
    // Numerator and denominator both vanish at DC, so the response must come from the ratio of
    // their derivatives, which is 1.
    EXPECT_NEAR (r.real(), 1.0, 1e-12);
    EXPECT_NEAR (r.imag(), 0.0, 1e-12);
}

TEST (KeyHighPass, MidAndSideSideBySideEqualTheScalarFilters)
{
    // The stereo engine runs both chains in two vector lanes; each lane must
    // follow the filter's own sample loop, up to the roundings fused
    // multiply-adds save on instruction sets that have them.
    KeyHighPass mid, side, midLanes, sideLanes;
    for (auto* f : { &mid, &midLanes })
        f->setup (100.0 / 88200.0, KeySlope::twelveDbPerOctave);
    for (auto* f : { &side, &sideLanes })
        f->setup (200.0 / 88200.0, KeySlope::threeDbPerOctave);

    const double stereoDiff = 0.75;
    std::vector<double> left (300), right (300), keyA (300), keyB (300);
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        left[i] = std::sin (0.01 * static_cast<double> (i)) + 0.3 * std::sin (0.7 * static_cast<double> (i));
        right[i] = 0.5 * std::cos (0.013 * static_cast<double> (i));
    }

    // Uneven block sizes, cycled and cut short at the end of the buffer, make the lane routine
    // carry its state across calls of 1, 2, 7 and 64 samples.
    const std::size_t blocks[] = { 64, 1, 7, 64, 2 };
    for (std::size_t start = 0, b = 0; start < left.size(); ++b)
    {
        const std::size_t n = std::min (blocks[b % std::size (blocks)], left.size() - start);
        KeyHighPass::processStereoKeys (midLanes, sideLanes, left.data() + start, right.data() + start, stereoDiff,
                                        keyA.data() + start, keyB.data() + start, n);
        start += n;
    }

    for (std::size_t i = 0; i < left.size(); ++i)
    {
        // The reference runs mid on the channel average and side on half the difference, then adds
        // and subtracts side scaled by stereoDiff to form the two keys.
        const double m = mid.processSample ((left[i] + right[i]) * 0.5);
        const double s = side.processSample ((left[i] - right[i]) * 0.5);
        const double a = m + s * stereoDiff, b = m - s * stereoDiff;
        ASSERT_NEAR (keyA[i], a, 1e-12) << i;
        ASSERT_NEAR (keyB[i], b, 1e-12) << i;
    }
}
