#include "core/state/StateManager.h"

#include "core/parameters/DataFolder.h"
#include "core/parameters/SettingsFile.h"
#include "core/parameters/UniqueNumber.h"
#include "core/state/ProductFile.h"
#include "core/text/AsciiCase.h"

#include <cmath>
#include <limits>
#include <thread>

namespace
{
    constexpr int undoCapacity = 256;

    // A host write that waits for the next dispatch; none waits while NaN.
    constexpr float noPendingWrite = std::numeric_limits<float>::quiet_NaN();
}

// Saves that went to the background writer report back through this, and only
// while the state manager lives. No lock of its own: a save run by a caller
// that holds the state's mutex publishes on that thread while the background
// writer may publish another, and a lock taken before the mutex here would
// let the two wait for each other.
struct StateManager::Publisher
{
    std::atomic<StateManager*> owner { nullptr };
    std::atomic<int> publishing { 0 };

    void publish (const std::function<void (StateManager&)>& apply)
    {
        publishing.fetch_add (1);

        if (auto* sm = owner.load())
            apply (*sm);

        publishing.fetch_sub (1);
    }

    // After this, no publish reaches the owner.
    void detach()
    {
        owner.store (nullptr);

        while (publishing.load() != 0)
            std::this_thread::yield();
    }
};

juce::CriticalSection& StateManager::fileLock = ProductFile::fileLock;
juce::CriticalSection& StateManager::settingsCacheLock = ProductSettings::settingsCacheLock;

StateManager::StateManager (ParamManager* manager, const juce::String& fileName, UndoHistory::Clock clock) :
    paramManager (manager != nullptr ? manager : new ParamManager (0, 0, 0)),
    productFileName (fileName),
    settings (fileName, *paramManager),
    editing ((size_t) paramManager->getCount(), false),
    pendingHostPositions (new std::atomic<float>[(size_t) paramManager->getCount()]),
    publisher (std::make_shared<Publisher>()),
    undoHistory (undoCapacity, paramManager->getCount(), std::move (clock))
{
    auto& pm = *paramManager;
    publisher->owner.store (this);

    for (int i = 0; i < pm.getCount(); ++i)
        pendingHostPositions[(size_t) i].store (noPendingWrite);

    // Other instances may be saving presets right now: every save replaces
    // the file whole, so the read sees one version or the other.
    dataFolderSeen = getDataFolderIdentity();
    filesReplacedSeen = ProductSettings::getFilesReplacedGeneration();
    const auto document = readProductFile();

    if (document == nullptr || ! AsciiCase::equalsIgnoreCase (document->getTagName(), ProductFile::rootTag))
        return;

    const auto list = ProductFile::findReadablePresets (document, pm.factoryPresetCount, pm.getPresetCount());

    if (list == nullptr)
        return;

    pm.readPresets (*list, false);
    pm.markPresetsLoaded();

    if (isValidSlot (pm.currentPreset))
    {
        const auto& slot = pm.presets[(size_t) pm.currentPreset];
        pm.applySlot (slot, true);
        pm.stateA = slot;
        pm.stateB = slot;
    }

    // The host default of every parameter follows the "Default" slot,
    // factory or user-saved.
    if (pm.getPresetCount() > 0)
        for (int i = 0; i < pm.getCount(); ++i)
            pm.getParameter (i)->setDefaultValue (pm.presets[0].getStoredValue (i));
}

StateManager::~StateManager()
{
    publisher->detach();
}

std::shared_ptr<const juce::XmlElement> StateManager::readProductFile() const
{
    // Saves that wait for another process count: a slot reloaded from the
    // file must not lose a preset that is only queued.
    return ProductFile::readWithQueuedSaves (ProductFile::getFile (productFileName));
}

//==============================================================================
SettingsFile::Outcome StateManager::writePresetEntry (int slot, std::unique_ptr<juce::XmlElement> entry,
                                                      const juce::String& failure, bool isNew)
{
    const auto file = ProductFile::getFile (productFileName);

    if (entry == nullptr)
    {
        endSlotSave (slot, false, nullptr);
        return SettingsFile::Outcome::failed;
    }

    std::shared_ptr<const juce::XmlElement> written (std::move (entry));

    if (! ProductFile::createFolder())
    {
        SettingsFile::postNotice ("folder " + juce::String (juce::Time::getHighResolutionTicks()),
                                  failure + ": the folder of \"" + file.getFullPathName() + "\" could not be created.");
        endSlotSave (slot, false, written.get());
        return SettingsFile::Outcome::failed;
    }

    auto save = ProductFile::makePresetEntrySave (file, written, failure);
    const auto placed = std::make_shared<std::atomic<bool>> (false);

    // A new preset whose number another program took meanwhile goes to the
    // first free one, and the saves of it asked before it got in follow it
    // there: the instance shows it where it went.
    const auto [newSave, follows] = linkToNewPreset (slot, isNew);
    ProductFile::linkNewPresetSave (save, newSave, follows);
    const auto link = newSave.isNotEmpty() ? newSave : follows;

    save.placedElsewhere = [target = publisher, slot, placed, link] (const juce::XmlElement& made)
    {
        placed->store (true);
        const auto entry = ProductFile::withoutSaveLinks (made);
        target->publish ([&] (StateManager& sm)
                         { sm.moveNewPreset (slot, *entry, link); });
    };

    save.done = [target = publisher, slot, written, placed, link] (bool saved)
    {
        target->publish ([&] (StateManager& sm)
                         {
                             // In the file now, in its own place (one that went
                             // elsewhere was moved there already): later saves go
                             // there as any save does.
                             if (saved && link.isNotEmpty())
                                 sm.forgetNewPreset (slot, link);

                             if (saved && ! placed->load())
                                 sm.markSlotSaved (slot, *written);

                             sm.endSlotSave (slot, saved, written.get()); });
    };

    return SettingsFile::save (std::move (save));
}

SettingsFile::Outcome StateManager::writePresetDeleted (int slot, const juce::String& failure)
{
    const auto file = ProductFile::getFile (productFileName);
    const int number = ProductFile::numberForSlot (slot, paramManager->factoryPresetCount);

    auto save = ProductFile::makePresetDeletedSave (file, number, failure);
    ProductFile::linkNewPresetSave (save, {}, linkToNewPreset (slot, false).second);
    return SettingsFile::save (std::move (save));
}

std::pair<juce::String, juce::String> StateManager::linkToNewPreset (int slot, bool isNew)
{
    const juce::ScopedLock scope (mutex);

    if (isNew)
    {
        const auto id = juce::String::toHexString ((juce::int64) nextUniqueNumber());
        newPresets[slot] = id;
        return { id, {} };
    }

    const auto waiting = newPresets.find (slot);
    return { {}, waiting != newPresets.end() ? waiting->second : juce::String() };
}

void StateManager::forgetNewPreset (int slot, const juce::String& id)
{
    const juce::ScopedLock scope (mutex);
    const auto waiting = newPresets.find (slot);

    if (waiting != newPresets.end() && waiting->second == id)
        newPresets.erase (waiting);
}

void StateManager::moveNewPreset (int from, const juce::XmlElement& made, const juce::String& link)
{
    const int to = paramManager->getSlotForNumber (ProductFile::readNumber (made));

    {
        const juce::ScopedLock scope (mutex);
        auto& pm = *paramManager;

        if (! isValidSlot (from) || ! isValidSlot (to) || to == from || from < pm.factoryPresetCount)
            return;

        // Only the preset that save made moves, once: a later save of it
        // finds it moved already, and the slot may hold another new preset
        // by now (or none, deleted meanwhile).
        const auto waiting = newPresets.find (from);

        if (waiting != newPresets.end() && waiting->second == link)
        {
            newPresets.erase (waiting);

            if (pm.presets[(size_t) from].used)
            {
                pm.presets[(size_t) to] = pm.presets[(size_t) from];

                // The slot it left holds another program's preset in the file.
                if ((size_t) from < pm.initialPresets.size())
                {
                    pm.presets[(size_t) from] = pm.initialPresets[(size_t) from];
                    pm.presets[(size_t) from].modified = false;
                    pm.presets[(size_t) from].used = false;
                }

                if (pm.currentPreset == from)
                    pm.currentPreset = to;

                pm.presetListChanged.store (true);
                updateFlags();
            }
        }
    }

    markSlotSaved (to, made);
}

void StateManager::markSlotSaved (int slot, const juce::XmlElement& written)
{
    const juce::ScopedLock scope (mutex);
    auto& pm = *paramManager;

    if (! isValidSlot (slot))
        return;

    // Only when the record still holds what was written: an edit, rename or
    // store made while the save waited for the file is still unsaved.
    const auto now = pm.makeEntryOfRecord (slot);

    if (now != nullptr && now->isEquivalentTo (&written, false))
        pm.presets[(size_t) slot].modified = false;

    presetModified.store (computePresetModified());
}

void StateManager::beginSlotSave (int slot, bool firstInFile, int cameFrom)
{
    auto& under = slotSaves[slot];

    if (firstInFile)
    {
        under.unmade = true;
        under.cameFrom = cameFrom;
    }

    ++under.underWay;
}

void StateManager::endSlotSave (int slot, bool saved, const juce::XmlElement* written)
{
    const juce::ScopedLock scope (mutex);
    const auto found = slotSaves.find (slot);

    if (found == slotSaves.end())
        return;

    auto& under = found->second;

    if (saved)
        under.unmade = false;

    // A later save of the slot may still get it in.
    if (--under.underWay > 0)
        return;

    const bool unmade = under.unmade;
    const int cameFrom = under.cameFrom;
    slotSaves.erase (found);

    if (unmade && written != nullptr)
        forgetUnmadePreset (slot, *written, cameFrom);
}

void StateManager::forgetUnmadePreset (int slot, const juce::XmlElement& written, int cameFrom)
{
    auto& pm = *paramManager;

    if (! isValidSlot (slot) || ! isFileBackedSlot (slot) || (size_t) slot >= pm.initialPresets.size()
        || ! pm.presets[(size_t) slot].used)
        return;

    // Changed since the save was asked (renamed, or edited and left): that
    // change is the user's, kept as an unsaved one as after any failed save.
    const auto now = pm.makeEntryOfRecord (slot);

    if (now == nullptr || ! now->isEquivalentTo (&written, false))
        return;

    // The file never held it: the list shows what the file holds, so the
    // slot is as a restart makes it (empty; slot 0 the factory "Default").
    auto& record = pm.presets[(size_t) slot];
    record = pm.initialPresets[(size_t) slot];
    record.modified = false;

    if (slot >= pm.factoryPresetCount)
        record.used = false;
    newPresets.erase (slot);

    if (pm.currentPreset == slot)
    {
        // Back to the preset the save was asked from; the live values stay
        // as they are, so nothing is heard and nothing of them is lost.
        const bool cameFromListed = isValidSlot (cameFrom)
                                    && (cameFrom == slot || cameFrom < pm.factoryPresetCount
                                        || pm.presets[(size_t) cameFrom].used);
        const int to = cameFromListed ? cameFrom : 0;

        if (to != slot)
        {
            pm.currentPreset = to;
            pm.presetChanged.store (true);
        }

        // Double-click and the host's default follow the current preset's
        // stored form, as when it is selected.
        const auto& current = pm.presets[(size_t) to];

        for (int i = 0; i < pm.getCount(); ++i)
            pm.getParameter (i)->setDefaultValue (current.getStoredValue (i));
    }

    // Steps back to the slot go as for a deleted preset; a history that never
    // left it (the usual case) stays whole, redo included.
    bool historyHasSlot = false;

    for (int k = 0; k < undoHistory.getNumEntries() && ! historyHasSlot; ++k)
        historyHasSlot = undoHistory.getHeld (k).op == UndoOp::PresetChange && undoHistory.getHeld (k).presetIndex == slot;

    if (slot >= pm.factoryPresetCount && historyHasSlot)
        pruneHistoryOfDeletedSlot (slot);

    pm.presetListChanged.store (true);
    updateFlags();
}

//==============================================================================
bool StateManager::isValidSlot (int slot) const noexcept
{
    return slot >= 0 && slot < paramManager->getPresetCount();
}

bool StateManager::isValidParameter (int index) const noexcept
{
    return index >= 0 && index < paramManager->getCount();
}

bool StateManager::isFileBackedSlot (int slot) const noexcept
{
    return slot == 0 || slot >= paramManager->factoryPresetCount;
}

std::vector<double> StateManager::getCurrentValues() const
{
    std::vector<double> values ((size_t) paramManager->getCount());

    for (int i = 0; i < paramManager->getCount(); ++i)
        values[(size_t) i] = paramManager->getParameter (i)->getValue();

    return values;
}

// The product's original copy of a user slot is the empty "USER..." record and
// that of slot 0 the factory "Default", so comparing those slots with their
// original copy would mark every user preset (and a user-saved "Default")
// modified the moment it is selected. Their stored form is the product file:
// the slot's record as last read from or saved to it, with the modified flag
// that every edit synced into it, every rename and every reload keep current.
bool StateManager::computePresetModified() const
{
    const auto& pm = *paramManager;

    if (! isValidSlot (pm.currentPreset))
        return false;

    if (! isFileBackedSlot (pm.currentPreset))
        return pm.isPresetModified();

    const auto& slot = pm.presets[(size_t) pm.currentPreset];

    if (slot.modified)
        return true;

    for (int i = 0; i < pm.getCount(); ++i)
        if (pm.getParameter (i)->getValue() != slot.getValue (i))
            return true;

    return pm.extraAttributes != slot.extraAttributes;
}

void StateManager::updateFlags()
{
    abEqual.store (paramManager->isABEqual());
    presetModified.store (computePresetModified());
}

//==============================================================================
void StateManager::selectPreset (int index)
{
    const juce::ScopedLock scope (mutex);

    undoHistory.pushPresetChange (paramManager->currentPreset);
    historyChanged.store (true);
    paramManager->selectSlot (index);
    updateFlags();
}

int StateManager::findNeighbourPreset (int step) const
{
    const auto& pm = *paramManager;

    for (int i = pm.currentPreset + step; i >= 0 && i < pm.getPresetCount(); i += step)
        if (i < pm.factoryPresetCount || pm.presets[(size_t) i].used)
            return i;

    return -1;
}

// The target is found before anything is recorded: a step that goes nowhere
// must leave the history exactly as it was, redo part and oldest entry
// included, which pushing and dropping again would not.
bool StateManager::stepPreset (int step)
{
    const juce::ScopedLock scope (mutex);
    const int target = findNeighbourPreset (step);

    if (target >= 0)
    {
        undoHistory.pushPresetChange (paramManager->currentPreset);
        historyChanged.store (true);
        paramManager->selectSlot (target);
    }

    updateFlags();
    return target >= 0;
}

bool StateManager::nextPreset() { return stepPreset (1); }
bool StateManager::previousPreset() { return stepPreset (-1); }

//==============================================================================
void StateManager::resetPresetToOriginal()
{
    // Read before the mutex: a changed file takes a while to parse.
    resetPresetToOriginal (readProductFile().get());
}

void StateManager::resetPresetToOriginal (const juce::XmlElement* document)
{
    const juce::ScopedLock scope (mutex);
    auto& pm = *paramManager;

    if (! isValidSlot (pm.currentPreset))
        return;

    const auto& slot = pm.presets[(size_t) pm.currentPreset];
    undoHistory.pushPresetValues (slot.name, getCurrentValues(), pm.extraAttributes);
    historyChanged.store (true);

    if (pm.currentPreset >= pm.factoryPresetCount || (pm.currentPreset == 0 && slot.used))
        pm.reloadPresetFrom (document);
    else
        pm.restoreOriginalPreset();

    pm.valuesFromHost = false;
    abEqual.store (pm.isABEqual());
    presetModified.store (false);
}

bool StateManager::saveCurrentPresetToFile()
{
    int slot = -1;

    {
        const juce::ScopedLock scope (mutex);
        slot = paramManager->currentPreset;
    }

    return savePresetToFile (slot);
}

void StateManager::selectSlotAsCurrent (int slot)
{
    auto& pm = *paramManager;

    pm.syncCurrentPreset();
    pm.applySlot (pm.presets[(size_t) slot], true);

    if (pm.currentPreset != slot)
    {
        pm.currentPreset = slot;
        pm.presetChanged.store (true);
    }

    pm.presetSelected = true;
    pm.valuesFromHost = false;
}

void StateManager::storeLiveValues (PresetState& slot)
{
    const auto& pm = *paramManager;
    slot.ensureSize (pm.getCount());

    for (int i = 0; i < pm.getCount(); ++i)
    {
        const double v = pm.getParameter (i)->getValue();

        if (slot.values[(size_t) i] != v)
        {
            slot.values[(size_t) i] = v;
            slot.modified = true;
        }

        slot.included[(size_t) i] = true;
    }

    slot.extraAttributes = pm.extraAttributes;
}

bool StateManager::storePreset (int index, const juce::String& name)
{
    // File work happens outside the mutex: read before, written after.
    const auto document = readProductFile();
    std::unique_ptr<juce::XmlElement> entry;
    bool isNew = false;
    int cameFrom = -1;

    {
        const juce::ScopedLock scope (mutex);
        auto& pm = *paramManager;

        if (! isValidSlot (index))
            return false;

        cameFrom = pm.currentPreset;

        auto& target = pm.presets[(size_t) index];

        // A preset stored into an empty user slot is a new one: it never
        // replaces a preset another program put there meanwhile.
        isNew = index >= pm.factoryPresetCount && ! target.used;
        storeLiveValues (target);

        if (target.name != name)
        {
            target.name = name;
            target.modified = true;
        }

        // The preset that was current drops its unsaved edits. Not when it is the
        // target itself: reloading it would throw away the values and name just
        // stored in it and write an empty preset to the file.
        if (index != pm.currentPreset && isValidSlot (pm.currentPreset))
        {
            const auto& previous = pm.presets[(size_t) pm.currentPreset];

            // A user-saved "Default" lives in the file like a user preset;
            // restoring the factory copy would hide it until the next start.
            if (pm.currentPreset >= pm.factoryPresetCount || (pm.currentPreset == 0 && previous.used))
                pm.reloadPresetFrom (document.get());
            else
                pm.restoreOriginalPreset();
        }

        selectSlotAsCurrent (index);
        entry = pm.makePresetEntry (index);
        beginSlotSave (index, isNew, cameFrom);
        pm.presetListChanged.store (true);
        updateFlags();
    }

    return writePresetEntry (index, std::move (entry), "The preset \"" + name + "\" could not be saved", isNew)
           != SettingsFile::Outcome::failed;
}

bool StateManager::saveAsDefaultState()
{
    // File work happens outside the mutex: read before, written after.
    const auto document = readProductFile();
    std::unique_ptr<juce::XmlElement> entry;
    bool firstInFile = false;
    int cameFrom = -1;

    {
        const juce::ScopedLock scope (mutex);
        auto& pm = *paramManager;

        if (pm.getPresetCount() == 0)
            return false;

        firstInFile = ProductFile::findLivePreset (document.get(), pm.getPresetNumber (0)) == nullptr;
        cameFrom = pm.currentPreset;
        storeLiveValues (pm.presets[0]);
        selectSlotAsCurrent (0);
        entry = pm.makePresetEntry (0);
        beginSlotSave (0, firstInFile, cameFrom);
        updateFlags();
    }

    return writePresetEntry (0, std::move (entry), "The default preset could not be saved")
           != SettingsFile::Outcome::failed;
}

bool StateManager::revertDefaultStateToFactory()
{
    {
        const juce::ScopedLock scope (mutex);
        auto& pm = *paramManager;

        if (pm.getPresetCount() == 0)
            return false;

        if (isValidSlot (pm.currentPreset))
            undoHistory.pushPresetValues (pm.presets[(size_t) pm.currentPreset].name, getCurrentValues(),
                                          pm.extraAttributes);

        historyChanged.store (true);
        selectSlotAsCurrent (0);
        pm.restoreOriginalPreset();
        updateFlags();
    }

    return writePresetDeleted (0, "The default preset is back to its factory setting for now, but your saved "
                                  "default will return next time, because it could not be removed from the preset file")
           != SettingsFile::Outcome::failed;
}

//==============================================================================
bool StateManager::deleteCurrentUserPreset()
{
    int current = -1;

    {
        const juce::ScopedLock scope (mutex);
        current = paramManager->currentPreset;
    }

    return deleteUserPreset (current);
}

bool StateManager::deleteUserPreset (int deleted)
{
    juce::String name;

    {
        const juce::ScopedLock scope (mutex);

        if (! isValidSlot (deleted) || deleted < paramManager->factoryPresetCount)
            return false;

        name = paramManager->presets[(size_t) deleted].name;
    }

    // When the file cannot be marked, the preset would come back from it on
    // the next reload; better to leave everything as it is. A mark that waits
    // for another process is made in the background, and told if it fails.
    if (writePresetDeleted (deleted, "The preset \"" + name + "\" could not be deleted")
        == SettingsFile::Outcome::failed)
        return false;

    const juce::ScopedLock scope (mutex);
    auto& pm = *paramManager;

    if (deleted != pm.currentPreset)
    {
        // The current preset and its live values stay; the slot goes back to
        // its empty original.
        if ((size_t) deleted < pm.initialPresets.size())
        {
            auto& slot = pm.presets[(size_t) deleted];
            slot = pm.initialPresets[(size_t) deleted];
            slot.modified = false;
            slot.used = false;
        }

        pm.presetListChanged.store (true);
        pruneHistoryOfDeletedSlot (deleted);
        updateFlags();
        return true;
    }

    // Reset to its stored form, which is gone with it: the slot's empty
    // original (the file may still hold the entry while its mark waits).
    undoHistory.pushPresetValues (pm.presets[(size_t) deleted].name, getCurrentValues(), pm.extraAttributes);
    historyChanged.store (true);
    pm.restoreOriginalPreset();
    pm.applySlot (pm.presets[(size_t) deleted], true);

    const int fallback = pruneHistoryOfDeletedSlot (deleted);

    // A fallback from a foreign history may not be a slot at all.
    pm.selectSlot (isValidSlot (fallback) ? fallback : 0);
    updateFlags();
    return true;
}

int StateManager::pruneHistoryOfDeletedSlot (int deleted)
{
    const int currentAtEnd = paramManager->currentPreset;

    // Anything that could have been redone is dropped, as by any new action:
    // the rebuild below makes every entry it keeps undoable, so an undone
    // step would otherwise be undone again, putting back what it undid.
    undoHistory.discardRedo();
    const int count = undoHistory.getNumEntries();

    // First pass, newest to oldest: remove the edits made while the deleted
    // preset was current and the changes away from it; find the preset the
    // user came from.
    int current = currentAtEnd;
    int fallback = -1;

    for (int k = count - 1; k >= 0; --k)
    {
        auto& entry = undoHistory.getHeld (k);

        switch (entry.op)
        {
            case UndoOp::ParameterChange:
            case UndoOp::PresetValuesRestore:
            case UndoOp::PresetRename:
            case UndoOp::MultiParameterChange:
                if (current == deleted)
                    entry.op = 0;
                break;

            case UndoOp::PresetChange:
            {
                const int previous = entry.presetIndex;

                if (current == deleted && fallback == -1 && previous != deleted)
                    fallback = previous;

                if (previous == deleted)
                    entry.op = 0;

                current = previous;
                break;
            }

            default:
                break;
        }
    }

    // Second pass: with those gone, a preset change whose previous preset is
    // the one current after it changes nothing.
    int running = currentAtEnd;

    for (int k = count - 1; k >= 0; --k)
    {
        auto& entry = undoHistory.getHeld (k);

        if (entry.op != UndoOp::PresetChange)
            continue;

        if (entry.presetIndex == running)
            entry.op = 0;
        else
            running = entry.presetIndex;
    }

    std::vector<UndoEntry> kept;
    kept.reserve ((size_t) count);

    for (int k = 0; k < count; ++k)
        if (undoHistory.getHeld (k).op != 0)
            kept.push_back (undoHistory.getHeld (k));

    // The deleted preset was current: the step back to where the user came
    // from is the selection that follows, not something to undo.
    if (currentAtEnd == deleted && ! kept.empty() && kept.back().op == UndoOp::PresetChange
        && kept.back().presetIndex == fallback)
        kept.pop_back();

    undoHistory.rebuild (std::move (kept));
    historyChanged.store (true);
    return fallback;
}

bool StateManager::savePresetToFile (int index)
{
    std::unique_ptr<juce::XmlElement> entry;
    juce::String name;

    {
        const juce::ScopedLock scope (mutex);

        if (! isValidSlot (index))
            return false;

        entry = paramManager->makePresetEntry (index);
        beginSlotSave (index, false, -1);
        name = paramManager->presets[(size_t) index].name;
    }

    return writePresetEntry (index, std::move (entry), "The preset \"" + name + "\" could not be saved")
           != SettingsFile::Outcome::failed;
}

//==============================================================================
void StateManager::renameSlot (int slot, const juce::String& name)
{
    auto& record = paramManager->presets[(size_t) slot];
    record.name = name;
    record.modified = true;
    paramManager->presetListChanged.store (true);
}

void StateManager::renamePreset (int index, const juce::String& name)
{
    const juce::ScopedLock scope (mutex);
    auto& pm = *paramManager;

    if (! isValidSlot (index))
        return;

    // Slot 0 keeps its name until a preset was selected, stored or restored.
    if ((index == 0 && ! pm.presetSelected) || pm.presets[(size_t) index].name == name)
        return;

    if (index == pm.currentPreset)
    {
        auto entry = undoHistory.makeEntry (UndoOp::PresetRename);
        entry.presetName = pm.presets[(size_t) index].name;
        undoHistory.push (entry);
        historyChanged.store (true);
        presetModified.store (true);
    }

    renameSlot (index, name);
}

juce::String StateManager::getPresetName (int index)
{
    const juce::ScopedLock scope (mutex);

    if (! isValidSlot (index))
        return {};

    const auto& name = paramManager->presets[(size_t) index].name;
    return name.isEmpty() ? juce::String ("N/A") : name;
}

juce::String StateManager::getCurrentPresetName()
{
    const juce::ScopedLock scope (mutex);

    if (! isValidSlot (paramManager->currentPreset))
        return {};

    return paramManager->presets[(size_t) paramManager->currentPreset].name;
}

bool StateManager::presetNameExists (const juce::String& name, bool ignoreCase)
{
    const juce::ScopedLock scope (mutex);
    const auto wanted = ignoreCase ? AsciiCase::toLowerCase (name) : name;

    for (const auto& slot : paramManager->presets)
        if ((ignoreCase ? AsciiCase::toLowerCase (slot.name) : slot.name) == wanted)
            return true;

    return false;
}

//==============================================================================
void StateManager::switchTo (bool b)
{
    const juce::ScopedLock scope (mutex);
    auto& pm = *paramManager;

    undoHistory.pushABSwitch (pm.bIsActive);
    historyChanged.store (true);
    pm.syncCurrentPreset();
    pm.applySlot (b ? pm.stateB : pm.stateA, false);
    pm.bIsActive = b;

    // abEqual keeps its value: the comparison is symmetric and the slot just
    // left holds the values that were current.
    presetModified.store (computePresetModified());
}

void StateManager::switchToA() { switchTo (false); }
void StateManager::switchToB() { switchTo (true); }

// The active slot's record lags behind the live values until the next sync,
// so for it the live values are the state a copy overwrites.
void StateManager::fillSlotState (UndoEntry& entry, bool slotB) const
{
    const auto& pm = *paramManager;
    const bool active = pm.bIsActive == slotB;
    const auto& slot = slotB ? pm.stateB : pm.stateA;

    entry.presetValues.resize ((size_t) pm.getCount());

    for (int i = 0; i < pm.getCount(); ++i)
        entry.presetValues[(size_t) i] = active ? pm.getParameter (i)->getValue() : slot.getValue (i);

    entry.extraAttributes = active ? pm.extraAttributes : slot.extraAttributes;
}

void StateManager::copySlot (bool aToB)
{
    const juce::ScopedLock scope (mutex);
    auto& pm = *paramManager;

    auto entry = undoHistory.makeEntry (aToB ? UndoOp::CopyAToB : UndoOp::CopyBToA);
    entry.linked = pm.abLinked;

    if (! entry.linked)
        fillSlotState (entry, aToB);

    undoHistory.push (entry);
    historyChanged.store (true);

    pm.syncCurrentPreset();
    auto& target = aToB ? pm.stateB : pm.stateA;
    target = aToB ? pm.stateA : pm.stateB;

    if (pm.bIsActive == aToB)
        pm.applySlot (target, true);

    pm.abLinked = false;
    abEqual.store (true);
}

void StateManager::copyAToB() { copySlot (true); }
void StateManager::copyBToA() { copySlot (false); }

//==============================================================================
void StateManager::setParameter (int index, float position)
{
    const juce::ScopedLock scope (mutex);

    if (! isValidParameter (index))
        return;

    auto* p = paramManager->getParameter (index);
    const float previous = p->getNormalisedValue();

    if (! editing[(size_t) index] && (p->getFlags() & ParameterFlags::NoUndo) == 0 && position != previous)
        recordParameterChange (index, previous, p->getValue());

    p->setNormalisedValue (true, ParameterChanges::AllValueBits, position);
    abEqual.store (false);
    presetModified.store (true);
}

void StateManager::recordParameterChange (int index, float previousPosition, double previousValue)
{
    const uint32_t now = undoHistory.now();

    // Only the newest entry with nothing to redo may take the change: after
    // an undo, the entry before the undo position holds the state of an
    // undone step, and merging into it would corrupt that step.
    auto* newest = undoHistory.isAtTop() ? undoHistory.getNewest() : nullptr;

    if (newest != nullptr)
    {
        auto& e = *newest;
        const uint32_t elapsed = now - e.timeMs; // unsigned: a counter wrap is harmless
        const bool sameSingle = e.op == UndoOp::ParameterChange && e.parameterIndex == index;

        if ((e.op == UndoOp::ParameterChange || e.op == UndoOp::MultiParameterChange) && elapsed <= 49)
        {
            if (! sameSingle)
            {
                if (e.op == UndoOp::ParameterChange)
                {
                    e.op = UndoOp::MultiParameterChange;
                    e.positions[e.parameterIndex] = e.parameterPosition;

                    if (e.parameterValue.has_value())
                        e.values[e.parameterIndex] = *e.parameterValue;
                    else
                        e.values.erase (e.parameterIndex);

                    e.parameterIndex = 0;
                    e.parameterPosition = 0.0f;
                    e.parameterValue.reset();
                }

                // A position already stored is the older one and stays.
                if (e.positions.emplace (index, previousPosition).second)
                    e.values[index] = previousValue;
            }

            e.timeMs = now;
            return;
        }

        if (elapsed < 1000
            && (sameSingle || (e.op == UndoOp::MultiParameterChange && e.positions.count (index) != 0)))
        {
            e.timeMs = now;
            return;
        }
    }

    undoHistory.pushParameterChange (index, previousPosition, previousValue);
    historyChanged.store (true);
}

void StateManager::beginParameterChange (int index)
{
    const juce::ScopedLock scope (mutex);

    if (! isValidParameter (index))
        return;

    auto* p = paramManager->getParameter (index);

    if ((p->getFlags() & ParameterFlags::NoUndo) == 0)
    {
        undoHistory.pushParameterChange (index, p->getNormalisedValue(), p->getValue());
        historyChanged.store (true);
    }

    editing[(size_t) index] = true;
}

void StateManager::endParameterChange (int index)
{
    const juce::ScopedLock scope (mutex);

    if (! isValidParameter (index))
        return;

    auto* p = paramManager->getParameter (index);
    const auto* newest = undoHistory.isAtTop() ? undoHistory.getNewest() : nullptr;

    if ((p->getFlags() & ParameterFlags::NoUndo) == 0 && newest != nullptr
        && newest->op == UndoOp::ParameterChange && newest->parameterIndex == index
        && newest->parameterPosition == p->getNormalisedValue())
    {
        undoHistory.discardLast();
        abEqual.store (paramManager->isABEqual());
        historyChanged.store (true);
    }

    editing[(size_t) index] = false;
}

void StateManager::setParameterFromHost (int index, float position)
{
    if (! isValidParameter (index))
        return;

    // The audio thread calls this (host automation inside the host's process
    // call): it never waits for the mutex. A write that finds it busy waits
    // here and reaches the parameter at the next dispatch.
    const juce::ScopedTryLock scope (mutex);

    if (! scope.isLocked())
    {
        pendingHostPositions[(size_t) index].store (position, std::memory_order_release);
        hostWritesPending.store (true, std::memory_order_release);
        return;
    }

    // An older write that waited is superseded by this one.
    pendingHostPositions[(size_t) index].store (noPendingWrite, std::memory_order_relaxed);
    applyHostWrite (index, position);
}

void StateManager::applyHostWrite (int index, float position)
{
    auto* p = paramManager->getParameter (index);

    if (p->isInvalid() || position == p->getNormalisedValue())
        return;

    p->setNormalisedValue (false, ParameterChanges::HostValueBits, position);
    abEqual.store (false);
    presetModified.store (true);
}

void StateManager::applyPendingHostWrites() noexcept
{
    if (! hostWritesPending.load (std::memory_order_acquire))
        return;

    const juce::ScopedTryLock scope (mutex);

    // Still busy: the next dispatch tries again.
    if (! scope.isLocked())
        return;

    hostWritesPending.store (false, std::memory_order_relaxed);

    for (int i = 0; i < paramManager->getCount(); ++i)
    {
        const float position = pendingHostPositions[(size_t) i].exchange (noPendingWrite, std::memory_order_acq_rel);

        if (! std::isnan (position))
            applyHostWrite (i, position);
    }
}

float StateManager::getHostWritePosition (int index) const noexcept
{
    if (isValidParameter (index))
    {
        const float pending = pendingHostPositions[(size_t) index].load (std::memory_order_acquire);

        if (! std::isnan (pending))
            return pending;
    }

    return paramManager->getParameter (index)->getNormalisedValue();
}

//==============================================================================
bool StateManager::setHostParameterOrder (const std::vector<int>& order)
{
    const int count = paramManager->getCount();

    if (order.size() != (size_t) count)
        return false;

    std::vector<int> inverse ((size_t) count, -1);

    for (int position = 0; position < count; ++position)
    {
        const int index = order[(size_t) position];

        if (index < 0 || index >= count || inverse[(size_t) index] != -1)
            return false;

        inverse[(size_t) index] = position;
    }

    hostOrder = order;
    hostIndexOf = std::move (inverse);
    hostOrderSet = true;
    return true;
}

int StateManager::getHostIndex (int parameterIndex) const noexcept
{
    if (hostOrderSet && parameterIndex >= 0 && (size_t) parameterIndex < hostIndexOf.size())
        return hostIndexOf[(size_t) parameterIndex];

    return parameterIndex;
}

int StateManager::getParameterIndexForHost (int hostPosition) const noexcept
{
    if (hostOrderSet && hostPosition >= 0 && (size_t) hostPosition < hostOrder.size())
        return hostOrder[(size_t) hostPosition];

    return hostPosition;
}

bool StateManager::setHostScale (int parameterIndex, float factor)
{
    if (! isValidParameter (parameterIndex) || ! std::isfinite (factor) || factor <= 0.0f)
        return false;

    hostScale[parameterIndex] = factor;
    return true;
}

bool StateManager::getHostScale (int parameterIndex, float& factor) const
{
    const auto found = hostScale.find (parameterIndex);

    if (found == hostScale.end())
        return false;

    factor = found->second;
    return true;
}

juce::String StateManager::getProductFilePath() const
{
    const juce::ScopedLock cacheScope (ProductSettings::settingsCacheLock);
    return settings.productFilePath;
}
