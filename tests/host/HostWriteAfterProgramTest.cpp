// A VST3 host's write right after it chose a program, through the built
// plug-in in JUCE's hosting: the plug-in tells the host the program's values
// later, from its own message thread (no editor is open), and that late news
// must not undo the host's newer write.

#include "host/FactoryPrograms.h"
#include "host/HostedPlugin.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace vlk::test;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    // Counts what the host hears of one parameter from threads other than
    // its message thread: the plug-in's own message loop telling values.
    struct EditsFromThePlugin : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override
        {
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++heard;
        }
        void parameterGestureChanged (int, bool) override {}

        std::atomic<int> heard { 0 };
    };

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

        // Waits, without running the host's message loop, until the plug-in
        // has told the host every value: it tells them in table order, so the
        // last parameter heard means all were. JUCE's hosting hands values
        // told from another thread to the plug-in's controller again at its
        // next flush (a timer of its loop, a state call), even after the host
        // wrote on its own thread since: that flush would bring the told value
        // back by itself, so this host makes none.
        static bool waitForThePluginsEdits (const EditsFromThePlugin& last)
        {
            const auto end = juce::Time::getMillisecondCounter() + 10000;
            while (last.heard.load() == 0 && juce::Time::getMillisecondCounter() < end)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            return last.heard.load() > 0;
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

TEST_F (HostWriteAfterProgram, TheHostsWriteIsWhatRendersWhereverThePluginsNewsLands)
{
    // The host chooses "Drum Bus - Smasher" (threshold -25 dB) and writes
    // -45 dB at once, on its message thread, as a DAW whose user acts fast
    // does; the plug-in's message loop tells the program's values meanwhile,
    // sooner or later. Each round is a new instance, so the two race afresh.
    const auto lastId = juce::String (std::end (expectedParameters)[-1].id);
    const auto lastName = juce::String (std::end (expectedParameters)[-1].name);

    // The reference: the host writes only once the plug-in's news has
    // reached it and its state call has handed its queue over.
    std::vector<float> reference;
    {
        auto p = loadBuiltPlugin (Format::vst3, rate, blockSize);
        ASSERT_NE (p, nullptr);
        const int smasher = programIndex (*p, "Drum Bus - Smasher");
        ASSERT_GE (smasher, 0);
        EditsFromThePlugin last;
        findParameter (*p, lastId, lastName)->addListener (&last);
        p->setCurrentProgram (smasher);
        ASSERT_TRUE (waitForThePluginsEdits (last));
        juce::MemoryBlock flushed;
        p->getStateInformation (flushed);
        auto* threshold = findParameter (*p, "thresholdParam", "Threshold");
        threshold->setValueNotifyingHost (threshold->getValueForText ("-45.0"));
        reference = render (*p);
        findParameter (*p, lastId, lastName)->removeListener (&last);
    }

    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE (round);
        auto p = loadBuiltPlugin (Format::vst3, rate, blockSize);
        ASSERT_NE (p, nullptr);
        EditsFromThePlugin last;
        findParameter (*p, lastId, lastName)->addListener (&last);
        auto* threshold = findParameter (*p, "thresholdParam", "Threshold");

        p->setCurrentProgram (programIndex (*p, "Drum Bus - Smasher"));
        threshold->setValueNotifyingHost (threshold->getValueForText ("-45.0"));
        ASSERT_TRUE (waitForThePluginsEdits (last));

        const auto output = render (*p);
        ASSERT_EQ (output.size(), reference.size());
        // (What the host shows is not judged: where its write crossed the
        // plug-in's edit, JUCE's hosting keeps the edit's value in its own
        // copy, and a value the plug-in tells with a block never reaches it.)
        EXPECT_LT (differenceDb (output, reference), -60.0) << "the program's threshold came back";
        findParameter (*p, lastId, lastName)->removeListener (&last);
    }
}
