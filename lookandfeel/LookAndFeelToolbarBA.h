#pragma once

#include "lookandfeel/LookAndFeelToolbar.h"

/*  The A/B state switch while B is the active state: the letters "A" and
    "B" side by side on the bevelled box, "B" bright and "A" dim. */
class LookAndFeelToolbarBA : public LookAndFeelToolbar
{
public:
    LookAndFeelToolbarBA() = default;
    ~LookAndFeelToolbarBA() override = default;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelToolbarBA)
};
