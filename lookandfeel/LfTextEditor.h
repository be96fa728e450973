#pragma once

#include "lookandfeel/LookAndFeelOverlay.h"

/*  The overlay style for dialogs that show or take typed text: a lighter field
    without any outline, and labels at 15 x scale that may squeeze their text
    as far as the label allows. */
class LfTextEditor : public LookAndFeelOverlay
{
public:
    LfTextEditor();
    ~LfTextEditor() override = default;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfTextEditor)
};
