// Undo and redo of the state manager: capturing the state an entry is about
// to overwrite, applying an entry, and the words that describe it.

#include "core/state/StateManager.h"

namespace
{
    const juce::String quote ("\"");

    // A parameter's value text at a position, with its unit when it has one.
    juce::String positionText (const Parameter& p, float position)
    {
        auto text = p.normalisedToText (position);
        const auto unit = p.getUnit();

        if (unit.isNotEmpty())
            text << " " << unit;

        return text;
    }
}

// captureUndoEntry must run before applyUndoEntry. It records the present state in the shape of
// the stored entry, and stepBack keeps that as the entry a redo brings back. In the other order it
// would record the state just restored. juce::ScopedLock is re-entrant, so the nested locks taken
// by the helpers under this one do not block.
bool StateManager::undo()
{
    const juce::ScopedLock scope (mutex);
    const auto* stored = undoHistory.getUndoEntry();

    if (stored == nullptr)
        return false;

    // Works from a copy, so whatever stepBack does to the entry it holds cannot reach the entry
    // being applied.
    const UndoEntry entry (*stored);
    const auto captured = captureUndoEntry (entry);
    applyUndoEntry (entry);
    undoHistory.stepBack (captured);

    // Flags are updated only after the values have changed. historyChanged then tells watchers
    // that the undo and redo positions moved.
    updateFlags();
    historyChanged.store (true);
    return true;
}

// Mirrors undo(): the state captured before applying goes to stepForward, so an undo can return to
// it.
bool StateManager::redo()
{
    const juce::ScopedLock scope (mutex);
    const auto* stored = undoHistory.getRedoEntry();

    if (stored == nullptr)
        return false;

    const UndoEntry entry (*stored);
    const auto captured = captureUndoEntry (entry);
    applyUndoEntry (entry);
    undoHistory.stepForward (captured);

    updateFlags();
    historyChanged.store (true);
    return true;
}

// Returns a copy taken under the lock, so the caller holds no pointer into the history once the
// lock is released.
std::optional<UndoEntry> StateManager::getUndoEntry()
{
    const juce::ScopedLock scope (mutex);

    if (const auto* entry = undoHistory.getUndoEntry())
        return *entry;

    return std::nullopt;
}

std::optional<UndoEntry> StateManager::getRedoEntry()
{
    const juce::ScopedLock scope (mutex);

    if (const auto* entry = undoHistory.getRedoEntry())
        return *entry;

    return std::nullopt;
}

//==============================================================================
UndoEntry StateManager::captureUndoEntry (const UndoEntry& reference)
{
    const juce::ScopedLock scope (mutex);
    const auto& pm = *paramManager;
    // makeEntry gives a fresh entry with the same op. Each case fills only the fields that
    // applyUndoEntry reads for that op, so applying the captured entry reverses the one about to
    // be applied.
    auto captured = undoHistory.makeEntry (reference.op);

    // A current slot that is not valid yields an empty name.
    const auto currentName = [&pm, this]
    {
        return isValidSlot (pm.currentPreset) ? pm.presets[(size_t) pm.currentPreset].name : juce::String();
    };

    switch (reference.op)
    {
        // Both the normalised position and the exact value are kept, so that restoreParameter can
        // put the exact number back.
        case UndoOp::ParameterChange:
            captured.parameterIndex = reference.parameterIndex;
            captured.parameterPosition = pm.getParameter (reference.parameterIndex)->getNormalisedValue();
            captured.parameterValue = pm.getParameter (reference.parameterIndex)->getValue();
            break;

        case UndoOp::PresetChange:
            captured.presetIndex = pm.currentPreset;
            break;

        // The same three things that applyUndoEntry sets for this op: all values, the slot name
        // and the extra attributes.
        case UndoOp::PresetValuesRestore:
            captured.presetValues = getCurrentValues();
            captured.presetName = currentName();
            captured.extraAttributes = pm.extraAttributes;
            break;

        case UndoOp::ABSwitch:
            captured.wasB = pm.bIsActive;
            break;

        // A linked pair has no values of its own, so only the flag is captured. Otherwise
        // fillSlotState records the slot about to be overwritten, with true for A>B, which matches
        // undoCopy (true) treating the entry as slot B's.
        case UndoOp::CopyAToB:
        case UndoOp::CopyBToA:
            captured.linked = pm.abLinked;

            if (! captured.linked)
                fillSlotState (captured, reference.op == UndoOp::CopyAToB);

            break;

        case UndoOp::PresetRename:
            captured.presetName = currentName();
            break;

        // Only the parameters that the reference names are captured, so the reverse entry touches
        // the same set.
        case UndoOp::MultiParameterChange:
            for (const auto& pair : reference.positions)
            {
                captured.positions[pair.first] = pm.getParameter (pair.first)->getNormalisedValue();
                captured.values[pair.first] = pm.getParameter (pair.first)->getValue();
            }

            break;

        // A key the current state lacks is captured as an empty string, which getUndoDescription
        // words as a removal.
        case UndoOp::StatePaste:
            for (const auto& pair : reference.extraAttributes)
            {
                const auto found = pm.extraAttributes.find (pair.first);
                captured.extraAttributes[pair.first] = found != pm.extraAttributes.end() ? found->second
                                                                                         : juce::String();
            }

            break;

        default:
            break;
    }

    return captured;
}

void StateManager::applyUndoEntry (const UndoEntry& entry)
{
    const juce::ScopedLock scope (mutex);
    auto& pm = *paramManager;

    // The current slot takes a stored name back, under the rename rule.
    const auto restoreName = [&pm, this] (const juce::String& name)
    {
        // The name is left alone when no valid slot is current, when slot 0 is current before any
        // preset was selected, or when it already matches.
        if (! isValidSlot (pm.currentPreset) || (pm.currentPreset == 0 && ! pm.presetSelected)
            || pm.presets[(size_t) pm.currentPreset].name == name)
            return;

        renameSlot (pm.currentPreset, name);
    };

    const auto setValues = [&pm, &entry]
    {
        // Only the stored values that have a parameter are set. With 10 parameters and 8 stored
        // values, parameters 8 and 9 keep their current values.
        const int n = juce::jmin (pm.getCount(), (int) entry.presetValues.size());

        for (int i = 0; i < n; ++i)
            pm.getParameter (i)->setValue (true, entry.presetValues[(size_t) i]);
    };

    // Keys in the entry overwrite; keys it lacks are left as they are.
    const auto mergeExtraAttributes = [&pm, &entry]
    {
        for (const auto& pair : entry.extraAttributes)
            pm.extraAttributes[pair.first] = pair.second;
    };

    // Undoing a copy into slot B (slotB true) or A.
    const auto undoCopy = [&] (bool slotB)
    {
        // The link flag comes back first. A linked entry carries no values, so nothing else
        // changes.
        pm.abLinked = entry.linked;

        if (entry.linked)
            return;

        // The target slot is the active one, so its values live in the parameters and are set
        // there directly.
        if (pm.bIsActive == slotB)
        {
            setValues();
            mergeExtraAttributes();
            return;
        }

        auto& slot = slotB ? pm.stateB : pm.stateA;
        // The slot is sized to the parameter count before values and included are indexed up to
        // it.
        slot.ensureSize (pm.getCount());

        for (int i = 0; i < pm.getCount(); ++i)
        {
            // Indices past the stored values keep the slot's own value. modified is raised only on
            // a real change, and every parameter is marked included.
            const double v = (size_t) i < entry.presetValues.size() ? entry.presetValues[(size_t) i] : slot.getValue (i);

            if (slot.values[(size_t) i] != v)
            {
                slot.values[(size_t) i] = v;
                slot.modified = true;
            }

            slot.included[(size_t) i] = true;
        }

        // An inactive slot's attributes are replaced as a whole, whereas the active slot's are
        // merged.
        slot.extraAttributes = entry.extraAttributes;
    };

    switch (entry.op)
    {
        case UndoOp::ParameterChange:
            // A missing exact value passes null, so only the position is used.
            restoreParameter (entry.parameterIndex, entry.parameterPosition,
                              entry.parameterValue.has_value() ? &*entry.parameterValue : nullptr);
            break;

        case UndoOp::PresetChange:
            pm.selectSlot (entry.presetIndex); // ignores an index outside the slots
            break;

        case UndoOp::PresetValuesRestore:
            setValues();
            restoreName (entry.presetName);
            mergeExtraAttributes();
            break;

        case UndoOp::ABSwitch:
            // The live values are synced before the stored slot chosen by wasB is applied and
            // marked active.
            pm.syncCurrentPreset();
            pm.applySlot (entry.wasB ? pm.stateB : pm.stateA, false);
            pm.bIsActive = entry.wasB;
            break;

        case UndoOp::CopyAToB:
            undoCopy (true);
            break;

        case UndoOp::CopyBToA:
            undoCopy (false);
            break;

        case UndoOp::PresetRename:
            restoreName (entry.presetName);
            break;

        case UndoOp::MultiParameterChange:
            // Each pair uses its exact value when one is stored for that index.
            for (const auto& pair : entry.positions)
            {
                const auto exact = entry.values.find (pair.first);
                restoreParameter (pair.first, pair.second, exact != entry.values.end() ? &exact->second : nullptr);
            }

            break;

        case UndoOp::StatePaste:
            mergeExtraAttributes();
            break;

        default:
            break;
    }
}

void StateManager::restoreParameter (int index, float position, const double* exactValue)
{
    auto* p = paramManager->getParameter (index); // the sentinel outside the table

    // setValue raises the same change bits as a forced position write.
    if (exactValue != nullptr && p->valueToNormalised (*exactValue) == position)
        p->setValue (true, *exactValue);
    else
        p->setNormalisedValue (true, ParameterChanges::AllValueBits, position);
}

//==============================================================================
juce::String StateManager::getUndoDescription (const UndoEntry& entry)
{
    const juce::ScopedLock scope (mutex);
    const auto& pm = *paramManager;
    juce::String text;

    switch (entry.op)
    {
        case UndoOp::ParameterChange:
        {
            const auto& p = *pm.getParameter (entry.parameterIndex);
            // A label "Gain" with position text "3.5 dB" reads: Change "Gain" parameter value back
            // to 3.5 dB.
            text << "Change " << quote << p.getLabel() << quote << " parameter value back to "
                 << positionText (p, entry.parameterPosition);
            break;
        }

        case UndoOp::PresetChange:
            // A slot that does not exist (a foreign host state) has no name to
            // show, and applying the entry does nothing.
            if (isValidSlot (entry.presetIndex))
                text << "Change the current preset back to " << quote
                     << pm.presets[(size_t) entry.presetIndex].name << quote;

            break;

        case UndoOp::PresetValuesRestore:
            text << "Restore " << quote << entry.presetName << quote << " preset values";
            break;

        case UndoOp::ABSwitch:
            text << "Restore A/B back to " << (entry.wasB ? "B" : "A");
            break;

        case UndoOp::CopyAToB:
            // A linked entry restores only the link, so it is worded as a revert rather than as
            // restored values.
            text << (entry.linked ? "Revert A>B to initial state" : "Restore overwritten values by copy A>B operation");
            break;

        case UndoOp::CopyBToA:
            text << (entry.linked ? "Revert B>A to initial state" : "Restore overwritten values by copy B>A operation");
            break;

        case UndoOp::PresetRename:
            text << "Restore the preset name back to " << quote << entry.presetName << quote;
            break;

        case UndoOp::MultiParameterChange:
        {
            int shown = 0;

            for (const auto& pair : entry.positions)
            {
                const auto& p = *pm.getParameter (pair.first);
                text << (shown == 0 ? "Change " : " and ") << quote << p.getLabel() << quote << " to "
                     << positionText (p, pair.second);

                // The marker follows the sixth pair even when there is no seventh.
                if (++shown == 6)
                {
                    text << " <...>";
                    break;
                }
            }

            break;
        }

        case UndoOp::StatePaste:
        {
            int shown = 0;

            for (const auto& pair : entry.extraAttributes)
            {
                if (pair.second.isNotEmpty())
                {
                    // A value of 32 characters or more is cut to its first 32 followed by "...",
                    // so a 40-character value shows 32 plus "...".
                    const auto value = pair.second.length() >= 32 ? pair.second.substring (0, 32) + "..."
                                                                  : pair.second;
                    text << (shown == 0 ? "Set " : " and set ") << quote << pair.first << quote
                         << " parameter value back to " << quote << value << quote;
                }
                else
                {
                    text << (shown == 0 ? "Remove " : " and remove ") << quote << pair.first << quote
                         << " parameter value";
                }

                // The marker follows the seventh pair even when there is no eighth.
                if (++shown == 7)
                {
                    text << " <...>";
                    break;
                }
            }

            break;
        }

        default:
            break;
    }

    return text;
}
