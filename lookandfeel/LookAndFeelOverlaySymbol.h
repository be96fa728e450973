#pragma once

#include "lookandfeel/LookAndFeelOverlay.h"

/*  The overlay style for buttons whose text is one icon-font character (the
    banner's close button, the settings dialog's and the overlays' symbol
    buttons). Push buttons keep the rounded body; toggles show the glyph only. */
class LookAndFeelOverlaySymbol : public LookAndFeelOverlay
{
public:
    LookAndFeelOverlaySymbol() = default;
    ~LookAndFeelOverlaySymbol() override = default;

    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelOverlaySymbol)
};
