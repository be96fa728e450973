// Bypass in the built plug-in as each format's host drives it, judged by the
// audio: the plug-in's own "Bypass" written by the host, restored with a
// state or replaced by a program, and the host's own bypass (in a VST3 host
// that same parameter, in an LV2 host the lv2:enabled port).

#include "host/BuiltPluginFixture.h"
#include "host/SinePlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

using namespace vlk::test;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    // Reported below 70 kHz; the bypassed output keeps it.
    constexpr int latency = 184;

    // Counts what the plug-in tells the host about its parameters. JUCE's
    // VST3 hosting passes values on from the audio thread too: atomic.
    struct NotificationCounter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++count; }
        void parameterGestureChanged (int, bool) override {}

        std::atomic<int> count { 0 };
    };

    class HostBypass : public BuiltPluginFixture
    {
    protected:
        void SetUp() override
        {
            BuiltPluginFixture::SetUp();
            if (HasFatalFailure())
                return;
            plugin->prepareToPlay (rate, blockSize);
            player = std::make_unique<SinePlayer> (*plugin, rate, blockSize, latency);
            bypass = findParameter (*plugin, "bypassParam", "Bypass");
            threshold = findParameter (*plugin, "thresholdParam", "Threshold");
            ASSERT_NE (bypass, nullptr);
            ASSERT_NE (threshold, nullptr);
            ASSERT_NE (plugin->getBypassParameter(), nullptr);
            counter = std::make_unique<NotificationCounter>();
            for (auto* p : plugin->getParameters())
                p->addListener (counter.get());
            // -50 dB: a -1 dBFS sine is compressed by about 22 dB.
            lowestThreshold = threshold->getValueForText ("-50.0");
            threshold->setValueNotifyingHost (lowestThreshold);
        }

        void TearDown() override
        {
            if (plugin != nullptr && counter != nullptr)
            {
                for (auto* p : plugin->getParameters())
                    p->removeListener (counter.get());
                plugin->releaseResources();
            }
        }

        // The sine's last `judged` blocks of `blocks`, with the plug-in's
        // messages let through after each; what the plug-in tells the host
        // is counted from the first judged block on.
        PlayedBlocks play (int blocks, int judged)
        {
            return player->play (
                blocks, judged, []
                { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); },
                [this]
                { counter->count = 0; });
        }

        // Settles after a host action: enough blocks for every write to
        // arrive and for the latency line to hold only audio of the new state.
        void settle() { play (4, 1); }

        // Blocks and messages until the host reads the Bypass it should (ten
        // seconds at most), then settles.
        void waitForHostToReadBypass (bool on)
        {
            const auto end = juce::Time::getMillisecondCounter() + 10000;

            while ((bypass->getValue() >= 0.5f) != on && juce::Time::getMillisecondCounter() < end)
                play (1, 1);

            settle();
        }

        int programNamed (const juce::String& name)
        {
            for (int i = 0; i < plugin->getNumPrograms(); ++i)
                if (plugin->getProgramName (i) == name)
                    return i;
            return -1;
        }

        juce::AudioProcessorParameter* bypass = nullptr;
        juce::AudioProcessorParameter* threshold = nullptr;
        // The host's value of a -50 dB threshold.
        float lowestThreshold = 1.0f;
        std::unique_ptr<NotificationCounter> counter;
        std::unique_ptr<SinePlayer> player;
    };
} // namespace

TEST_P (HostBypass, BypassesWhoeverSetsItAndTellsTheHostOnlyOfChanges)
{
    const bool lv2 = GetParam() == Format::lv2;
    auto& hostBypass = *plugin->getBypassParameter();

    // A VST3 host's bypass is the plug-in's Bypass, flagged as such; an LV2
    // host's is its own lv2:enabled port.
    if (lv2)
    {
        EXPECT_NE (&hostBypass, bypass);
    }
    else
    {
        EXPECT_EQ (&hostBypass, bypass);
    }

    struct Case
    {
        const char* name;
        std::function<void()> actions;
        // What the audio does in each format, and the Bypass the host reads.
        bool bypassedInVst3, bypassedInLv2;
        bool bypassReadsOnInVst3, bypassReadsOnInLv2;
    };

    const auto set = [this] (juce::AudioProcessorParameter& p, float v)
    {
        p.setValueNotifyingHost (v);
        settle();
    };

    const std::vector<Case> cases = {
        { "Bypass Off", [] {}, false, false, false, false },
        { "Bypass On from the host", [&] { set (*bypass, 1.0f); }, true, true, true, true },
        { "Bypass On, then Off", [&]
          { set (*bypass, 1.0f); set (*bypass, 0.0f); },
          false, false, false, false },
        { "the host's bypass", [&] { set (hostBypass, 1.0f); }, true, true, true, false },
        { "the host's bypass, lifted", [&]
          { set (hostBypass, 1.0f); set (hostBypass, 0.0f); },
          false, false, false, false },
        { "Bypass On, the host's bypass on and lifted", [&]
          { set (*bypass, 1.0f); set (hostBypass, 1.0f); set (hostBypass, 0.0f); },
          false, true, false, true },
        { "a state saved with Bypass On, restored", [&]
          {
              set (*bypass, 1.0f);
              juce::MemoryBlock state;
              plugin->getStateInformation (state);
              set (*bypass, 0.0f);
              plugin->setStateInformation (state.getData(), (int) state.getSize());
              settle();
          },
          true, true, true, true },
        // Another program than the one edited: a program keeps its edits.
        { "Bypass On, then another program", [&]
          {
              const int program = programNamed ("Mastering - Tight");
              ASSERT_GE (program, 0);
              set (*bypass, 1.0f);
              plugin->setCurrentProgram (program);
              settle();
              // The program's threshold is -25 dB: lower, so it compresses as much as the others.
              set (*threshold, lowestThreshold);
          },
          false, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from Bypass Off and the host's bypass lifted.
        set (hostBypass, 0.0f);
        set (*bypass, 0.0f);
        set (*threshold, lowestThreshold);

        c.actions();
        const bool readsOn = lv2 ? c.bypassReadsOnInLv2 : c.bypassReadsOnInVst3;
        waitForHostToReadBypass (readsOn);
        const auto played = play (8, 6);
        const int notifications = counter->count;
        const bool bypassed = lv2 ? c.bypassedInLv2 : c.bypassedInVst3;

        EXPECT_EQ (played.delayedInput, bypassed) << "output " << played.outputDb << " dB, input " << played.inputDb << " dB";
        if (! bypassed)
        {
            EXPECT_LT (played.outputDb, played.inputDb - 10.0);
        }
        EXPECT_EQ (bypass->getValue() >= 0.5f, readsOn);
        // Nothing changed in these blocks: nothing to tell the host.
        EXPECT_EQ (notifications, 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostBypass, ::testing::Values (Format::vst3, Format::lv2), formatLabel);
