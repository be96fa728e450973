#pragma once

#include "overlays/NameFieldOverlay.h"

class StateManager;

/*  Asks for the name of a new user preset. The name follows the preset-name
    rule (trimmed, 1 to 32 allowed characters, no preset has it ignoring case);
    the rule is applied at opening, on every edit and on confirmation, and a
    refused name disables "Create preset" and Return alike and says why under
    the field. Confirming stores the trimmed name in enteredName and sends the
    action, then the close request; the editor stores the preset.
*/
class AddUserPresetOverlay : public NameFieldOverlay
{
public:
    AddUserPresetOverlay (const juce::String& titleToShow, StateManager* stateManagerToAsk);
    ~AddUserPresetOverlay() override;

    // Puts a name into the field without a change notification (as the
    // editor does for a pasted preset name) and applies the rule to it.
    void putName (const juce::String& name);

    void evaluateName() override;

    // The trimmed name at confirmation; read by the editor.
    juce::String enteredName;
    juce::String actionPrefix { "addUserPresetOverlay_" };
    StateManager* stateManager;

protected:
    juce::String getSentence() const override;
    // The name the preset being renamed may keep exactly; empty here.
    virtual juce::String getOwnName() const { return {}; }
    void confirmName() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddUserPresetOverlay)
};
