// LV2's state interface lets a host save while its audio thread runs blocks
// (hosts save sessions while they play): the two share nothing without
// synchronisation, and a save never makes a block wait. tools/tsan.sh runs
// this under ThreadSanitizer, which reports any unsynchronised access.

#include "host/Lv2DirectHost.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace vlk::test;

TEST (Lv2SaveBesideRun, SavesWhileBlocksRunWithChangingPortsAndEverySaveRestores)
{
    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());

    constexpr uint32_t thresholdPort = 9, outGainPort = 20;
    constexpr uint32_t portCount = Lv2DirectHost::enabled + 1 + 21;
    Lv2DirectHost host ({}, portCount);
    ASSERT_TRUE (host.instantiated());
    host.control (thresholdPort) = -20.0f;

    std::vector<float> signal (256);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.5f * (float) std::sin (0.05 * (double) i);

    std::atomic<bool> saving { true };
    std::atomic<int> blocks { 0 };

    // The audio thread: blocks, the host's automation moving two ports.
    std::thread audio ([&]
    {
        for (int i = 0; saving.load() || i < 50; ++i)
        {
            host.control (thresholdPort) = -40.0f + (float) (i % 40);
            host.control (outGainPort) = (float) (i % 7) - 3.0f;
            host.run (signal.data(), signal.data(), (uint32_t) signal.size());
            blocks.fetch_add (1);
        }
    });

    std::vector<Lv2DirectHost::State> saves;
    while (blocks.load() < 20)
        std::this_thread::yield();
    for (int i = 0; i < 40; ++i)
        saves.push_back (host.saveState());
    saving.store (false);
    audio.join();

    for (const auto& saved : saves)
    {
        ASSERT_FALSE (saved.empty());
        Lv2DirectHost reopened ({}, portCount);
        ASSERT_TRUE (reopened.instantiated());
        EXPECT_TRUE (reopened.restoreState (saved));
    }
}
