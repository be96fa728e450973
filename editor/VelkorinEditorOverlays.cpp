// Hosting the dialogs and banners over the editor, and the help regions.

#include "editor/VelkorinEditor.h"

#include "overlays/DynamicHelpOverlay.h"
#include "overlays/EditorWindowFocus.h"

#include <cstdlib>

//==============================================================================
void VelkorinEditor::HelpOverlayDeleter::operator() (DynamicHelpOverlay* help) const
{
    delete help;
}

//==============================================================================
void VelkorinEditor::showDialog (WindowOverlay* overlay)
{
    if (overlay == nullptr)
        return;

    // Replaced rather than closed: the focus stays where it is.
    dialogOverlay = nullptr;
    dialog.reset();

    dialogOverlay = overlay;

    auto window = std::make_unique<VLKDialog> (overlay->title);
    // Before anything is sized or shadowed: the window is a desktop window of
    // its own, which would otherwise take JUCE's default look.
    window->setLookAndFeel (&lookAndFeelOverlay);
    window->setScale (scale);
    window->setHostScale (getHostScale());

    overlay->setScale (scale);

    if (overlay->getCachedComponentImage() == nullptr)
        overlay->setBufferedToImage (true);

    window->setTitleBarTextCentred (false);
    window->setUsingNativeTitleBar (false);
    window->setContentOwned (overlay, true);
    window->setResizable (false, false);
    window->setDropShadowEnabled (true);
    window->setOpaque (true);
    window->setRepaintsOnMouseActivity (false);
    window->setAlwaysOnTop (true);

    // Placed before it is mapped, so the window manager is told where it goes.
    window->centreOn (*this);
    window->setVisible (true);
    // No modal loop: the call returns at once, and JUCE keeps clicks away from
    // the editor until the window is deleted.
    window->enterModalState (false, nullptr, false);

    dialog = std::move (window);

    overlay->addChangeListener (this);
    overlay->addActionListener (this);
    dialog->addListener (this);
}

void VelkorinEditor::showBanner (juce::Colour colour, const juce::String& text, const juce::String& action, int timeoutMs)
{
    auto fresh = std::make_unique<InfoBanner> (colour, text, action, timeoutMs);
    fresh->setBounds (0, 0, getToolbarWidth(), toolbarHeight);

    // Deleting the old banner drops whatever it had queued: it sends nothing.
    removeBanner();

    banner = std::move (fresh);
    banner->addChangeListener (this);
    banner->addActionListener (this);

    banner->setScale (scale);
    banner->resized();
    banner->setVisible (true);
    addChildComponent (*banner);
    banner->toFront (false);
}

void VelkorinEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only the overlay that asks is closed: a banner's time-out must not take
    // an open dialog, its typed text and a pending confirmation with it.
    if (banner != nullptr && source == banner.get())
        removeBanner();
    else if (dialog != nullptr && source == dialogOverlay)
        closeDialog();
}

void VelkorinEditor::dialogCloseButtonPressed (VLKDialog* window)
{
    // Only the window this editor owns can be deleted here.
    if (window != nullptr && window == dialog.get())
        closeDialog();
}

void VelkorinEditor::closeDialog()
{
    if (dialog == nullptr)
        return;

    // The overlay goes with its window.
    dialogOverlay = nullptr;
    dialog.reset();
    EditorWindowFocus::giveBackTo (*this);
}

void VelkorinEditor::removeBanner()
{
    if (banner == nullptr)
        return;

    removeChildComponent (banner.get());
    banner->setLookAndFeel (nullptr);
    banner.reset();
}

void VelkorinEditor::closeOverlays()
{
    closeDialog();
    removeHelpOverlay();
    removeBanner();
}

void VelkorinEditor::removeHelpOverlay()
{
    if (helpOverlay == nullptr)
        return;

    removeChildComponent (helpOverlay.get());
    helpOverlay.reset();
    tooltipWindow.setEnabled (true);
}

void VelkorinEditor::layOutOverlays()
{
    if (helpOverlay != nullptr)
    {
        helpOverlay->setBounds (0, 0, getWidth(), getHeight());
        helpOverlay->repaint();
    }

    if (banner != nullptr)
        banner->setBounds (0, 0, getToolbarWidth(), toolbarHeight);
}

//==============================================================================
void VelkorinEditor::registerHelpRegions (DynamicHelpOverlay* help)
{
    if (help == nullptr)
        return;

    help->regions.clear();

    auto unite = [] (std::initializer_list<const juce::Component*> parts)
    {
        juce::Rectangle<int> area;
        for (auto* c : parts)
            area = area.getUnion (c->getBounds());
        return area;
    };

    help->addHelpRegion (unite ({ &undoButton, &redoButton }), "undoRedo", 0);
    help->addHelpRegion (unite ({ &presetBox, &nextPresetButton, &previousPresetButton }), "presetManagement", 0);
    help->addHelpRegion (unite ({ &copyAToBButton, &stateAButton }), "abStates", 0);
    help->addHelpRegion (unite ({ &settingsButton }), "settings", 0);
    help->addHelpRegion (unite ({ &editionButton }), "kxEdition", 0);
    help->addHelpRegion (unite ({ &helpButton }), "help", 0);
}

void VelkorinEditor::refreshOverlays()
{
    if (bannerPhase == 100 && helpOverlay == nullptr && banner == nullptr && updateAvailable
        && velkorinProcessor.getGlobalParams().getParameter (GlobalParamList::showUpdateNotifications)->getIntValue() == 1)
    {
        const juce::int64 now = juce::Time::currentTimeMillis();

        juce::String lastText;
        stateManager->getSetting ("last_update_check", "last_popup_time", {}, lastText);
        const juce::int64 last = std::atoll (lastText.toRawUTF8());

        // One update banner a day across instances and restarts.
        if (now > last + 86400000)
        {
            stateManager->setSetting ("last_update_check", "last_popup_time", juce::String (now));
            showBanner (juce::Colours::yellowgreen,
                        "Version " + latestVersion + " now available! Click here to open the product page.",
                        "updateNotificationBanner_download", 0);
            updateAvailable = false;
        }
    }

    if (helpOverlay != nullptr)
        registerHelpRegions (helpOverlay.get());
}

void VelkorinEditor::applyScaleToOverlays()
{
    if (helpOverlay != nullptr)
        helpOverlay->setScale (scale);

    if (banner != nullptr)
        banner->setScale (scale);

    if (dialog != nullptr)
    {
        dialog->setScale (scale);
        if (dialogOverlay != nullptr)
            dialogOverlay->setScale (scale);
        dialog->setHostScale (getHostScale());
    }
}

float VelkorinEditor::getHostScale() const
{
    return juce::Component::getApproximateScaleFactorForComponent (this);
}

void VelkorinEditor::setScaleFactor (float newScale)
{
    juce::AudioProcessorEditor::setScaleFactor (newScale);
    applyScaleToOverlays();
}
