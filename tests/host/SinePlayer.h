#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <functional>
#include <vector>

namespace vlk::test
{
    struct PlayedBlocks
    {
        // Every output sample of the judged blocks, on both channels, is the
        // input sample `latency` samples earlier, bit for bit.
        bool delayedInput = true;
        double inputDb = 0.0;
        double outputDb = 0.0;
    };

    // Plays a -1 dBFS 1 kHz stereo sine through a hosted plug-in, one block
    // after another on the calling thread as a host's audio thread would, and
    // judges the last blocks. The sine runs on from one call to the next.
    class SinePlayer
    {
    public:
        SinePlayer (juce::AudioPluginInstance& p, double sampleRate, int samplesPerBlock, int latencySamples) :
            plugin (p), rate (sampleRate), blockSize (samplesPerBlock), latency (latencySamples), buffer (2, samplesPerBlock)
        {
        }

        // afterBlock runs after every block (to let messages through, say);
        // judgingStarts right before the first judged block.
        PlayedBlocks play (int blocks, int judged, const std::function<void()>& afterBlock, const std::function<void()>& judgingStarts = {})
        {
            PlayedBlocks result;
            juce::MidiBuffer midi;
            double inSum = 0.0, outSum = 0.0;
            const double amplitude = std::pow (10.0, -1.0 / 20.0);

            for (int b = 0; b < blocks; ++b)
            {
                const bool judging = b >= blocks - judged;
                if (b == blocks - judged && judgingStarts)
                    judgingStarts();

                for (int i = 0; i < blockSize; ++i)
                {
                    const auto x = (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) (position + i) / rate));
                    buffer.setSample (0, i, x);
                    buffer.setSample (1, i, x);
                    history.push_back (x);
                }

                plugin.processBlock (buffer, midi);
                if (afterBlock)
                    afterBlock();

                if (judging)
                {
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const auto in = history[(size_t) (position + i)];
                        const auto earlier = position + i >= latency ? history[(size_t) (position + i - latency)] : 0.0f;
                        for (int c = 0; c < 2; ++c)
                            result.delayedInput = result.delayedInput && buffer.getSample (c, i) == earlier;
                        inSum += (double) in * in;
                        outSum += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
                    }
                }
                position += blockSize;
            }

            const double n = (double) juce::jmax (1, judged) * blockSize;
            result.inputDb = 10.0 * std::log10 (inSum / n);
            result.outputDb = 10.0 * std::log10 (outSum / n);
            return result;
        }

    private:
        juce::AudioPluginInstance& plugin;
        const double rate;
        const int blockSize;
        const int latency;
        juce::AudioBuffer<float> buffer;
        std::vector<float> history;
        juce::int64 position = 0;
    };
} // namespace vlk::test
