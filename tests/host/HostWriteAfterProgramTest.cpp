// A VST3 host's write right after it chose a program, through the built
// plug-in in JUCE's hosting (no editor open, so the plug-in's message thread
// is its own): nothing the plug-in tells of the program may undo the host's
// newer write, in what renders or in what the host shows.

#include "host/FactoryPrograms.h"
#include "host/HostedPlugin.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vlk::test;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    class HostWriteAfterProgram : public ::testing::Test
    {
    protected:
        void SetUp() override { ASSERT_TRUE (home.redirectsApplicationData()); }

        static int programIndex (juce::AudioPluginInstance& p, const juce::String& name)
        {
            for (int i = 0; i < p.getNumPrograms(); ++i)
                if (p.getProgramName (i) == name)
                    return i;
            return -1;
        }

        static std::vector<float> render (juce::AudioPluginInstance& p)
        {
            p.prepareToPlay (rate, blockSize);
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            std::vector<float> out;

            for (int b = 0; b < (int) rate * 2 / blockSize; ++b)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto x = 0.7f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) (b * blockSize + i) / rate);
                    buffer.setSample (0, i, x);
                    buffer.setSample (1, i, x);
                }
                p.processBlock (buffer, midi);
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
            }

            p.releaseResources();
            return out;
        }

        // How far below the reference the difference of two renders lies, in dB.
        static double differenceDb (const std::vector<float>& a, const std::vector<float>& reference)
        {
            double difference = 0.0, level = 0.0;
            for (size_t i = 0; i < a.size(); ++i)
            {
                difference += ((double) a[i] - reference[i]) * ((double) a[i] - reference[i]);
                level += (double) reference[i] * reference[i];
            }
            return 10.0 * std::log10 ((difference + 1.0e-30) / level);
        }

        TempHome home;
    };
}

TEST_F (HostWriteAfterProgram, TheHostsWriteIsWhatRendersAndWhatTheHostShows)
{
    // The host chooses "Drum Bus - Smasher" (threshold -25 dB) and writes
    // -45 dB at once, on its message thread, as a DAW whose user acts fast
    // does, while the plug-in's own message loop runs as it likes. What the
    // plug-in tells of the program it tells inside the host's call and with
    // the blocks, never from that loop, so one instance shows it.

    // The reference: the host writes only once its state call has handed
    // its queue over.
    std::vector<float> reference;
    {
        auto p = loadBuiltPlugin (Format::vst3, rate, blockSize);
        ASSERT_NE (p, nullptr);
        const int smasher = programIndex (*p, "Drum Bus - Smasher");
        ASSERT_GE (smasher, 0);
        p->setCurrentProgram (smasher);
        juce::MemoryBlock flushed;
        p->getStateInformation (flushed);
        auto* threshold = findParameter (*p, "thresholdParam", "Threshold");
        threshold->setValueNotifyingHost (threshold->getValueForText ("-45.0"));
        reference = render (*p);
    }

    auto p = loadBuiltPlugin (Format::vst3, rate, blockSize);
    ASSERT_NE (p, nullptr);
    auto* threshold = findParameter (*p, "thresholdParam", "Threshold");

    p->setCurrentProgram (programIndex (*p, "Drum Bus - Smasher"));
    threshold->setValueNotifyingHost (threshold->getValueForText ("-45.0"));

    const auto output = render (*p);
    ASSERT_EQ (output.size(), reference.size());
    EXPECT_LT (differenceDb (output, reference), -60.0) << "the program's threshold came back";
    EXPECT_EQ (threshold->getText (threshold->getValue(), 64), threshold->getText (threshold->getValueForText ("-45.0"), 64));
}
