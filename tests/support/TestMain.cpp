#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

#if VLK_TESTS_WAIT_FOR_WINDOW_MANAGER
#include "support/X11Probe.h"
#endif

// Test programs that link the product's code (not those that host the built
// plug-in).
#if VLK_TESTS_LINK_PRODUCT_CODE
#include "core/parameters/SettingsFile.h"

namespace
{
    // A save that another holder of the lock sent to the background writer
    // belongs to the test that asked for it: it must not land in the next
    // test's files (or after its temporary home is gone).
    class QueuedSavesEndWithTheirTest : public ::testing::EmptyTestEventListener
    {
        void OnTestEnd (const ::testing::TestInfo&) override { SettingsFile::waitForQueuedSaves(); }
    };
}
#endif

// The test thread becomes JUCE's message thread, so components, timers and
// message-loop pumps behave as they do in a host.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

#if VLK_TESTS_WAIT_FOR_WINDOW_MANAGER
    // A test run starts the window manager beside its first tests.
    if (std::getenv ("DISPLAY") != nullptr && ! ::testing::GTEST_FLAG (list_tests))
        X11Probe::waitForManager (10000);
#endif

#if VLK_TESTS_LINK_PRODUCT_CODE
    ::testing::UnitTest::GetInstance()->listeners().Append (new QueuedSavesEndWithTheirTest);
#endif
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
