#pragma once

#include "widgets/BetterTextEditor.h"
#include "lookandfeel/LfTextEditor.h"
#include "overlays/WindowOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  "SHARE PRESET": the current state as a one-line code, with an optional
    preset name put into it, copied to the clipboard or handed to a new
    e-mail. The dialog does both itself and stays open; it sends no action. */
class SharePresetOverlay : public WindowOverlay,
                           public juce::TextEditor::Listener
{
public:
    explicit SharePresetOverlay (const juce::String& productName);
    ~SharePresetOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override {}

    // Takes the state code and shows it; the name field starts empty.
    void setStateCode (const juce::String& stateCode);

    // shareCode with the name field's preset name put in, or taken out when
    // the field holds no name.
    juce::String buildShareCode() const;

    // The code with name as its preset name: directly after the element
    // name, replacing one already there. Surrounding spaces are dropped; a
    // name of spaces only counts as none and removes the attribute.
    static juce::String buildShareCode (const juce::String& code, const juce::String& name);

    // The "mailto:" URL of the e-mail that carries code.
    static juce::String mailUrl (const juce::String& productName, const juce::String& code);

    LfTextEditor textEditorLookAndFeel;
    juce::TextButton copyButton { "Copy to Clipboard" };
    juce::TextButton mailButton { "Share via e-mail" };
    juce::TextEditor codeDisplay;
    BetterTextEditor presetNameField;
    juce::String shareCode;

private:
    juce::String productName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharePresetOverlay)
};
