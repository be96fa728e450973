/*
 * Tests CompressorEngine end to end through EngineFixture, which builds, prepares and resets one
 * engine and then drives it one sample at a time. The fixture picks the oversampled or plain frame
 * calls from usesTwiceRatePath, as the per-block driver would. The tests pin the internal and
 * detector rates for each host rate and quality. They require every path to delay audio by exactly
 * the reported latency when nothing is reduced, and they check the delta, dry/wet and mix formulas
 * against the detector's settled gains. Block processing must match frame processing bit for bit,
 * however the audio is split.
 */
#include "dsp/CompressorEngine.h"
#include "dsp/HalfBandPrototype.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace vlk::dsp;

namespace
{
    constexpr double pi = 3.141592653589793238462643383279502884;

    // Deterministic key signal: a slow sine at 0.013 cycles per sample plus noise from a linear
    // congruential step. The peak magnitude is at most amplitude, since 0.6 + 0.4 = 1. The same
    // seed always gives the same vector, which the bit-exact comparisons depend on.
    std::vector<double> testSignal (std::size_t n, double amplitude, unsigned seed = 7u)
    {
        std::vector<double> x (n);
        unsigned state = seed;
        for (std::size_t i = 0; i < n; ++i)
        {
            // Unsigned arithmetic wraps modulo 2^32, so the sequence is well defined and the same
            // on every platform.
            state = state * 1664525u + 1013904223u;
            // state >> 8 keeps the top 24 bits, so dividing by 2^24 gives [0, 1); the scale and
            // shift then map it to [-1, 1).
            const double noise = (static_cast<double> (state >> 8) / 16777216.0) * 2.0 - 1.0;
            x[i] = amplitude * (0.6 * std::sin (2.0 * pi * 0.013 * static_cast<double> (i)) + 0.4 * noise);
        }
        return x;
    }

    // Stereo drives the frame calls; mono drives the per-sample calls, which also write a gain
    // out-parameter.
    enum class Path
    {
        stereo,
        mono
    };

    struct EngineFixture
    {
        // Each fixture owns a fresh engine, and reset follows prepare, so every test starts from
        // cleared delay lines and detector state.
        explicit EngineFixture (double rate, int quality = 1) :
            engine (std::make_unique<CompressorEngine> (halfBandPrototype().data()))
        {
            engine->prepare (rate, quality);
            engine->reset();
        }

        // Runs the path the per-block driver would pick for this rate.
        void run (Path path, std::vector<double>& left, std::vector<double>& right)
        {
            // Read once per run, because the path is fixed when prepare is called at the fixture's
            // rate.
            const bool twice = engine->usesTwiceRatePath();
            for (std::size_t n = 0; n < left.size(); ++n)
            {
                if (path == Path::stereo)
                {
                    if (twice)
                        engine->processStereoFrameOversampled (left[n], right[n]);
                    else
                        engine->processStereoFrame (left[n], right[n]);
                }
                else
                {
                    // Receives the gain the mono calls write; run discards it.
                    double gain = 0.0;
                    if (twice)
                        engine->processMonoSampleOversampled (left[n], right[n], &gain);
                    else
                        engine->processMonoSample (left[n], right[n], &gain);
                }
            }
        }

        // The threshold sits 40 dB down with a hard knee and slope -0.9, so test signals peaking
        // near 0.9 are driven tens of dB over threshold and clearly reduced.
        void compressHard()
        {
            engine->setThreshold (-40.0);
            engine->setKnee (0.0);
            engine->setRatioSlope (-0.9);
        }

        std::unique_ptr<CompressorEngine> engine;
    };

    struct RateCase
    {
        double rate;
        std::size_t latency;
    };

    // Expected latency in samples for each host rate. It is 184 below 70 kHz and 16 from 70 kHz
    // up; 69999 and 70000 pin the switch point.
    const RateCase rateCases[] = {
        { 44100.0, 184 },
        { 48000.0, 184 },
        { 69999.0, 184 },
        { 70000.0, 16 },
        { 88200.0, 16 },
        { 96000.0, 16 },
        { 192000.0, 16 },
    };
} // namespace

// Rates below 96 kHz are doubled internally (44.1 kHz gives 88.2 kHz), while 96 kHz stays as it
// is. The detector runs at twice the internal rate at quality 0 and four times it at quality 1,
// for example 88200 × 4 = 352800.
TEST (CompressorEngine, RatesFollowTheHostRateAndQuality)
{
    struct Case
    {
        double rate;
        int quality;
        double internal, detector;
    };
    const Case cases[] = {
        { 44100.0, 1, 88200.0, 352800.0 },
        { 48000.0, 0, 96000.0, 192000.0 },
        { 48000.0, 1, 96000.0, 384000.0 },
        { 96000.0, 0, 96000.0, 192000.0 },
        { 96000.0, 1, 96000.0, 384000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        EngineFixture f (c.rate, c.quality);
        EXPECT_EQ (f.engine->getInternalRate(), c.internal);
        EXPECT_EQ (f.engine->getDetectorRate(), c.detector);
    }
}

// Covers every rate case, both qualities, both paths, and bypass on and off, so that 56 engines
// are checked.
TEST (CompressorEngine, EveryPathDelaysByTheReportedLatency)
{
    // Bypass, and no gain reduction (the delta is then exactly 0): the output
    // is the input delayed by exactly the reported latency, bit for bit, on
    // every path, at every rate and quality.
    for (const auto& rc : rateCases)
        for (int quality : { 0, 1 })
            for (Path path : { Path::stereo, Path::mono })
                for (bool bypass : { true, false })
                {
                    SCOPED_TRACE (std::to_string (rc.rate) + " q" + std::to_string (quality) + (path == Path::mono ? " mono" : " stereo")
                                  + (bypass ? " bypass" : ""));
                    EngineFixture f (rc.rate, quality);
                    EXPECT_EQ (f.engine->getLatencySamples(), rc.latency);
                    EXPECT_EQ (CompressorEngine::latencyForRate (rc.rate), rc.latency);
                    f.engine->setBypass (bypass);
                    f.engine->setThreshold (10.0); // far above the signal
                    f.engine->setRatioSlope (-0.5);

                    const auto inL = testSignal (600, 0.5, 1u), inR = testSignal (600, 0.3, 2u);
                    auto l = inL, r = inR;
                    f.run (path, l, r);
                    for (std::size_t n = 0; n < l.size(); ++n)
                    {
                        // Until latency samples have been pushed, the delay line still holds its
                        // cleared zeros.
                        const double eL = n >= rc.latency ? inL[n - rc.latency] : 0.0;
                        const double eR = n >= rc.latency ? inR[n - rc.latency] : 0.0;
                        // ASSERT_EQ demands exact equality, so any rounding in the dry path would
                        // fail here.
                        ASSERT_EQ (l[n], eL) << n;
                        ASSERT_EQ (r[n], eR) << n;
                    }
                }
}

// First block: delta on with no reduction must give exact zeros on both channels. Second block:
// dry/wet mode 1 at fraction 1 must give only the delayed input times the output gain, with dry
// gain and makeup having no effect.
TEST (CompressorEngine, DeltaBelowThresholdIsSilentAndDryWetAtOneIsDry)
{
    for (const auto& rc : rateCases)
        for (Path path : { Path::stereo, Path::mono })
        {
            SCOPED_TRACE (std::to_string (rc.rate) + (path == Path::mono ? " mono" : " stereo"));
            {
                EngineFixture f (rc.rate);
                f.engine->setDelta (true);
                f.engine->setThreshold (10.0);
                auto l = testSignal (400, 0.5), r = testSignal (400, 0.5, 3u);
                f.run (path, l, r);
                for (std::size_t n = 0; n < l.size(); ++n)
                {
                    ASSERT_EQ (l[n], 0.0) << n;
                    ASSERT_EQ (r[n], 0.0) << n; // the passing channel is silenced too
                }
            }
            {
                EngineFixture f (rc.rate);
                f.compressHard();
                f.engine->setDryMixMode (1);
                f.engine->setDryFraction (1.0);
                f.engine->setDryGain (0.7);
                f.engine->setOutputGain (0.5);
                f.engine->setMakeupGain (3.0);
                const auto in = testSignal (600, 0.9);
                auto l = in, r = in;
                f.run (path, l, r);
                // Starts at latency, because earlier outputs are the delay line's zeros;
                // ASSERT_DOUBLE_EQ allows a few ulps for the gain multiply.
                for (std::size_t n = rc.latency; n < l.size(); ++n)
                    ASSERT_DOUBLE_EQ (l[n], 0.5 * in[n - rc.latency]) << n;
            }
        }
}

// At 96 kHz the latency is 16, which is where the offset below comes from.
TEST (CompressorEngine, GainMeetsTheAudioItWasMeasuredOn)
{
    // processStereoSample applies the gain written for key sample m to the
    // audio of sample m - 16, which is the key sample the detector measured.
    EngineFixture f (96000.0);
    f.compressHard();
    const auto x = testSignal (500, 0.9);
    for (std::size_t m = 0; m < x.size(); ++m)
    {
        // The right channel is the negated left, so both channels have the same magnitude and one
        // linked gain applies to both.
        double l = x[m], r = -x[m], gain = 0.0;
        f.engine->processStereoSample (l, r, &gain, x[m], -x[m]);
        const double audio = m >= 16 ? x[m - 16] : 0.0;
        // The call returns the delta, gain × audio − audio. For example, gain 0.5 on audio 0.8
        // gives 0.4 − 0.8 = −0.4.
        ASSERT_DOUBLE_EQ (l, gain * audio - audio) << m;
        ASSERT_DOUBLE_EQ (r, -(gain * audio - audio)) << m;
    }
}

TEST (CompressorEngine, OutputMixModes)
{
    // A steady loud sine at 96 kHz with the gain settled: check each mix
    // formula against the delayed input and the measured gain.
    struct Case
    {
        const char* name;
        int mode;
        double dryGain, dryFraction, makeup, out;
        bool delta;
    };
    const Case cases[] = {
        { "dry mix off", 0, 0.0, 0.0, 2.0, 0.5, false },
        { "dry mix on", 0, 0.25, 0.0, 1.5, 1.0, false },
        { "dry wet half", 1, 0.9, 0.5, 2.0, 0.8, false },
        { "delta", 0, 0.25, 0.0, 2.0, 0.5, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineFixture f (96000.0);
        f.compressHard();
        f.engine->setDryMixMode (c.mode);
        f.engine->setDryGain (c.dryGain);
        f.engine->setDryFraction (c.dryFraction);
        f.engine->setMakeupGain (c.makeup);
        f.engine->setOutputGain (c.out);
        f.engine->setDelta (c.delta);

        // 20000 samples is about 0.21 s at 96 kHz, which is long enough for the gain to settle on
        // the steady sine.
        std::vector<double> in (20000), l (in.size()), r (in.size());
        for (std::size_t n = 0; n < in.size(); ++n)
            in[n] = l[n] = r[n] = 0.8 * std::sin (2.0 * pi * 1000.0 / 96000.0 * static_cast<double> (n));
        f.run (Path::stereo, l, r);

        // Takes the lower of the two path gains in dB, which means more reduction, and converts it
        // to a linear factor.
        const double g = std::pow (10.0, f.engine->getDetector().rmsPathGainDb < f.engine->getDetector().peakPathGainDb
                                             ? f.engine->getDetector().rmsPathGainDb / 20.0
                                             : f.engine->getDetector().peakPathGainDb / 20.0);
        // Requires more than 6 dB of reduction, so that the mix formulas give measurably different
        // results.
        ASSERT_LT (g, 0.5);
        const std::size_t n = in.size() - 1;
        // The dry sample that lines up with output n, taken 16 samples back because of the 96 kHz
        // latency.
        const double d = in[n - 16];
        const double deltaValue = (g - 1.0) * d;
        double expected;
        // Delta ignores dry gain and scales wet minus dry. Mode 0 adds dry × dryGain to the
        // made-up wet signal. Mode 1 crossfades: with g = 0.3, d = 0.5, fraction 0.5, makeup 2 and
        // out 0.8, the result is (0.25 + 0.5 × 0.15 × 2) × 0.8 = 0.32.
        if (c.delta)
            expected = deltaValue * c.out * c.makeup;
        else if (c.mode == 0)
            expected = (d * c.dryGain + (d + deltaValue) * c.makeup) * c.out;
        else
            expected = (d * c.dryFraction + (1.0 - c.dryFraction) * (d + deltaValue) * c.makeup) * c.out;
        // The settled gain still ripples slightly with the waveform.
        EXPECT_NEAR (l[n], expected, 0.01);
    }
}

// At rest the level meters read −70 dB and the gain meters read 0 dB, that is, no reduction.
TEST (CompressorEngine, MetersStartAtRestAndFollowTheDetector)
{
    EngineFixture f (44100.0);
    EXPECT_EQ (f.engine->getPeakLevelMeter(), -70.0);
    EXPECT_EQ (f.engine->getRmsLevelMeter(), -70.0);
    EXPECT_EQ (f.engine->getPeakGainMeter(), 0.0);
    EXPECT_EQ (f.engine->getRmsGainMeter(), 0.0);

    f.compressHard();
    std::vector<double> l (44100), r (44100);
    for (std::size_t n = 0; n < l.size(); ++n)
        l[n] = r[n] = 0.5 * std::sin (2.0 * pi * 2000.0 / 44100.0 * static_cast<double> (n));
    f.run (Path::stereo, l, r);
    EXPECT_GT (f.engine->getRmsLevelMeter(), -20.0);
    // The two gain meters together must show more than 10 dB of reduction after one second of a
    // loud sine.
    EXPECT_LT (f.engine->getPeakGainMeter() + f.engine->getRmsGainMeter(), -10.0);

    // Silence: the meters recover slowly (300 ms), not at once.
    std::fill (l.begin(), l.end(), 0.0);
    std::fill (r.begin(), r.end(), 0.0);
    // 4410 samples is 0.1 s at 44.1 kHz, shorter than the 300 ms recovery, so the meter must have
    // fallen but must not yet be back at −70.
    l.resize (4410);
    r.resize (4410);
    const double before = f.engine->getRmsLevelMeter();
    f.run (Path::stereo, l, r);
    EXPECT_LT (f.engine->getRmsLevelMeter(), before);
    EXPECT_GT (f.engine->getRmsLevelMeter(), -70.0);
}

// 44.1 kHz takes the twice-rate path, so the oversampled call is used directly. The quality switch
// happens mid-stream at sample 500 without a reset.
TEST (CompressorEngine, QualitySwitchKeepsTheDelayLines)
{
    EngineFixture f (44100.0, 1);
    const auto in = testSignal (1000, 0.4);
    auto l = in, r = in;
    f.engine->setThreshold (10.0);
    for (std::size_t n = 0; n < 500; ++n)
        f.engine->processStereoFrameOversampled (l[n], r[n]);
    f.engine->setQuality (0);
    // Quality 0 halves the detector rate from 352800 to 176400; the internal rate stays at 88200.
    EXPECT_EQ (f.engine->getDetectorRate(), 176400.0);
    for (std::size_t n = 500; n < in.size(); ++n)
        f.engine->processStereoFrameOversampled (l[n], r[n]);
    // The dry path carries on without a gap: no gain reduction, so the output is the delayed input.
    for (std::size_t n = 500; n < in.size(); ++n)
        ASSERT_EQ (l[n], in[n - 184]) << n;
}

// Runs one engine frame by frame and a second through block calls, then compares all outputs and
// two of the meters for exact equality.
TEST (CompressorEngine, SameOutputForAnySplitIntoBlocks)
{
    // The host's block length and the parameter interval decide where the
    // engine's blocks end; the output must not depend on it.
    struct Case
    {
        double rate;
        int quality;
        Path path;
    };
    const Case cases[] = {
        { 44100.0, 1, Path::stereo },
        { 44100.0, 0, Path::stereo },
        { 96000.0, 1, Path::stereo },
        { 96000.0, 0, Path::stereo },
        { 48000.0, 1, Path::mono },
        { 48000.0, 0, Path::mono },
        { 88200.0, 1, Path::mono },
    };
    // A mixed split, then every host block length the benchmark sweeps
    // (each leaves other remainders after the whole vector registers).
    const std::vector<std::vector<unsigned>> splitPatterns = {
        { 32, 1, 5, 32, 17, 2, 31, 9, 32, 3 },
        { 1 },
        { 2 },
        { 3 },
        { 4 },
        { 7 },
        { 8 },
        { 12 },
        { 15 },
        { 16 },
        { 24 },
        { 31 },
        { 32 },
        { 33 },
        { 64 },
        { 100 },
        { 512 },
        { 4096 },
    };

    for (const auto& c : cases)
        for (const auto& splits : splitPatterns)
        {
            SCOPED_TRACE (std::to_string (c.rate) + " quality " + std::to_string (c.quality)
                          + (c.path == Path::mono ? " mono" : " stereo") + ", blocks of " + std::to_string (splits[0])
                          + (splits.size() > 1 ? " and others" : ""));
            const auto inL = testSignal (2500, 0.8), inR = testSignal (2500, 0.3, 11u);

            EngineFixture frames (c.rate, c.quality), blocks (c.rate, c.quality);
            for (auto* f : { &frames, &blocks })
            {
                f->compressHard();
                // 0.7 ms is below the 1 ms boundary at which the detector switches into fast mode.
                f->engine->setAttackTime (0.7); // the fast-mode smoothers as well
            }

            auto l1 = inL, r1 = inR;
            frames.run (c.path, l1, r1);

            auto l2 = inL, r2 = inR;
            for (std::size_t start = 0, b = 0; start < l2.size(); ++b)
            {
                // The split pattern repeats cyclically, and the last block is clipped to the
                // samples that remain.
                const auto n = static_cast<unsigned> (std::min<std::size_t> (splits[b % splits.size()], l2.size() - start));
                if (c.path == Path::stereo)
                    blocks.engine->processStereoBlock (l2.data() + start, r2.data() + start, n);
                else
                    blocks.engine->processMonoBlock (l2.data() + start, r2.data() + start, n);
                start += n;
            }

            bool reduced = false;
            for (std::size_t n = 0; n < l1.size(); ++n)
            {
                ASSERT_EQ (l2[n], l1[n]) << n;
                ASSERT_EQ (r2[n], r1[n]) << n;
                // A coarse check that compression engaged: it compares against the input 200
                // samples earlier, which is past either latency, 184 or 16, so the samples do not
                // line up exactly.
                reduced = reduced || std::abs (l1[n]) < 0.5 * std::abs (inL[n > 200 ? n - 200 : 0]);
            }
            EXPECT_TRUE (reduced);
            // The meter state must not depend on the split either.
            EXPECT_EQ (blocks.engine->getPeakGainMeter(), frames.engine->getPeakGainMeter());
            EXPECT_EQ (blocks.engine->getRmsLevelMeter(), frames.engine->getRmsLevelMeter());
        }
}
