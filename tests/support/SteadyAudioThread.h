#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

// Plays blocks through a processor at audio rate from its own thread, as a
// host's audio callback does: under the callback lock, one block per block
// duration. The signal is a drum-like loop that a compressor audibly works on,
// so meters, lights and level rings move.
class SteadyAudioThread : public juce::Thread
{
public:
    SteadyAudioThread (juce::AudioProcessor& p, double rate, int blockSize) :
        juce::Thread ("audio"), processor (p), sampleRate (rate), buffer (2, blockSize)
    {
    }

    ~SteadyAudioThread() override { stopThread (2000); }

    void run() override
    {
        const double blockMs = 1000.0 * buffer.getNumSamples() / sampleRate;
        double next = juce::Time::getMillisecondCounterHiRes();
        juce::MidiBuffer midi;

        while (! threadShouldExit())
        {
            fill();
            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }

            next += blockMs;
            const double wait = next - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0.0)
                juce::Thread::sleep ((int) wait);
        }
    }

private:
    // A kick every half second over a sustained chord, the two channels a
    // little apart.
    void fill()
    {
        const double twoPi = juce::MathConstants<double>::twoPi;

        for (int i = 0; i < buffer.getNumSamples(); ++i, ++n)
        {
            const double t = (double) n / sampleRate;
            const double beat = std::fmod (t, 0.5);
            const double kick = 0.9 * std::exp (-beat * 14.0) * std::sin (twoPi * (55.0 + 90.0 * std::exp (-beat * 30.0)) * beat);
            const double chord = 0.18 * (std::sin (twoPi * 220.0 * t) + 0.7 * std::sin (twoPi * 277.2 * t) + 0.5 * std::sin (twoPi * 329.6 * t));
            const double wobble = 0.05 * std::sin (twoPi * 0.7 * t);

            buffer.setSample (0, i, (float) (kick + chord * (1.0 + wobble)));
            buffer.setSample (1, i, (float) (kick + chord * (1.0 - wobble)));
        }
    }

    juce::AudioProcessor& processor;
    const double sampleRate;
    juce::AudioBuffer<float> buffer;
    juce::int64 n = 0;
};
