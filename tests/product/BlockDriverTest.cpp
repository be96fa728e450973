/*
 * Checks the processor's block-driving layer against a reference engine that is fed one sample at
 * a time. The comparisons cover every channel mode, layout, sample rate, setting and factory
 * preset, uneven host block sizes, the float path, host bypass and the Bypass parameter with their
 * latency, invalid input samples, periodic update counts and heap use on the audio thread. In the
 * fixture, SetUp creates a fresh processor for each test. prepare() sets the layout, applies
 * settings and calls prepareToPlay, and process() cuts the input into blocks and renders them in
 * place. Tests call prepare() again before each run so that every run starts from a freshly
 * prepared processor.
 */
#include "ProductTestSupport.h"
#include "support/HeapAllocationCounter.h"

#include <limits>

// The HeapAllocationCounter::Watch checks in AudioThreadWorkAllocatesNothing use the counter this
// macro defines.
VLK_DEFINE_HEAP_ALLOCATION_COUNTER

using namespace ProductTest;

namespace
{
    // Indexed by mode 0 to 5; mode -1 stands for the mono bus and is never used as an index,
    // because every use is guarded by monoLayout.
    const char* const modeNames[] = { "Mono", "Stereo", "Sum", "Diff", "Left", "Right" };

    class BlockDriver : public ProcessorFixture
    {
    protected:
        void SetUp() override
        {
            // The base SetUp runs first, so makeProcessor is only called once the base fixture is
            // ready.
            ProcessorFixture::SetUp();
            processor = makeProcessor();
        }

        // Prepares the processor with a layout and settings; every setting
        // reaches the engine in the preparation's full dispatch.
        void prepare (const Settings& s, double rate, bool monoLayout, int blockSize = 512)
        {
            // An ASSERT inside a void helper only returns from prepare, not from the test, so on
            // failure the settings and prepareToPlay are skipped while the caller carries on.
            ASSERT_TRUE (setLayout (*processor, monoLayout ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo()));
            applySettings (*processor, s);
            processor->prepareToPlay (rate, blockSize);
        }

        // The input delayed by the latency (silence before it), routed as the
        // channel mode routes an uncompressed signal.
        static void expectDelayedPassThrough (const std::vector<std::vector<double>>& output,
                                              const std::vector<std::vector<double>>& input,
                                              int latency, int mode, bool monoLayout, size_t from)
        {
            // Checking starts at `from`, so callers can skip the first latency samples; with 0,
            // those leading samples must be exact silence.
            for (size_t i = from; i < output[0].size(); ++i)
            {
                const bool early = (int) i < latency;
                const double l = early ? 0.0 : input[0][i - (size_t) latency];
                // A mono layout has no second input, so r counts as 0 and only output[0] is
                // checked.
                const double r = early || monoLayout ? 0.0 : input[1][i - (size_t) latency];
                const double m = (l + r) * 0.5, sd = (l - r) * 0.5;

                double expectedLeft = l, expectedRight = r;
                // Mode 0 (Mono) copies the left channel to the right; modes 1, 4 and 5 pass l and
                // r unchanged.
                if (mode == 0) expectedRight = l;
                // ASSERT_EQ compares exactly, so Sum and Diff expect the mid/side round trip with
                // its rounding (m + sd, m - sd) rather than l and r taken directly.
                if (mode == 2 || mode == 3)
                {
                    expectedLeft = m + sd;
                    expectedRight = m - sd;
                }

                ASSERT_EQ (output[0][i], expectedLeft) << i;
                if (! monoLayout)
                {
                    ASSERT_EQ (output[1][i], expectedRight) << i;
                }
            }
        }

        // Processes the channels in blocks of the given sizes (cycled).
        std::vector<std::vector<double>> process (std::vector<std::vector<double>> channels,
                                                  const std::vector<int>& blockSizes, bool bypassed = false)
        {
            const int total = (int) channels[0].size();
            const int numChannels = (int) channels.size();

            // Block sizes are cycled by b modulo the list length, and the last block is cut to
            // what remains; for example, {512} over 6000 samples gives 11 blocks of 512 and one of
            // 368.
            for (int start = 0, b = 0; start < total; ++b)
            {
                const int n = std::min (blockSizes[(size_t) b % blockSizes.size()], total - start);
                // Each block gets a buffer of exactly n samples, so the processor sees the host
                // length that was asked for.
                juce::AudioBuffer<double> block (numChannels, n);

                for (int ch = 0; ch < numChannels; ++ch)
                    block.copyFrom (ch, 0, channels[(size_t) ch].data() + start, n);

                render (*processor, block, bypassed);

                // The output goes back over the same positions in `channels`; that is a by-value
                // copy, so the caller's input stays untouched.
                for (int ch = 0; ch < numChannels; ++ch)
                    std::copy (block.getReadPointer (ch), block.getReadPointer (ch) + n, channels[(size_t) ch].data() + start);

                start += n;
            }

            return channels;
        }

        static std::vector<std::vector<double>> processReference (const Settings& s, double rate, int mode,
                                                                  std::vector<std::vector<double>> channels)
        {
            auto engine = makeReference (s, rate);
            // The same 70 kHz split decides the latency checked in
            // HostBypassDelaysEveryModeByTheReportedLatency: 184 samples below it and 16 above.
            const bool twiceRate = rate < 70000.0;
            const bool stereo = channels.size() == 2;
            // The state reset stays at every 512 samples whatever block sizes process() used for
            // the output being compared.
            const int blockSize = 512;
            double state = 0.0;

            for (size_t i = 0; i < channels[0].size(); ++i)
            {
                // The single-channel state starts at 0 in every host block.
                if (i % blockSize == 0)
                    state = 0.0;

                double l = channels[0][i];
                double r = stereo ? channels[1][i] : 0.0;
                // Mode -1 is passed for mono input, and r (0 in that case) is only written back
                // for stereo.
                referenceFrame (*engine, stereo ? mode : -1, twiceRate, l, r, state);
                channels[0][i] = l;

                if (stereo)
                    channels[1][i] = r;
            }

            return channels;
        }

        // Each channel's signal comes from makeSignal with its own channel index and the shared
        // seed.
        static std::vector<std::vector<double>> makeInput (int numChannels, int numSamples, double rate, unsigned seed = 1)
        {
            std::vector<std::vector<double>> channels;

            for (int ch = 0; ch < numChannels; ++ch)
                channels.push_back (makeSignal (numSamples, rate, ch, seed));

            return channels;
        }

        static void expectEqual (const std::vector<std::vector<double>>& actual,
                                 const std::vector<std::vector<double>>& expected)
        {
            // Sizes are taken from `expected`, so `actual` must have at least as many channels and
            // samples; the first mismatch stops the check and reports its channel and sample.
            for (size_t ch = 0; ch < expected.size(); ++ch)
                for (size_t i = 0; i < expected[ch].size(); ++i)
                    ASSERT_EQ (actual[ch][i], expected[ch][i]) << "channel " << ch << ", sample " << i;
        }

        // Replaced in every test by SetUp; tests that need a differently derived processor create
        // their own.
        std::unique_ptr<VelkorinTemplateAudioProcessor> processor;
    };

    // Exposes the framework's round-robin counter, which every periodic update advances by 32.
    struct UpdateCountingProcessor : VelkorinTemplateAudioProcessor
    {
        // Integer division turns the counter into a count of updates.
        int updates() const { return roundRobinCounter / 32; }
    };
}

//==============================================================================
TEST_F (BlockDriver, OutputEqualsTheEngineDrivenDirectlyForEveryModeLayoutRateAndSetting)
{
    struct Named
    {
        const char* name;
        Settings settings;
    };
    // Each variant changes compressing() in a few fields and is named after what it sets; every
    // variant runs at both rates and in every mode.
    std::vector<Named> settings;
    settings.push_back ({ "compressing", compressing() });
    {
        auto s = compressing();
        s.quality = 0;
        s.keyHPSlope = 3;
        s.keyStereoDiff = 0.0;
        s.peakCrest = 16.0;
        settings.push_back ({ "eco, RMS only", s });
    }
    {
        auto s = compressing();
        s.dryMix = -12.0;
        s.outGain = -3.0;
        s.keyHPSlope = 0;
        s.peakCrest = -6.0;
        settings.push_back ({ "dry mix, peak only", s });
    }
    {
        auto s = compressing();
        s.dryMixMode = 1;
        s.dryWet = 50.0;
        settings.push_back ({ "dry wet", s });
    }
    {
        auto s = compressing();
        s.delta = true;
        settings.push_back ({ "delta", s });
    }
    {
        auto s = compressing();
        s.bypass = true;
        settings.push_back ({ "bypass parameter", s });
    }

    const int numSamples = 6000;

    for (const double rate : { 44100.0, 96000.0 })
    {
        for (const auto& named : settings)
        {
            // Mode -1 runs the mono bus with s.mode forced to 1; modes 0 to 5 run on a stereo bus.
            for (int mode = -1; mode <= 5; ++mode)
            {
                const bool monoLayout = mode < 0;
                SCOPED_TRACE (juce::String (named.name) + ", " + (monoLayout ? "mono bus" : modeNames[mode]) + ", "
                              + juce::String (rate));

                auto s = named.settings;
                s.mode = monoLayout ? 1 : mode;
                prepare (s, rate, monoLayout);
                // Confirms the layout actually took effect before the outputs are compared.
                ASSERT_EQ (processor->isMonoBus(), monoLayout);

                const auto input = makeInput (monoLayout ? 1 : 2, numSamples, rate);
                // Blocks of 512 line up with the reference's state reset every 512 samples.
                const auto actual = process (input, { 512 });
                expectEqual (actual, processReference (s, rate, s.mode, input));
            }
        }
    }
}

TEST_F (BlockDriver, EveryFactoryPresetMatchesTheEngineDrivenDirectly)
{
    for (int slot = 0; slot < Table::factoryPresetCount; ++slot)
    {
        SCOPED_TRACE (processor->getProgramName (slot));
        processor->setCurrentProgram (slot);

        // The preset's values, as the parameters hold them.
        auto& params = processor->getParamManager();
        // Fields not read from parameters keep Settings defaults, and the reference is given mode
        // 1.
        Settings s;
        s.threshold = params.getParameter (Table::threshold)->getValue();
        s.peakCrest = params.getParameter (Table::peakCrest)->getValue();
        s.knee = params.getParameter (Table::softKnee)->getValue();
        s.ratio = params.getParameter (Table::ratio)->getValue();
        s.attack = params.getParameter (Table::attack)->getValue();
        s.releasePeak = params.getParameter (Table::releasePeak)->getValue();
        s.releaseRms = params.getParameter (Table::releaseRms)->getValue();
        s.makeUp = params.getParameter (Table::makeUp)->getValue();
        s.outGain = params.getParameter (Table::outGain)->getValue();
        s.keyHPFrequency = params.getParameter (Table::keyHPFrequency)->getValue();
        // The slope is an integer choice, so it is read with getIntValue.
        s.keyHPSlope = params.getParameter (Table::keyHPSlope)->getIntValue();
        s.keyStereoDiff = params.getParameter (Table::keyStereoDiff)->getValue();

        // prepare() isn't used here, because applySettings would overwrite the preset's values.
        ASSERT_TRUE (setLayout (*processor, juce::AudioChannelSet::stereo()));
        processor->prepareToPlay (48000.0, 512);

        // The seed is slot + 3, so each preset is driven by a different input.
        const auto input = makeInput (2, 5000, 48000.0, (unsigned) slot + 3);
        const auto actual = process (input, { 512 });
        expectEqual (actual, processReference (s, 48000.0, 1, input));
    }
}

TEST_F (BlockDriver, BlocksOfAnySizeGiveTheSameOutput)
{
    auto s = compressing();
    const auto input = makeInput (2, 9000, 44100.0);

    prepare (s, 44100.0, false);
    // One 9000-sample block is the baseline that every split must reproduce exactly.
    const auto whole = process (input, { 9000 });
    expectEqual (whole, processReference (s, 44100.0, 1, input));

    prepare (s, 44100.0, false);
    // The sizes add up to 4780 per cycle, so the second cycle ends with 4096 cut down to 3536.
    expectEqual (process (input, { 1, 7, 32, 100, 513, 31, 4096 }), whole);

    // Every host block length the benchmark sweeps, in both qualities.
    for (const int quality : { 1, 0 })
    {
        s.quality = quality;
        prepare (s, 44100.0, false);
        // Each quality gets its own one-block baseline, because the qualities are not expected to
        // match each other.
        const auto reference = process (input, { 9000 });
        for (const int blockSize : { 1, 2, 3, 4, 7, 8, 12, 15, 16, 24, 31, 32, 33, 64, 100, 512, 4096 })
        {
            SCOPED_TRACE ("quality " + std::to_string (quality) + ", blocks of " + std::to_string (blockSize));
            // The prepared block size matches the host block each time.
            prepare (s, 44100.0, false, blockSize);
            expectEqual (process (input, { blockSize }), reference);
        }
    }
    // Quality goes back to 1 for the float check below.
    s.quality = 1;

    // Float blocks longer than the prepared block size go through in pieces.
    prepare (s, 44100.0, false, 256);
    std::vector<std::vector<double>> floatOutput (2, std::vector<double> (input[0].size()));
    std::vector<std::vector<double>> roundedInput = input;

    // Rounding the input to float first means the reference sees exactly what the float buffer
    // carries.
    for (auto& channel : roundedInput)
        for (auto& x : channel)
            x = (double) (float) x;

    // Blocks of 1000 are longer than the prepared 256.
    for (int start = 0; start < 9000; start += 1000)
    {
        juce::AudioBuffer<float> block (2, 1000);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 1000; ++i)
                block.setSample (ch, i, (float) roundedInput[(size_t) ch][(size_t) (start + i)]);

        render (*processor, block);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 1000; ++i)
                floatOutput[(size_t) ch][(size_t) (start + i)] = block.getSample (ch, i);
    }

    const auto expected = processReference (s, 44100.0, 1, roundedInput);
    // The float output must equal the reference's double result rounded to float, sample for
    // sample.
    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < expected[0].size(); ++i)
            ASSERT_EQ (floatOutput[(size_t) ch][i], (double) (float) expected[(size_t) ch][i]) << ch << ", " << i;
}

//==============================================================================
TEST_F (BlockDriver, HostBypassDelaysEveryModeByTheReportedLatency)
{
    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0 })
    {
        for (int mode = -1; mode <= 5; ++mode)
        {
            const bool monoLayout = mode < 0;
            SCOPED_TRACE ((monoLayout ? juce::String ("mono bus") : juce::String (modeNames[mode])) + ", " + juce::String (rate));
            auto s = compressing();
            s.mode = monoLayout ? 1 : mode;
            prepare (s, rate, monoLayout);

            const int latency = processor->getLatencySamples();
            // 184 samples below 70 kHz and 16 above, for every mode and layout.
            ASSERT_EQ (latency, rate < 70000.0 ? 184 : 16);

            const auto input = makeInput (monoLayout ? 1 : 2, 3000, rate);
            // Every block is host-bypassed, and checking from 0 requires silence for the first
            // `latency` samples.
            const auto output = process (input, { 512 }, true);
            EXPECT_TRUE (processor->isHostBypassed());

            expectDelayedPassThrough (output, input, latency, s.mode, monoLayout, 0);
        }
    }
}

TEST_F (BlockDriver, TogglingHostBypassOrTheBypassParameterKeepsTheTiming)
{
    // A quiet signal is not compressed, so processing passes it delayed and
    // untouched; every toggle must continue the same delayed signal.
    Settings s;
    // Settings is reused across iterations, so mode and bypass are set again each time.
    s.threshold = 0.0;

    for (const double rate : { 44100.0, 96000.0 })
    {
        for (int mode = -1; mode <= 5; ++mode)
        {
            const bool monoLayout = mode < 0;
            SCOPED_TRACE ((monoLayout ? juce::String ("mono bus") : juce::String (modeNames[mode])) + ", " + juce::String (rate));
            s.mode = monoLayout ? 1 : mode;
            s.bypass = false;
            prepare (s, rate, monoLayout, 256);
            const int latency = processor->getLatencySamples();

            // 24 blocks of 256 give 6144 samples, eight of each phase.
            auto input = makeInput (monoLayout ? 1 : 2, 256 * 24, rate);
            for (auto& channel : input)
                for (auto& x : channel)
                    x *= 0.01; // about -40 dBFS

            auto output = input;
            const int numChannels = (int) input.size();

            for (int b = 0; b < 24; ++b)
            {
                // Blocks cycle through: processed, host-bypassed, Bypass parameter on.
                const int phase = b % 3;
                // Phases 0 and 1 turn the parameter off again after a phase-2 block.
                setParameter (*processor, Table::bypass, phase == 2 ? 1.0 : 0.0);

                juce::AudioBuffer<double> block (numChannels, 256);
                for (int ch = 0; ch < numChannels; ++ch)
                    block.copyFrom (ch, 0, input[(size_t) ch].data() + b * 256, 256);

                // Phase 1 (blocks 1, 4, 7 and so on) is rendered host-bypassed.
                render (*processor, block, phase == 1);

                for (int ch = 0; ch < numChannels; ++ch)
                    std::copy (block.getReadPointer (ch), block.getReadPointer (ch) + 256, output[(size_t) ch].data() + b * 256);
            }

            // Only samples from `latency` on are checked.
            expectDelayedPassThrough (output, input, latency, s.mode, monoLayout, (size_t) latency);
        }
    }
}

//==============================================================================
TEST_F (BlockDriver, ModesTreatTheChannelsAsTheirTableSays)
{
    const auto s = compressing();
    const double rate = 44100.0;
    // 184 is the latency at 44.1 kHz, as HostBypassDelaysEveryModeByTheReportedLatency asserts.
    const int latency = 184;
    const auto input = makeInput (2, 6000, rate);

    // "Left": the right channel is the right input delayed, untouched; with Delta it is 0.
    {
        auto left = s;
        left.mode = 4;
        prepare (left, rate, false);
        const auto out = process (input, { 512 });
        bool leftCompressed = false;

        for (size_t i = latency; i < out[0].size(); ++i)
        {
            // Exact equality: the right channel is only delayed, with no gain and no processing.
            ASSERT_EQ (out[1][i], input[1][i - latency]) << i;
            // The left channel counts as compressed if at least one sample differs by more than
            // 1e-3 from the delayed input raised by a fixed 3 dB.
            leftCompressed = leftCompressed || std::abs (out[0][i] - input[0][i - latency] * decibelsToGain (3.0)) > 1e-3;
        }

        EXPECT_TRUE (leftCompressed);

        left.delta = true;
        prepare (left, rate, false);
        const auto delta = process (input, { 512 });
        // The right channel must be 0 from the very first sample, during the latency too.
        for (size_t i = 0; i < delta[1].size(); ++i)
            ASSERT_EQ (delta[1][i], 0.0) << i;
    }

    // "Mono": both outputs carry the processed left channel; the right input has no effect.
    {
        auto mono = s;
        mono.mode = 0;
        prepare (mono, rate, false);
        const auto a = process (input, { 512 });
        auto otherRight = input;
        // Only the right channel changes, to seed 99; identical outputs show that the right input
        // is ignored.
        otherRight[1] = makeSignal (6000, rate, 0, 99);
        prepare (mono, rate, false);
        const auto b = process (otherRight, { 512 });
        expectEqual (a, b);
        EXPECT_EQ (a[0], a[1]);
    }

    // "Sum" with L = R stays L = R; "Diff" with L = R compresses nothing.
    {
        // Identical channels give a side signal of zero.
        const std::vector<std::vector<double>> same { input[0], input[0] };
        auto sum = s;
        sum.mode = 2;
        prepare (sum, rate, false);
        const auto summed = process (same, { 512 });
        EXPECT_EQ (summed[0], summed[1]);

        auto diff = s;
        diff.mode = 3;
        // Make-up is set to 0, so the uncompressed output must be the delayed input exactly.
        diff.makeUp = 0.0;
        prepare (diff, rate, false);
        const auto differenced = process (same, { 512 });
        for (size_t i = latency; i < differenced[0].size(); ++i)
        {
            ASSERT_EQ (differenced[0][i], input[0][i - latency]) << i;
            ASSERT_EQ (differenced[1][i], input[0][i - latency]) << i;
        }
    }
}

TEST_F (BlockDriver, InvalidAndHugeSamplesEnterAsZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The values are NaN, infinities, magnitudes of 100000 and above, and the largest double.
    const struct
    {
        int index;
        double value;
    } bad[] = {
        { 100, nan }, { 777, inf }, { 1500, -inf }, { 1600, 100000.0 }, { 2000, -100000.0 }, { 2500, 1.0e30 }, { 3001, -nan }, { 3333, std::numeric_limits<double>::max() }
    };

    for (const bool bypassed : { false, true })
    {
        for (int mode = -1; mode <= 5; ++mode)
        {
            const bool monoLayout = mode < 0;
            SCOPED_TRACE ((monoLayout ? juce::String ("mono bus") : juce::String (modeNames[mode]))
                          + (bypassed ? ", host bypass" : ""));
            auto s = compressing();
            s.mode = monoLayout ? 1 : mode;

            const auto clean = makeInput (monoLayout ? 1 : 2, 4000, 44100.0);
            auto dirty = clean, zeroed = clean;

            for (const auto& b : bad)
                for (size_t ch = 0; ch < dirty.size(); ++ch)
                {
                    // Channel ch gets the bad value at index + ch, so the two channels' bad
                    // samples fall on different positions, for example NaN at 100 on the left and
                    // 101 on the right.
                    dirty[ch][(size_t) b.index + ch] = b.value;
                    zeroed[ch][(size_t) b.index + ch] = 0.0;
                }

            prepare (s, 44100.0, monoLayout);
            const auto fromDirty = process (dirty, { 512 }, bypassed);
            prepare (s, 44100.0, monoLayout);
            const auto fromZeroed = process (zeroed, { 512 }, bypassed);
            // Exact equality with the zeroed input shows that each bad sample entered as 0, with
            // bypass and without.
            expectEqual (fromDirty, fromZeroed);

            // Every display value from peakPathGain to rmsLevel must stay finite after bad input.
            for (int id = DisplayValueId::peakPathGain; id <= DisplayValueId::rmsLevel; ++id)
                EXPECT_TRUE (std::isfinite ((double) processor->getValue (id))) << id;
        }
    }

    // Just below the limit passes.
    auto s = compressing();
    // With Bypass on, the input passes delayed and untouched, so the samples just below the limit
    // must come out exactly.
    s.bypass = true;
    prepare (s, 44100.0, false);
    auto input = makeInput (2, 400, 44100.0);
    input[0][10] = 99999.9;
    input[1][11] = -99999.9;
    const auto out = process (input, { 512 });
    EXPECT_EQ (out[0][10 + 184], 99999.9);
    EXPECT_EQ (out[1][11 + 184], -99999.9);
}

//==============================================================================
TEST_F (BlockDriver, PeriodicUpdatesFallEvery32SamplesAndAfterTheLastOnlyInProcessedBlocks)
{
    // Created directly rather than by the fixture, so the protected counter can be read.
    UpdateCountingProcessor counting;
    counting.prepareToPlay (44100.0, 512);
    // prepareToPlay alone must not count any updates.
    ASSERT_EQ (counting.updates(), 0);

    struct Case
    {
        int numSamples;
        bool bypassed;
        int updates;
    };
    // For processed blocks the expected counts equal n/32 rounded up: 100 gives 4, 33 gives 2, 1
    // gives 1 and 0 gives 0; the bypassed block adds none.
    const Case cases[] = { { 100, false, 4 }, { 32, false, 1 }, { 33, false, 2 }, { 1, false, 1 }, { 0, false, 0 }, { 512, false, 16 }, { 100, true, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.numSamples) + (c.bypassed ? " bypassed" : ""));
        const int before = counting.updates();
        juce::AudioBuffer<double> block (2, c.numSamples);
        block.clear();
        render (counting, block, c.bypassed);
        EXPECT_EQ (counting.updates() - before, c.updates);
    }
}

TEST_F (BlockDriver, AudioThreadWorkAllocatesNothing)
{
    auto s = compressing();
    prepare (s, 44100.0, false, 512);
    const auto input = makeInput (2, 512, 44100.0);

    for (const int mode : { 0, 1, 2, 3, 4, 5 })
    {
        SCOPED_TRACE (modeNames[mode]);
        // The mode changes through its parameter, so the mapping runs on the audio path as well.
        setParameter (*processor, Table::mode, mode);

        // 2000 is longer than the prepared 512, so the split into pieces is measured too.
        for (const int n : { 512, 100, 1, 2000 })
        {
            juce::AudioBuffer<float> block (2, n);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    block.setSample (ch, i, (float) input[(size_t) ch][(size_t) (i % 512)]);

            // Parameter changes are delivered inside the block.
            setParameter (*processor, Table::ratio, n % 2 == 0 ? 3.0 : 5.0);
            setParameter (*processor, Table::keyHPFrequency, n % 2 == 0 ? 120.0 : 180.0);
            // Quality alternates between 0 and 1 from one block to the next.
            setParameter (*processor, Table::quality, n % 2 == 0 ? 0.0 : 1.0);

            juce::MidiBuffer midi;
            // The lock is taken before the Watch starts, so only processBlock and
            // processBlockBypassed fall inside the count.
            const juce::ScopedLock lock (processor->getCallbackLock());
            const HeapAllocationCounter::Watch watch;
            processor->processBlock (block, midi);
            processor->processBlockBypassed (block, midi);
            EXPECT_EQ (watch.allocations(), 0) << n;
            EXPECT_EQ (watch.frees(), 0) << n;
        }
    }

    // Every mapping and every display value, the key-filter curve included.
    const juce::ScopedLock lock (processor->getCallbackLock());
    long allocations = 0, frees = 0;
    bool allServed = true;

    {
        const HeapAllocationCounter::Watch watch;

        // Calls the change handler for every parameter index in turn.
        for (int i = 0; i < Table::parameterCount; ++i)
            processor->parameterChanged (i);

        for (int round = 0; round < 4; ++round)
        {
            processor->setValue (0, {});
            // Over four rounds, each id from 0 to 6 must give back a value that isn't void.
            for (int id = 0; id <= 6; ++id)
                allServed = allServed && ! processor->getValue (id).isVoid();
        }

        allocations = watch.allocations();
        frees = watch.frees();
    }

    EXPECT_TRUE (allServed);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
}
