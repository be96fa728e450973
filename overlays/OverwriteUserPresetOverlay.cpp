/*
 * Turns the add-preset dialog into its overwrite variant: its own action prefix and button text,
 * then the current preset's slot and name, read under the state manager's lock, fill the field.
 */
#include "overlays/OverwriteUserPresetOverlay.h"

#include "core/state/StateManager.h"

OverwriteUserPresetOverlay::OverwriteUserPresetOverlay (const juce::String& titleToShow, StateManager* stateManagerToAsk) :
    AddUserPresetOverlay (titleToShow, stateManagerToAsk)
{
    actionPrefix = "overwriteUserPresetOverlay_";
    confirmButton.setButtonText ("Overwrite preset");
    fitToScale();

    // Without a state manager the slot stays -1 and the field starts empty.
    if (stateManager != nullptr)
    {
        // Slot and name read together: the host may select a preset meanwhile.
        const juce::ScopedLock scope (stateManager->getMutex());
        presetSlot = stateManager->getParamManager()->currentPreset;
        presetName = stateManager->getCurrentPresetName();
    }

    enteredName = presetName;
    putName (presetName);
}

OverwriteUserPresetOverlay::~OverwriteUserPresetOverlay() = default;

juce::String OverwriteUserPresetOverlay::getSentence() const
{
    return "You are about to overwrite the user preset.";
}
