#pragma once

#include "core/state/UndoEntry.h"

#include <atomic>
#include <functional>
#include <vector>

// The undo ring of a state manager: a fixed number of places allocated up
// front. The held entries run from oldest up to (not including) top, with
// wrap-around; those before undoPosition can be undone, those from
// undoPosition up to top redone. One place always stays free, so a ring of
// 256 places holds at most 255 entries.
//
// No lock of its own: only used under the owning state manager's mutex. The
// editor reads the three positions on its refresh without that mutex to
// enable its buttons, so they are atomics; a stale value only delays a button
// update by one refresh.
class UndoHistory
{
public:
    // The millisecond counter the gesture merging measures with.
    using Clock = std::function<uint32_t()>;

    // An empty clock means juce::Time::getMillisecondCounter.
    UndoHistory (int capacity, int parameterCount, Clock clock = {});

    //==============================================================================
    // Drops whatever could be redone, copies entry into the place at top and
    // moves top and the undo position past it; when the ring is full the
    // oldest entry is lost.
    void push (const UndoEntry& entry);

    // Drops the newest entry (and with it anything that could be redone).
    void discardLast();

    // Drops whatever could be redone; the rest stays as it is.
    void discardRedo();

    // value: the exact value at that position, when known.
    void pushParameterChange (int parameterIndex, float position, std::optional<double> value = {});
    void pushPresetChange (int slot);
    // Keeps the first parameterCount values.
    void pushPresetValues (const juce::String& name, const std::vector<double>& values,
                           const std::map<juce::String, juce::String>& extraAttributes);
    void pushABSwitch (bool bIsActive);

    // A fresh entry of the given code, stamped with this history's clock.
    UndoEntry makeEntry (int32_t op) const;
    uint32_t now() const;

    //==============================================================================
    bool isEmpty() const noexcept { return oldest.load() == top.load(); }
    bool canUndo() const noexcept { return undoPosition.load() != oldest.load(); }
    bool canRedo() const noexcept { return undoPosition.load() != top.load(); }
    // Nothing can be redone: the newest entry is the next one to undo.
    bool isAtTop() const noexcept { return undoPosition.load() == top.load(); }
    int getNumEntries() const noexcept;

    // The newest entry, or null when the history is empty.
    UndoEntry* getNewest();
    const UndoEntry* getNewest() const;

    // The entry that undo (redo) would apply, or null.
    const UndoEntry* getUndoEntry() const;
    const UndoEntry* getRedoEntry() const;

    // Undo: the undo position steps back and the entry there is replaced.
    // Redo: the entry at the undo position is replaced and the position steps
    // forward. Callers check canUndo / canRedo first.
    void stepBack (const UndoEntry& replacement);
    void stepForward (const UndoEntry& replacement);

    // Held entry k, counted from the oldest (0) to the newest.
    UndoEntry& getHeld (int k);
    const UndoEntry& getHeld (int k) const;

    // Replaces the ring by the given entries, oldest first, at places 0, 1, ...
    // (at most capacity - 1 of them, the newest kept); everything held counts
    // as undoable.
    void rebuild (std::vector<UndoEntry> held);

    //==============================================================================
    // Restoring a history from outside data (a host state).

    // Whether an entry can be applied without reading out of range or putting
    // a non-number into the parameters: a stored state holds exactly one
    // finite value per parameter, a multi-parameter change at most one
    // position per parameter, and every position is finite.
    bool isValidEntry (const UndoEntry& entry) const;

    // Pushes entry when it is valid; false, with nothing changed, otherwise.
    bool pushRestored (const UndoEntry& entry);

    // Moves the undo position to a place between oldest and top (both
    // included); false, with nothing changed, for any other place.
    bool setUndoPosition (int position);

    //==============================================================================
    int getCapacity() const noexcept { return capacity; }
    int getParameterCount() const noexcept { return parameterCount; }
    int getTop() const noexcept { return top.load(); }
    int getUndoPosition() const noexcept { return undoPosition.load(); }
    int getOldest() const noexcept { return oldest.load(); }

    // The entry at a ring place (wrapped into the ring).
    const UndoEntry& getEntry (int place) const;

private:
    int wrap (int place) const noexcept;

    std::vector<UndoEntry> entries;
    int capacity = 0;
    int parameterCount = 0;
    std::atomic<int> top { 0 };
    std::atomic<int> undoPosition { 0 };
    std::atomic<int> oldest { 0 };
    Clock clock;

    JUCE_DECLARE_NON_COPYABLE (UndoHistory)
};
