#pragma once

#include "lookandfeel/LookAndFeelOverlay.h"

/*  The overlay style of the settings dialog's check boxes: the tick box is a
    small button body that shows the icon font's check mark when ticked. */
class LookAndFeelOverlayCheckbox : public LookAndFeelOverlay
{
public:
    LookAndFeelOverlayCheckbox();
    ~LookAndFeelOverlayCheckbox() override = default;

    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled,
                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelOverlayCheckbox)
};
