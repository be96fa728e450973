#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

#if VLK_TESTS_WAIT_FOR_WINDOW_MANAGER
#include "support/X11Probe.h"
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

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
