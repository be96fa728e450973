/*
 * Checks that a parameter or program switch made while the processor is compressing produces no
 * burst. Each case makes one input signal and renders it three times from fresh stereo processors:
 * once with the settings before the switch throughout, once with the settings after it throughout,
 * and once switching at a block boundary about a second in. overshootDb compares the peak of the
 * 50 ms after the switch against the louder of the two steady renders, and a result above 1 dB
 * fails. The first test covers lifting host bypass, Quality, Peak Crest, Attack and program
 * changes; the second covers host-style Peak Crest moves at several rates and block patterns.
 */
#include "ProductTestSupport.h"

#include "dsp/ChannelRouting.h"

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
            // An amplitude of 0.5 is about -6.02 dBFS.
            sine, // -6 dBFS, 1 kHz
            drums, // decaying 90 Hz hits with a noisy attack, eight per second
            // Uniform noise in ±0.4330127 has an RMS of 0.4330127 / √3 = 0.25, which is about
            // -12.04 dBFS.
            noise // white, -12 dBFS RMS
        };

        static juce::String signalName (Signal signal)
        {
            // The array is indexed by the enum's underlying value, so its order must follow the
            // enum's.
            const char* names[] = { "sine", "drums", "noise" };
            return names[(int) signal];
        }

        static std::vector<double> makeSignal (Signal signal, int numSamples, double rate)
        {
            std::vector<double> x ((size_t) numSamples);
            const double twoPi = 2.0 * juce::MathConstants<double>::pi;
            // The fixed seed gives the same noise on every call, so each render of a case sees
            // identical input.
            juce::Random random (1234);
            for (int i = 0; i < numSamples; ++i)
            {
                if (signal == Signal::sine)
                {
                    x[(size_t) i] = 0.5 * std::sin (twoPi * 1000.0 * i / rate);
                    continue;
                }
                if (signal == Signal::noise)
                {
                    x[(size_t) i] = 0.4330127 * (2.0 * random.nextDouble() - 1.0);
                    continue;
                }
                // t restarts every 0.125 s, which gives eight hits per second; both the 90 Hz body
                // and the noisy click decay from each restart.
                const double t = std::fmod (i / rate, 0.125);
                const double body = 0.7 * std::exp (-t / 0.04) * std::sin (twoPi * 90.0 * t);
                const double click = 0.3 * std::exp (-t / 0.003) * (2.0 * random.nextDouble() - 1.0);
                x[(size_t) i] = body + click;
            }
            return x;
        }

        using Setup = std::function<void (VelkorinTemplateAudioProcessor&)>;

        // setup is applied either before prepareToPlay or at the switch; hostBypassed picks the
        // bypassed render path for every block of that side.
        struct Side
        {
            Setup setup;
            bool hostBypassed = false;
        };

        // Renders with `first` up to switchAt and `second` from there on, in
        // blocks of the pattern's lengths, repeated; switchAt falls on a block
        // boundary (see switchPoint).
        static std::vector<std::vector<double>> render (const Side& first, const Side& second, int switchAt, double rate,
                                                        const std::vector<int>& blocks, const std::vector<double>& input)
        {
            auto processor = makeProcessor();
            EXPECT_TRUE (setLayout (*processor, juce::AudioChannelSet::stereo()));
            first.setup (*processor);
            // Preparing with the largest block of the pattern lets every block in it fit,
            // including the 1024 of the varying pattern.
            processor->prepareToPlay (rate, *std::max_element (blocks.begin(), blocks.end()));

            const int length = (int) input.size();
            // Both channels start as copies of the input so their sizes match; every sample is
            // overwritten block by block.
            std::vector<std::vector<double>> out (2, input);
            size_t next = 0;
            for (int start = 0; start < length;)
            {
                // The second setup runs only when a block starts exactly at switchAt, so switchAt
                // must be a boundary. With switchAt of -1 it never runs, and since start is never
                // below -1 every block uses second.
                if (start == switchAt)
                    second.setup (*processor);
                const auto& side = start < switchAt ? first : second;
                // Block lengths cycle through the pattern, and the final block is cut to the
                // samples that are left.
                const int n = std::min (blocks[next++ % blocks.size()], length - start);
                juce::AudioBuffer<double> block (2, n);
                // Both channels get the same mono input.
                for (int ch = 0; ch < 2; ++ch)
                    block.copyFrom (ch, 0, input.data() + start, n);

                ProcessorFixture::render (*processor, block, side.hostBypassed);

                for (int ch = 0; ch < 2; ++ch)
                    std::copy (block.getReadPointer (ch), block.getReadPointer (ch) + n, out[(size_t) ch].data() + start);
                start += n;
            }
            return out;
        }

        // The first block boundary of the pattern after a second.
        static int switchPoint (double rate, const std::vector<int>& blocks)
        {
            // Blocks are summed until the total passes the rate. For blocks of 256 at 44100 Hz,
            // 172 blocks give 44032 and 173 give 44288, so the switch falls at sample 44288.
            int at = 0;
            for (size_t k = 0; at <= (int) rate; ++k)
                at += blocks[k % blocks.size()];
            return at;
        }

        // How much louder than the louder of the two steady renders (the
        // settings before alone, the settings after alone) the 50 ms after
        // the switch are, in dB.
        static double overshootDb (const Side& before, const Setup& after, double rate, const std::vector<int>& blocks,
                                   Signal signal)
        {
            // The switch changes only what it names.
            const Side switched { after, false };
            // The steady "after" render applies the before setup and then the change, so it
            // differs from the before render only in what the switch names. Neither steady render
            // is bypassed.
            const Side afterFromStart { [&] (VelkorinTemplateAudioProcessor& p)
                                        {
                                            before.setup (p);
                                            after (p);
                                        },
                                        false };

            const int switchAt = switchPoint (rate, blocks);
            // The window is 0.05 × rate samples, for example 2205 at 44.1 kHz. The input runs 4096
            // samples past the window's end.
            const auto window = (size_t) (0.05 * rate);
            const auto input = makeSignal (signal, switchAt + (int) window + 4096, rate);
            const auto from = (size_t) switchAt, to = from + window;

            // A switchAt of -1 keeps each steady render on one setting for its whole length.
            const double steady = std::max (peak (render (before, before, -1, rate, blocks, input), from, to),
                                            peak (render (afterFromStart, afterFromStart, -1, rate, blocks, input), from, to));
            // A ratio above 1 is positive dB. For example, a switched peak 1.12 times the steady
            // peak gives about 0.98 dB and still passes the 1 dB limit.
            return 20.0 * std::log10 (peak (render (before, switched, switchAt, rate, blocks, input), from, to) / steady);
        }

        static double peak (const std::vector<std::vector<double>>& x, size_t from, size_t to)
        {
            // The peak is the largest magnitude over both channels in [from, to), with to clipped
            // to the channel length.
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
            // change is captured by value and is applied on top of the compressing defaults before
            // applySettings, so it can override any of them.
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

        // The Setup sets a single parameter by table index at the time it runs.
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

    // quality, crest and attack build Settings changes for the before side, applied after the
    // compressing defaults.
    const auto quality = [] (int q) { return [q] (Settings& s) { s.quality = q; }; };
    const auto crest = [] (double c) { return [c] (Settings& s) { s.peakCrest = c; }; };
    const auto attack = [] (double a) { return [a] (Settings& s) { s.attack = a; }; };
    const Setup leftAndSlowest = [] (VelkorinTemplateAudioProcessor& processor)
    {
        setParameter (processor, Table::mode, (double) vlk::dsp::ChannelMode::left);
        setParameter (processor, Table::attack, 250.0);
    };

    // When bypassedBefore is set, the before side renders with host bypass and the switch lifts
    // it, because the switched side is never bypassed.
    const std::vector<Case> cases {
        { "host bypass lifted", {}, compressingWith(), true },
        { "host bypass lifted with Mode Left", {}, parameter (Table::mode, (double) vlk::dsp::ChannelMode::left), true },
        { "host bypass lifted with Mode Left and Attack 250 ms", {}, leftAndSlowest, true },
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
                // At 48 kHz the 37-sample blocks put the switch off any power-of-two boundary; the
                // other rates use 256.
                const int blockSize = rate == 48000.0 ? 37 : 256;
                SCOPED_TRACE (juce::String (c.name) + ", " + juce::String (rate) + " Hz, blocks of "
                              + juce::String (blockSize) + ", " + signalName (signal));

                // The before side always starts from compressingWith, so each case's change is
                // layered on top of the compressing settings.
                const Side before { compressingWith (c.before), c.bypassedBefore };
                EXPECT_LE (overshootDb (before, c.after, rate, { blockSize }, signal), 1.0);
            }
}

TEST_F (SwitchWhilePlaying, NoMoveOfPeakCrestIsLouderThanTheSettingsOnEitherSideOfIt)
{
    // Moves as a host makes them, in normalised positions (0 the "Peak" end,
    // 1 the "RMS" end): into an end from inside the range, from one end to
    // the other, out of an end and within the range.
    const std::pair<double, double> moves[] {
        { 0.95, 0.0 }, { 0.85, 0.0 }, { 0.70, 0.0 }, { 0.545, 0.0 }, { 0.3, 0.0 }, { 0.15, 1.0 }, { 0.5, 1.0 },
        { 0.05, 1.0 }, { 1.0, 0.0 },  { 0.0, 1.0 },  { 0.0, 0.95 }, { 1.0, 0.15 }, { 0.85, 0.1 },
    };
    // Maps a normalised position to dB linearly: 0 gives -6 dB, 1 gives 16 dB and 0.545 gives
    // about 5.99 dB.
    const auto crestDb = [] (double position) { return -6.0 + 22.0 * position; };

    struct Run
    {
        double rate;
        std::vector<int> blocks;
        int quality;
    };
    // A pattern of mixed sizes down to single samples, cycled; its largest entry, 1024, sets the
    // prepared block size.
    const std::vector<int> varying { 512, 1, 37, 200, 64, 3, 1024, 17, 256 };
    const Run runs[] {
        { 44100.0, { 512 }, 1 }, { 48000.0, { 37 }, 0 }, { 96000.0, varying, 1 }, { 192000.0, varying, 1 },
    };

    for (const auto& [from, to] : moves)
        for (const auto& run : runs)
            for (const auto signal : { Signal::sine, Signal::drums, Signal::noise })
            {
                SCOPED_TRACE ("Peak Crest " + juce::String (from) + " to " + juce::String (to) + ", "
                              + juce::String (run.rate) + " Hz, " + (run.quality == 0 ? "Eco" : "Precise")
                              + (run.blocks.size() > 1 ? ", varying blocks" : ", blocks of " + juce::String (run.blocks[0]))
                              + ", " + signalName (signal));

                // quality is held as a double so the by-value lambda capture is plain, and it is
                // cast back to int inside the lambda.
                const double fromDb = crestDb (from), quality = run.quality;
                const Side before { compressingWith ([=] (Settings& s)
                                                     {
                                                         s.peakCrest = fromDb;
                                                         s.quality = (int) quality;
                                                     }),
                                    false };
                // The move sets only Peak Crest, through the host parameter, to the target
                // position's dB value.
                EXPECT_LE (overshootDb (before, parameter (Table::peakCrest, crestDb (to)), run.rate, run.blocks, signal), 1.0);
            }
}
