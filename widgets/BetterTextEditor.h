#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The single-line text field of the name dialogs. It keeps the stock focus
// behaviour on purpose: the text is selected on entry and typing replaces it
// at once, which is what a name field wants.
class BetterTextEditor : public juce::TextEditor
{
public:
    explicit BetterTextEditor (const juce::String& componentName = {}) :
        juce::TextEditor (componentName)
    {
        // The stock field selected everything on entry in older toolkit
        // versions; it no longer does unless asked.
        setSelectAllWhenFocused (true);
    }
    ~BetterTextEditor() override = default;

    void focusGained (FocusChangeType cause) override { juce::TextEditor::focusGained (cause); }
    void focusLost (FocusChangeType cause) override { juce::TextEditor::focusLost (cause); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BetterTextEditor)
};
