#include "widgets/ComboSlider.h"

namespace
{
    // Pixels of vertical travel (unscaled, strictly more) per step.
    constexpr int dragStepPixels = 50;
}

ComboSlider::ComboSlider (const juce::String& name) :
    juce::ComboBox (name)
{
    setRepaintsOnMouseActivity (false);
    setPaintingIsUnclipped (true);
    setBufferedToImage (false);
}

ComboSlider::~ComboSlider() = default;

void ComboSlider::selectIndex (int index)
{
    // Listeners hear of the change after the mouse handler has returned.
    setSelectedId (getItemId (index), juce::sendNotificationAsync);
}

void ComboSlider::mouseExit (const juce::MouseEvent&)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused != this && ! isParentOf (focused))
        popupOpened = false;
}

void ComboSlider::mouseDown (const juce::MouseEvent& e)
{
    // A disabled box (or one in a disabled parent) ignores alt-click like it
    // ignores drags and the wheel.
    if (e.mods.isAltDown() && isEnabled())
    {
        selectIndex (defaultIndex);
        altResetThisPress = true;
    }

    popupOpened = false;
    steppedThisPress = false;
    pressPosition = e.getPosition();
}

void ComboSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    const int dy = e.getPosition().y - pressPosition.y;
    const int index = getSelectedItemIndex();

    if (dy > dragStepPixels)
    {
        if (index + 1 < getNumItems())
        {
            selectIndex (index + 1);
            pressPosition = e.getPosition();
            steppedThisPress = true;
        }
    }
    else if (dy < -dragStepPixels)
    {
        if (index > 0)
        {
            selectIndex (index - 1);
            pressPosition = e.getPosition();
            steppedThisPress = true;
        }
    }
}

void ComboSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! steppedThisPress && ! popupOpened && ! altResetThisPress)
    {
        // The stock press opens the list; the stock release right after it
        // only clears the pressed look, which would otherwise stay drawn.
        juce::ComboBox::mouseDown (e);
        juce::ComboBox::mouseUp (e);
        popupOpened = true;
    }
    else
    {
        popupOpened = false;
    }

    altResetThisPress = false;
}

void ComboSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The box hears each wheel event over its label twice: as the label's
    // mouse listener and passed up from the label. Only the passed-up copy
    // counts.
    if (! isEnabled() || wheel.deltaY == 0.0f || e.eventComponent == e.originalComponent)
        return;

    if (wheel.isSmooth)
        return;

    int direction = wheel.deltaY > 0.0f ? 1 : -1;
    if (! wheel.isReversed)
        direction = -direction;

    const int index = getSelectedItemIndex();

    if (direction > 0 && index + 1 < getNumItems())
        selectIndex (index + 1);
    else if (direction < 0 && index > 0)
        selectIndex (index - 1);
}
