#include "widgets/XYSlider.h"

XYSlider::XYSlider()
{
    setBufferedToImage (true);
}

XYSlider::~XYSlider() = default;

void XYSlider::setValueX (float v)
{
    valueX = v;
    repaint();
}

void XYSlider::setValueY (float v)
{
    valueY = v;
    repaint();
}

void XYSlider::resetToDefaults()
{
    // Both axes, whichever of them a drag may move.
    setValueX ((float) defaultX);
    setValueY ((float) defaultY);
}

void XYSlider::notify (void (Listener::*callback) (XYSlider*))
{
    // A listener may delete this control or remove listeners from its callback.
    juce::Component::SafePointer<XYSlider> self (this);

    for (int i = listeners.size(); --i >= 0;)
    {
        (listeners.getUnchecked (i)->*callback) (this);

        if (self == nullptr)
            return;

        i = juce::jmin (i, listeners.size());
    }
}

void XYSlider::mouseDown (const juce::MouseEvent& e)
{
    // A disabled control (or one in a disabled parent) must not change.
    if (! isEnabled())
        return;

    juce::Component::SafePointer<XYSlider> self (this);

    if (e.mods.isAltDown())
    {
        resetToDefaults();
        notify (&Listener::xySliderValueChanged);

        if (self == nullptr)
            return;
    }

    pressPosition = e.getPosition();
    pressValueX = valueX;
    pressValueY = valueY;
    gestureOpen = true;
    notify (&Listener::xySliderDragStarted);
}

void XYSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled() || ! gestureOpen)
        return;

    const auto delta = e.getPosition() - pressPosition;

    if (xEnabled)
        valueX = pressValueX + delta.x / (double) dragPixels;

    if (yEnabled)
        valueY = pressValueY - delta.y / (double) dragPixels;

    valueX = juce::jlimit (0.0, 1.0, valueX);
    valueY = juce::jlimit (0.0, 1.0, valueY);

    if (xEnabled)
        setValueX ((float) valueX);

    if (yEnabled)
        setValueY ((float) valueY);

    notify (&Listener::xySliderValueChanged);
}

void XYSlider::mouseUp (const juce::MouseEvent&)
{
    if (! gestureOpen)
        return;

    gestureOpen = false;
    returnPointer();
    notify (&Listener::xySliderDragEnded);
}

void XYSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    resetToDefaults();
    notify (&Listener::xySliderValueChanged);
}

void XYSlider::returnPointer()
{
    // After a hidden-pointer drag the pointer reappears over this control's
    // centre. setScreenPosition takes logical screen coordinates and applies
    // the desktop's global scale itself.
    const auto centre = localPointToGlobal (juce::Point<float> (getWidth() * 0.5f, getHeight() * 0.5f));

    for (auto source : juce::Desktop::getInstance().getMouseSources())
    {
        if (! source.isUnboundedMouseMovementEnabled())
            continue;

        source.enableUnboundedMouseMovement (false);
        source.setScreenPosition (centre);
    }
}
