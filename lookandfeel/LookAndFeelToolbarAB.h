#pragma once

#include "lookandfeel/LookAndFeelToolbar.h"

/*  The A/B state switch while A is the active state: the letters "A" and
    "B" side by side on the bevelled box, "A" bright and "B" dim. */
class LookAndFeelToolbarAB : public LookAndFeelToolbar
{
public:
    LookAndFeelToolbarAB() = default;
    ~LookAndFeelToolbarAB() override = default;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelToolbarAB)
};
