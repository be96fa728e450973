// What the editor does with the actions its dialogs and banners report.

#include "editor/VelkorinEditor.h"

#include "core/parameters/SettingsFile.h"

#include "overlays/AddUserPresetOverlay.h"
#include "overlays/EditInstanceNameOverlay.h"
#include "overlays/MessageBoxAbove.h"
#include "overlays/OverwriteUserPresetOverlay.h"
#include "overlays/PresetConfirmationOverlays.h"
#include "overlays/SettingsOverlay.h"

// The dialogs the menus open and the results overlays report back.

namespace
{
    int findFreeUserSlot (StateManager& sm)
    {
        const juce::ScopedLock fileScope (StateManager::fileLock);
        return sm.getParamManager()->findFreeUserPresetSlot (sm.getProductFileName());
    }

    // Whether user slot still holds the preset named so (another instance, an
    // undo or the host may have changed it since the dialog opened). Call
    // under the state manager's mutex.
    bool slotHolds (StateManager& sm, int slot, const juce::String& name)
    {
        const auto& pm = *sm.getParamManager();

        return slot >= pm.factoryPresetCount && slot < pm.getPresetCount()
               && pm.presets[(size_t) slot].used && pm.presets[(size_t) slot].name == name;
    }

    juce::String quoted (const juce::String& name) { return "\"" + name + "\""; }

    void setGlobal (GlobalParamList& globals, int position, double value)
    {
        auto* p = globals.getParameter (position);
        p->setNormalisedValue (true, 0xffff, p->valueToNormalised (value));
    }
}

//==============================================================================
void VelkorinEditor::showSaveAsNewUserPresetDialog()
{
    // The slot found here is not kept: the create action looks again.
    if (findFreeUserSlot (*stateManager) < 0)
        showDialog (new CannotCreatePresetOverlay ("ALL USER PRESET SLOTS IN USE"));
    else
        showDialog (new AddUserPresetOverlay ("CREATE USER PRESET", stateManager));
}

void VelkorinEditor::showOverwriteUserPresetDialog()
{
    showDialog (new OverwriteUserPresetOverlay ("OVERWRITE USER PRESET", stateManager));
}

void VelkorinEditor::showDeleteUserPresetDialog()
{
    auto* overlay = new DeleteUserPresetOverlay ("DELETE USER PRESET");

    {
        // Slot and name together: the host may select a preset meanwhile.
        const juce::ScopedLock scope (stateManager->getMutex());
        overlay->presetSlot = stateManager->getParamManager()->currentPreset;
        overlay->presetName = stateManager->getCurrentPresetName();
    }

    showDialog (overlay);
}

void VelkorinEditor::showSaveAsDefaultStateDialog()
{
    showDialog (new OverwriteDefaultPresetOverlay ("OVERWRITE DEFAULT PRESET"));
}

void VelkorinEditor::showRevertDefaultStateDialog()
{
    showDialog (new RevertDefaultPresetOverlay ("REVERT DEFAULT PRESET"));
}

void VelkorinEditor::showRenameInstanceDialog()
{
    showDialog (new EditInstanceNameOverlay ("RENAME INSTANCE", &velkorinProcessor));
}

void VelkorinEditor::offerPresetFromPaste (const juce::String& presetName)
{
    // The menu command's own dialog (this class's, not an override's), with
    // the pasted name filled in when there is a free slot.
    VelkorinEditor::showSaveAsNewUserPresetDialog();

    if (auto* add = dynamic_cast<AddUserPresetOverlay*> (dialogOverlay))
        add->putName (presetName);
}

//==============================================================================
void VelkorinEditor::actionListenerCallback (const juce::String& message)
{
    if (message.startsWith ("changeSettings_"))
    {
        handleSettingsAction (message);
    }
    else if (message == "addUserPresetOverlay_add")
    {
        if (auto* add = dynamic_cast<AddUserPresetOverlay*> (dialogOverlay))
            createUserPreset (add->enteredName);
    }
    else if (message == "overwriteUserPresetOverlay_add")
    {
        if (auto* overwrite = dynamic_cast<OverwriteUserPresetOverlay*> (dialogOverlay))
            overwriteUserPreset (overwrite->presetSlot, overwrite->presetName, overwrite->enteredName);
    }
    else if (message == "deleteUserPresetOverlay_delete")
    {
        if (auto* del = dynamic_cast<DeleteUserPresetOverlay*> (dialogOverlay))
            deleteUserPreset (del->presetSlot, del->presetName);
    }
    else if (message == "revertDefaultPresetOverlay_revert")
    {
        stateManager->revertDefaultStateToFactory();
        velkorinProcessor.pushAllParametersToHost();
        showSettingsNotices();
    }
    else if (message == "overwriteDefaultPresetOverlay_overwrite")
    {
        stateManager->saveAsDefaultState();
        showSettingsNotices();
    }
    else if (message == "infoOverlay_checkForUpdate")
    {
        startUpdateCheck();
    }
    else if (message == "updateNotificationBanner_download")
    {
        openProductPage();
    }
}

void VelkorinEditor::createUserPreset (const juce::String& name)
{
    // Another instance may have taken the last slot since the dialog opened.
    const int slot = findFreeUserSlot (*stateManager);

    if (slot < 0)
    {
        tellUser ("The preset " + quoted (name) + " was not created: all user preset slots are in use. "
                                                  "Delete a preset first.");
        return;
    }

    // A save that fails is told through the settings-file notices, naming
    // the file and why; the list then shows no preset the file does not hold
    // (the selection goes back, the values stay).
    stateManager->storePreset (slot, name);
    velkorinProcessor.refreshHost();
    showSettingsNotices();
}

void VelkorinEditor::overwriteUserPreset (int slot, const juce::String& openedName, const juce::String& newName)
{
    bool held = false, renamed = false;

    {
        const juce::ScopedLock scope (stateManager->getMutex());
        held = slotHolds (*stateManager, slot, openedName);

        if (held && stateManager->getPresetName (slot) != newName)
        {
            stateManager->renamePreset (slot, newName);
            renamed = true;
        }
    }

    if (! held)
    {
        tellUser ("The preset " + quoted (openedName) + " is no longer in its slot, so nothing was overwritten.");
        return;
    }

    // Written without the state's mutex: the save may wait for another process.
    stateManager->savePresetToFile (slot);

    if (renamed)
        velkorinProcessor.refreshHost();

    showSettingsNotices();
}

void VelkorinEditor::deleteUserPreset (int slot, const juce::String& name)
{
    bool held = false;

    {
        const juce::ScopedLock scope (stateManager->getMutex());
        held = slotHolds (*stateManager, slot, name);
    }

    if (! held)
    {
        tellUser ("The preset " + quoted (name) + " is no longer in its slot, so nothing was deleted.");
        return;
    }

    // A deletion the file could not take is told by the notice, and changes nothing.
    if (! stateManager->deleteUserPreset (slot))
    {
        showSettingsNotices();
        return;
    }

    velkorinProcessor.pushAllParametersToHost();
    velkorinProcessor.refreshHost();
    showSettingsNotices();
}

void VelkorinEditor::showSettingsNotices()
{
    // Settings-file troubles are found wherever a file is touched, often on a
    // host thread or the background writer, which may not show anything; an
    // editor tells each one once.
    for (const auto& notice : SettingsFile::takeNotices())
        tellUser (notice);
}

void VelkorinEditor::tellUser (const juce::String& message)
{
    MessageBoxAbove::show (juce::MessageBoxOptions()
                               .withIconType (juce::MessageBoxIconType::WarningIcon)
                               .withTitle (velkorinProcessor.getName())
                               .withMessage (message)
                               .withButton ("OK")
                               .withAssociatedComponent (this));
}

//==============================================================================
void VelkorinEditor::handleSettingsAction (const juce::String& message)
{
    auto* d = dynamic_cast<SettingsOverlay*> (dialogOverlay);

    if (d == nullptr)
        return;

    if (message == "changeSettings_scale")
        setScale (d->scale125Button.getToggleState() ? 1.25f : d->scale150Button.getToggleState() ? 1.5f
                                                                                                  : 1.0f);
    else if (message == "changeSettings_framerate")
        applyFrameRateSetting (d->framerateSlider.getValue());
    else if (message == "changeSettings_sliderMode")
        applySliderModeSetting (d->linearDragButton.getToggleState());
    else if (message == "changeSettings_sliderIncrementMode")
        applySliderIncrementSetting (d->mouseButtonsToggle.getToggleState());
    else if (message == "changeSettings_mouseSensitivity")
        applyMouseSensitivitySetting (d->dragSensitivitySlider.getValue());
    else if (message == "changeSettings_checkForUpdate")
        applyUpdateCheckSetting (d->dailyCheckToggle.getToggleState());
    else if (message == "changeSettings_useHighestQualityRendering")
        applyHighestQualitySetting (d->highestQualityToggle.getToggleState());
}

void VelkorinEditor::applyFrameRateSetting (double sliderValue)
{
    framesPerSecond = juce::jlimit (5, 100, (int) sliderValue);
    timerThread.start (this, framesPerSecond);
}

void VelkorinEditor::applySliderModeSetting (bool linearDrag)
{
    auto& globals = velkorinProcessor.getGlobalParams();
    setGlobal (globals, GlobalParamList::sliderMode, linearDrag ? 1.0 : 0.0);
    globals.save();
    showSettingsNotices();
}

void VelkorinEditor::applySliderIncrementSetting (bool mouseButtons)
{
    stateManager->setSetting ("sliderIncrement", "mode", mouseButtons ? "0" : "1");
    sliderSettingsPending = true;
    showSettingsNotices();
}

void VelkorinEditor::applyMouseSensitivitySetting (double sliderValue)
{
    auto& globals = velkorinProcessor.getGlobalParams();
    setGlobal (globals, GlobalParamList::mouseSensitivity, (double) (int) sliderValue);
    globals.save();
    showSettingsNotices();
}

void VelkorinEditor::applyUpdateCheckSetting (bool on)
{
    auto& globals = velkorinProcessor.getGlobalParams();
    setGlobal (globals, GlobalParamList::checkForUpdate, on ? 1.0 : 0.0);
    setGlobal (globals, GlobalParamList::showUpdateNotifications, on ? 1.0 : 0.0);
    globals.save();
    showSettingsNotices();
}

void VelkorinEditor::applyHighestQualitySetting (bool on)
{
    velkorinProcessor.alwaysHighestQuality.store (on);
    stateManager->setSetting ("rendering", "always_highest_quality", on ? "yes" : "no");
    showSettingsNotices();
}
