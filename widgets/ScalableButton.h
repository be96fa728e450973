#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A button that carries the UI scale; the owner writes `scale` directly.
class ScalableButton : public juce::Button
{
public:
    explicit ScalableButton (const juce::String& name = {}) :
        juce::Button (name) {}
    ~ScalableButton() override = default;

    float scale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScalableButton)
};
