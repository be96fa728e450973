#pragma once

#include "lookandfeel/LookAndFeelOverlay.h"

/*  The overlay style of the help bubbles' text: a white field without an
    outline, and black labels at 15 x scale drawn straight onto whatever lies
    behind them. */
class LfBubbleTextEditor : public LookAndFeelOverlay
{
public:
    LfBubbleTextEditor();
    ~LfBubbleTextEditor() override = default;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfBubbleTextEditor)
};
