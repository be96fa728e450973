#pragma once

#include "lookandfeel/LfBubbleTextEditor.h"
#include "overlays/HelpRegion.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The speech bubble of the help mode: a bold headline and a wrapped
    description in a white bubble whose pointer reaches towards the control.

    It is its own temporary, always-on-top desktop window (the help layer puts
    it there), so it may extend beyond the editor; it ignores clicks and keys.
    Region areas are in the coordinates of the owner, the help layer, which
    covers the editor. */
class DynamicHelpTip : public juce::Component
{
public:
    explicit DynamicHelpTip (juce::Component* ownerLayer);
    ~DynamicHelpTip() override;

    void paint (juce::Graphics&) override;
    void resized() override {}

    // Sizes the text editor and returns the bubble's rectangle in the owner's
    // coordinates, moved (and flipped to the other side) where it would leave
    // the displays' user areas.
    juce::Rectangle<int> updatePosition();

    // The window's bounds on the screen: the bubble enlarged by the window
    // margin on every side.
    juce::Rectangle<int> windowBoundsOnScreen();

    // Puts the window there, drawn at the factor the host draws the owner
    // at (its text with its frame).
    void placeWindow();
    float getDesktopScaleFactor() const override;

    // Scale of the bubble and the description font; repaints.
    void setScale (float newScale);

    // int(14.5 x scale): room around the bubble for the pointer and the shadow.
    int windowMargin() const noexcept;

    // floor(k x scale + 0.5)
    int scaled (float k) const noexcept;

    // How far the bubble was moved to stay on screen; the pointer is drawn
    // moved back by it.
    juce::Point<int> pointerOffset;
    LfBubbleTextEditor bubbleLookAndFeel;
    juce::TextEditor textEditor;
    juce::String headline;
    int tipSide = HelpRegion::automatic;
    juce::Rectangle<int> regionArea;
    int maxWidth = 300;
    juce::Component* owner = nullptr;
    float scale = 1.0f;
    // The owner's factor on the screen beyond the UI scale (a host's).
    float hostScale = 1.0f;

private:
    int chooseAutomaticSide() const;
    juce::Rectangle<int> placeFor (int side, int width, int height) const;
    juce::Rectangle<int> toScreen (juce::Rectangle<int>) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicHelpTip)
};
