/*
 * Checks how parameter changes reach the engine's settings and detector fields, and how display
 * values and the key-filter curve are served to an editor. The fixture prepares a processor at
 * 44100 Hz with blocks of 512. change() sets a parameter and then calls parameterChanged under the
 * callback lock, so each check reads engine fields right after the mapping has run.
 * sectionMagnitude() gives the analytic response that the served curve is compared with. The last
 * test swaps in a processor whose hand-over clock steps once per look, and runs an audio thread
 * against an editor thread that exchanges requests and replies.
 */
#include "ProductTestSupport.h"

#include <atomic>
#include <complex>
#include <thread>

using namespace ProductTest;

namespace
{
    class ParameterMapping : public ProcessorFixture
    {
    protected:
        // Preparing delivers the default preset to the engine, which the first test checks field
        // by field.
        void SetUp() override
        {
            ProcessorFixture::SetUp();
            processor = makeProcessor();
            processor->prepareToPlay (44100.0, 512);
        }

        // Sets a parameter and delivers it the way the dispatch does.
        void change (int index, double value)
        {
            // The lock is held only around parameterChanged, so the mapping cannot run in the
            // middle of a processBlock call.
            setParameter (*processor, index, value);
            const juce::ScopedLock lock (processor->getCallbackLock());
            processor->parameterChanged (index);
        }

        const Engine& engine() const { return processor->getEngine(); }

        std::unique_ptr<VelkorinTemplateAudioProcessor> processor;
    };

    // |H| of one section y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2 at normalised frequency fn.
    double sectionMagnitude (const vlk::dsp::BiquadSection& s, double fn)
    {
        // z1 is e^(-j 2 pi fn) and z2 is its square. The denominator subtracts a1 and a2 because
        // the recursion adds a1 y1 and a2 y2. At fn = 0, z1 = 1, so the value is |b0 + b1 + b2| /
        // |1 - a1 - a2|, the DC gain.
        const std::complex<double> z1 = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * fn);
        const std::complex<double> z2 = z1 * z1;
        return std::abs ((s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 - s.a1 * z1 - s.a2 * z2));
    }
}

TEST_F (ParameterMapping, PreparingDeliversTheDefaultPresetToTheEngine)
{
    const auto& e = engine();
    // Times reach the detector divided by ln(10) / 2, about 1.1513, so the default attack of 6 ms
    // is stored as about 5.21.
    const double divisor = std::log (10.0) / 2.0;

    EXPECT_EQ (e.getSettings().threshold, 0.0);
    EXPECT_EQ (e.getSettings().knee, 1.0);
    EXPECT_EQ (e.getDetector().kneeDb, 1.0);
    // thresholdMinusKneeDb is the threshold minus the knee: 0 - 1 = -1.
    EXPECT_EQ (e.getDetector().thresholdMinusKneeDb, -1.0);
    EXPECT_EQ (e.getDetector().peakCrestDb, 3.0);
    EXPECT_EQ (e.getDetector().ratioSlope, -0.5);
    EXPECT_DOUBLE_EQ (e.getDetector().attackMs, 6.0 / divisor);
    EXPECT_DOUBLE_EQ (e.getDetector().peakReleaseMs, 80.0 / divisor);
    EXPECT_DOUBLE_EQ (e.getDetector().rmsReleaseMs, 220.0 / divisor);
    EXPECT_EQ (e.getSettings().makeupGain, 1.0);
    EXPECT_EQ (e.getSettings().dryGain, 0.0);
    EXPECT_EQ (e.getSettings().dryFraction, 1.0);
    EXPECT_EQ (e.getSettings().dryMixMode, 0);
    EXPECT_EQ (e.getSettings().outputGain, 1.0);
    EXPECT_EQ (e.getSettings().keyFilterFrequency, 100.0);
    EXPECT_EQ (e.getSettings().keyFilterSlope, 1.4125299453735352);
    EXPECT_EQ (e.getSettings().stereoDiff, (double) 0.8f);
    EXPECT_FALSE (e.getSettings().delta);
    EXPECT_FALSE (e.getSettings().bypass);
    EXPECT_EQ (e.getSettings().quality, 1);
    EXPECT_EQ (processor->getChannelMode(), 1);
}

TEST_F (ParameterMapping, RatioSlopeFollowsTheTwoHalvesOfTheRatioLaw)
{
    struct Case
    {
        double ratio, slope;
    };
    // Up to a ratio of 2 the slope is 1/ratio - 1, so 1.5 gives -0.3333. Above 2 the cases pin
    // -0.85 at 4 and -1 at 7. Both halves meet at -0.5 for a ratio of 2.
    const Case cases[] = {
        { 1.1, 1.0 / 1.1 - 1.0 },
        { 1.5, 1.0 / 1.5 - 1.0 },
        { 2.0, -0.5 },
        { 4.0, -0.85 },
        { 7.0, -1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ratio);
        change (Table::ratio, c.ratio);
        // The slider position is kept in single precision.
        EXPECT_NEAR (engine().getDetector().ratioSlope, c.slope, 1e-7);
        // Exact equality with its own float rounding shows that the stored slope holds only float
        // values, which is why the check above allows 1e-7.
        EXPECT_EQ (engine().getDetector().ratioSlope, (double) (float) engine().getDetector().ratioSlope);
    }

    // The ratio joins the knee block: threshold and knee are rewritten.
    change (Table::threshold, -20.0);
    change (Table::softKnee, 6.0);
    // With a threshold of -20 and a knee of 6, -20 - 6 = -26. These values are set after the ratio
    // changes, so the knee block is recomputed from the current threshold and knee.
    EXPECT_EQ (engine().getDetector().thresholdMinusKneeDb, -26.0);
    EXPECT_EQ (engine().getDetector().kneeDb, 6.0);
}

TEST_F (ParameterMapping, TimesGainsAndSwitchesReachTheirEngineFields)
{
    change (Table::attack, 10.0);
    // 10 ms divided by ln(10) / 2 gives 8.6859; 1.151292546497023 below is that same divisor.
    EXPECT_NEAR (engine().getDetector().attackMs, 8.6859, 1e-4);
    change (Table::releasePeak, 1000.0);
    EXPECT_NEAR (engine().getDetector().peakReleaseMs, 1000.0 / 1.151292546497023, 1e-9);
    change (Table::releaseRms, 20.0);
    EXPECT_NEAR (engine().getDetector().rmsReleaseMs, 20.0 / 1.151292546497023, 1e-12);

    change (Table::makeUp, 6.0);
    // Gains are converted from dB as 10^(dB / 20): 6 dB gives about 1.9953, and -20 dB gives 0.1.
    EXPECT_NEAR (engine().getSettings().makeupGain, std::pow (10.0, 6.0 / 20.0), 1e-12);
    change (Table::outGain, -20.0);
    EXPECT_NEAR (engine().getSettings().outputGain, 0.1, 1e-12);

    // Dry mix at its minimum ("off") is exactly silent, not -60 dB.
    change (Table::dryMix, -60.0);
    EXPECT_EQ (engine().getSettings().dryGain, 0.0);
    // Just above the minimum the ordinary dB conversion applies, so only -60 itself maps to 0.
    change (Table::dryMix, -59.9);
    EXPECT_NEAR (engine().getSettings().dryGain, std::pow (10.0, -59.9 / 20.0), 1e-12);
    change (Table::dryMix, 0.0);
    EXPECT_NEAR (engine().getSettings().dryGain, 1.0, 1e-12);

    // Dry/wet is inverted: 100 % is fully wet.
    change (Table::dryWet, 100.0);
    EXPECT_EQ (engine().getSettings().dryFraction, 0.0);
    change (Table::dryWet, 0.0);
    EXPECT_EQ (engine().getSettings().dryFraction, 1.0);
    change (Table::dryWet, 25.0);
    // dryFraction is 1 - percent / 100, so 25 % gives 0.75.
    EXPECT_EQ (engine().getSettings().dryFraction, 0.75);

    change (Table::dryMixMode, 1.0);
    EXPECT_EQ (engine().getSettings().dryMixMode, 1);
    change (Table::keyStereoDiff, 50.0);
    // The key stereo difference goes from a percentage to a fraction: 50 gives 0.5.
    EXPECT_EQ (engine().getSettings().stereoDiff, 0.5);
    change (Table::delta, 1.0);
    EXPECT_TRUE (engine().getSettings().delta);
    change (Table::bypass, 1.0);
    EXPECT_TRUE (engine().getSettings().bypass);
    change (Table::peakCrest, -6.0);
    EXPECT_EQ (engine().getDetector().peakCrestDb, -6.0);

    // Each channel mode from 0 to 5 reaches the processor unchanged.
    for (int mode = 0; mode <= 5; ++mode)
    {
        change (Table::mode, mode);
        EXPECT_EQ (processor->getChannelMode(), mode);
    }
}

TEST_F (ParameterMapping, KeyFilterFrequencyIsSinglePrecisionAndSetsBothFiltersAnOctaveApart)
{
    change (Table::keyHPFrequency, 333.3);
    // The engine keeps the value that the float 333.3f holds, not the double 333.3.
    EXPECT_EQ (engine().getSettings().keyFilterFrequency, (double) 333.3f);

    const double rate = engine().getInternalRate();
    // Reference filters are set up from that float value: the mid filter at f / rate and the side
    // filter at 2 f / rate, an octave higher. Exact coefficient matches show the engine used the
    // same inputs.
    vlk::dsp::KeyHighPass mid, side;
    mid.setup ((double) 333.3f / rate, engine().getSettings().keyFilterSlope);
    side.setup (2.0 * (double) 333.3f / rate, engine().getSettings().keyFilterSlope);

    for (int i = 0; i < vlk::dsp::KeyHighPass::shelfCount; ++i)
    {
        EXPECT_EQ (engine().getKeyFilterMid().getShelf (i).b0, mid.getShelf (i).b0);
        EXPECT_EQ (engine().getKeyFilterSide().getShelf (i).a1, side.getShelf (i).a1);
    }
}

TEST_F (ParameterMapping, SlopeStepsSelectTheirFactorsAndUnknownStepsChangeNothing)
{
    // Expected slope factor for each step from 0 to 3, indexed by step.
    const double factors[] = { 1.0, 1.4125299453735352, 1.9952600002288818, 3.9810709953308105 };

    for (int step = 0; step < 4; ++step)
    {
        change (Table::keyHPSlope, step);
        EXPECT_EQ (engine().getSettings().keyFilterSlope, factors[step]) << step;
    }

    // A step the product does not know (the range widened beyond 0-3) leaves
    // the slope and the filters alone.
    const auto shelfBefore = engine().getKeyFilterMid().getShelf (0).b0;
    // Widening the range lets step 4 be stored. The slope then keeps factors[3] from the last loop
    // step, and the shelf coefficients stay as they were.
    processor->getParamManager().getParameter (Table::keyHPSlope)->setMinMax (0.0, 5.0);
    change (Table::keyHPSlope, 4.0);
    ASSERT_EQ (processor->getParamManager().getParameter (Table::keyHPSlope)->getIntValue(), 4);
    EXPECT_EQ (engine().getSettings().keyFilterSlope, factors[3]);
    EXPECT_EQ (engine().getKeyFilterMid().getShelf (0).b0, shelfBefore);
}

TEST_F (ParameterMapping, QualityChangeKeepsEveryDelayAndHistory)
{
    // With the Bypass parameter on, the output is the dry line: whatever the
    // lines hold before the switch must come out after it.
    change (Table::bypass, 1.0);
    // Channel 0 holds 0.01, 0.02, ... 1.00 and channel 1 holds the same values negated, so any
    // lost or shifted sample shows.
    juce::AudioBuffer<double> ramp (2, 100);
    for (int i = 0; i < 100; ++i)
        ramp.setSample (0, i, (i + 1) * 0.01), ramp.setSample (1, i, -(i + 1) * 0.01);
    render (*processor, ramp);

    change (Table::quality, 0.0);
    EXPECT_EQ (engine().getSettings().quality, 0);
    // Quality 0 sets the detector rate to twice 88200, that is 176400 Hz, while the host rate
    // stays at 44100.
    EXPECT_DOUBLE_EQ (engine().getDetector().detectorRate, 2.0 * 88200.0);
    EXPECT_DOUBLE_EQ (engine().getHostRate(), 44100.0);

    juce::AudioBuffer<double> next (2, 184);
    next.clear();
    // A silent block long enough to flush out the whole ramp.
    render (*processor, next);

    for (int i = 84; i < 184; ++i)
    {
        // Ramp sample j comes out at position j + 84 of this block, 184 samples after it went in:
        // next[84] is 0.01 and next[183] is 1.00. Samples are compared exactly, so any change to
        // them across the switch fails.
        ASSERT_EQ (next.getSample (0, i), (i - 84 + 1) * 0.01) << i;
        ASSERT_EQ (next.getSample (1, i), -(i - 84 + 1) * 0.01) << i;
    }
}

TEST_F (ParameterMapping, DisplayOnlyParametersAndOutOfRangeIndicesChangeNothing)
{
    const auto before = engine().getSettings().threshold;
    const auto modeBefore = processor->getChannelMode();

    // Indices 19 to 21 are display-only parameters, and -1 and 1000 lie outside the table; none
    // may change the engine or the channel mode.
    for (int index : { 19, 20, 21, -1, 1000 })
    {
        const juce::ScopedLock lock (processor->getCallbackLock());
        processor->parameterChanged (index);
    }

    EXPECT_EQ (engine().getSettings().threshold, before);
    EXPECT_EQ (processor->getChannelMode(), modeBefore);
}

//==============================================================================
TEST_F (ParameterMapping, DisplayValuesServeFlagsMetersAndNothingForUnknownIds)
{
    juce::AudioBuffer<double> block (2, 64);
    block.clear();
    // The render with the extra true argument leaves hostBypass reporting true; the plain render
    // further down reports false.
    render (*processor, block, true);

    EXPECT_TRUE (processor->getValue (DisplayValueId::hostBypass).isBool());
    EXPECT_TRUE ((bool) processor->getValue (DisplayValueId::hostBypass));
    EXPECT_FALSE ((bool) processor->getValue (DisplayValueId::monoBus));

    // After reset and silence the level meters rest at -70 and the gain meters at 0.
    EXPECT_TRUE (processor->getValue (DisplayValueId::peakLevel).isDouble());
    EXPECT_EQ ((double) processor->getValue (DisplayValueId::peakLevel), -70.0);
    EXPECT_EQ ((double) processor->getValue (DisplayValueId::rmsLevel), -70.0);
    EXPECT_EQ ((double) processor->getValue (DisplayValueId::peakPathGain), 0.0);
    EXPECT_EQ ((double) processor->getValue (DisplayValueId::rmsPathGain), 0.0);

    // Ids without a display value give a void var rather than a default.
    for (int id : { 7, 8, -1, 1000 })
        EXPECT_TRUE (processor->getValue (id).isVoid()) << id;

    // A loud signal moves the meters: the levels rise, the gain falls.
    change (Table::threshold, -40.0);
    juce::AudioBuffer<double> loud (2, 4096);
    for (int i = 0; i < 4096; ++i)
    {
        const double x = 0.8 * std::sin (0.05 * i);
        loud.setSample (0, i, x);
        loud.setSample (1, i, x);
    }
    render (*processor, loud);
    EXPECT_FALSE ((bool) processor->getValue (DisplayValueId::hostBypass));
    EXPECT_GT ((double) processor->getValue (DisplayValueId::peakLevel), -10.0);
    EXPECT_GT ((double) processor->getValue (DisplayValueId::rmsLevel), -20.0);
    // Together the two path gains must reduce the signal by more than 3 dB.
    EXPECT_LT ((double) processor->getValue (DisplayValueId::peakPathGain)
                   + (double) processor->getValue (DisplayValueId::rmsPathGain),
               -3.0);
}

TEST_F (ParameterMapping, KeyFilterCurveMatchesTheAnalyticMagnitudeOncePerRequest)
{
    struct Case
    {
        double frequency;
        int slope;
        double rate;
    };
    // Each case sets a corner frequency, a slope step and a host rate; slope step 0 is exempt from
    // the cut check further down.
    const Case cases[] = { { 100.0, 1, 44100.0 }, { 25.0, 3, 48000.0 }, { 500.0, 2, 96000.0 }, { 80.0, 0, 44100.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.frequency) + " Hz, slope " + juce::String (c.slope) + ", " + juce::String (c.rate));
        processor->prepareToPlay (c.rate, 512);
        change (Table::keyHPFrequency, c.frequency);
        change (Table::keyHPSlope, c.slope);

        const auto curve = processor->getValue (DisplayValueId::keyFilterCurve);
        ASSERT_TRUE (curve.isArray());
        ASSERT_EQ (curve.size(), 90);

        // Host rates below 70 kHz run internally at twice the rate: 44100 gives 88200 and 48000
        // gives 96000, while 96000 stays as it is.
        const double internalRate = c.rate < 70000.0 ? 2.0 * c.rate : c.rate;
        const auto& filter = engine().getKeyFilterMid();

        for (int k = 0; k < 90; ++k)
        {
            // Point k lies at 10 * 10^(k / 40) Hz, forty points per decade: k = 0 is 10 Hz, k = 40
            // is 100 Hz, k = 80 is 1 kHz, and k = 89 is about 1679 Hz.
            const double fn = 10.0 * std::pow (10.0, k / 40.0) / internalRate;
            // The expected value is the high-pass section's magnitude multiplied by the magnitude
            // of every shelf section.
            double expected = sectionMagnitude (filter.getHighPass(), fn);

            for (int s = 0; s < vlk::dsp::KeyHighPass::shelfCount; ++s)
                expected *= sectionMagnitude (filter.getShelf (s), fn);

            ASSERT_TRUE (curve[k].isDouble());
            // A relative tolerance of 1e-9, with a floor of 1e-12 for points deep in the stop
            // band.
            EXPECT_NEAR ((double) curve[k], expected, 1e-9 * expected + 1e-12) << k;
        }

        // Well above the corner the filter passes; far below it cuts by the slope.
        EXPECT_NEAR ((double) curve[89], 1.0, 0.05);
        if (c.slope > 0)
        {
            EXPECT_LT ((double) curve[0], 0.9);
        }

        // Served once; a second request gets nothing until the editor asks again.
        EXPECT_TRUE (processor->getValue (DisplayValueId::keyFilterCurve).isVoid());
        {
            const juce::ScopedLock lock (processor->getCallbackLock());
            // Control 0 with an empty value, sent under the callback lock, makes the curve
            // available for exactly one more request.
            processor->setValue (0, {});
        }
        EXPECT_TRUE (processor->getValue (DisplayValueId::keyFilterCurve).isArray());
        EXPECT_TRUE (processor->getValue (DisplayValueId::keyFilterCurve).isVoid());
    }

    // Controls with other ids do nothing.
    processor->setValue (3, 1.0);
    EXPECT_TRUE (processor->getValue (DisplayValueId::keyFilterCurve).isVoid());
}

TEST_F (ParameterMapping, ACurveHandedOutStaysIntactWhileTheNextTwoAreServed)
{
    change (Table::keyHPFrequency, 100.0);
    const auto first = processor->getValue (DisplayValueId::keyFilterCurve);
    ASSERT_TRUE (first.isArray());
    // Keeps the first array and its lowest point; the two later changes and requests must not
    // write into that array.
    const double firstLow = first[0];

    for (double f : { 300.0, 500.0 })
    {
        change (Table::keyHPFrequency, f);
        ASSERT_TRUE (processor->getValue (DisplayValueId::keyFilterCurve).isArray());
    }

    EXPECT_EQ ((double) first[0], firstLow);
}

namespace
{
    // The hand-over clock moves on a millisecond each time the client looks
    // at it (it waits at least that long between looks), so the client's
    // limits hold on this clock however long a busy machine stalls a thread.
    class SteppedClockProcessor : public VelkorinTemplateAudioProcessor
    {
    public:
        // Reads the tick count without advancing it, so the test can count how many looks
        // receiveReplies made.
        juce::uint32 now() const { return ticks.load(); }

    protected:
        // Each look advances the clock by one millisecond.
        juce::uint32 handOverClockMs() const override { return ++ticks; }

    private:
        // Mutable, so that the const clock method can advance it.
        mutable std::atomic<juce::uint32> ticks { 0 };
    };
}

TEST_F (ParameterMapping, AnEditorThreadReceivesFreshValuesWhileAudioRuns)
{
    auto stepped = std::make_unique<SteppedClockProcessor>();
    // A reference taken before the move, because processor then holds the object only as a
    // VelkorinTemplateAudioProcessor, which has no now().
    const auto& clock = *stepped;
    processor = std::move (stepped);
    // Prepared after the swap, because SetUp prepared only the processor it replaced.
    processor->prepareToPlay (44100.0, 512);
    std::atomic<bool> stop { false };

    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> block (2, 512);
        int n = 0;

        while (! stop.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    block.setSample (ch, i, 0.5f * (float) std::sin (0.03 * (n * 512 + i)));

            render (*processor, block);
            ++n;
            // The pause leaves the editor thread room between blocks; the stepped clock does not
            // depend on it.
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        } });

    // Control 0, sent before the loop, lets round 0 receive the curve.
    ASSERT_TRUE (processor->sendControl (0, {}));

    for (int round = 0; round < 20; ++round)
    {
        // Requests ids 0 to 6; ids 0 to 5 must each be answered in every round.
        for (int id = 0; id <= 6; ++id)
            processor->requestValue (id);

        const auto start = clock.now();
        processor->receiveReplies();
        const auto elapsed = clock.now() - start;
        // Fewer than 1100 ticks means receiveReplies looked at the clock fewer than 1100 times,
        // about 1.1 s on this clock, however slowly the real threads ran.
        EXPECT_LT (elapsed, 1100u);

        for (int id = 0; id <= 5; ++id)
        {
            juce::var value;
            ASSERT_TRUE (processor->takeValue (id, value)) << "round " << round << ", id " << id;
            EXPECT_FALSE (value.isVoid());
        }

        juce::var curve;
        if (round == 0)
        {
            ASSERT_TRUE (processor->takeValue (DisplayValueId::keyFilterCurve, curve));
            EXPECT_EQ (curve.size(), 90);
        }
        else
        {
            // No control is sent after the one before the loop, so later requests get no curve, as
            // in the once-per-request test.
            EXPECT_FALSE (processor->takeValue (DisplayValueId::keyFilterCurve, curve));
        }
    }

    stop.store (true);
    audio.join();
}
