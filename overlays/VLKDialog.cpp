#include "overlays/VLKDialog.h"

VLKDialog::VLKDialog (const juce::String& title)
    : juce::DocumentWindow (title, juce::Colour (0xffeeeeeeu), juce::DocumentWindow::closeButton, true)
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

void VLKDialog::closeButtonPressed()
{
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [this] (Listener& l) { l.dialogCloseButtonPressed (this); });
}
