#pragma once

#include "overlays/AbstractOverlay.h"

/*  The notification strip the editor lays over its toolbar: one line of text
    on a lightened version of its colour, and a small close button with a cross
    on the right.

    It asks to be closed (a change message) after its time-out, on its close
    button, or when its text is clicked while it has no action; with an action
    a click on the text sends that action and the banner stays.
*/
class InfoBanner : public AbstractOverlay,
                   public juce::Timer
{
public:
    // timeoutMs 0: no automatic close.
    InfoBanner (juce::Colour colour, const juce::String& text, const juce::String& action, int timeoutMs);
    ~InfoBanner() override;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    // The close request: stops the timer and posts the change message.
    void timerCallback() override;

    // Two thirds of the way from the colour to white; alpha kept.
    static juce::Colour lightened (juce::Colour colour);

    LookAndFeelOverlaySymbol closeButtonLookAndFeel;
    juce::ToggleButton closeButton;
    juce::Colour colour;
    juce::String action;
    juce::String text;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoBanner)
};
