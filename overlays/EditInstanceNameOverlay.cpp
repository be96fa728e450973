#include "overlays/EditInstanceNameOverlay.h"

#include "core/processor/VelkorinAudioProcessor.h"
#include "core/state/PresetNameRule.h"
#include "lookandfeel/SharedFonts.h"
#include "overlays/DialogSentence.h"

namespace
{
    // The dialog's constants end in .5 and are truncated after a
    // single-precision multiplication.
    int scaled (float base, float scale)  { return (int) (base * scale); }

    const juce::Colour textColour (0xff000000u);
    const juce::Colour refusalColour (0xffa01818u);

    InstanceRegistry& registry()  { return InstanceRegistry::getProcessRegistry(); }
}

EditInstanceNameOverlay::EditInstanceNameOverlay (const juce::String& titleToShow, VelkorinAudioProcessor* processorToRename)
    : WindowOverlay (titleToShow),
      processor (processorToRename)
{
    // Instance names draw on the same characters as preset names.
    nameEditor.setInputRestrictions (PresetNameRule::maxLength, PresetNameRule::allowedCharacters);
    nameEditor.setWantsKeyboardFocus (true);
    nameEditor.addListener (this);

    confirmButton.addListener (this);
    cancelButton.addListener (this);

    for (auto* c : std::initializer_list<juce::Component*> { &nameEditor, &confirmButton, &cancelButton })
    {
        c->setLookAndFeel (&overlayLookAndFeel);
        addAndMakeVisible (c);
    }

    if (processor != nullptr)
        nameEditor.setText (processor->getInstanceName(), true);

    setSize (scaled (360.5f, scale), scaled (140.5f, scale));
    evaluateName();
}

EditInstanceNameOverlay::~EditInstanceNameOverlay()
{
    for (auto* c : std::initializer_list<juce::Component*> { &nameEditor, &confirmButton, &cancelButton })
        c->setLookAndFeel (nullptr);
}

void EditInstanceNameOverlay::paint (juce::Graphics& g)
{
    paintPanel (g, title);
    DialogSentence::of (*this).draw (*this, g, "Rename this specific plugin instance.");
    drawEmbossedText (g, "Instance name:", textOrigin.x, textOrigin.y + scaled (67.5f, scale),
                      scaled (110.5f, scale), scaled (21.5f, scale), 14.0f * scale, false,
                      juce::Justification::centredLeft, true, textColour);

    if (refusal.isNotEmpty())
    {
        const auto field = nameEditor.getBounds();
        drawEmbossedText (g, refusal, textOrigin.x, field.getBottom() + scaled (1.5f, scale),
                          field.getRight() - textOrigin.x, scaled (14.5f, scale), 12.5f * scale, false,
                          juce::Justification::centredRight, true, refusalColour);
    }
}

void EditInstanceNameOverlay::resized()
{
    WindowOverlay::resized();

    const int w = getWidth();
    const int h = getHeight();
    const auto s = scale;

    nameEditor.setBounds (w - margin - scaled (232.5f, s), scaled (66.5f, s), scaled (230.5f, s), scaled (20.5f, s));
    confirmButton.setBounds (w - margin - scaled (120.5f, s), h - scaled (13.5f, s) - scaled (25.5f, s),
                             scaled (120.5f, s), scaled (26.5f, s));
    cancelButton.setBounds (confirmButton.getX() - scaled (2.5f, s) - scaled (80.5f, s), confirmButton.getY(),
                            scaled (80.5f, s), scaled (26.5f, s));

    overlayLookAndFeel.scale = s;
    nameEditor.setFont (SharedFonts::getRegularFont (14.0f * s));
    nameEditor.applyFontToAllText (SharedFonts::getRegularFont (14.0f * s));
}

void EditInstanceNameOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    setSize (scaled (360.5f, scale), scaled (140.5f, scale));
}

EditInstanceNameOverlay::Verdict EditInstanceNameOverlay::judge (const juce::String& trimmed) const
{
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
    confirmButton.setEnabled (verdict == Verdict::accepted);

    const juce::String said = verdict == Verdict::empty ? emptyNameText
                            : verdict == Verdict::taken ? takenNameText
                                                        : "";
    if (said != refusal)
    {
        refusal = said;
        repaint();
    }
}

void EditInstanceNameOverlay::evaluateName()
{
    const juce::ScopedLock scope (registry().getLock());
    show (judge (PresetNameRule::trim (nameEditor.getText())));
}

void EditInstanceNameOverlay::textEditorTextChanged (juce::TextEditor&)
{
    evaluateName();
}

void EditInstanceNameOverlay::textEditorReturnKeyPressed (juce::TextEditor&)
{
    renameInstance();
}

void EditInstanceNameOverlay::buttonClicked (juce::Button* button)
{
    if (button == &confirmButton)
        renameInstance();
    else if (button == &cancelButton)
        sendChangeMessage();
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

        processor->setInstanceName (trimmed, false);
    }

    sendActionMessage ("editInstanceNamerOverlay_rename");
    sendChangeMessage();
}
