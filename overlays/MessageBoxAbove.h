#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/*  The product's message boxes: asynchronous, in one look and one wording,
    and above every window, as the dialog windows are.

    Every box is drawn by the dialogs' look (DialogLook), which an open
    editor lends as its overlay look at the editor's scale, whatever component
    the box belongs to, with its title centred in the title band (no icon);
    a box with a single button says "Ok" on it, whoever asked for it.

    JUCE keeps a box on top only while one of the process's own windows is:
    a host whose plug-in window floats above everything (a window of its
    own) would hide the box. When the box closes, the keyboard focus goes
    back to the window of the component it belongs to (the options'
    associated component), and then onClose gets the button's index as JUCE
    gives it.
*/
namespace MessageBoxAbove
{
    // The text of the one button of a box that only tells something.
    inline constexpr const char* okButtonText = "Ok";

    // The box, until it is answered (it deletes itself then); nullptr when
    // none could be made.
    juce::AlertWindow* show (const juce::MessageBoxOptions& options, std::function<void (int)> onClose = {});

    // A box that only tells something: title, message, "Ok".
    juce::AlertWindow* tell (const juce::String& title, const juce::String& message, juce::Component* owner,
                             std::function<void()> onClose = {});

    // A question with a confirming and a cancelling button (Return and
    // Escape); onAnswer gets true for the confirming one.
    juce::AlertWindow* ask (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                            const juce::String& cancelText, juce::Component* owner, std::function<void (bool)> onAnswer);
}
