// The X headers come in with JUCE's X11 layer, this file's alone.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "product/standalone/DisplayCheck.h"

juce::String displayProblem()
{
    const auto name = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

    if (name.isEmpty())
        return "needs an X display, and DISPLAY is not set";

    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        return "needs an X display, and the one DISPLAY names (\"" + name + "\") cannot be opened";

    return {};
}
