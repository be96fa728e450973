#pragma once

#include "editor/widgets/BetterTextEditor.h"
#include "overlays/WindowOverlay.h"

class StateManager;

/*  Asks for the name of a new user preset. The name follows the preset-name
    rule (trimmed, 1 to 32 allowed characters, no preset has it ignoring case);
    the rule is applied at opening, on every edit and on confirmation, and a
    refused name disables "Create preset" and Return alike and says why under
    the field. Confirming stores the trimmed name in enteredName and sends the
    action, then the close request; the editor stores the preset.
*/
class AddUserPresetOverlay : public WindowOverlay,
                             public juce::ChangeListener,
                             public juce::TextEditor::Listener
{
public:
    AddUserPresetOverlay (const juce::String& titleToShow, StateManager* stateManagerToAsk);
    ~AddUserPresetOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    // Nothing registers the dialog as a change listener.
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    // Puts a name into the field without a change notification (as the
    // editor does for a pasted preset name) and applies the rule to it.
    void putName (const juce::String& name);

    // Applies the rule to the field's text: the button's state and the refusal.
    void evaluateName();

    BetterTextEditor nameEditor { "presetNameEditor" };
    juce::TextButton confirmButton { "Create preset" };
    juce::TextButton cancelButton { "Cancel" };
    // The trimmed name at confirmation; read by the editor.
    juce::String enteredName;
    juce::String actionPrefix { "addUserPresetOverlay_" };
    StateManager* stateManager;
    // What the panel says about the name; empty while it is accepted.
    juce::String refusal;

protected:
    virtual juce::String getSentence() const;
    // The name the preset being renamed may keep exactly; empty here.
    virtual juce::String getOwnName() const { return {}; }

private:
    void confirmIfAccepted();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddUserPresetOverlay)
};
