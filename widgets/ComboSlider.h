#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  A combo box that also works like a slider: a vertical drag steps through the
    items (one per 50 pixels of travel since the last step), a wheel notch
    steps one item, alt-click selects the first item. The drop-down list opens
    only on a plain click, on the mouse-up, so a drag never opens it and the
    click that dismisses an open list does not reopen it.
*/
class ComboSlider : public juce::ComboBox
{
public:
    explicit ComboSlider (const juce::String& name = {});
    ~ComboSlider() override;

    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    juce::Point<int> pressPosition;
    int defaultIndex = 0;
    bool steppedThisPress = false;
    bool popupOpened = false;
    bool altResetThisPress = false;

private:
    void selectIndex (int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboSlider)
};
