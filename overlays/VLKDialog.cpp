#include "overlays/VLKDialog.h"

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

int VLKDialog::getDesktopWindowStyleFlags() const
{
    return juce::DocumentWindow::getDesktopWindowStyleFlags() & ~juce::ComponentPeer::windowAppearsOnTaskbar;
}

void VLKDialog::centreOn (juce::Component& anchor)
{
    const auto anchorArea = anchor.getScreenBounds();
    auto area = getBounds().withCentre (anchorArea.getCentre());

    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (anchorArea))
        area = area.constrainedWithin (display->userArea);

    placement = area;
    correctionsLeft = 20;
    setBounds (area);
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
