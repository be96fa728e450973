/*
 * Tests DetectorCore against closed-form expectations, using the helpers prepareFor, applyCurve
 * and runEntry over allEntries. A DC key must settle on the static knee curve, with the crest
 * setting shifting either the peak or the RMS level and then selecting or blending the two paths.
 * A mid-band sine must read 4.51 dB lower on RMS than on peak. Attack and release time constants
 * are measured from level steps, and the peak release depends on the crest factor. Linked stereo
 * must equal mono fed the louder channel. Moving the crest mid-run must match, or never undercut,
 * a detector that had the new crest all along.
 */
#include "DetectorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace vlk::dsp;
using namespace vlk::dsp::test;

namespace
{
    constexpr double pi = 3.141592653589793238462643383279502884;

    // The static curve, written as the knee parabola (x + K)^2 / 4K.
    double overDb (double level, double threshold, double knee)
    {
        // The curve is zero below −knee, a parabola across the knee, and linear above it. The
        // parabola meets the line at x = K, since 4K²/4K = K. With a 6 dB knee and x = 0 it gives
        // 36/24 = 1.5 dB.
        const double x = level - threshold;
        if (x < -knee)
            return 0.0;
        if (x < knee)
            return (x + knee) * (x + knee) / (4.0 * knee);
        return x;
    }

    double smootherStep (double w)
    {
        w = std::clamp (w, 0.0, 1.0);
        // The quintic 6w⁵ − 15w⁴ + 10w³ maps 0, 0.5 and 1 to themselves, with flat first and
        // second derivatives at both ends.
        return w * w * w * (6.0 * w * w - 15.0 * w + 10.0);
    }

    struct StaticCase
    {
        const char* name;
        double levelDb;
        CurveSettings curve;
    };

    struct StaticExpectation
    {
        double peakLevel, rmsLevel, peakGain, rmsGain, gain;
    };

    // For a DC key both analytic-signal components equal the key, so the power
    // is 0.354 * 2 * x^2: the RMS level sits 1.5 dB under the peak level.
    StaticExpectation expectedForDc (const StaticCase& c)
    {
        const double peak = c.levelDb;
        // 10·log10(0.708) is about −1.5 dB.
        const double rms = c.levelDb + 10.0 * std::log10 (0.708);
        const double crest = c.curve.peakCrestDb;
        // A crest of zero or more lowers the peak level by the crest; a negative crest lowers the
        // RMS level instead.
        const double p = crest >= 0.0 ? peak - crest : peak;
        const double r = crest >= 0.0 ? rms : rms + crest;
        const double b = overDb (p, c.curve.thresholdDb, c.curve.kneeDb) * c.curve.ratioSlope;
        const double a = overDb (r, c.curve.thresholdDb, c.curve.kneeDb) * c.curve.ratioSlope;
        // A crest of −6 or less leaves only the peak path, and 16 or more leaves only the RMS
        // path.
        if (crest <= -6.0)
            return { p, r, b, 0.0, b };
        if (crest >= 16.0)
            return { p, r, 0.0, a, a };
        const double d = b - a;
        // The blend weight reaches 1 once d ≥ 0.125 dB, giving gain a, and 0 once d ≤ −0.125,
        // giving gain b. For "RMS path 0.05 dB ahead", d ≈ 0.05 gives a weight of about 0.84, so
        // the gain lands about 0.042 dB under b.
        return { p, r, b, a, b - d * smootherStep (0.5 + 4.0 * d) };
    }
} // namespace

TEST (DetectorCore, DcKeySettlesOnTheStaticCurveAtEveryEntryPoint)
{
    const StaticCase cases[] = {
        { "hard knee, RMS path demands more", -10.0, { -20.0, 0.0, -0.5, 8.0 } },
        { "crest -6: peak path alone", -10.0, { -20.0, 0.0, -0.5, -6.0 } },
        { "crest 16: RMS path alone", -10.0, { -20.0, 0.0, -0.5, 16.0 } },
        { "crest 0: peak path demands more", -10.0, { -20.0, 0.0, -0.75, 0.0 } },
        { "crest -3 lowers the RMS level", -10.0, { -20.0, 0.0, -1.0, -3.0 } },
        { "inside the soft knee", -20.0, { -20.0, 6.0, -1.0, 3.0 } },
        { "upper half of the knee, RMS alone", -14.0, { -20.0, 6.0, -1.0, 16.0 } },
        { "below the knee", -30.0, { -20.0, 6.0, -1.0, 3.0 } },
        { "blend zone, RMS path 0.05 dB ahead", -10.0, { -20.0, 0.0, -1.0, 1.55 } },
        { "blend zone, peak path 0.05 dB ahead", -10.0, { -20.0, 0.0, -1.0, 1.45 } },
        { "blend zone, paths level", -10.0, { -20.0, 0.0, -1.0, 1.5 } },
        { "ratio 1:1", -10.0, { -40.0, 0.0, 0.0, 8.0 } },
        { "lowest threshold, widest knee, full limiting", -6.0, { -50.0, 16.0, -1.0, 8.0 } },
    };

    for (const auto& c : cases)
    {
        const auto expected = expectedForDc (c);
        for (auto entry : allEntries)
        {
            SCOPED_TRACE (std::string (c.name) + ", " + entryName (entry));
            DetectorCore d;
            prepareFor (d, entry);
            applyCurve (d, c.curve);
            d.attackMs = 1.5;
            d.peakReleaseMs = 20.0;
            d.rmsReleaseMs = 20.0;
            d.updateTimeConstants();

            const double x = std::pow (10.0, c.levelDb / 20.0);
            double gain = 0.0;
            for (int n = 0; n < 26460; ++n) // 0.3 s
                gain = runEntry (d, entry, x, x);

            // A 0.002 dB tolerance leaves room only for the last bit of settling; the curve itself
            // must be met.
            constexpr double tolDb = 0.002;
            EXPECT_NEAR (toDb (gain), expected.gain, tolDb);
            EXPECT_NEAR (d.peakLevelDb, expected.peakLevel, tolDb);
            EXPECT_NEAR (d.rmsLevelDb, expected.rmsLevel, tolDb);
            EXPECT_NEAR (d.peakPathGainDb, expected.peakGain, tolDb);
            EXPECT_NEAR (d.rmsPathGainDb, expected.rmsGain, tolDb);
            if (c.curve.peakCrestDb <= -6.0)
            {
                // A disabled path must read exactly 0 dB, not merely something close to it.
                EXPECT_EQ (d.rmsPathGainDb, 0.0);
            }
            if (c.curve.peakCrestDb >= 16.0)
            {
                EXPECT_EQ (d.peakPathGainDb, 0.0);
            }
        }
    }
}

TEST (DetectorCore, MidBandSineHasItsRmsLevel4p51DbUnderItsPeak)
{
    struct Case
    {
        double frequency, amplitude;
    };
    const Case cases[] = { { 1000.0, 0.5 }, { 2000.0, 0.05 }, { 3000.0, 1.0 } };
    for (const auto& c : cases)
        for (auto entry : allEntries)
        {
            SCOPED_TRACE (std::to_string (c.frequency) + " Hz, " + entryName (entry));
            DetectorCore d;
            prepareFor (d, entry);
            applyCurve (d, { 0.0, 0.0, 0.0, 8.0 });

            double rmsSum = 0.0, peakMax = -1000.0;
            int n = 0;
            for (int i = 0; i < 44100; ++i)
            {
                const double x = c.amplitude * std::sin (2.0 * pi * c.frequency * i / internalRate);
                runEntry (d, entry, x, 0.5 * x);
                // Averages only the second half second, after settling; the RMS level is averaged
                // because it ripples with the waveform.
                if (i >= 22050)
                {
                    rmsSum += d.rmsLevelDb;
                    peakMax = std::max (peakMax, d.peakLevelDb + 8.0); // undo the crest offset
                    ++n;
                }
            }
            const double amplitudeDb = 20.0 * std::log10 (c.amplitude);
            // 10·log10(0.354) is −4.51 dB.
            EXPECT_NEAR (rmsSum / n, amplitudeDb + 10.0 * std::log10 (0.354), 0.03);
            EXPECT_NEAR (peakMax, amplitudeDb, 0.03);
        }
}

namespace
{
    enum class Path
    {
        peak,
        rms
    };

    struct BallisticsCase
    {
        const char* name;
        Path path;
        bool attack; // a level step up (attack) or down (release)
        double attackMs, releaseMs;
        // Either NaN or the RMS level in dB at which the test holds the power smoother.
        double pinnedRmsDb; // NaN: the RMS integrator runs; else it is held at this level
        double expectedMs;
    };

    constexpr double noPin = std::numeric_limits<double>::quiet_NaN();
    constexpr double detectorRate = 176400.0;
    constexpr double thresholdDb = -60.0;
    constexpr double highDb = -10.0;
    constexpr double lowDb = -50.0;
    // 160 sub-samples per period, so the amplitude can change at a zero crossing.
    constexpr double sineHz = detectorRate / 160.0;

    // Time constant from the 30 % and 80 % crossings of the path gain on its way
    // from `from` to `to`, so a fixed lag in front of the smoothing (the RMS
    // integrator) drops out.
    double measureTimeConstantMs (const std::vector<double>& trace, double from, double to)
    {
        auto crossing = [&] (double fraction)
        {
            for (std::size_t i = 1; i < trace.size(); ++i)
            {
                const double p0 = (trace[i - 1] - from) / (to - from);
                const double p1 = (trace[i] - from) / (to - from);
                if (p1 >= fraction)
                    return (static_cast<double> (i - 1) + (fraction - p0) / (p1 - p0)) / detectorRate * 1000.0;
            }
            // Returns infinity when the fraction is never reached, so the time-constant check
            // fails.
            return std::numeric_limits<double>::infinity();
        };
        // For 1 − e^(−t/τ), the 30 % point falls at −τ·ln 0.7 and the 80 % point at −τ·ln 0.2, so
        // their difference divided by ln(0.7/0.2) gives τ.
        return (crossing (0.8) - crossing (0.3)) / std::log (0.7 / 0.2);
    }
} // namespace

TEST (DetectorCore, AttackAndReleaseTimeConstantsOnLevelSteps)
{
    // Pinned RMS levels set the peak path's crest factor after the step down
    // to lowDb: -52 gives 2 dB (set release), -55 gives 5 dB (half way),
    // -58 gives 8 dB (forced 10 ms).
    const BallisticsCase cases[] = {
        { "peak attack 20 ms", Path::peak, true, 20.0, 100.0, noPin, 20.0 },
        { "peak attack 3 ms", Path::peak, true, 3.0, 100.0, noPin, 3.0 },
        { "peak fast attack 0.5 ms", Path::peak, true, 0.5, 100.0, noPin, 0.5 },
        { "peak fast attack 0.1 ms", Path::peak, true, 0.1, 100.0, noPin, 0.1 },
        { "peak release at crest 2 dB: as set", Path::peak, false, 5.0, 200.0, -52.0, 200.0 },
        { "peak release at crest 5 dB: half way", Path::peak, false, 5.0, 200.0, -55.0, 105.0 },
        { "peak release at crest 8 dB: forced 10 ms", Path::peak, false, 5.0, 200.0, -58.0, 10.0 },
        { "peak release 5 ms at crest 8 dB: still 10 ms", Path::peak, false, 5.0, 5.0, -58.0, 10.0 },
        { "peak release 5 ms at crest 2 dB", Path::peak, false, 5.0, 5.0, -52.0, 5.0 },
        { "fast mode, peak release at crest 2 dB", Path::peak, false, 0.5, 200.0, -52.0, 200.0 },
        { "fast mode, peak release at crest 8 dB", Path::peak, false, 0.5, 200.0, -58.0, 10.0 },
        { "RMS attack 20 ms: 1.3 x 20 + 6", Path::rms, true, 20.0, 100.0, noPin, 32.0 },
        { "RMS attack 60 ms: 1.3 x 60 + 6", Path::rms, true, 60.0, 100.0, noPin, 84.0 },
        { "RMS release 100 ms", Path::rms, false, 20.0, 100.0, noPin, 100.0 },
        { "fast mode, RMS release 300 ms", Path::rms, false, 0.5, 300.0, noPin, 300.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DetectorCore d;
        prepareDetector (d, detectorRate);
        // A crest of −6 isolates the peak path and 16 isolates the RMS path, as in expectedForDc;
        // slope −1 with a hard knee makes the path gain equal −(level − threshold).
        applyCurve (d, { thresholdDb, 0.0, -1.0, c.path == Path::peak ? -6.0 : 16.0 });
        d.attackMs = c.attackMs;
        d.peakReleaseMs = c.releaseMs;
        d.rmsReleaseMs = c.releaseMs;
        d.updateTimeConstants();
        // Attack times below 1 ms select fast mode.
        EXPECT_EQ (d.fastMode, c.attackMs < 1.0);

        if (! std::isnan (c.pinnedRmsDb))
        {
            // Zeroing the input coefficients and setting a1 to 1 holds the power state at y1. It
            // is set from dB over 10 because it stores power.
            d.powerSmoother.b0 = d.powerSmoother.b1 = 0.0;
            d.powerSmoother.a1 = 1.0;
            d.powerSmoother.y1 = std::pow (10.0, c.pinnedRmsDb / 10.0);
        }

        const double beforeDb = c.attack ? lowDb : highDb;
        const double afterDb = c.attack ? highDb : lowDb;
        // The peak path sees a DC key; the RMS path a mid-band sine, whose RMS
        // level lies 4.51 dB under its amplitude.
        const double levelOffset = c.path == Path::peak ? 0.0 : 10.0 * std::log10 (0.354);
        auto key = [&] (double levelDb, int n)
        {
            const double a = std::pow (10.0, levelDb / 20.0);
            return c.path == Path::peak ? a : a * std::sin (2.0 * pi * sineHz * n / detectorRate);
        };
        auto pathGain = [&]
        { return c.path == Path::peak ? d.peakPathGainDb : d.rmsPathGainDb; };

        // The settle length is rounded to whole 160-sample periods, so the step lands on a zero
        // crossing. It is at least 0.2 s, or 12 expected time constants plus 50 ms if that is
        // longer.
        const int settle = 160 * static_cast<int> (detectorRate / 160.0 * std::max (0.2, 12.0 * c.expectedMs / 1000.0 + 0.05));
        double gain;
        for (int n = 0; n < settle; ++n)
        {
            const double x = key (beforeDb, n);
            d.computeGainMono (&gain, &x, 1);
        }
        std::vector<double> trace;
        // Records about four time constants plus 400 sub-samples, which is enough to reach the 80
        // % crossing.
        const int run = static_cast<int> (detectorRate * 4.0 * c.expectedMs / 1000.0) + 400;
        for (int n = 0; n < run; ++n)
        {
            const double x = key (afterDb, settle + n);
            d.computeGainMono (&gain, &x, 1);
            trace.push_back (pathGain());
        }

        // For example, a peak attack runs from −(−50 + 60) = −10 dB to −(−10 + 60) = −50 dB; the
        // RMS path is shifted by a further 4.51 dB.
        const double from = -(beforeDb + levelOffset - thresholdDb);
        const double to = -(afterDb + levelOffset - thresholdDb);
        EXPECT_NEAR (measureTimeConstantMs (trace, from, to), c.expectedMs, 0.01 * c.expectedMs);
    }
}

TEST (DetectorCore, LinkedStereoFollowsTheLouderChannelLikeMono)
{
    // The stereo computer links by the louder channel. Scaling by a power of
    // two is exact, so a quarter-level partner on either side, or an equal
    // or opposite one, leaves every result bit-identical to the mono computer.
    struct Pair
    {
        const char* name;
        double left, right;
    };
    const Pair pairs[] = {
        { "equal channels", 1.0, 1.0 },
        { "opposite channels", 1.0, -1.0 },
        { "quieter right", 1.0, -0.25 },
        { "quieter left", 0.25, 1.0 },
    };
    for (bool precise : { false, true })
        for (const auto& pair : pairs)
        {
            SCOPED_TRACE (std::string (precise ? "Precise, " : "Eco, ") + pair.name);
            const auto monoEntry = precise ? DetectorEntry::preciseMono : DetectorEntry::ecoMono;
            const auto stereoEntry = precise ? DetectorEntry::preciseStereo : DetectorEntry::ecoStereo;
            DetectorCore mono, stereo;
            for (auto* d : { &mono, &stereo })
            {
                // Both detectors are prepared through the mono entry; the stereo one is still
                // driven through stereoEntry below.
                prepareFor (*d, monoEntry);
                applyCurve (*d, { -30.0, 4.0, -0.8, 3.0 });
                d->attackMs = 2.0;
                d->updateTimeConstants();
            }

            unsigned seed = 7u;
            bool reduced = false;
            for (int n = 0; n < 4000; ++n)
            {
                seed = seed * 1664525u + 1013904223u;
                // Loud noise for the first 2000 samples, then quiet, so both attack and release
                // run.
                const double x = (static_cast<double> (seed >> 8) / 16777216.0 - 0.5) * (n < 2000 ? 0.8 : 0.01);
                const double g = runEntry (mono, monoEntry, x, 0.0);
                ASSERT_EQ (runEntry (stereo, stereoEntry, pair.left * x, pair.right * x), g) << n;
                ASSERT_EQ (stereo.peakLevelDb, mono.peakLevelDb) << n;
                ASSERT_EQ (stereo.rmsLevelDb, mono.rmsLevelDb) << n;
                ASSERT_EQ (stereo.peakPathGainDb, mono.peakPathGainDb) << n;
                ASSERT_EQ (stereo.rmsPathGainDb, mono.rmsPathGainDb) << n;
                reduced = reduced || g < 0.9;
            }
            EXPECT_TRUE (reduced);
        }
}

TEST (DetectorCore, ACrestMoveGoesOnFromWhatTheNewSettingsOwnRunHolds)
{
    // Two detectors on one key: one moves the crest at switchAt, the other
    // has the new crest from the start. Where the move ends with neither
    // path shifted (0 dB) both path states are then the other's, bit for
    // bit, and the gains follow once the decimator holds only new ones. At an
    // end the path left alone may keep the reduction in force when that is
    // more, so it never holds less reduction than the end's own run.
    struct Move
    {
        double from, to;
    };
    const Move moves[] = { { 8.0, 0.0 }, { 14.0, 0.0 }, { -3.0, 0.0 }, { -5.0, 0.0 },
                           { 12.0, -6.0 }, { 5.0, -6.0 }, { -2.0, -6.0 }, { -3.0, 16.0 }, { 8.0, 16.0 } };
    // The decimator span is the number of samples after the switch before the output gains must
    // also agree.
    constexpr int switchAt = 3000, decimatorSpan = 64;

    for (const double attackMs : { 2.0, 0.5 })
        for (const auto entry : allEntries)
            for (const auto& move : moves)
            {
                SCOPED_TRACE (entryName (entry) + ", attack " + std::to_string (attackMs) + " ms, crest "
                              + std::to_string (move.from) + " to " + std::to_string (move.to));
                DetectorCore moved, own;
                for (auto* d : { &moved, &own })
                {
                    prepareFor (*d, entry);
                    applyCurve (*d, { -30.0, 4.0, -0.8, d == &moved ? move.from : move.to });
                    d->attackMs = attackMs;
                    d->updateTimeConstants();
                }

                // Only a move to a crest of 0 promises bit-identical path states; other ends only
                // bound the reduction.
                const bool exact = move.to == 0.0;
                unsigned seed = 11u;
                for (int n = 0; n < switchAt + 3000; ++n)
                {
                    if (n == switchAt)
                        moved.peakCrestDb = move.to;
                    seed = seed * 1664525u + 1013904223u;
                    // Loud and quiet stretches, so the two runs' states part.
                    const double level = (n / 700) % 2 == 0 ? 0.8 : 0.05;
                    const double x = (static_cast<double> (seed >> 8) / 16777216.0 - 0.5) * level;
                    const double g = runEntry (moved, entry, x, -0.5 * x);
                    const double expected = runEntry (own, entry, x, -0.5 * x);
                    if (n < switchAt)
                        continue;
                    if (exact)
                    {
                        ASSERT_EQ (moved.peakPathGainDb, own.peakPathGainDb) << n;
                        ASSERT_EQ (moved.rmsPathGainDb, own.rmsPathGainDb) << n;
                        if (n >= switchAt + decimatorSpan)
                        {
                            ASSERT_EQ (g, expected) << n;
                        }
                    }
                    else
                    {
                        // A path gain no higher than the own run's, allowing 1e-9 dB of rounding,
                        // means at least as much reduction is held.
                        ASSERT_LE (moved.peakPathGainDb, own.peakPathGainDb + 1e-9) << n;
                        ASSERT_LE (moved.rmsPathGainDb, own.rmsPathGainDb + 1e-9) << n;
                    }
                }
            }
}
