#pragma once

#include "widgets/BetterTextEditor.h"
#include "overlays/WindowOverlay.h"

/*  A dialog that asks for one name: a sentence, a labelled field, and a
    confirming and a "Cancel" button. Subclasses judge the name (the button's
    state and the refusal shown under the field) and act on confirmation;
    Return confirms like the button, and "Cancel" asks to close.
*/
class NameFieldOverlay : public WindowOverlay,
                         public juce::ChangeListener,
                         public juce::TextEditor::Listener
{
public:
    NameFieldOverlay (const juce::String& titleToShow, const juce::String& fieldName,
                      const juce::String& confirmText, const juce::String& fieldLabelToShow);
    ~NameFieldOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    // Nothing registers the dialog as a change listener.
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    // Applies the rule to the field's text: the button's state and the refusal.
    virtual void evaluateName() = 0;

    BetterTextEditor nameEditor;
    juce::TextButton confirmButton;
    juce::TextButton cancelButton { "Cancel" };
    // What the panel says about the name; empty while it is accepted.
    juce::String refusal;

protected:
    virtual juce::String getSentence() const = 0;
    // Reached by the confirming button and by Return.
    virtual void confirmName() = 0;

    // Shows a new refusal (empty for none), repainting only on a change.
    void setRefusal (const juce::String& said);
    // The dialog's base size times the scale.
    void fitToScale();

private:
    juce::String fieldLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameFieldOverlay)
};
