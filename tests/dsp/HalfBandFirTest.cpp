/*
 * Tests the symmetric half-band prototype and the filters built on it. Free helpers give the
 * prototype's zero-phase response in dB. Other helpers run signals through an up-sampler, a
 * matching down-sampler and a decimator in double, stereo and float forms, so a round trip can be
 * compared with its delayed input. The prototype tests check listed taps, symmetry, zero odd taps
 * and band edges. The filter tests check delay, DC gain, passband sines, float against double, and
 * reset.
 */
#include "dsp/HalfBandFir.h"
#include "dsp/HalfBandPrototype.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vlk::dsp;

namespace
{
    constexpr double pi = 3.141592653589793238462643383279502884;

    // Zero-phase magnitude of the prototype at f (in units of the doubled rate).
    double prototypeGainDb (double f)
    {
        const auto& h = halfBandPrototype();
        // A filter symmetric about tap halfBandCentre has a real response: the centre tap plus
        // twice each mirrored tap times cos(2πfk). At f = 0 this is the plain tap sum, 1 for a
        // unit-gain design.
        double sum = h[halfBandCentre];
        for (int k = 1; k <= halfBandCentre; ++k)
            sum += 2.0 * h[static_cast<std::size_t> (halfBandCentre + k)] * std::cos (2.0 * pi * f * k);
        return 20.0 * std::log10 (std::abs (sum));
    }

    double maxAbsGainDbOver (double from, double to)
    {
        double worst = 0.0;
        // Scans in steps of 0.0001 and keeps the largest deviation from 0 dB in either direction;
        // the 1e-12 keeps the end point in range despite rounding accumulated in f.
        for (double f = from; f <= to + 1e-12; f += 0.0001)
            worst = std::max (worst, std::abs (prototypeGainDb (f)));
        return worst;
    }

    double maxGainDbOver (double from, double to)
    {
        // Starts far below any stopband level so the first sample always replaces it, and samples
        // twice as densely as the passband scan.
        double worst = -1000.0;
        for (double f = from; f <= to + 1e-12; f += 0.00005)
            worst = std::max (worst, prototypeGainDb (f));
        return worst;
    }

    // Runs x through a double up-sampler (gain 2), unity deltas, and the matching decimator.
    std::vector<double> upDownDouble (const std::vector<double>& x)
    {
        HalfBandFir up, down;
        // The up-sampler gets gain 2 because zero-stuffing halves the level; the down-sampler
        // keeps unity so the round trip as a whole is unity.
        up.init (halfBandPrototype().data(), 2.0);
        down.init (halfBandPrototype().data(), 1.0);
        HalfBandDecimator decimator;
        std::vector<double> y;
        for (double v : x)
        {
            double a, b;
            up.upsample (v, a, b);
            y.push_back (decimator.process (down, a, b));
        }
        return y;
    }

    std::vector<double> upDownStereo (const std::vector<double>& x, int channel)
    {
        StereoHalfBandFir up, down;
        up.init (halfBandPrototype().data(), 2.0);
        down.init (halfBandPrototype().data(), 1.0);
        StereoHalfBandDecimator decimator;
        std::vector<double> y;
        for (double v : x)
        {
            // The other channel carries -0.5 times the signal, so any leak between the two lanes
            // would show in the checked channel.
            StereoSample in = channel == 0 ? StereoSample { v, -0.5 * v } : StereoSample { -0.5 * v, v };
            StereoSample a, b;
            up.upsample (in, a, b);
            const StereoSample out = decimator.process (down, a, b);
            y.push_back (channel == 0 ? out.left : out.right);
        }
        return y;
    }

    std::vector<double> upDownFloat (const std::vector<double>& x)
    {
        FloatHalfBandFir up, down;
        // The float filters take no gain argument and read the 352-entry table instead of the
        // prototype.
        up.init (halfBandTable352().data());
        down.init (halfBandTable352().data());
        std::vector<double> y;
        for (double v : x)
        {
            double a, b;
            up.upsample (v, a, b);
            y.push_back (down.downsample (a, b));
        }
        return y;
    }

    std::vector<double> impulse (std::size_t length, std::size_t at = 0)
    {
        std::vector<double> x (length, 0.0);
        x[at] = 1.0;
        return x;
    }

    std::vector<double> sine (std::size_t length, double cyclesPerSample, double amplitude)
    {
        std::vector<double> x (length);
        for (std::size_t n = 0; n < length; ++n)
            x[n] = amplitude * std::sin (2.0 * pi * cyclesPerSample * static_cast<double> (n) + 0.3);
        return x;
    }

    std::size_t argMaxAbs (const std::vector<double>& y)
    {
        // Only a strictly larger magnitude replaces best, so ties keep the earliest index.
        std::size_t best = 0;
        for (std::size_t i = 1; i < y.size(); ++i)
            if (std::abs (y[i]) > std::abs (y[best]))
                best = i;
        return best;
    }
} // namespace

TEST (HalfBandPrototype, MatchesTheListedTaps)
{
    const auto& h = halfBandPrototype();
    struct Listed
    {
        int index;
        double value;
    };
    const Listed listed[] = {
        { 175, 0.5000000300904629 },
        { 0, -1.01854804531e-07 },
        { 2, 2.04948159506e-07 },
        { 4, -3.53022044674e-07 },
        { 6, 5.5805231475e-07 },
        { 170, 0.06336570147693733 },
        { 172, -0.10592529078227172 },
        { 174, 0.3182505277493147 },
    };
    for (const auto& t : listed)
    {
        SCOPED_TRACE (t.index);
        // The outer taps are listed with 12 significant digits only.
        const double tolerance = t.index <= 6 ? 5e-12 : 1e-12;
        EXPECT_NEAR (h[static_cast<std::size_t> (t.index)] / t.value, 1.0, tolerance);
        // Tap i must equal tap 350 - i, so the centre at 175 mirrors onto itself.
        EXPECT_EQ (h[static_cast<std::size_t> (t.index)], h[static_cast<std::size_t> (350 - t.index)]);
    }
}

TEST (HalfBandPrototype, IsAUnitGainHalfBand)
{
    const auto& h = halfBandPrototype();
    double sum = 0.0;
    for (int i = 0; i < halfBandTaps; ++i)
    {
        sum += h[static_cast<std::size_t> (i)];
        // Every odd tap except the centre must be exactly zero, which is what makes the design
        // half-band.
        if (i % 2 == 1 && i != halfBandCentre)
        {
            EXPECT_EQ (h[static_cast<std::size_t> (i)], 0.0) << i;
        }
    }
    // The tap sum is the DC gain.
    EXPECT_NEAR (sum, 1.0, 1e-15);

    const auto& table = halfBandTable352();
    // The 352-entry table is the prototype moved up one index behind a leading zero.
    EXPECT_EQ (table[0], 0.0);
    EXPECT_EQ (table[176], h[175]);
}

TEST (HalfBandPrototype, ResponseOfTheBindingTaps)
{
    // The binding taps fix the response; the band edges are a little wider
    // than a round-number design target would suggest.
    EXPECT_LT (maxAbsGainDbOver (0.0, 0.2401), 0.001);
    EXPECT_LT (maxAbsGainDbOver (0.0, 0.2405), 0.0025);
    // At a quarter of the doubled rate a half-band passes half the amplitude: 20·log10(0.5) ≈
    // -6.02 dB.
    EXPECT_NEAR (prototypeGainDb (0.25), -6.02, 0.005);
    // The stopband limit tightens as the scan starts further above the 0.25 transition point.
    EXPECT_LT (maxGainDbOver (0.261, 0.5), -116.5);
    EXPECT_LT (maxGainDbOver (0.2665, 0.5), -120.0);
    EXPECT_LT (maxGainDbOver (0.271, 0.5), -122.0);
}

TEST (HalfBandFir, UpDownImpulseReturnsAtUnitGainAfter176Samples)
{
    // The round trip is the half-band filtered by itself: its peak sits 176
    // host samples late, it is symmetric about that sample, and it sums to 1.
    const auto check = [] (const std::vector<double>& y, double tolerance)
    {
        const std::size_t peak = argMaxAbs (y);
        EXPECT_EQ (peak, 176u);
        double sum = 0.0;
        for (double v : y)
            sum += v;
        EXPECT_NEAR (sum, 1.0, tolerance);
        // ASSERT returns from the lambda at the first asymmetric pair instead of reporting up to
        // 176 failures.
        for (std::size_t k = 1; k <= 176; ++k)
            ASSERT_NEAR (y[176 + k], y[176 - k], tolerance) << k;
    };
    const auto x = impulse (400, 0);
    {
        SCOPED_TRACE ("double");
        check (upDownDouble (x), 2e-7);
    }
    {
        SCOPED_TRACE ("stereo left");
        check (upDownStereo (x, 0), 2e-7);
    }
    {
        SCOPED_TRACE ("stereo right");
        check (upDownStereo (x, 1), 2e-7);
    }
    {
        SCOPED_TRACE ("float");
        // The float path is allowed ten times the error of the double paths.
        check (upDownFloat (x), 2e-6);
    }
}

TEST (HalfBandFir, DcGivesTheCentreAndEvenTapSums)
{
    HalfBandFir up;
    up.init (halfBandPrototype().data(), 2.0);
    double a = 0.0, b = 0.0;
    // 400 inputs fill the up-sampler's history, so both outputs hold their steady DC values.
    for (int n = 0; n < 400; ++n)
        up.upsample (1.0, a, b);

    const auto& h = halfBandPrototype();
    double evenSum = 0.0;
    for (int i = 0; i < 176; ++i)
        evenSum += h[static_cast<std::size_t> (2 * i)];
    // With constant input one output phase sees only the centre tap and the other only the even
    // taps, each doubled by the gain. The taps sum to 1 and the centre is 0.50000003, so the even
    // taps sum to 0.49999997 and b is 0.99999994.
    EXPECT_DOUBLE_EQ (a, 2.0 * h[175]);
    EXPECT_NEAR (b, 2.0 * evenSum, 1e-15);
    EXPECT_NEAR (a, 1.00000006, 1e-8);
    EXPECT_NEAR (b, 0.99999994, 1e-8);
}

TEST (HalfBandFir, SinesBelowPoint45PassUpAndDownWithinTheRipple)
{
    for (double f : { 0.001, 0.05, 0.2, 0.33, 0.45 })
    {
        SCOPED_TRACE (f);
        const auto x = sine (4000, f, 0.8);
        const auto y = upDownDouble (x);
        const auto yf = upDownFloat (x);
        double worst = 0.0, worstFloat = 0.0;
        // Starting at 1000 skips the start-up transient; the output lags the input by 176 host
        // samples.
        for (std::size_t n = 1000; n < x.size(); ++n)
        {
            worst = std::max (worst, std::abs (y[n] - x[n - 176]));
            worstFloat = std::max (worstFloat, std::abs (yf[n] - x[n - 176]));
        }
        // Two passes through a filter flat within 0.001 dB: 0.8 * (10^(0.002/20) - 1) is about 1.9e-4.
        EXPECT_LT (worst, 1.9e-4);
        // Float rounding may add up to 1e-5 on top of the ripple bound.
        EXPECT_LT (worstFloat, 1.9e-4 + 1e-5);
    }
}

TEST (HalfBandFir, FloatAgreesWithDoubleWithinSinglePrecision)
{
    const auto x = sine (3000, 0.0731, 0.9);
    HalfBandFir up;
    FloatHalfBandFir upFloat;
    up.init (halfBandPrototype().data(), 2.0);
    upFloat.init (halfBandTable352().data());
    for (double v : x)
    {
        double a, b, af, bf;
        up.upsample (v, a, b);
        upFloat.upsample (v, af, bf);
        // Each up-sampler output is compared on its own, before a second stage adds its rounding.
        ASSERT_NEAR (af, a, 2e-6);
        ASSERT_NEAR (bf, b, 2e-6);
    }

    const auto y = upDownDouble (x);
    const auto yf = upDownFloat (x);
    for (std::size_t n = 0; n < x.size(); ++n)
        ASSERT_NEAR (yf[n], y[n], 2e-6) << n;
}

TEST (HalfBandFir, ResetClearsTheHistories)
{
    HalfBandFir up;
    FloatHalfBandFir upFloat;
    up.init (halfBandPrototype().data(), 2.0);
    upFloat.init (halfBandTable352().data());
    double a, b;
    for (double v : sine (500, 0.1, 1.0))
    {
        up.upsample (v, a, b);
        upFloat.upsample (v, a, b);
    }
    // After reset, zero input must give exact zeros; any history left from the sine would show as
    // a non-zero output.
    up.reset();
    upFloat.reset();
    for (int n = 0; n < 400; ++n)
    {
        up.upsample (0.0, a, b);
        ASSERT_EQ (a, 0.0);
        ASSERT_EQ (b, 0.0);
        upFloat.upsample (0.0, a, b);
        ASSERT_EQ (a, 0.0);
        ASSERT_EQ (b, 0.0);
    }
}
