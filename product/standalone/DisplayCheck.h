#pragma once

#include <juce_core/juce_core.h>

// Why the Standalone cannot show a window here, or empty when it can. JUCE
// takes a missing DISPLAY for ":0.0" and, where no display opens, crashes
// while it makes the window; an X program without DISPLAY has no display.
// Asked before anything else is made: it opens the display only, writing
// nothing (JUCE's screen list would first ask gsettings for a scale).
juce::String displayProblem();
