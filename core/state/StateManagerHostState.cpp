// The state manager's part of the host state (presets, A/B, undo history as
// one XML document) and the clipboard state element.

#include "core/state/StateManager.h"

#include "core/parameters/DataFolder.h"
#include "core/parameters/NumberText.h"
#include "core/state/ProductFile.h"
#include "core/text/AsciiCase.h"

namespace
{
    const char* const aTag = "A";
    const char* const bTag = "B";
    const char* const activeSlotAttribute = "_Active_";
    const char* const linkedAttribute = "_Linked_";
    const char* const undoTag = "undo";
    const char* const undoItemTag = "ui";
    const char* const undoActiveAttribute = "active";

    // Set on "undo" when entries are held but none can be undone. The
    // "active" marker can only name an entry that can be undone, so without
    // this a state saved after undoing everything would come back with
    // everything undoable and nothing to redo. Readers that do not know it
    // restore such a history as they always did.
    const char* const allUndoneAttribute = "all_undone";

    // Restored entries come from another session: they must never count as
    // recent, or the next edit could merge into one of them.
    constexpr uint32_t restoredEntryAge = 0x80000000u;
}

//==============================================================================
void StateManager::writeState (juce::XmlElement& root)
{
    const juce::ScopedLock scope (mutex);
    auto& pm = *paramManager;

    // A host write that found the state busy reads back as written
    // (getHostWritePosition): the saved state must hold it too, or a host
    // that saves right after automating loses its last writes.
    applyPendingHostWrites();

    pm.syncCurrentPreset();
    pm.writeCurrentValuesToXml (root, true);

    auto* presets = root.createNewChildElement (ProductFile::presetsTag);
    presets->setAttribute (ProductFile::activeAttribute, pm.getPresetNumber (pm.currentPreset));

    for (int slot = 0; slot < pm.getPresetCount(); ++slot)
    {
        const auto& record = pm.presets[(size_t) slot];

        if (! record.modified)
            continue;

        auto* preset = presets->createNewChildElement (ProductFile::presetTag);
        preset->setAttribute (ProductFile::numberAttribute, pm.getPresetNumber (slot));
        preset->setAttribute (ProductFile::nameAttribute, record.name);

        // The current slot's values are the root's.
        if (slot != pm.currentPreset)
            pm.writeStateToXml (record, *preset, true);
    }

    // The inactive slot carries its values unless it is linked to the active
    // one, whose values are the root's.
    const auto writeSlot = [&pm] (juce::XmlElement& element, const PresetState& state, bool isActive)
    {
        element.setAttribute (activeSlotAttribute, isActive ? 1 : 0);

        if (isActive)
            return;

        if (pm.abLinked)
            element.setAttribute (linkedAttribute, 1);
        else
            pm.writeStateToXml (state, element, true);
    };

    writeSlot (*root.createNewChildElement (aTag), pm.stateA, ! pm.bIsActive);
    writeSlot (*root.createNewChildElement (bTag), pm.stateB, pm.bIsActive);

    writeUndoHistory (*root.createNewChildElement (undoTag));
}

void StateManager::writeUndoHistory (juce::XmlElement& undo) const
{
    const int count = undoHistory.getNumEntries();
    const int capacity = undoHistory.getCapacity();
    const int undoable = ((undoHistory.getUndoPosition() - undoHistory.getOldest()) % capacity + capacity) % capacity;

    if (count > 0 && undoable == 0)
        undo.setAttribute (allUndoneAttribute, 1);

    for (int k = 0; k < count; ++k)
    {
        auto* ui = undo.createNewChildElement (undoItemTag);
        undoHistory.getHeld (k).writeToXml (*ui, paramManager->getCount());

        if (k == undoable - 1)
            ui->setAttribute (undoActiveAttribute, 1);
    }
}

//==============================================================================
void StateManager::readState (const juce::XmlElement& root)
{
    const juce::ScopedLock scope (mutex);
    auto& pm = *paramManager;

    pm.readValuesFromXml (root, true);

    if (const auto* presets = ProductFile::findChild (root, ProductFile::presetsTag))
    {
        pm.readPresets (*presets, true);

        int64_t index = 0;

        if (presets->hasAttribute (ProductFile::activeAttribute))
        {
            int number = 0;
            NumberText::readLeadingInt (presets->getStringAttribute (ProductFile::activeAttribute), number);
            index = number > 999 ? (int64_t) number - 1000 + pm.factoryPresetCount : (int64_t) number - 1;
        }

        const int slot = (int) juce::jlimit ((int64_t) 0, (int64_t) juce::jmax (0, pm.getPresetCount() - 1), index);

        if (isValidSlot (slot) && slot != pm.currentPreset)
        {
            pm.currentPreset = slot;
            pm.presetChanged.store (true);

            // The values stay the root's; only the defaults follow the slot.
            for (int i = 0; i < pm.getCount(); ++i)
                pm.getParameter (i)->setDefaultValue (pm.presets[(size_t) slot].getStoredValue (i));
        }
    }

    // B's element decides the active slot when both are there.
    const auto readSlot = [&pm] (const juce::XmlElement& element, PresetState& state)
    {
        const bool isActive = element.getBoolAttribute (activeSlotAttribute, false);

        if (! isActive)
        {
            pm.abLinked = element.getBoolAttribute (linkedAttribute, false);

            if (! pm.abLinked)
                pm.readStateFromXml (state, element);
        }

        return isActive;
    };

    if (const auto* a = ProductFile::findChild (root, aTag))
        pm.bIsActive = ! readSlot (*a, pm.stateA);

    if (const auto* b = ProductFile::findChild (root, bTag))
        pm.bIsActive = readSlot (*b, pm.stateB);

    pm.syncCurrentPreset();
    pm.presetSelected = true;
    pm.valuesFromHost = false;

    if (const auto* undo = ProductFile::findChild (root, undoTag))
        readUndoHistory (*undo);

    updateFlags();
}

void StateManager::readUndoHistory (const juce::XmlElement& undo)
{
    const int parameterCount = paramManager->getCount();

    // The undo position is kept as the number of restored entries after it,
    // not as a ring place: a long list wraps the ring, and a place noted
    // early may hold another entry by the end.
    bool positionMarked = undo.getBoolAttribute (allUndoneAttribute, false);
    int pushedAfterMark = 0;

    for (const auto* ui : undo.getChildIterator())
    {
        if (ui->isTextElement() || ! AsciiCase::equalsIgnoreCase (ui->getTagName(), undoItemTag))
            continue;

        if (auto entry = UndoEntry::fromXml (*ui, parameterCount))
        {
            entry->timeMs = undoHistory.now() - restoredEntryAge;

            if (undoHistory.pushRestored (*entry))
                ++pushedAfterMark;
        }

        // An entry that was dropped still marks the place after the entries
        // before it.
        if (ui->getBoolAttribute (undoActiveAttribute, false))
        {
            positionMarked = true;
            pushedAfterMark = 0;
        }
    }

    if (positionMarked)
    {
        const int redoable = juce::jmin (pushedAfterMark, undoHistory.getNumEntries());
        const int capacity = undoHistory.getCapacity();
        undoHistory.setUndoPosition (((undoHistory.getTop() - redoable) % capacity + capacity) % capacity);
    }

    historyChanged.store (true);
}

//==============================================================================
void StateManager::resetToInitialState()
{
    // Read before the mutex: a changed file takes a while to parse.
    const auto document = readProductFile();
    const juce::ScopedLock scope (mutex);
    auto& pm = *paramManager;

    for (size_t i = 0; i < pm.presets.size() && i < pm.initialPresets.size(); ++i)
        pm.presets[i] = pm.initialPresets[i];

    // The initial copies hold empty user slots; the user's presets are still
    // in the product file, as a fresh instance would read them.
    readUserPresetsFrom (document);

    pm.currentPreset = 0;
    pm.bIsActive = false;
    pm.abLinked = true;
    pm.presetChanged.store (true);
    pm.presetListChanged.store (true);

    if (pm.getPresetCount() > 0)
    {
        const auto& slot = pm.presets[0];
        pm.applySlot (slot, true);
        pm.stateA = slot;
        pm.stateB = slot;
    }

    updateFlags();
}

bool StateManager::followReplacedDataFolder()
{
    // Another process's import shows as a new folder in the old one's
    // place; one of this process's is counted. A folder made where none was
    // (the first save of a new home) replaces nothing.
    const auto now = getDataFolderIdentity();
    const auto replacedHere = ProductSettings::getFilesReplacedGeneration();
    const bool replaced = (now != dataFolderSeen && dataFolderSeen != decltype (now) {}) || replacedHere != filesReplacedSeen;
    dataFolderSeen = now;
    filesReplacedSeen = replacedHere;
    if (! replaced)
        return false;

    settings.reloadSettingsIfChanged();

    // Read before the mutex: a changed file takes a while to parse.
    const auto document = readProductFile();
    const juce::ScopedLock scope (mutex);
    auto& pm = *paramManager;

    // Every other slot as a new instance starts it, then what the file holds.
    for (size_t i = 0; i < pm.presets.size() && i < pm.initialPresets.size(); ++i)
        if ((int) i != pm.currentPreset)
            pm.presets[i] = pm.initialPresets[i];

    readUserPresetsFrom (document);
    pm.presetChanged.store (true);
    pm.presetListChanged.store (true);

    // The host default follows the "Default" slot, as at the start.
    if (pm.getPresetCount() > 0)
        for (int i = 0; i < pm.getCount(); ++i)
            pm.getParameter (i)->setDefaultValue (pm.presets[0].getStoredValue (i));

    updateFlags();
    return true;
}

void StateManager::readUserPresetsFrom (const std::shared_ptr<const juce::XmlElement>& document)
{
    auto& pm = *paramManager;

    if (document == nullptr || ! AsciiCase::equalsIgnoreCase (document->getTagName(), ProductFile::rootTag))
        return;

    if (const auto list = ProductFile::findReadablePresets (document, pm.factoryPresetCount, pm.getPresetCount()))
    {
        pm.readPresets (*list, false);
        pm.markPresetsLoaded();
    }
}

//==============================================================================
void StateManager::writeCurrentStateXml (juce::XmlElement& element)
{
    const juce::ScopedLock scope (mutex);
    paramManager->writeCurrentValuesToXml (element, false);
}

void StateManager::loadStateXml (const juce::XmlElement& element, bool resetMissing)
{
    const juce::ScopedLock scope (mutex);
    auto& pm = *paramManager;

    undoHistory.pushPresetValues (isValidSlot (pm.currentPreset) ? pm.presets[(size_t) pm.currentPreset].name
                                                                 : juce::String(),
                                  getCurrentValues(), pm.extraAttributes);
    historyChanged.store (true);

    pm.readValuesFromXml (element, resetMissing);
    updateFlags();
}
