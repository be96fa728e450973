// The toolbar, menu and clipboard commands.

#include "editor/VelkorinEditor.h"

#include "core/state/StateCode.h"
#include "platform/UrlLauncher.h"

namespace
{
    // The paid edition's page on the maker's site.
    constexpr const char* editionPageUrl = "https://velkorin.example/vlk-brisemont-kx/";

    using Command = VelkorinEditor::MenuCommand;

    constexpr int id (Command c) noexcept { return static_cast<int> (c); }
}

//==============================================================================
void VelkorinEditor::buttonClicked (juce::Button* button)
{
    auto& processor = velkorinProcessor;

    // History and preset steps tell the host only when something happened.
    const auto afterStep = [&processor] (bool happened)
    {
        if (happened)
        {
            processor.pushAllParametersToHost();
            processor.refreshHost();
        }
    };

    if (button == &undoButton) afterStep (stateManager->undo());
    else if (button == &redoButton) afterStep (stateManager->redo());
    else if (button == &previousPresetButton) afterStep (stateManager->previousPreset());
    else if (button == &nextPresetButton) afterStep (stateManager->nextPreset());
    else if (button == &stateAButton)
    {
        stateManager->switchToB();
        processor.pushAllParametersToHost();
    }
    else if (button == &stateBButton)
    {
        stateManager->switchToA();
        processor.pushAllParametersToHost();
    }
    else if (button == &copyAToBButton)
    {
        stateManager->copyAToB();
        processor.pushAllParametersToHost();
    }
    else if (button == &copyBToAButton)
    {
        stateManager->copyBToA();
        processor.pushAllParametersToHost();
    }
    else if (button == &helpButton) setHelpMode (helpButton.getToggleState());
    else if (button == &settingsButton) showSettingsDialog();
    else if (button == &editionButton) UrlLauncher::openUrl (editionPageUrl);
}

void VelkorinEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &presetBox)
        return;

    // 0: the box shows a text that is none of its items.
    const int selected = box->getSelectedId();

    if (selected == 0)
        return;

    stateManager->selectPreset (selected - 1);
    velkorinProcessor.pushAllParametersToHost();
    velkorinProcessor.refreshHost();
}

//==============================================================================
bool VelkorinEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Other modifiers held with the command key do not matter.
    if (! key.getModifiers().isCommandDown())
        return false;

    const auto code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());

    if (code == 'C')
    {
        copyState();
        return true;
    }

    if (code == 'V')
    {
        pasteState();
        return true;
    }

    return false;
}

//==============================================================================
void VelkorinEditor::showContextMenu (const juce::MouseEvent& e, juce::PopupMenu& menu)
{
    juce::PopupMenu contextMenu (menu);
    contextMenu.setLookAndFeel (&lookAndFeelContextMenu);
    addContextMenuItems (contextMenu);

    const auto at = e.getMouseDownScreenPosition();

    // Opened at the pointer, but on the editor: JUCE takes the menu's scale
    // from its target component, the factor a host scales the editor by.
    // The callback holds the editor weakly: a menu that closes after the
    // editor is gone delivers to nobody.
    contextMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea ({ at.x, at.y, 0, 0 }),
                               juce::ModalCallbackFunction::forComponent (menuCallback, static_cast<juce::Component*> (this)));
}

void VelkorinEditor::addContextMenuItems (juce::PopupMenu& menu)
{
    menu.addSectionHeader ("User Interface Scale");
    menu.addItem (id (Command::scale100), "100%", true, scale == 1.0f);
    menu.addItem (id (Command::scale125), "125%", true, scale == 1.25f);
    menu.addItem (id (Command::scale150), "150%", true, scale == 1.5f);
    menu.addSeparator();
    menu.addItem (id (Command::renameInstance), "Instance: " + velkorinProcessor.getInstanceName());
    menu.addSeparator();
    menu.addItem (id (Command::copyState), "Copy State (Ctrl+C)");
    menu.addItem (id (Command::pasteState), "Paste State (Ctrl+V)");
    menu.addItem (id (Command::shareState), "Share State...");
}

void VelkorinEditor::menuCallback (int result, juce::Component* component)
{
    if (auto* editor = dynamic_cast<VelkorinEditor*> (component))
        editor->handleMenuResult (result);
}

void VelkorinEditor::handleMenuResult (int result)
{
    switch (static_cast<Command> (result))
    {
        case Command::resetToOriginalState:
            stateManager->resetPresetToOriginal();
            velkorinProcessor.pushAllParametersToHost();
            velkorinProcessor.refreshHost();
            break;

        case Command::saveAsNewUserPreset: showSaveAsNewUserPresetDialog(); break;
        case Command::overwriteUserPreset: showOverwriteUserPresetDialog(); break;
        case Command::deleteUserPreset: showDeleteUserPresetDialog(); break;
        case Command::copyState: copyState(); break;
        case Command::pasteState: pasteState(); break;
        case Command::shareState: showShareStateDialog(); break;
        case Command::saveAsDefaultState: showSaveAsDefaultStateDialog(); break;
        case Command::revertDefaultState: showRevertDefaultStateDialog(); break;
        case Command::scale100: setScale (1.0f); break;
        case Command::scale125: setScale (1.25f); break;
        case Command::scale150: setScale (1.5f); break;
        case Command::renameInstance: showRenameInstanceDialog(); break;

        // 0 (a dismissed menu) and ids of no command.
        default: break;
    }
}

//==============================================================================
void VelkorinEditor::copyState()
{
    juce::SystemClipboard::copyTextToClipboard (StateCode::write (*stateManager, StateCode::tagFor (velkorinProcessor.getName())));
}

void VelkorinEditor::pasteState()
{
    pasteStateFromText (juce::SystemClipboard::getTextFromClipboard());
}

void VelkorinEditor::pasteStateFromText (const juce::String& text)
{
    const auto reading = StateCode::read (text, StateCode::tagFor (velkorinProcessor.getName()));

    if (reading.outcome == StateCode::Reading::Outcome::noCode)
        return;

    if (reading.outcome == StateCode::Reading::Outcome::refused)
    {
        // A code was there but not usable: saying nothing would look like a
        // paste that worked. Nothing has changed at this point.
        tellUser (reading.message);
        return;
    }

    const auto& element = *reading.element;

    stateManager->loadStateXml (element, true);
    velkorinProcessor.pushAllParametersToHost();

    {
        // Busy: the audio thread or the next tick dispatches the changes.
        const juce::ScopedTryLock tl (velkorinProcessor.getCallbackLock());

        if (tl.isLocked())
            velkorinProcessor.dispatchParameterChanges();
    }

    if (element.hasAttribute (StateCode::presetNameAttribute))
        offerPresetFromPaste (element.getStringAttribute (StateCode::presetNameAttribute));
}
