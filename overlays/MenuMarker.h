#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  A round blue badge with a white exclamation mark: laid over a menu or page
    button to draw the eye to news behind it (an available update). Its owner
    sets its bounds and visibility. */
class MenuMarker : public juce::Component
{
public:
    MenuMarker() = default;

    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuMarker)
};
