#pragma once

#include "lookandfeel/LookAndFeelCustom.h"

/*  Buttons that show only their text, and the panel's captions: embossed
    semi-bold text with no frame. Button text stays 14 pixels high at every
    UI scale. */
class LookAndFeelNakedButton : public LookAndFeelCustom
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
};
