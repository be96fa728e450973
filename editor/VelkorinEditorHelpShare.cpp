// Dynamic help on and off, and the dialog that shares the state as a code.

#include "editor/VelkorinEditor.h"

#include "core/state/StateCode.h"
#include "overlays/DynamicHelpOverlay.h"
#include "overlays/SharePresetOverlay.h"

void VelkorinEditor::setHelpMode (bool on)
{
    if (! on)
    {
        removeHelpOverlay();
        return;
    }

    std::unique_ptr<DynamicHelpOverlay, HelpOverlayDeleter> layer (new DynamicHelpOverlay (velkorinProcessor.getName()));
    registerHelpRegions (layer.get());

    removeHelpOverlay();

    helpOverlay = std::move (layer);
    helpOverlay->addChangeListener (this);
    helpOverlay->addActionListener (this);
    helpOverlay->setScale (scale);
    helpOverlay->setBounds (0, 0, getWidth(), getHeight());
    addAndMakeVisible (*helpOverlay);
    helpOverlay->toFront (false);

    // No ordinary tooltips while the help tips are on.
    tooltipWindow.setEnabled (false);
}

void VelkorinEditor::showShareStateDialog()
{
    const auto productName = velkorinProcessor.getName();
    auto overlay = std::make_unique<SharePresetOverlay> (productName);
    overlay->setStateCode (StateCode::write (*stateManager, StateCode::tagFor (productName)));
    showDialog (overlay.release());
}
