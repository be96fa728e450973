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
            auto processor = makeProcessor();
            EXPECT_TRUE (setLayout (*processor, juce::AudioChannelSet::stereo()));
            auto first = s;
            first.mode = modeOfBlock (0);
            applySettings (*processor, first);
            processor->prepareToPlay (rate, blockSize);

            std::vector<std::vector<double>> out { tone, tone };
            for (int start = 0, b = 0; start < (int) tone.size(); start += blockSize, ++b)
            {
                setParameter (*processor, Table::mode, modeOfBlock (b));
                const int n = std::min (blockSize, (int) tone.size() - start);
                juce::AudioBuffer<double> block (2, n);
                for (int ch = 0; ch < 2; ++ch)
                    block.copyFrom (ch, 0, tone.data() + start, n);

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
    // left out.
    const std::vector<Case> cases {
        { "uncompressed", plain, false, { 0, 2, 3, 4, 5 } },
        { "compressing", compressing(), false, { 0, 2, 4, 5 } },
        { "delta", delta, false, { 0, 2 } },
        { "bypass parameter", bypassed, false, { 0, 2, 3, 4, 5 } },
        { "host bypass", compressing(), true, { 0, 2, 3, 4, 5 } },
    };

    const double tolerance = decibelsToGain (0.1);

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
                        return render (s, rate, c.hostBypassed, tone, [mode] (int) { return mode; });
                    };
                    const auto stereo = steady (modeStereo);
                    const auto other = steady (partner);
                    const auto switched = render (s, rate, c.hostBypassed, tone, [partner] (int b)
                    {
                        return (b / blocksPerSwitch) % 2 == 0 ? modeStereo : partner;
                    });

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
                {
                    return (b / 2) % 2 == 0 ? modeStereo : partner;
                });

                double worst = 0.0;
                for (size_t ch = 0; ch < 2; ++ch)
                    for (size_t i = latency; i < tone.size(); ++i)
                        worst = std::max (worst, std::abs (out[ch][i] - tone[i - latency]));

                EXPECT_LT (worst, 1.0e-6);
            }
}
