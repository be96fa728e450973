#include "editor/VelkorinEditor.h"

// The toolbar, menu and clipboard commands.

void VelkorinEditor::buttonClicked (juce::Button*)
{
}

void VelkorinEditor::comboBoxChanged (juce::ComboBox*)
{
}

bool VelkorinEditor::keyPressed (const juce::KeyPress&, juce::Component*)
{
    return false;
}

void VelkorinEditor::showContextMenu (const juce::MouseEvent&, juce::PopupMenu&)
{
}

void VelkorinEditor::addContextMenuItems (juce::PopupMenu&)
{
}

void VelkorinEditor::menuCallback (int result, juce::Component* component)
{
    if (auto* editor = dynamic_cast<VelkorinEditor*> (component))
        editor->handleMenuResult (result);
}

void VelkorinEditor::handleMenuResult (int)
{
}

void VelkorinEditor::copyState()
{
}

void VelkorinEditor::pasteState()
{
}

void VelkorinEditor::pasteStateFromText (const juce::String&)
{
}
