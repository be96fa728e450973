// The framework's share of the per-tick refresh.

#include "editor/VelkorinEditor.h"

#include "core/parameters/SettingsFile.h"
#include "widgets/BetterSlider.h"

#include <cstdlib>

// One tick of the framework's periodic work. It runs up to 100 times a second
// on the message thread, so everything costly is conditional: settings are
// read only when the settings generation moved, "global.conf" is examined at
// most once a second, texts are set only when their source changed. An idle
// tick allocates nothing and repaints nothing.

void VelkorinEditor::refresh()
{
    // Runs first because it also counts tickCount, which the update test below reads on the same
    // tick.
    advanceCurtain();

    // advanceCurtain raises tickCount by one per tick and stops it at 50, so it equals 30 on only
    // one tick and an editor starts at most one check here, and only when the global
    // checkForUpdate value is 1.
    if (tickCount == 30 && velkorinProcessor.getGlobalParams().getParameter (GlobalParamList::checkForUpdate)->getIntValue() == 1)
        startUpdateCheck();

    followSettingsGeneration();
    dispatchPendingChanges();
    checkGlobalSettingsFile();

    showSettingsNotices();

    // Comes after both calls that can reach followReplacedDataFolder, so slider settings flagged
    // there through sliderSettingsPending are applied on the tick that found the replaced folder.
    followSliderSettings();
    updateToolbarStates();
    updatePresetBoxState();
    updateUndoTooltips();
    updatePresetList();
    updatePresetSelection();
    updateControlDimming();

    // bannerPhase runs from 0 to 199 and wraps; refreshOverlays considers the update banner only
    // at 100, so at most once every 200 ticks (99 becomes 100 here, and 199 becomes 0).
    bannerPhase = (bannerPhase + 1) % 200;
    refreshOverlays();

    rebindChangedKnobs();
    velkorinProcessor.clearFreshMarks();
}

void VelkorinEditor::advanceCurtain()
{
    // Capped at 50 so the count never overflows and the tests on 3, 4 and 30 cannot come round
    // again.
    if (tickCount < 50)
        ++tickCount;

    if (tickCount == 3)
        curtain.setAlpha (0.5f);
    else if (tickCount == 4)
        removeChildComponent (&curtain);
}

void VelkorinEditor::followSettingsGeneration()
{
    const int generation = StateManager::getSettingsGeneration();
    // The generation is read from StateManager itself, while the last one seen is kept per
    // stateManager; an unchanged value ends the work here without reading any setting.
    if (generation == stateManager->settingsGenerationSeen)
        return;

    stateManager->settingsGenerationSeen = generation;

    // An import in this process raises the generation: its files are read
    // at this tick, not at the next once-a-second look.
    followReplacedDataFolder();

    // A scale chosen in another instance reaches this editor here; it is
    // that instance's change, stored already, so this one writes nothing.
    juce::String text;
    // The parsed scale is clamped to 1 to 2, so a value that parses as 3 shows as 2; a missing
    // setting falls back to 1.
    if (stateManager->getSetting ("ui_scale", "scale", {}, text))
        showScale ((float) juce::jlimit (1.0, 2.0, parseScaleSetting (text)));
    else
        showScale (1.0f);
}

void VelkorinEditor::dispatchPendingChanges()
{
    auto& params = velkorinProcessor.getParamManager();

    // The loop only asks whether any parameter has a PendingDsp change; at the first one it tries
    // the callback lock once and returns either way, so a tick makes at most one
    // dispatchParameterChanges call.
    for (int i = 0; i < params.getCount(); ++i)
    {
        if (! params.getParameter (i)->isChanged (ParameterChanges::PendingDsp))
            continue;

        // One try per tick; a busy lock means the audio thread delivers them.
        const juce::ScopedTryLock stl (velkorinProcessor.getCallbackLock());
        if (stl.isLocked())
            velkorinProcessor.dispatchParameterChanges();
        return;
    }
}

void VelkorinEditor::checkGlobalSettingsFile()
{
    auto& global = velkorinProcessor.getGlobalParams();
    const auto now = juce::Time::currentTimeMillis();

    // Throttled by wall-clock time, not by tick count: the file is examined at most once per 1000
    // ms however often refresh runs.
    if (now - global.lastCheckMs < 1000)
        return;

    global.lastCheckMs = now;
    // Runs before the modification time is read, so after a replaced folder's reload the stored
    // time already matches and the file is not loaded a second time below.
    followReplacedDataFolder();
    const auto modified = GlobalParamList::getFileModificationMs (global.filePath);

    if (modified != global.lastModifiedMs)
    {
        global.loadFromFile (global.fileName);
        global.lastModifiedMs = modified;
    }
}

void VelkorinEditor::followReplacedDataFolder()
{
    if (! stateManager->followReplacedDataFolder())
        return;

    // "global.conf" too, whatever modification time the package gave it.
    auto& global = velkorinProcessor.getGlobalParams();
    global.loadFromFile (global.fileName);
    global.lastModifiedMs = GlobalParamList::getFileModificationMs (global.filePath);
    sliderSettingsPending = true;
}

void VelkorinEditor::followSliderSettings()
{
    auto& global = velkorinProcessor.getGlobalParams();
    auto* mode = global.getParameter (GlobalParamList::sliderMode);
    auto* sensitivity = global.getParameter (GlobalParamList::mouseSensitivity);

    // When the mode's flag is set, the sensitivity's flag is not tested and stays set; the next
    // tick consumes it and applies the same settings once more.
    bool changed = mode->testAndClearChanged (ParameterChanges::PendingEditor);
    if (! changed)
        changed = sensitivity->testAndClearChanged (ParameterChanges::PendingEditor);

    if (! changed && ! sliderSettingsPending)
        return;

    juce::String incrementText;
    // A missing or non-numeric increment setting reaches applySliderSettings as 0 through atoi.
    stateManager->getSetting ("sliderIncrement", "mode", {}, incrementText);

    applySliderSettings (mode->getIntValue(), sensitivity->getIntValue(), std::atoi (incrementText.toRawUTF8()));
    sliderSettingsPending = false;
}

void VelkorinEditor::updateToolbarStates()
{
    auto& params = velkorinProcessor.getParamManager();

    // The history has no off switch in this core: it always records.
    undoButton.setEnabled (stateManager->canUndo());
    redoButton.setEnabled (stateManager->canRedo());

    bool linked, bActive;
    {
        const juce::ScopedLock sl (stateManager->getMutex());
        linked = params.abLinked;
        bActive = params.bIsActive;
    }

    // Copying is disabled only when the states are equal and not linked: linked states keep both
    // copy buttons enabled whatever abEqual says.
    const bool copyEnabled = ! (stateManager->abEqual.load() && ! linked);
    copyAToBButton.setEnabled (copyEnabled);
    copyBToAButton.setEnabled (copyEnabled);

    stateAButton.setEnabled (! linked);
    stateBButton.setEnabled (! linked);

    // Only one pair shows at a time: state A with the A-to-B copy while A is active, state B with
    // the B-to-A copy while B is active.
    stateAButton.setVisible (! bActive);
    copyAToBButton.setVisible (! bActive);
    stateBButton.setVisible (bActive);
    copyBToAButton.setVisible (bActive);
}

void VelkorinEditor::updatePresetBoxState()
{
    auto& params = velkorinProcessor.getParamManager();

    int userSlots = 0;
    {
        // userPresetCount is guarded by StateManager's static file lock, not by the per-instance
        // mutex taken below.
        const juce::ScopedLock sl (StateManager::fileLock);
        userSlots = params.userPresetCount;
    }

    bool previousSelectable = false, nextSelectable = false;
    {
        const juce::ScopedLock sl (stateManager->getMutex());
        const int current = params.currentPreset;
        const bool userCurrent = current >= params.factoryPresetCount;

        presetBox.resetEnabled = stateManager->presetModified.load();
        presetBox.overwriteEnabled = userCurrent;
        // Indices from factoryPresetCount upward are user slots; the range test comes before
        // presets is indexed.
        presetBox.deleteEnabled = userCurrent && current < params.getPresetCount() && params.presets[(size_t) current].used;
        presetBox.presetCommandsShown = userSlots > 0;
        presetBox.revertDefaultEnabled = params.getPresetCount() > 0 && params.presets[0].used;

        // Factory presets are always selectable, user slots only when used: with 3 factory presets
        // and current 5, the previous scan stops at index 0, the next scan runs from 6 to the
        // first used slot.
        auto selectable = [&params] (int i)
        { return i < params.factoryPresetCount || params.presets[(size_t) i].used; };

        for (int i = 0; i < current && ! previousSelectable; ++i)
            previousSelectable = selectable (i);

        for (int i = current + 1; i < params.getPresetCount() && ! nextSelectable; ++i)
            nextSelectable = selectable (i);
    }

    previousPresetButton.setEnabled (previousSelectable);
    nextPresetButton.setEnabled (nextSelectable);
}

void VelkorinEditor::updateUndoTooltips()
{
    // Tooltips are rebuilt only when the history-changed flag was set; a side with no entry gets
    // an empty tooltip.
    if (! stateManager->testAndClearHistoryChanged())
        return;

    const auto undoEntry = stateManager->getUndoEntry();
    undoButton.setTooltip (undoEntry.has_value() ? stateManager->getUndoDescription (*undoEntry) : juce::String());

    const auto redoEntry = stateManager->getRedoEntry();
    redoButton.setTooltip (redoEntry.has_value() ? stateManager->getUndoDescription (*redoEntry) : juce::String());
}

void VelkorinEditor::updatePresetList()
{
    auto& params = velkorinProcessor.getParamManager();

    // exchange reads and clears the flag in one step, so a change signalled after it is seen on
    // the next tick.
    if (! params.presetListChanged.exchange (false))
        return;

    for (int i = 0; i < params.getPresetCount(); ++i)
    {
        // Item IDs are the preset index plus one, as ID 0 means no selection in a ComboBox;
        // indices without an item are skipped.
        const int id = i + 1;
        if (presetBox.indexOfItemId (id) < 0)
            continue;

        presetBox.changeItemText (id, stateManager->getPresetName (i));
        presetBox.setItemEnabled (id, i < params.factoryPresetCount || params.presets[(size_t) i].used);
    }

    const auto name = stateManager->getCurrentPresetName();
    bool valuesFromHost = false;
    {
        const juce::ScopedLock sl (stateManager->getMutex());
        valuesFromHost = params.valuesFromHost;
    }

    if (valuesFromHost)
        showCurrentPreset (-1, true, name);
    else
        presetBox.setText (name, juce::dontSendNotification);
}

void VelkorinEditor::updatePresetSelection()
{
    auto& params = velkorinProcessor.getParamManager();

    bool changed;
    int current;
    bool valuesFromHost;
    {
        const juce::ScopedLock sl (stateManager->getMutex());
        changed = params.presetChanged.exchange (false);
        current = params.currentPreset;
        valuesFromHost = params.valuesFromHost;
    }

    // Redrawn also when the host-values state differs from what the box last showed, even without
    // presetChanged.
    if (changed || valuesFromHost != presetBoxShowsHostValues)
        showCurrentPreset (current, valuesFromHost, stateManager->getCurrentPresetName());
}

void VelkorinEditor::showCurrentPreset (int current, bool valuesFromHost, const juce::String& name)
{
    presetBoxShowsHostValues = valuesFromHost;
    presetBox.setTextWhenNothingSelected (valuesFromHost ? name : juce::String());
    // ID 0 clears the selection and lets the no-selection text show; otherwise current 2 selects
    // ID 3.
    presetBox.setSelectedId (valuesFromHost ? 0 : current + 1, juce::dontSendNotification);
}

void VelkorinEditor::followBoundKnobs()
{
    for (auto* knob : registeredSliders)
    {
        if (knob->parameter == nullptr || ! knob->parameter->testAndClearChanged (ParameterChanges::PendingEditor))
            continue;

        const auto position = (double) knob->parameter->getNormalisedValue();
        // The normalised value is snapped as for a position not being dragged and set without
        // notifying the slider's listeners.
        knob->setValue (knob->snapValue (position, juce::Slider::notDragging), juce::dontSendNotification);
        boundKnobFollowed (*knob);
    }
}

void VelkorinEditor::rebindChangedKnobs()
{
    for (auto* knob : registeredSliders)
    {
        if (knob->parameter == nullptr)
            continue;

        // A new default, range or tick list arrives by binding again.
        if (knob->parameter->testAndClearChanged (ParameterChanges::DefaultChanged))
        {
            // Rebinds to the same parameter and index, then redoes text and painting from the new
            // binding.
            knob->bindParameter (knob->parameter, knob->parameterIndex);
            knob->updateText();
            knob->repaint();
        }
    }
}
