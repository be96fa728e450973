#include "widgets/PresetComboBox.h"

#include "widgets/MenuCommandIds.h"

PresetComboBox::PresetComboBox() :
    juce::ComboBox (juce::String())
{
    setRepaintsOnMouseActivity (false);
    setPaintingIsUnclipped (true);
}

PresetComboBox::~PresetComboBox() = default;

void PresetComboBox::mouseDown (const juce::MouseEvent& e)
{
    // JUCE on Linux takes only the right button for a popup-menu click. A
    // ctrl-click is one here too, so the stock handler must not open the
    // preset list underneath the preset menu: it sees the click as a
    // right-button one.
    const bool ctrlLeftClick = e.mods.isCtrlDown() && ! e.mods.isRightButtonDown();

    if (ctrlLeftClick)
    {
        const juce::MouseEvent asPopupClick (e.source, e.position,
                                             e.mods.withFlags (juce::ModifierKeys::rightButtonModifier),
                                             e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY,
                                             e.eventComponent, e.originalComponent, e.eventTime,
                                             e.mouseDownPosition, e.mouseDownTime,
                                             e.getNumberOfClicks(), e.mouseWasDraggedSinceMouseDown());
        juce::ComboBox::mouseDown (asPopupClick);
    }
    else
    {
        juce::ComboBox::mouseDown (e);
    }

    // isEnabled() also answers for every parent.
    if (! isEnabled())
        return;

    constexpr int ctrlOrRightButton = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier;

    if ((e.mods.getRawFlags() & ctrlOrRightButton) != 0)
        showPresetMenu();
}

void PresetComboBox::resized()
{
    juce::ComboBox::resized();
    contextMenuLookAndFeel.scale = scale;
}

void PresetComboBox::setScale (float newScale)
{
    // Plain float equality on purpose: a NaN on either side counts as a change.
    if (newScale == scale)
        return;

    scale = newScale;
    resized();
}

juce::PopupMenu PresetComboBox::buildPresetMenu()
{
    using Id = MenuCommandIds;

    juce::PopupMenu menu;
    menu.setLookAndFeel (&contextMenuLookAndFeel);

    menu.addItem (Id::resetToOriginalState, "Reset to Original State", resetEnabled, false);

    if (! presetCommandsShown)
        return menu;

    menu.addSeparator();
    menu.addItem (Id::saveAsNewUserPreset, "Save As New Global User Preset...", true, false);
    menu.addItem (Id::overwriteUserPreset, "Overwrite/Rename Selected User Preset...", overwriteEnabled, false);
    menu.addItem (Id::deleteUserPreset, "Delete Selected User Preset", deleteEnabled, false);
    menu.addSeparator();
    menu.addItem (Id::saveAsDefaultState, "Save As Default State", true, false);
    menu.addItem (Id::revertDefaultState, "Revert Default State To Factory Setting", revertDefaultEnabled, false);
    menu.addSeparator();
    menu.addItem (Id::copyState, "Copy State (Ctrl+C)", true, false);
    menu.addItem (Id::pasteState, "Paste State (Ctrl+V)", true, false);
    menu.addItem (Id::shareState, "Share State...", true, false);

    return menu;
}

void PresetComboBox::showPresetMenu()
{
    // The result goes to the parent the box had when the menu opened; a menu
    // that closes after that parent is gone delivers nothing.
    auto callback = [handler = menuResultHandler,
                     owner = juce::Component::SafePointer<juce::Component> (getParentComponent())] (int result)
    {
        if (owner != nullptr && handler)
            handler (result, owner.getComponent());
    };

    buildPresetMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                     juce::ModalCallbackFunction::create (std::move (callback)));
}
