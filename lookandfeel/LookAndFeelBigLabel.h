#pragma once

#include "lookandfeel/ScalableLookAndFeel.h"

/*  The overlay dialogs' headlines: large semi-bold labels with a one-pixel
    white emboss. */
class LookAndFeelBigLabel : public juce::ScalableLookAndFeel
{
public:
    LookAndFeelBigLabel() = default;
    ~LookAndFeelBigLabel() override = default;

    void drawLabel (juce::Graphics&, juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelBigLabel)
};
