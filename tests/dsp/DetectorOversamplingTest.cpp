/*
 * Tests the detector's oversampling path: the tap tables, the FIR decimator that sums sub-sample
 * gains, the float x2 interpolator, and a DetectorCore driven through each of the four Eco/Precise
 * and mono/stereo entries using the shared test helpers. The properties checked are table symmetry
 * and unit sum, the decimator's summation order and exact unity, interpolator impulse responses,
 * exact unity gain for a silent key before and after a reset, and the gain's fixed sixteen-sample
 * lag behind the key.
 */
#include "DetectorTestSupport.h"
#include "dsp/DetectorTaps.h"
#include "dsp/FirDecimator.h"
#include "dsp/FloatInterpolatorX2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

using namespace vlk::dsp;
using namespace vlk::dsp::test;

TEST (DetectorTaps, TablesAreSymmetricLowPassesWithTapZeroEmpty)
{
    const auto eco = makeEcoTaps();
    const auto precise = makePreciseTaps();
    auto check = [] (const auto& taps)
    {
        const std::size_t n = taps.size();
        // Tap 0 is zero and taps 1..n-1 mirror about n/2. The sum is taken in long double so the
        // comparison with 1 is not swamped by its own rounding.
        EXPECT_EQ (taps[0], 0.0);
        long double sum = 0.0L;
        for (std::size_t k = 1; k < n; ++k)
        {
            EXPECT_EQ (taps[k], taps[n - k]) << k;
            sum += taps[k];
        }
        EXPECT_NEAR (static_cast<double> (sum), 1.0, 1e-15);
    };
    check (eco);
    check (precise);
    // Pinned values catch any change to the generated tables.
    EXPECT_EQ (eco[16], 0.30668221317371885);
    EXPECT_EQ (eco[1], -8.8076395743453e-05);
    EXPECT_EQ (precise[32], 0.15378673342394086);
    EXPECT_EQ (precise[1], -7.492188499516e-06);
}

TEST (FirDecimator, UnityGainsComeOutAsExactlyOne)
{
    // The fixed summation order is what makes this hold: the Eco sum is one
    // ulp short of 1 and the engine's correction factor restores it.
    const auto eco = makeEcoTaps();
    const auto precise = makePreciseTaps();
    // Eco decimates by 2 and Precise by 4, so each call consumes that many sub-sample gains.
    FirDecimator ecoDecimator (eco.data(), ecoTapCount, 2);
    FirDecimator preciseDecimator (precise.data(), preciseTapCount, 4);
    const double ones[4] = { 1.0, 1.0, 1.0, 1.0 };
    // Across the history's copy-back, which comes after 256 sub-samples.
    for (int call = 0; call < 300; ++call)
    {
        const double e = ecoDecimator.process (ones);
        // Eco gives exactly one ulp below 1, and multiplying by the correction factor gives
        // exactly 1.0.
        ASSERT_EQ (e, std::nextafter (1.0, 0.0)) << call;
        ASSERT_EQ (e * 1.0000000000000002, 1.0);
        ASSERT_EQ (preciseDecimator.process (ones), 1.0) << call;
    }
}

TEST (FirDecimator, SumsTheTapsOverTheNewestGainFirst)
{
    struct Case
    {
        const char* name;
        std::vector<double> taps;
        int factor;
    };
    const auto eco = makeEcoTaps();
    const auto precise = makePreciseTaps();
    const Case cases[] = {
        { "Eco", { eco.begin(), eco.end() }, 2 },
        { "Precise", { precise.begin(), precise.end() }, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int n = static_cast<int> (c.taps.size());
        FirDecimator decimator (c.taps.data(), n, c.factor);

        std::vector<double> g; // every sub-sample gain so far, unity before the start
        unsigned seed = 99u;
        // Past the history's copy-back (after 256 sub-samples) at both factors.
        for (int m = 0; m < 300; ++m)
        {
            std::vector<double> fresh (static_cast<std::size_t> (c.factor));
            for (auto& v : fresh)
            {
                seed = seed * 1664525u + 1013904223u;
                v = static_cast<double> (seed >> 8) / 16777216.0;
            }
            // Tap k weights g[newest - k], so tap 0 meets the first of this call's fresh
            // sub-samples; the later fresh ones enter on subsequent calls.
            const std::size_t newest = g.size(); // index of g(F m)
            g.insert (g.end(), fresh.begin(), fresh.end());

            long double expected = 0.0L;
            for (int k = 0; k < n; ++k)
            {
                const long long i = static_cast<long long> (newest) - k;
                // Positions before the start count as unity gain.
                expected += static_cast<long double> (c.taps[static_cast<std::size_t> (k)]) * (i >= 0 ? g[static_cast<std::size_t> (i)] : 1.0);
            }
            ASSERT_NEAR (decimator.process (fresh.data()), static_cast<double> (expected), 1e-15) << m;
        }
    }
}

TEST (FirDecimator, RejectsTapCountsItCannotSumInOrder)
{
    const double taps[12] = {};
    // Expected to throw invalid_argument for 12 taps at factor 2 and for factor 0 with 8 taps.
    EXPECT_THROW (FirDecimator (taps, 12, 2), std::invalid_argument);
    EXPECT_THROW (FirDecimator (taps, 8, 0), std::invalid_argument);
}

TEST (FloatInterpolatorX2, ImpulseGivesEvenThenOddTapsAndMonoSharesTheLeftHistory)
{
    const auto taps = makeEcoTaps();
    FloatInterpolatorX2 interpolator (taps.data());
    for (int m = 0; m < 20; ++m)
    {
        double frames[4], mono[2];
        // Stereo for the first half, then mono: the left history carries on.
        if (m < 10)
        {
            // A unit impulse on the left at m = 0, and a -1 impulse on the right one sample later
            // at m = 1.
            interpolator.processStereo (m == 0 ? 1.0f : 0.0f, m == 1 ? -1.0f : 0.0f, frames);
            // Each input yields two outputs, the even tap first and the odd tap second, compared
            // with the taps rounded to float.
            const double earlier = m < 16 ? static_cast<float> (taps[static_cast<std::size_t> (2 * m)]) : 0.0;
            const double later = m < 16 ? static_cast<float> (taps[static_cast<std::size_t> (2 * m + 1)]) : 0.0;
            EXPECT_EQ (frames[0], earlier) << m;
            EXPECT_EQ (frames[2], later) << m;
            // The right response is delayed by one sample and negated, so it reads tap 2m - 2.
            const double rightEarlier = m >= 1 ? -static_cast<float> (taps[static_cast<std::size_t> (2 * m - 2)]) : 0.0;
            EXPECT_EQ (frames[1], rightEarlier) << m;
        }
        else
        {
            interpolator.processMono (0.0f, mono);
            // The left impulse response continues unbroken after the switch to mono.
            EXPECT_EQ (mono[0], m < 16 ? static_cast<float> (taps[static_cast<std::size_t> (2 * m)]) : 0.0f) << m;
            EXPECT_EQ (mono[1], m < 16 ? static_cast<float> (taps[static_cast<std::size_t> (2 * m + 1)]) : 0.0f) << m;
        }
    }
}

TEST (DetectorOversampling, ZeroKeyGivesExactlyUnityAlsoAfterAReset)
{
    struct Case
    {
        const char* name;
        CurveSettings curve;
        double attackMs;
    };
    const Case cases[] = {
        { "lowest threshold, widest knee, hardest ratio", { -50.0, 16.0, -1.0, 3.0 }, 5.0 },
        { "crest -6, fast attack", { -50.0, 0.0, -1.0, -6.0 }, 0.02 },
        { "crest 16", { -50.0, 16.0, -0.5, 16.0 }, 100.0 },
    };
    for (const auto& c : cases)
        for (auto entry : allEntries)
        {
            SCOPED_TRACE (std::string (c.name) + ", " + entryName (entry));
            // Each case and entry gets a fresh detector prepared at that entry's rate; time
            // constants are recomputed after attackMs changes.
            DetectorCore d;
            prepareFor (d, entry);
            applyCurve (d, c.curve);
            d.attackMs = c.attackMs;
            d.updateTimeConstants();

            for (int n = 0; n < 2000; ++n)
                ASSERT_EQ (runEntry (d, entry, 0.0, 0.0), 1.0) << n;
            // A silent key sits at the -160 dB floor, lowered further by a positive crest.
            EXPECT_EQ (d.peakLevelDb, -160.0 - std::max (c.curve.peakCrestDb, 0.0));

            // Leave reduction, filter and envelope histories behind, then reset.
            double lowest = 1.0;
            for (int n = 0; n < 2000; ++n)
                lowest = std::min (lowest, runEntry (d, entry, 0.7 * std::sin (0.05 * n), 0.3));
            ASSERT_LT (lowest, 0.9);
            d.reset();
            // After reset the peak path gain reads -60 dB, and silence must again give exactly 1.
            EXPECT_EQ (d.peakPathGainDb, -60.0);
            for (int n = 0; n < 2000; ++n)
                ASSERT_EQ (runEntry (d, entry, 0.0, 0.0), 1.0) << n;
        }
}

TEST (DetectorOversampling, GainLagsTheKeyBySixteenSamples)
{
    // A memoryless gain computer (attack and release far below a sub-sample,
    // crest factor held under 4 dB by a DC bed under the impulse) makes the
    // gain a symmetric function of the interpolated key, so the written gain
    // must be symmetric about the sample that belongs to the impulse.
    constexpr int impulseAt = 9000;
    constexpr double bed = 0.5;      // -6.02 dB, compressed throughout
    constexpr double impulse = 0.15; // keeps the crest factor near 3 dB
    for (auto entry : allEntries)
    {
        SCOPED_TRACE (entryName (entry));
        DetectorCore d;
        prepareFor (d, entry);
        applyCurve (d, { -6.5, 0.0, -1.0, -6.0 });
        // Attack and release of 1e-4 ms are far below a sub-sample at either rate.
        d.attackMs = 1e-4;
        d.peakReleaseMs = 1e-4;
        d.updateTimeConstants();

        std::vector<double> out;
        for (int m = 0; m < impulseAt + 64; ++m)
        {
            const double x = bed + (m == impulseAt ? impulse : 0.0);
            out.push_back (runEntry (d, entry, x, 0.4 * x));
        }

        // The gain written at the impulse's own sample is still the steady value, so nothing
        // arrives early.
        const double steady = out[impulseAt];
        ASSERT_LT (steady, 1.0);
        for (int m = impulseAt - 100; m <= impulseAt; ++m)
            EXPECT_EQ (out[static_cast<std::size_t> (m)], steady) << m;
        // Tap 0 of both tables is zero: the first change is one sample later.
        EXPECT_NE (out[impulseAt + 1], steady);
        // The last change is at +31, and the gain is steady again from +32, so the affected span
        // is centred on +16.
        EXPECT_NE (out[impulseAt + 31], steady);
        for (int m = impulseAt + 32; m < impulseAt + 64; ++m)
            EXPECT_EQ (out[static_cast<std::size_t> (m)], steady) << m;

        const std::size_t centre = impulseAt + 16;
        for (std::size_t j = 1; j < 16; ++j)
        {
            // The gains are symmetric about +16 within 1e-6, the lowest gain is at the centre, and
            // it lies at least 0.01 below steady.
            EXPECT_NEAR (out[centre + j], out[centre - j], 1e-6) << j;
            EXPECT_GT (out[centre + j], out[centre]) << j;
        }
        EXPECT_LT (out[centre], steady - 0.01);
    }
}
