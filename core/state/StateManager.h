#pragma once

#include "core/parameters/SettingsFile.h"
#include "core/state/ParamManager.h"
#include "core/state/ProductSettings.h"
#include "core/state/UndoHistory.h"

#include <atomic>
#include <map>
#include <utility>
#include <memory>
#include <optional>
#include <vector>

// The processor-side owner of everything a user can store, compare, restore
// or undo: the product's ParamManager (parameters, preset slots, A/B slots),
// the undo history, the product file's presets and settings, and the few
// values the framework processor keeps here (host parameter order, host scale
// factors, the last prepared sample rate).
//
// Threads: the editor (message thread), the host's program and parameter calls
// and state save/load (host threads) and host automation on the audio thread
// all call in. Every preset, A/B, parameter-write and undo operation holds the
// recursive mutex for its in-memory work only: the product file is read
// before it is taken and written after it is released (from a copy taken
// under it; a save's outcome is put back under it), so the mutex is never
// held while a file is parsed or another process's lock awaited. Host
// automation only tries the mutex (setParameterFromHost). Lock order: the
// file's SettingsFile::ScopedLock, this mutex, settingsCacheLock, fileLock;
// nothing that holds fileLock takes another of them. The flags the editor
// polls (abEqual, presetModified, historyChanged) are atomics written under
// the mutex and read without it.
//
// Saves go through SettingsFile::save: they may finish in the background
// while another process holds the file. The operations that write report
// false only when the save failed (the user is then told through the
// settings-file notices), true when it was written or is under way.
class StateManager
{
public:
    // Takes manager over (it must be set up with its factory presets) and
    // reads the user presets of the product file fileName. The clock is the
    // millisecond counter of the undo merging rules; empty means
    // juce::Time::getMillisecondCounter.
    StateManager (ParamManager* manager, const juce::String& fileName, UndoHistory::Clock clock = {});
    ~StateManager();

    //==============================================================================
    // Presets. Slot indexes run over the factory slots, then the user slots.

    // Makes slot index current and applies it (an index outside the slots
    // only records the step).
    void selectPreset (int index);

    // Select the next (previous) factory slot or used user slot; false, with
    // nothing changed or recorded, at the end of the list (no wrap-around).
    bool nextPreset();
    bool previousPreset();

    // Brings the current preset back to its stored form: its copy in the
    // product file for a user slot or a user-saved "Default", its original
    // copy otherwise.
    void resetPresetToOriginal();

    // Writes the current preset into the product file. False when nothing
    // reached the file (the preset then still counts as modified).
    bool saveCurrentPresetToFile();

    // Stores the current values, extra attributes and name in slot index,
    // makes it current and writes it to the product file; the preset that was
    // current before drops its unsaved edits. False when index is not a slot
    // (nothing happens) or the file write failed. A new preset that never
    // reaches the file (failed now, or later in the background) leaves its
    // slot empty again and the preset current before current again, the
    // live values untouched.
    bool storePreset (int index, const juce::String& name);

    // Stores the current values as slot 0, selects it and writes the file.
    // A first saved default that never reaches the file gives way to the
    // factory one again, as storePreset's new preset does.
    bool saveAsDefaultState();

    // Returns slot 0 to the factory "Default", selects it and marks the
    // product file's copy deleted. False when the file's copy could not be
    // marked (the in-memory slot is reverted all the same).
    bool revertDefaultStateToFactory();

    // Marks the current user preset deleted in the product file, empties its
    // slot, removes every undo step that belongs to it and selects the preset
    // the user came from. Does nothing for a factory slot; false, with
    // nothing changed, when the file could not be updated.
    bool deleteCurrentUserPreset();

    // The same for user slot index, which need not be current: a name dialog
    // acts on the preset it was opened for even when the host selected
    // another one meanwhile. That other preset then stays current with its
    // values; only the history steps that belong to index go.
    bool deleteUserPreset (int index);

    // Writes slot index into the product file: the current preset with the
    // live values, any other slot as its record holds it. False when index is
    // not a slot or nothing reached the file.
    bool savePresetToFile (int index);

    // Renames slot index (undoable when it is the current one). An index
    // outside the slots does nothing; so does renaming slot 0 before any
    // preset was selected, stored or restored.
    void renamePreset (int index, const juce::String& name);

    // The slot's name, "N/A" when it has none, empty for an index outside the
    // slots.
    juce::String getPresetName (int index);
    juce::String getCurrentPresetName();
    bool presetNameExists (const juce::String& name, bool ignoreCase);

    //==============================================================================
    // A/B comparison.
    void switchToA();
    void switchToB();
    void copyAToB();
    void copyBToA();

    //==============================================================================
    // Parameter writes. Positions are normalised (0..1).

    // The editor's write: recorded for undo (or merged into the newest step)
    // outside a gesture, then set with every change bit.
    void setParameter (int index, float position);
    void beginParameterChange (int index);
    void endParameterChange (int index);

    // Host automation: never recorded, and every change bit but PendingHost,
    // so the host is not told of its own write. Called on the audio thread
    // too, so it never waits: when another thread holds the mutex, the write
    // is kept (the newest per parameter) until applyPendingHostWrites.
    void setParameterFromHost (int index, float position);

    // Applies the host writes kept while the mutex was busy, when it is free
    // now; the parameter dispatch calls it first. Never waits.
    void applyPendingHostWrites() noexcept;

    // The host's view of a parameter: a kept write that is not applied yet,
    // else the parameter's position.
    float getHostWritePosition (int index) const noexcept;

    //==============================================================================
    // Undo and redo.
    bool undo();
    bool redo();
    UndoEntry captureUndoEntry (const UndoEntry& reference);
    void applyUndoEntry (const UndoEntry& entry);
    juce::String getUndoDescription (const UndoEntry& entry);

    // Copies of the entries undo and redo would apply, taken under the mutex.
    std::optional<UndoEntry> getUndoEntry();
    std::optional<UndoEntry> getRedoEntry();

    // Safe without the mutex: they read only the ring's atomic positions.
    bool canUndo() const noexcept { return undoHistory.canUndo(); }
    bool canRedo() const noexcept { return undoHistory.canRedo(); }

    // Without the mutex only the positions may be read; the entries belong to
    // whoever holds it (the editor takes copies through getUndoEntry and
    // getRedoEntry).
    const UndoHistory& getUndoHistory() const noexcept { return undoHistory; }

    //==============================================================================
    // Host state and clipboard state. Each runs under the mutex.

    // Adds to root (the host state's document element) the current values as
    // attributes with their "logical" child, then "presets" (the active
    // preset number and every modified slot), "A", "B" and "undo" (every held
    // entry, oldest first, the newest undoable one marked "active"). The
    // current values first go into the current slot and the active A/B slot.
    void writeState (juce::XmlElement& root);

    // Applies a document written by writeState: the root's values become
    // current, the listed slots, the current preset and the A/B slots and
    // flags are restored, and the saved undo entries are appended to the
    // history with the undo position they had. Missing parts keep what the
    // instance has; entries that could not be applied safely are dropped.
    void readState (const juce::XmlElement& root);

    // What a host state that is not ours leads to: every slot back to the
    // product's initial copy, the user presets read again from the product
    // file, the first preset current and applied, A active and linked with B.
    // The undo history stays.
    void resetToInitialState();

    // When the data folder was replaced since this instance last looked (a
    // local-data import, here or in another process, or a deletion): reads
    // the product file's settings and user presets again, as a new instance
    // would; the current preset and what plays stay. True when it did.
    bool followReplacedDataFolder();

    // Fills a clipboard element: one attribute per saved parameter and the
    // current extra attributes, no "logical" child. The current values are
    // not synced into the current slot first.
    void writeCurrentStateXml (juce::XmlElement& element);

    // Applies a pasted element as unsaved edits of the current preset
    // (undoable as one step); resetMissing as ParamManager::readValuesFromXml.
    void loadStateXml (const juce::XmlElement& element, bool resetMissing);

    //==============================================================================
    // Values kept here for the framework processor.

    // Installs the host order: order[p] is the parameter shown at host
    // position p. It must name every parameter exactly once; any other list is
    // refused (false) and the identity order stays. Construction time only.
    bool setHostParameterOrder (const std::vector<int>& order);
    bool isHostOrderSet() const noexcept { return hostOrderSet; }
    // Identity without a host order, and for an index outside the table.
    int getHostIndex (int parameterIndex) const noexcept;
    int getParameterIndexForHost (int hostPosition) const noexcept;

    // Optional per-parameter factors for host values. Only finite factors
    // above 0 are taken (the host-side value is divided by it). Construction
    // time only.
    bool setHostScale (int parameterIndex, float factor);
    bool getHostScale (int parameterIndex, float& factor) const;
    const std::map<int, float>& getHostScales() const noexcept { return hostScale; }

    // The sample rate of the last preparation, 0 before the first.
    double getPreparedSampleRate() const noexcept { return preparedSampleRate.load(); }
    void setPreparedSampleRate (double rate) noexcept { preparedSampleRate.store (rate); }

    //==============================================================================
    // Settings and tick lists of the product file.
    void reloadSettingsIfChanged() { settings.reloadSettingsIfChanged(); }

    bool getSetting (const juce::String& element, const juce::String& attribute,
                     const juce::String& alternative, juce::String& value)
    {
        return settings.getSetting (element, attribute, alternative, value);
    }

    bool setSetting (const juce::String& element, const juce::String& attribute, const juce::String& value)
    {
        return settings.setSetting (element, attribute, value);
    }

    void setDefaultSetting (const juce::String& element, const juce::String& attribute, const juce::String& value)
    {
        settings.setDefaultSetting (element, attribute, value);
    }

    void setParameterTicks (int index, const juce::String& tickText, bool useStored)
    {
        settings.setParameterTicks (index, tickText, useStored);
    }

    bool saveParameterTicks() { return settings.saveParameterTicks(); }

    static int getSettingsGeneration() noexcept { return ProductSettings::getSettingsGeneration(); }
    static void destroySettingsCache() { ProductSettings::destroySettingsCache(); }

    // The process-wide locks of the product file and of the settings cache.
    static juce::CriticalSection& fileLock;
    static juce::CriticalSection& settingsCacheLock;

    //==============================================================================
    ParamManager* getParamManager() const noexcept { return paramManager.get(); }
    const juce::CriticalSection& getMutex() const noexcept { return mutex; }
    const juce::String& getProductFileName() const noexcept { return productFileName; }
    // Recomputed by every settings reload, so read under settingsCacheLock.
    juce::String getProductFilePath() const;

    // The editor tests and clears this to update its undo and redo buttons.
    bool testAndClearHistoryChanged() noexcept { return historyChanged.exchange (false); }

    // Flags the editor polls; see the class comment.
    std::atomic<bool> abEqual { false };
    std::atomic<bool> presetModified { false };
    std::atomic<bool> historyChanged { false };

    // The settings generation this instance's editor last applied; only the
    // editor reads and writes it.
    int settingsGenerationSeen = 0;

private:
    struct Publisher;

    bool isValidSlot (int slot) const noexcept;
    bool isValidParameter (int index) const noexcept;
    std::vector<double> getCurrentValues() const;

    // Whether the slot's stored form lives in the product file rather than in
    // the product's original copy: slot 0 and the user slots.
    bool isFileBackedSlot (int slot) const noexcept;

    // The modified marker of the current preset, against its stored form.
    bool computePresetModified() const;
    void updateFlags();

    // The slot after (step 1) or before (step -1) the current one that
    // next/previous may select, or -1.
    int findNeighbourPreset (int step) const;
    bool stepPreset (int step);

    void selectSlotAsCurrent (int slot);
    // The live values and extra attributes into a slot's record; modified
    // where they differ.
    void storeLiveValues (PresetState& slot);
    void recordParameterChange (int index, float previousPosition, double previousValue);
    // Puts a parameter back to a recorded position, with its exact value when
    // that value still maps onto the position.
    void restoreParameter (int index, float position, const double* exactValue);
    void renameSlot (int slot, const juce::String& name);
    // The values and extra attributes of A (slotB false) or B, as a copy
    // into that slot would overwrite them.
    void fillSlotState (UndoEntry& entry, bool slotB) const;
    void copySlot (bool aToB);
    // Removes the history steps of a deleted slot (edits made while it was
    // current, changes to and from it); returns the preset the user came to
    // it from, or -1.
    int pruneHistoryOfDeletedSlot (int deleted);
    void switchTo (bool b);

    // The product file as it is now (null when missing or unreadable); read
    // before the mutex is taken.
    std::shared_ptr<const juce::XmlElement> readProductFile() const;
    void resetPresetToOriginal (const juce::XmlElement* document);

    // Saves a slot's entry (taken under the mutex) or a deletion mark; called
    // without the mutex. A save that succeeds, now or later, clears the slot's
    // modified flag if the slot still holds what was written.
    // isNew: a new user preset, which goes to the first free slot when
    // another program took its own meanwhile (moveNewPreset follows it).
    // The save must have been begun (beginSlotSave) under the mutex that
    // made entry.
    SettingsFile::Outcome writePresetEntry (int slot, std::unique_ptr<juce::XmlElement> entry, const juce::String& failure,
                                            bool isNew = false);
    // A new preset's first save (isNew) gets an id, which the saves of its
    // slot asked until it is in the file follow (ProductFile::newSaveAttribute):
    // the id of a new save, or the one a later save follows (empty if none).
    std::pair<juce::String, juce::String> linkToNewPreset (int slot, bool isNew);
    void forgetNewPreset (int slot, const juce::String& id);
    // link: the id of the new preset the save that went elsewhere belongs to.
    void moveNewPreset (int from, const juce::XmlElement& made, const juce::String& link);
    SettingsFile::Outcome writePresetDeleted (int slot, const juce::String& failure);
    void markSlotSaved (int slot, const juce::XmlElement& written);
    // A save of a slot under way, counted under the mutex held while its entry
    // is made, so none can end unseen before it is counted. firstInFile: the
    // file holds no entry of the slot yet (a new user preset, a first saved
    // Default); when no save of it gets in, the slot goes back to what the
    // file holds (forgetUnmadePreset), and the selection, when it is still
    // there, to cameFrom.
    void beginSlotSave (int slot, bool firstInFile, int cameFrom);
    // The end of one save of a slot (written: its entry, null when none was
    // made); the last one of a slot none of whose saves got in forgets the
    // preset.
    void endSlotSave (int slot, bool saved, const juce::XmlElement* written);
    void forgetUnmadePreset (int slot, const juce::XmlElement& written, int cameFrom);

    void applyHostWrite (int index, float position);

    void writeUndoHistory (juce::XmlElement& undo) const;
    void readUndoHistory (const juce::XmlElement& undo);
    // Reads the user presets of a product-file document into the slots, as
    // the constructor does.
    void readUserPresetsFrom (const std::shared_ptr<const juce::XmlElement>& document);

    // The data folder this instance read its presets from (see
    // followReplacedDataFolder); message thread.
    std::pair<juce::uint64, juce::uint64> dataFolderSeen;
    int filesReplacedSeen = 0;

    std::unique_ptr<ParamManager> paramManager;
    juce::CriticalSection mutex;
    const juce::String productFileName;
    ProductSettings settings;
    std::vector<bool> editing;
    // One per parameter, NaN when none waits.
    std::unique_ptr<std::atomic<float>[]> pendingHostPositions;
    std::atomic<bool> hostWritesPending { false };
    std::shared_ptr<Publisher> publisher;
    std::atomic<double> preparedSampleRate { 0.0 };
    UndoHistory undoHistory;
    bool hostOrderSet = false;
    std::vector<int> hostOrder;
    std::vector<int> hostIndexOf;
    std::map<int, float> hostScale;
    // Per slot, the id of the new preset whose first save is not in the file
    // yet (under the mutex).
    std::map<int, juce::String> newPresets;
    // Per slot with saves under way (under the mutex): how many, whether the
    // file has held none of the slot since its first was asked, and the
    // preset current before it.
    struct SlotSaves
    {
        int underWay = 0;
        bool unmade = false;
        int cameFrom = -1;
    };
    std::map<int, SlotSaves> slotSaves;

    JUCE_DECLARE_NON_COPYABLE (StateManager)
};
