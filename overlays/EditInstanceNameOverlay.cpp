/*
 * Judges the trimmed name against the process-wide instance registry, on every edit and again at
 * confirmation, always while holding the registry's lock. Only an accepted name is set on the
 * processor; the action and change messages go out after the lock is released.
 */
#include "overlays/EditInstanceNameOverlay.h"

#include "core/processor/VelkorinAudioProcessor.h"
#include "core/state/PresetNameRule.h"

namespace
{
    InstanceRegistry& registry() { return InstanceRegistry::getProcessRegistry(); }
}

EditInstanceNameOverlay::EditInstanceNameOverlay (const juce::String& titleToShow, VelkorinAudioProcessor* processorToRename) :
    NameFieldOverlay (titleToShow, {}, "Rename Instance", "Instance name:"),
    processor (processorToRename)
{
    if (processor != nullptr)
        nameEditor.setText (processor->getInstanceName(), true);

    fitToScale();
    evaluateName();
}

EditInstanceNameOverlay::~EditInstanceNameOverlay() = default;

EditInstanceNameOverlay::Verdict EditInstanceNameOverlay::judge (const juce::String& trimmed) const
{
    // The order matters: emptiness first, then, without a processor, any other name passes; the
    // instance's own name comes before the registry test so it is never reported as taken.
    if (trimmed.isEmpty())
        return Verdict::empty;

    if (processor == nullptr)
        return Verdict::accepted;

    if (trimmed == processor->getInstanceName())
        return Verdict::unchanged;

    return registry().isNameTaken (trimmed, processor) ? Verdict::taken : Verdict::accepted;
}

void EditInstanceNameOverlay::show (Verdict verdict)
{
    // Only an accepted name enables the button; an unchanged name disables it without any refusal
    // text.
    confirmButton.setEnabled (verdict == Verdict::accepted);

    setRefusal (verdict == Verdict::empty   ? emptyNameText
                : verdict == Verdict::taken ? takenNameText
                                            : "");
}

void EditInstanceNameOverlay::evaluateName()
{
    const juce::ScopedLock scope (registry().getLock());
    show (judge (PresetNameRule::trim (nameEditor.getText())));
}

void EditInstanceNameOverlay::renameInstance()
{
    const auto trimmed = PresetNameRule::trim (nameEditor.getText());

    {
        // Test and rename under one hold of the lock: another instance may
        // take the name between the last edit and now.
        const juce::ScopedLock scope (registry().getLock());
        const auto verdict = judge (trimmed);
        show (verdict);

        if (verdict != Verdict::accepted)
            return;

        // The second argument is false here; its meaning lives in the processor.
        processor->setInstanceName (trimmed, false);
    }

    // Sent outside the lock, so listeners that read the registry do not run while it is held.
    sendActionMessage ("editInstanceNamerOverlay_rename");
    sendChangeMessage();
}
