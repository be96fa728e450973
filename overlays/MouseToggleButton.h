#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The settings dialog's mouse picture: a toggle drawn as a computer mouse
    between two captions telling which mouse button moves a control
    continuously and which in steps. A click toggles it, which swaps the
    captions; the mouse itself looks the same either way. */
class MouseToggleButton : public juce::ToggleButton
{
public:
    MouseToggleButton();
    ~MouseToggleButton() override = default;

    void resized() override {}
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // The mouse outline, non-zero winding, in its own units (about 254 by 475).
    juce::Path shape;

    static juce::Path makeMouseOutline();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MouseToggleButton)
};
