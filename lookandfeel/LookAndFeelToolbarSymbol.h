#pragma once

#include "lookandfeel/LookAndFeelToolbar.h"

/*  Toolbar buttons whose text is one icon-font character: the bevelled box
    with the glyph centred on it, sized per glyph so that they look alike. */
class LookAndFeelToolbarSymbol : public LookAndFeelToolbar
{
public:
    LookAndFeelToolbarSymbol() = default;
    ~LookAndFeelToolbarSymbol() override = default;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelToolbarSymbol)
};
