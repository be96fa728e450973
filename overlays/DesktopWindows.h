#pragma once

#include <juce_core/juce_core.h>

// Windows of other programs this process started (the desktop's file
// chooser), as the X server and the window manager have them. Does nothing
// (finds nothing) where there is no X display.
namespace DesktopWindows
{
    // A shown window with exactly this title that a child process of this
    // process (or one of its children) has marked as its own (_NET_WM_PID);
    // 0 when there is none yet.
    unsigned long findWindowOfChildProcess (const juce::String& title);

    // Asks the window manager to keep the window above the others, as the
    // dialogs are, to raise it and to give it the keyboard focus.
    void bringUpAndFocus (unsigned long window);
}
