#include "ProductTestSupport.h"

#include <algorithm>

using namespace ProductTest;

namespace
{
    const char* const modeNames[] = { "Mono", "Stereo", "Sum", "Diff", "Left", "Right" };
    constexpr int modeStereo = 1;
    constexpr int blockSize = 512;
    constexpr int blocksPerSwitch = 8;

    // Switching the channel mode while a steady tone plays: the audio in the
    // latency lines was stored in one routing and leaves in another.
    class ChannelModeSwitch : public ProcessorFixture
    {
    protected:
        // The same sine on both channels, about -10 dBFS.
        static std::vector<double> makeTone (int numSamples, double rate)
        {
            std::vector<double> x ((size_t) numSamples);
            for (int i = 0; i < numSamples; ++i)
                x[(size_t) i] = 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate);
            return x;
        }

        // Renders the tone in blocks; modeOfBlock (b) gives each block's mode.
        template <typename ModeOfBlock>
        static std::vector<std::vector<double>> render (const Settings& s, double rate, bool hostBypassed,
                                                        const std::vector<double>& tone, ModeOfBlock modeOfBlock)
        {
            return render (s, rate, hostBypassed, { tone, tone }, blockSize, modeOfBlock);
        }

        template <typename ModeOfBlock>
        static std::vector<std::vector<double>> render (const Settings& s, double rate, bool hostBypassed,
                                                        const std::vector<std::vector<double>>& input, int samplesPerBlock,
                                                        ModeOfBlock modeOfBlock)
        {
            auto processor = makeProcessor();
            EXPECT_TRUE (setLayout (*processor, juce::AudioChannelSet::stereo()));
            auto first = s;
            first.mode = modeOfBlock (0);
            applySettings (*processor, first);
            processor->prepareToPlay (rate, samplesPerBlock);

            const int length = (int) input[0].size();
            auto out = input;
            for (int start = 0, b = 0; start < length; start += samplesPerBlock, ++b)
            {
                setParameter (*processor, Table::mode, modeOfBlock (b));
                const int n = std::min (samplesPerBlock, length - start);
                juce::AudioBuffer<double> block (2, n);
                for (int ch = 0; ch < 2; ++ch)
                    block.copyFrom (ch, 0, input[(size_t) ch].data() + start, n);

                ProcessorFixture::render (*processor, block, hostBypassed);

                for (int ch = 0; ch < 2; ++ch)
                    std::copy (block.getReadPointer (ch), block.getReadPointer (ch) + n, out[(size_t) ch].data() + start);
            }
            return out;
        }

        static double peak (const std::vector<double>& x, size_t from)
        {
            double p = 0.0;
            for (size_t i = from; i < x.size(); ++i)
                p = std::max (p, std::abs (x[i]));
            return p;
        }
    };
}

//==============================================================================
TEST_F (ChannelModeSwitch, NeverExceedsTheSteadyLevelOfEitherMode)
{
    struct Case
    {
        const char* name;
        Settings settings;
        bool hostBypassed;
        std::vector<int> partners;
        double twiceRateToleranceDb = 0.1;
    };

    auto plain = Settings {};
    auto delta = compressing();
    delta.delta = true;
    auto bypassed = compressing();
    bypassed.bypass = true;

    // The compressing cases keep the key the same in both modes, so the
    // detector has nothing new to react to and only the routing changes.
    // With "Delta" from "Left" or "Right", the passing channel's delta starts
    // from nothing at the switch and that onset rings in the down-sampler
    // (about 0.1 dB); it is the new mode's own response, so those pairs are
    // left out. Below 70 kHz a switch between "Stereo" and "Left" or
    // "Right" moves the passed channel between compressed and passed at one
    // sub-sample of the twice-rate path, and the down-sampler rings on that
    // cut by a few per cent of the step (about 0.2 dB here).
    const std::vector<Case> cases {
        { "uncompressed", plain, false, { 0, 2, 3, 4, 5 } },
        { "compressing", compressing(), false, { 0, 2 } },
        { "compressing, one channel passed", compressing(), false, { 4, 5 }, 0.25 },
        { "delta", delta, false, { 0, 2 } },
        { "bypass parameter", bypassed, false, { 0, 2, 3, 4, 5 } },
        { "host bypass", compressing(), true, { 0, 2, 3, 4, 5 } },
    };

    for (const auto& c : cases)
        for (const double rate : { 44100.0, 96000.0 })
            for (const int quality : { 0, 1 })
                for (const int partner : c.partners)
                {
                    SCOPED_TRACE (juce::String (c.name) + ", " + modeNames[partner] + ", " + juce::String (rate)
                                  + (quality == 0 ? ", Eco" : ", Precise"));

                    auto s = c.settings;
                    s.quality = quality;
                    const auto tone = makeTone ((int) (rate * 2.0), rate);
                    const auto settled = (size_t) rate; // every mode has settled after a second

                    const auto steady = [&] (int mode)
                    {
                        return render (s, rate, c.hostBypassed, tone, [mode] (int)
                                       { return mode; });
                    };
                    const auto stereo = steady (modeStereo);
                    const auto other = steady (partner);
                    const auto switched = render (s, rate, c.hostBypassed, tone, [partner] (int b)
                                                  { return (b / blocksPerSwitch) % 2 == 0 ? modeStereo : partner; });

                    const double tolerance = decibelsToGain (rate < 70000.0 ? c.twiceRateToleranceDb : 0.1);
                    for (size_t ch = 0; ch < 2; ++ch)
                    {
                        const double limit = std::max (peak (stereo[ch], settled), peak (other[ch], settled));
                        EXPECT_LE (peak (switched[ch], settled), limit * tolerance) << "channel " << ch;
                    }
                }
}

TEST_F (ChannelModeSwitch, UncompressedToneCarriesOnSeamlesslyAcrossSwitches)
{
    // Without compression every mode outputs the delayed tone on both
    // channels, so across the switches the output is just the delayed tone:
    // no jump and no gap.
    for (const double rate : { 44100.0, 96000.0 })
        for (const int quality : { 0, 1 })
            for (const int partner : { 0, 2, 3, 4, 5 })
            {
                SCOPED_TRACE (juce::String (modeNames[partner]) + ", " + juce::String (rate)
                              + (quality == 0 ? ", Eco" : ", Precise"));

                Settings s;
                s.quality = quality;
                const auto tone = makeTone ((int) (rate * 0.5), rate);
                const auto latency = (size_t) vlk::dsp::CompressorEngine::latencyForRate (rate);
                const auto out = render (s, rate, false, tone, [partner] (int b)
                                         { return (b / 2) % 2 == 0 ? modeStereo : partner; });

                double worst = 0.0;
                for (size_t ch = 0; ch < 2; ++ch)
                    for (size_t i = latency; i < tone.size(); ++i)
                        worst = std::max (worst, std::abs (out[ch][i] - tone[i - latency]));

                EXPECT_LT (worst, 1.0e-6);
            }
}

TEST_F (ChannelModeSwitch, UnequalChannelsUnderCompressionStayWithinTheLouderSteadyMode)
{
    // A loud left and a quiet right channel, so every mode keys on a
    // different level and passes or compresses different audio. For every
    // pair of modes the output switching between them may not exceed the
    // louder of the two modes' steady outputs (peak over both channels).
    //
    // At host rates from 70 kHz on the bound is 0.1 dB. Below, the audio
    // path runs at twice the rate and a switch cuts the gain deltas between
    // one routing and the next at one sub-sample; the down-sampler's sharp
    // low-pass rings on that cut by a few per cent of the step between the
    // two routings' outputs (up to about 0.5 dB when one of them passes a
    // channel the other compresses hard), so there the bound is 0.6 dB.
    struct Case
    {
        double rate;
        int samplesPerBlock, blocksPerSwitch;
        double boundDb;
    };
    const std::vector<Case> cases {
        { 44100.0, 256, 8, 0.6 },
        { 48000.0, 256, 1, 0.6 },
        { 88200.0, 256, 8, 0.1 },
        { 96000.0, 256, 8, 0.1 },
        { 192000.0, 256, 1, 0.1 },
    };

    auto s = compressing();
    s.ratio = 7.0;

    for (const auto& c : cases)
    {
        const int length = (int) (c.rate * 1.5);
        std::vector<std::vector<double>> input (2, std::vector<double> ((size_t) length));
        for (int i = 0; i < length; ++i)
        {
            const double phase = 2.0 * juce::MathConstants<double>::pi * 1000.0 * i / c.rate;
            input[0][(size_t) i] = 0.8 * std::sin (phase);
            input[1][(size_t) i] = 0.2 * std::sin (phase);
        }
        const auto settled = (size_t) (c.rate * 0.5);

        const auto level = [&] (const std::vector<std::vector<double>>& out)
        {
            return std::max (peak (out[0], settled), peak (out[1], settled));
        };

        double steady[6];
        for (int mode = 0; mode < 6; ++mode)
            steady[mode] = level (render (s, c.rate, false, input, c.samplesPerBlock, [mode] (int)
                                          { return mode; }));

        for (int a = 0; a < 6; ++a)
            for (int b = a + 1; b < 6; ++b)
            {
                SCOPED_TRACE (juce::String (modeNames[a]) + " and " + modeNames[b] + ", " + juce::String (c.rate));
                const auto switched = render (s, c.rate, false, input, c.samplesPerBlock, [&] (int block)
                                              { return (block / c.blocksPerSwitch) % 2 == 0 ? a : b; });

                EXPECT_LE (level (switched), std::max (steady[a], steady[b]) * decibelsToGain (c.boundDb));
            }
    }
}
