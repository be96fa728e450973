#pragma once

#include "lookandfeel/LookAndFeelCustom.h"

/*  The panel's large toggle buttons (delta, bypass): a tall lit or unlit key
    with a semi-bold caption. */
class LookAndFeelBigButton : public LookAndFeelCustom
{
public:
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
