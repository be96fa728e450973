#pragma once

#include "editor/widgets/BetterTextEditor.h"
#include "overlays/WindowOverlay.h"

class VelkorinAudioProcessor;

/*  Renames this plug-in instance. Unlike the preset dialogs it applies the
    result itself, then tells the editor. The name is trimmed first and must
    not be empty nor another live instance's name (compared exactly); the test
    runs on every edit and again at confirmation, under the instance
    registry's lock, and a refused name disables "Rename Instance" and Return
    alike and says why under the field. The instance's own unchanged name is
    not refused, only not worth renaming to.
*/
class EditInstanceNameOverlay : public WindowOverlay,
                                public juce::ChangeListener,
                                public juce::TextEditor::Listener
{
public:
    EditInstanceNameOverlay (const juce::String& titleToShow, VelkorinAudioProcessor* processorToRename);
    ~EditInstanceNameOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    // Nothing registers the dialog as a change listener.
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    // Sets the trimmed name when the rule accepts it, then sends the action
    // and the close request; otherwise shows the reason and stays open.
    void renameInstance();

    // Applies the rule to the field's text: the button's state and the refusal.
    void evaluateName();

    BetterTextEditor nameEditor;
    juce::TextButton confirmButton { "Rename Instance" };
    juce::TextButton cancelButton { "Cancel" };
    VelkorinAudioProcessor* processor;
    // What the panel says about the name; empty while it is accepted.
    juce::String refusal;

    static constexpr const char* emptyNameText = "Please enter an instance name.";
    static constexpr const char* takenNameText = "Another instance already has this name.";

private:
    enum class Verdict { accepted, unchanged, empty, taken };
    // Call with the registry's lock held when the verdict is acted on.
    Verdict judge (const juce::String& trimmed) const;
    void show (Verdict verdict);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditInstanceNameOverlay)
};
