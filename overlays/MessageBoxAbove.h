#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/*  An asynchronous message box that stays above every window, as the dialog
    windows do. JUCE keeps a box on top only while one of the process's own
    windows is: a host whose plug-in window floats above everything (a window
    of its own) would hide the box. When the box closes, the keyboard focus
    goes back to the window of the component it belongs to (the options'
    associated component), and then onClose gets the button's index as JUCE
    gives it.
*/
namespace MessageBoxAbove
{
    void show (const juce::MessageBoxOptions& options, std::function<void (int)> onClose = {});
}
