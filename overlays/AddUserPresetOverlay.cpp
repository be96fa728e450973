/*
 * Connects the name field to PresetNameRule. Each evaluation sets both the confirm button's
 * enabled state and the refusal text from one verdict, and confirmation uses that button state as
 * its gate. Without a StateManager only the form of the name is checked, so a clash with an
 * existing preset goes unnoticed.
 */
#include "overlays/AddUserPresetOverlay.h"

#include "core/state/PresetNameRule.h"
#include "core/state/StateManager.h"

AddUserPresetOverlay::AddUserPresetOverlay (const juce::String& titleToShow, StateManager* stateManagerToAsk) :
    NameFieldOverlay (titleToShow, "presetNameEditor", "Create preset", "New preset name:"),
    stateManager (stateManagerToAsk)
{
    fitToScale();
    // Judges whatever the field starts with, before the first edit.
    evaluateName();
}

AddUserPresetOverlay::~AddUserPresetOverlay() = default;

juce::String AddUserPresetOverlay::getSentence() const
{
    return "You are about to create a new global user preset.";
}

void AddUserPresetOverlay::putName (const juce::String& name)
{
    nameEditor.setText (name, false);
    evaluateName();
}

void AddUserPresetOverlay::evaluateName()
{
    const auto verdict = stateManager != nullptr
                             ? PresetNameRule::check (nameEditor.getText(), *stateManager, getOwnName())
                             : PresetNameRule::checkForm (nameEditor.getText());

    confirmButton.setEnabled (verdict == PresetNameRule::Verdict::accepted);
    setRefusal (PresetNameRule::describe (verdict));
}

void AddUserPresetOverlay::confirmName()
{
    // Another instance may have taken the name since the last edit.
    evaluateName();

    if (! confirmButton.isEnabled())
        return;

    enteredName = PresetNameRule::trim (nameEditor.getText());
    sendActionMessage (actionPrefix + "add");
    sendChangeMessage();
}
