#include "overlays/VLKDialog.h"

#include "overlays/DesktopWindows.h"

namespace
{
    // 25 times a second, the editor's default frame rate: the dialog keeps
    // up with a window dragged across the screen.
    constexpr int anchorWatchMs = 40;

    // Moved, never shrunk: a window larger than the area keeps its top-left
    // corner, where its title begins, inside it.
    juce::Rectangle<int> movedInto (juce::Rectangle<int> r, juce::Rectangle<int> area)
    {
        const int x = juce::jmax (area.getX(), juce::jmin (r.getX(), area.getRight() - r.getWidth()));
        const int y = juce::jmax (area.getY(), juce::jmin (r.getY(), area.getBottom() - r.getHeight()));
        return r.withPosition (x, y);
    }
}

VLKDialog::VLKDialog (const juce::String& title) :
    juce::DocumentWindow (title, juce::Colour (0xffeeeeeeu), juce::DocumentWindow::closeButton, true)
{
    setResizable (false, false);
}

VLKDialog::~VLKDialog()
{
    // A menu opened from the dialog must not outlive the content it belongs to.
    juce::PopupMenu::dismissAllActiveMenus();
}

void VLKDialog::addListener (Listener* listener)
{
    listeners.add (listener);
}

void VLKDialog::setScale (float newScale)
{
    if (newScale == scale)
        return;

    scale = newScale;
    setTitleBarHeight ((int) (30.5f * newScale));
    resized();
}

void VLKDialog::setHostScale (float factor)
{
    if (! (factor > 0.0f) || factor == hostScale)
        return;

    const auto centre = boundsOnScreen().getCentre();
    hostScale = factor;

    if (! isOnDesktop())
        return;

    // The same place on the screen, now at the new factor's size.
    if (placement.isEmpty())
        setBounds (fromScreen (boundsOnScreen().withCentre (centre)));
    else
        placeOnScreen (boundsOnScreen().withCentre (wantedCentre));

    // Bounds that did not change in the window's own coordinates do not
    // reach the window system by themselves.
    if (auto* peer = getPeer())
        peer->updateBounds();

    repaint();
}

float VLKDialog::getDesktopScaleFactor() const
{
    return hostScale * juce::Desktop::getInstance().getGlobalScaleFactor();
}

juce::Rectangle<int> VLKDialog::boundsOnScreen() const
{
    if (hostScale == 1.0f)
        return getBounds();

    return { juce::roundToInt ((float) getX() * hostScale), juce::roundToInt ((float) getY() * hostScale),
             juce::roundToInt ((float) getWidth() * hostScale), juce::roundToInt ((float) getHeight() * hostScale) };
}

juce::Rectangle<int> VLKDialog::fromScreen (juce::Rectangle<int> area) const
{
    if (hostScale == 1.0f)
        return area;

    // The window's own size stays what its content asks; only the place is converted.
    return getBounds().withPosition (juce::roundToInt ((float) area.getX() / hostScale),
                                     juce::roundToInt ((float) area.getY() / hostScale));
}

int VLKDialog::getDesktopWindowStyleFlags() const
{
    return juce::DocumentWindow::getDesktopWindowStyleFlags() & ~juce::ComponentPeer::windowAppearsOnTaskbar;
}

void VLKDialog::centreOn (juce::Component& anchorComponent)
{
    anchor = &anchorComponent;
    const auto anchorArea = currentScreenBounds (anchorComponent);
    anchorPosition = anchorArea.getPosition();

    correctionsLeft = 20;
    wantedCentre = anchorArea.getCentre();
    placeOnScreen (boundsOnScreen().withCentre (wantedCentre));

    anchorWatch.startTimer (anchorWatchMs);
}

void VLKDialog::placeOnScreen (juce::Rectangle<int> area)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect (area);

    // Off every display: the nearest one.
    if (display == nullptr || display->totalArea.getIntersection (area).isEmpty())
        display = displays.getDisplayForPoint (area.getCentre());

    if (display != nullptr)
        area = movedInto (area, display->userArea);

    placement = fromScreen (area);
    setBounds (placement);
}

juce::Rectangle<int> VLKDialog::currentScreenBounds (juce::Component& component)
{
    auto area = component.getScreenBounds();

    if (auto* peer = component.getPeer())
    {
        const auto window = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();

        if (const auto physical = DesktopWindows::screenPositionOf (window))
        {
            const auto now = juce::Desktop::getInstance().getDisplays().physicalToLogical (*physical);
            area += now - peer->getComponent().getScreenPosition();
        }
    }

    return area;
}

void VLKDialog::followAnchor()
{
    if (anchor == nullptr || anchor->getPeer() == nullptr || placement.isEmpty() || isMouseButtonDown (true))
        return;

    const auto now = currentScreenBounds (*anchor).getPosition();

    if (now == anchorPosition)
        return;

    // Where it was meant to be beside the anchor, not where a screen edge
    // held it: moved back from the edge, it sits there again.
    wantedCentre += now - anchorPosition;
    anchorPosition = now;
    placeOnScreen (boundsOnScreen().withCentre (wantedCentre));
}

void VLKDialog::childBoundsChanged (juce::Component* child)
{
    const auto before = getBounds();
    juce::DocumentWindow::childBoundsChanged (child);

    if (placement.isEmpty() || (getWidth() == before.getWidth() && getHeight() == before.getHeight()))
        return;

    placeOnScreen (boundsOnScreen().withCentre (wantedCentre));
}

void VLKDialog::moved()
{
    juce::DocumentWindow::moved();

    if (placement.isEmpty() || getPosition() == placement.getPosition())
        return;

    // The title bar is JUCE's own: a drag by the user moves the component
    // with a mouse button held on it.
    if (isMouseButtonDown (true))
    {
        placement = getBounds();
        wantedCentre = boundsOnScreen().getCentre();
        return;
    }

    // Not from inside the peer's move notification: put it back once that
    // has been handled.
    juce::Component::SafePointer<VLKDialog> self (this);
    juce::MessageManager::callAsync ([self]
                                     { if (self != nullptr) self->keepPlacement(); });
}

void VLKDialog::keepPlacement()
{
    if (placement.isEmpty() || getPosition() == placement.getPosition() || isMouseButtonDown (true))
        return;

    if (correctionsLeft <= 0)
    {
        placement = getBounds();
        wantedCentre = boundsOnScreen().getCentre();
        return;
    }

    --correctionsLeft;
    setBounds (placement.withSize (getWidth(), getHeight()));
}

void VLKDialog::closeButtonPressed()
{
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [this] (Listener& l)
                           { l.dialogCloseButtonPressed (this); });
}
