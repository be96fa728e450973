#pragma once

#include "overlays/AddUserPresetOverlay.h"

/*  Stores the current settings over the selected user preset, possibly under
    a new name. The dialog keeps the slot and the name of the preset it was
    opened for: the editor overwrites that slot even when the host has
    selected another preset meanwhile, and does nothing (but say so) when the
    slot no longer holds it. The preset's own exact name stays allowed.
*/
class OverwriteUserPresetOverlay : public AddUserPresetOverlay
{
public:
    OverwriteUserPresetOverlay (const juce::String& titleToShow, StateManager* stateManagerToAsk);
    ~OverwriteUserPresetOverlay() override;

    // The preset the dialog was opened for: its slot and its name then.
    int presetSlot = -1;
    juce::String presetName;

protected:
    juce::String getSentence() const override;
    juce::String getOwnName() const override { return presetName; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverwriteUserPresetOverlay)
};
