/*
 * Keeps a fixed ring of undo entries addressed by three wrapping positions: oldest, undoPosition
 * and top. The push helpers build an entry with makeEntry, which stamps it with the injected clock
 * or the JUCE millisecond counter, and then hand it to push. Undo and redo read getUndoEntry or
 * getRedoEntry, then call stepBack or stepForward, which store a replacement entry while moving
 * the undo position. Restoring from a host state uses rebuild, or pushRestored for each entry
 * followed by setUndoPosition, and isValidEntry screens the values first.
 */
#include "core/state/UndoHistory.h"

#include <cmath>

// Capacity is raised to at least 2, so the ring can keep one place free and still hold an entry; a
// negative parameter count becomes 0.
UndoHistory::UndoHistory (int ringCapacity, int numParameters, Clock millisecondClock) :
    capacity (juce::jmax (2, ringCapacity)), // one place always stays free
    parameterCount (juce::jmax (0, numParameters)),
    clock (std::move (millisecondClock))
{
    entries = makeUndoEntries (capacity, now());
}

uint32_t UndoHistory::now() const
{
    return clock ? clock() : juce::Time::getMillisecondCounter();
}

int UndoHistory::wrap (int place) const noexcept
{
    // The % result keeps the sign of place, so a negative result is shifted up: with capacity 4,
    // -1 % 4 is -1, which wraps to 3.
    place %= capacity;
    return place < 0 ? place + capacity : place;
}

UndoEntry UndoHistory::makeEntry (int32_t op) const
{
    UndoEntry entry (now());
    entry.op = op;
    return entry;
}

//==============================================================================
void UndoHistory::push (const UndoEntry& entry)
{
    int t = undoPosition.load();
    // The write goes to the undo position, not to top, so it overwrites the first redoable entry;
    // top then follows the new undo position, which drops the rest of the redo tail.
    entries[(size_t) t] = entry;
    t = wrap (t + 1);

    // The new top is published before the positions that depend on it move.
    top.store (t);
    undoPosition.store (t);

    // If the new top reached oldest, the ring would read as empty, so oldest moves on and loses
    // one entry: with capacity 4, oldest 0 and entries at 0 to 2, a push writes place 3, top wraps
    // to 0, oldest becomes 1, and the count stays 3.
    if (t == oldest.load())
        oldest.store (wrap (t + 1));
}

void UndoHistory::discardLast()
{
    if (isEmpty())
        return;

    const int t = wrap (top.load() - 1);
    top.store (t);
    undoPosition.store (t);
}

void UndoHistory::pushParameterChange (int parameterIndex, float position, std::optional<double> value)
{
    auto entry = makeEntry (UndoOp::ParameterChange);
    entry.parameterIndex = parameterIndex;
    entry.parameterPosition = position;
    entry.parameterValue = value;
    push (entry);
}

void UndoHistory::pushPresetChange (int slot)
{
    auto entry = makeEntry (UndoOp::PresetChange);
    entry.presetIndex = slot;
    push (entry);
}

void UndoHistory::pushPresetValues (const juce::String& name, const std::vector<double>& values,
                                    const std::map<juce::String, juce::String>& extraAttributes)
{
    auto entry = makeEntry (UndoOp::PresetValuesRestore);
    entry.presetName = name;
    // Values beyond parameterCount are cut and a short list is padded with 0.0: with 3 parameters,
    // {0.5, 0.2} is stored as {0.5, 0.2, 0.0}.
    entry.presetValues.assign (values.begin(), values.begin() + (std::ptrdiff_t) juce::jmin (values.size(), (size_t) parameterCount));
    entry.presetValues.resize ((size_t) parameterCount, 0.0);
    entry.extraAttributes = extraAttributes;
    push (entry);
}

void UndoHistory::pushABSwitch (bool bIsActive)
{
    auto entry = makeEntry (UndoOp::ABSwitch);
    entry.wasB = bIsActive;
    push (entry);
}

//==============================================================================
void UndoHistory::discardRedo()
{
    top.store (undoPosition.load());
}

int UndoHistory::getNumEntries() const noexcept
{
    // Wrapping the difference counts across the end of the ring: with capacity 8, oldest 6 and top
    // 2, there are 4 entries.
    return wrap (top.load() - oldest.load());
}

UndoEntry* UndoHistory::getNewest()
{
    if (isEmpty())
        return nullptr;

    return &entries[(size_t) wrap (top.load() - 1)];
}

const UndoEntry* UndoHistory::getNewest() const
{
    if (isEmpty())
        return nullptr;

    return &entries[(size_t) wrap (top.load() - 1)];
}

const UndoEntry* UndoHistory::getUndoEntry() const
{
    if (! canUndo())
        return nullptr;

    return &entries[(size_t) wrap (undoPosition.load() - 1)];
}

const UndoEntry* UndoHistory::getRedoEntry() const
{
    if (! canRedo())
        return nullptr;

    return &entries[(size_t) undoPosition.load()];
}

void UndoHistory::stepBack (const UndoEntry& replacement)
{
    const int position = wrap (undoPosition.load() - 1);
    // The entry is overwritten with replacement, so the next step in the other direction reads the
    // replacement.
    entries[(size_t) position] = replacement;
    undoPosition.store (position);
}

void UndoHistory::stepForward (const UndoEntry& replacement)
{
    const int position = undoPosition.load();
    entries[(size_t) position] = replacement;
    undoPosition.store (wrap (position + 1));
}

UndoEntry& UndoHistory::getHeld (int k)
{
    // With capacity 8 and oldest 6, k = 3 gives place 1.
    return entries[(size_t) wrap (oldest.load() + k)];
}

const UndoEntry& UndoHistory::getHeld (int k) const
{
    return entries[(size_t) wrap (oldest.load() + k)];
}

const UndoEntry& UndoHistory::getEntry (int place) const
{
    return entries[(size_t) wrap (place)];
}

void UndoHistory::rebuild (std::vector<UndoEntry> held)
{
    // Only the newest capacity - 1 entries are kept: with 10 held and capacity 8, held[3] to
    // held[9] go to places 0 to 6, and top and the undo position both become 7.
    const auto keep = juce::jmin (held.size(), (size_t) (capacity - 1));
    auto ring = makeUndoEntries (capacity, now());
    const auto first = held.size() - keep;

    for (size_t i = 0; i < keep; ++i)
        ring[i] = std::move (held[first + i]);

    entries = std::move (ring);
    oldest.store (0);
    top.store ((int) keep);
    undoPosition.store ((int) keep);
}

//==============================================================================
bool UndoHistory::isValidEntry (const UndoEntry& entry) const
{
    const auto finiteValues = [this, &entry]
    {
        // Any size other than parameterCount fails before the values are looked at.
        if (entry.presetValues.size() != (size_t) parameterCount)
            return false;

        for (const auto v : entry.presetValues)
            if (! std::isfinite (v))
                return false;

        return true;
    };

    switch (entry.op)
    {
        case UndoOp::ParameterChange:
            return std::isfinite (entry.parameterPosition)
                   && (! entry.parameterValue.has_value() || std::isfinite (*entry.parameterValue));

        case UndoOp::PresetValuesRestore:
            return finiteValues();

        case UndoOp::CopyAToB:
        case UndoOp::CopyBToA:
            return entry.linked || finiteValues();

        case UndoOp::MultiParameterChange:
            if (entry.positions.size() > (size_t) parameterCount)
                return false;

            for (const auto& pair : entry.positions)
                if (! std::isfinite (pair.second))
                    return false;

            for (const auto& pair : entry.values)
                if (! std::isfinite (pair.second))
                    return false;

            return true;

        default:
            return true;
    }
}

bool UndoHistory::pushRestored (const UndoEntry& entry)
{
    if (! isValidEntry (entry))
        return false;

    push (entry);
    return true;
}

bool UndoHistory::setUndoPosition (int position)
{
    if (position < 0 || position >= capacity)
        return false;

    // The offset is measured from oldest so that a wrapped range works: with capacity 8, oldest 6
    // and top 2, place 1 (offset 3) is accepted and place 4 (offset 6, more than 4 entries) is
    // refused.
    const int offset = wrap (position - oldest.load());

    if (offset > getNumEntries())
        return false;

    undoPosition.store (position);
    return true;
}
