#include "ProductTestSupport.h"

#include <algorithm>
#include <functional>

using namespace ProductTest;

namespace
{
    // A switch while the compressor works: the output in the 50 ms after it
    // may not be louder than what the settings before and after it settle to
    // in the same stretch of time. Each render starts from a fresh processor;
    // the switch falls at a block boundary about a second in, long after
    // every setting has settled.
    class SwitchWhilePlaying : public ProcessorFixture
    {
    protected:
        enum class Signal
        {
            sine, // -6 dBFS, 1 kHz
            drums // decaying 90 Hz hits with a noisy attack, eight per second
        };

        static std::vector<double> makeSignal (Signal signal, int numSamples, double rate)
        {
            std::vector<double> x ((size_t) numSamples);
            const double twoPi = 2.0 * juce::MathConstants<double>::pi;
            juce::Random random (1234);
            for (int i = 0; i < numSamples; ++i)
            {
                if (signal == Signal::sine)
                {
                    x[(size_t) i] = 0.5 * std::sin (twoPi * 1000.0 * i / rate);
                    continue;
                }
                const double t = std::fmod (i / rate, 0.125);
                const double body = 0.7 * std::exp (-t / 0.04) * std::sin (twoPi * 90.0 * t);
                const double click = 0.3 * std::exp (-t / 0.003) * (2.0 * random.nextDouble() - 1.0);
                x[(size_t) i] = body + click;
            }
            return x;
        }

        using Setup = std::function<void (VelkorinTemplateAudioProcessor&)>;

        struct Side
        {
            Setup setup;
            bool hostBypassed = false;
        };

        // Renders with `first` up to switchAt and `second` from there on.
        static std::vector<std::vector<double>> render (const Side& first, const Side& second, int switchAt, double rate,
                                                        int blockSize, const std::vector<double>& input)
        {
            auto processor = makeProcessor();
            EXPECT_TRUE (setLayout (*processor, juce::AudioChannelSet::stereo()));
            first.setup (*processor);
            processor->prepareToPlay (rate, blockSize);

            const int length = (int) input.size();
            std::vector<std::vector<double>> out (2, input);
            for (int start = 0; start < length; start += blockSize)
            {
                if (start == switchAt)
                    second.setup (*processor);
                const auto& side = start < switchAt ? first : second;
                const int n = std::min (blockSize, length - start);
                juce::AudioBuffer<double> block (2, n);
                for (int ch = 0; ch < 2; ++ch)
                    block.copyFrom (ch, 0, input.data() + start, n);

                ProcessorFixture::render (*processor, block, side.hostBypassed);

                for (int ch = 0; ch < 2; ++ch)
                    std::copy (block.getReadPointer (ch), block.getReadPointer (ch) + n, out[(size_t) ch].data() + start);
            }
            return out;
        }

        static double peak (const std::vector<std::vector<double>>& x, size_t from, size_t to)
        {
            double p = 0.0;
            for (const auto& channel : x)
                for (size_t i = from; i < std::min (to, channel.size()); ++i)
                    p = std::max (p, std::abs (channel[i]));
            return p;
        }

        // Threshold -40 dB, 4:1 and +12 dB make-up: about 25 dB of gain
        // reduction on the sine, so a lost reduction shows as a burst.
        static Setup compressingWith (std::function<void (Settings&)> change = {})
        {
            return [change] (VelkorinTemplateAudioProcessor& processor)
            {
                Settings s;
                s.threshold = -40.0;
                s.ratio = 4.0;
                s.makeUp = 12.0;
                if (change)
                    change (s);
                applySettings (processor, s);
            };
        }

        static Setup parameter (int index, double value)
        {
            return [index, value] (VelkorinTemplateAudioProcessor& processor)
            { setParameter (processor, index, value); };
        }

        static Setup program (int index)
        {
            return [index] (VelkorinTemplateAudioProcessor& processor) { processor.setCurrentProgram (index); };
        }
    };
}

//==============================================================================
TEST_F (SwitchWhilePlaying, NoSwitchIsLouderThanTheSettingsOnEitherSideOfIt)
{
    struct Case
    {
        const char* name;
        std::function<void (Settings&)> before;
        Setup after;
        bool bypassedBefore = false;
    };

    const auto quality = [] (int q) { return [q] (Settings& s) { s.quality = q; }; };
    const auto crest = [] (double c) { return [c] (Settings& s) { s.peakCrest = c; }; };
    const auto attack = [] (double a) { return [a] (Settings& s) { s.attack = a; }; };

    const std::vector<Case> cases {
        { "host bypass lifted", {}, compressingWith(), true },
        { "Quality Precise to Eco", quality (1), parameter (Table::quality, 0) },
        { "Quality Eco to Precise", quality (0), parameter (Table::quality, 1) },
        { "Peak Crest Peak to RMS", crest (-6.0), parameter (Table::peakCrest, 16.0) },
        { "Peak Crest RMS to Peak", crest (16.0), parameter (Table::peakCrest, -6.0) },
        { "Attack 6 ms to 0.02 ms", {}, parameter (Table::attack, 0.02) },
        { "Attack 250 ms to 0.02 ms", attack (250.0), parameter (Table::attack, 0.02) },
        { "Attack 6 ms to 1 ms", {}, parameter (Table::attack, 1.0) },
        { "program Drum Bus - Deep Control", {}, program (5) },
        { "program Vocal Bus - Tight", {}, program (8) },
        { "program Vocal Bus - Warm", {}, program (9) },
        { "program Drum Bus - Smasher", {}, program (6) },
    };

    for (const auto& c : cases)
        for (const double rate : { 44100.0, 48000.0, 96000.0 })
            for (const auto signal : { Signal::sine, Signal::drums })
            {
                const int blockSize = rate == 48000.0 ? 37 : 256;
                SCOPED_TRACE (juce::String (c.name) + ", " + juce::String (rate) + " Hz, blocks of "
                              + juce::String (blockSize) + (signal == Signal::sine ? ", sine" : ", drums"));

                const Side before { compressingWith (c.before), c.bypassedBefore };
                // The switch changes only what the case names.
                const Side after { c.after, false };
                const Side afterFromStart { [&] (VelkorinTemplateAudioProcessor& p)
                                            {
                                                before.setup (p);
                                                c.after (p);
                                            },
                                            false };

                const int switchAt = ((int) rate / blockSize + 1) * blockSize;
                const auto window = (size_t) (0.05 * rate);
                const auto input = makeSignal (signal, switchAt + (int) window + blockSize, rate);
                const auto from = (size_t) switchAt, to = from + window;

                const double steady = std::max (peak (render (before, before, -1, rate, blockSize, input), from, to),
                                                peak (render (afterFromStart, afterFromStart, -1, rate, blockSize, input), from, to));
                const double switched = peak (render (before, after, switchAt, rate, blockSize, input), from, to);

                EXPECT_LE (20.0 * std::log10 (switched / steady), 1.0);
            }
}
