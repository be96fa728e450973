#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The look of the windows the dialogs open beside their own: message boxes
    and JUCE's own file browser. An open editor lends its overlay look (the
    newest one that is still open); with none open, JUCE's default look.

    Kept apart from the process's default look on purpose: that one also
    draws the windows that are not ours, such as the Standalone's own window
    (its title bar, its "Options" menu and its settings dialog), which keep
    JUCE's look (see LookAndFeelProcessDefault).

    Message thread only.
*/
namespace DialogLook
{
    juce::LookAndFeel& get();

    // The look lent from now on; nullptr for none. Desktop windows still in
    // the look lent before (a message box whose editor has closed) take it.
    // The lender is the component that lends it (the editor): a box that
    // belongs to no component of its own takes its place and host factor.
    void lend (juce::LookAndFeel* look, juce::Component* lender = nullptr);

    // The component that lent the look now; nullptr for none.
    juce::Component* getLender();

    // Whether this look is the one lent now.
    bool isLent (const juce::LookAndFeel& look);
}
