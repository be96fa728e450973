#include "editor/VelkorinEditor.h"

#include "overlays/DialogLook.h"
#include "widgets/BetterSlider.h"
#include "widgets/ParamManagerComponent.h"

#include <cstdlib>

std::set<VelkorinEditor*> VelkorinEditor::liveEditors;
juce::CriticalSection VelkorinEditor::liveEditorsLock;

namespace
{
    juce::String glyph (juce::juce_wchar codePoint)
    {
        return juce::String::charToString (codePoint);
    }

    int roundScaled (float k, float s)
    {
        return (int) std::floor (k * s + 0.5f);
    }
}

//==============================================================================
VelkorinEditor::Curtain::Curtain()
{
    setPaintingIsUnclipped (true);
}

void VelkorinEditor::Curtain::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

//==============================================================================
VelkorinEditor::VelkorinEditor (VelkorinAudioProcessor& processorToEdit) :
    juce::AudioProcessorEditor (processorToEdit),
    velkorinProcessor (processorToEdit),
    stateManager (&processorToEdit.getStateManager())
{
    latestVersion = builtInVersion;
    updateAvailable = false;

    // Another process may have changed a setting since this process last
    // read the file (an editor opened again, long after the instance was
    // made): the editor opens with the file's values, not older ones.
    stateManager->reloadSettingsIfChanged();

    updateVersionBookkeeping();
    setUpUpdateCheck();

    sliderSettingsPending = true;
    setOpaque (true);
    baseWidth = 400;
    baseHeight = 300;

    toolbarHeight = roundScaled (28.0f, scale);

    readScaleSetting();

    // The editor's parts and its dialogs take the overlay look from here, not
    // from the process's default look: that one also draws windows that are
    // not ours (a Standalone's title bar, its menus and its settings dialog),
    // and stays JUCE's own but for the typeface.
    setLookAndFeel (&lookAndFeelOverlay);
    DialogLook::lend (&lookAndFeelOverlay, this);
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeelDefault);
    tooltipWindow.setLookAndFeel (&lookAndFeelToolbar);
    tooltipWindow.setOpaque (false);

    for (auto [button, codePoint] : { std::pair<juce::ToggleButton*, juce::juce_wchar> { &undoButton, 0xf060 },
                                      { &redoButton, 0xf061 },
                                      { &helpButton, 0xf128 },
                                      { &settingsButton, 0xf013 },
                                      { &editionButton, 0xf004 } })
    {
        button->setLookAndFeel (&lookAndFeelToolbarSymbol);
        button->setButtonText (glyph (codePoint));
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    helpButton.setRepaintsOnMouseActivity (true);
    helpButton.setColour (juce::TextButton::textColourOnId, juce::Colours::orange);

    stateAButton.setTooltip ("State A");
    stateAButton.setLookAndFeel (&lookAndFeelToolbarAB);
    stateAButton.addListener (this);
    addAndMakeVisible (stateAButton);

    stateBButton.setTooltip ("State B");
    stateBButton.setLookAndFeel (&lookAndFeelToolbarBA);
    stateBButton.addListener (this);
    addAndMakeVisible (stateBButton);

    copyAToBButton.setTooltip ("Copy A to B");
    copyAToBButton.setLookAndFeel (&lookAndFeelToolbar);
    copyAToBButton.setButtonText ("A > B");
    copyAToBButton.addListener (this);
    addAndMakeVisible (copyAToBButton);

    copyBToAButton.setTooltip ("Copy B to A");
    copyBToAButton.setLookAndFeel (&lookAndFeelToolbar);
    copyBToAButton.setButtonText ("A < B");
    copyBToAButton.addListener (this);
    addAndMakeVisible (copyBToAButton);

    fillPresetBox();

    for (auto [button, codePoint] : { std::pair<juce::ToggleButton*, juce::juce_wchar> { &previousPresetButton, 0xf0d8 },
                                      { &nextPresetButton, 0xf0d7 } })
    {
        addAndMakeVisible (*button);
        button->setLookAndFeel (&lookAndFeelToolbarSymbol);
        button->setButtonText (glyph (codePoint));
        button->addListener (this);
    }

    curtain.setAlwaysOnTop (true);
    addAndMakeVisible (curtain);

    addKeyListener (this);

    // The first tick moves every control to its parameter.
    auto& params = velkorinProcessor.getParamManager();
    for (int i = 0; i < params.getCount(); ++i)
        params.getParameter (i)->setChanged (ParameterChanges::PendingEditor);

    tickCount = 0;
    bannerPhase = 0;
    refreshesInFlight = 0;

    {
        const juce::ScopedLock sl (liveEditorsLock);
        liveEditors.insert (this);
    }

    setOpaque (true);
    // Inside a host's window the editor is a child: a click on its background
    // gives it the keyboard focus, so the copy and paste keys reach it.
    setWantsKeyboardFocus (true);
    juce::Component::unfocusAllComponents();

    readFrameRateSetting();
    timerThread.start (this, framesPerSecond);
}

VelkorinEditor::~VelkorinEditor()
{
    // A host closing the window in the middle of a drag must not keep its
    // lane in touch.
    closeOpenGestures();

    // A fetch still waiting for a silent server is cancelled, not waited out.
    updateFetcher.stopFetch();

    timerThread.stopThread (5000);

    while (refreshesInFlight.load() > 0)
        juce::Thread::sleep (10);

    VelkorinEditor* heir = nullptr;
    bool ownsDefaultLook = false, lendsDialogLook = false;
    {
        const juce::ScopedLock sl (liveEditorsLock);
        liveEditors.erase (this);

        ownsDefaultLook = &juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeelDefault;
        lendsDialogLook = DialogLook::isLent (lookAndFeelOverlay);
        if ((ownsDefaultLook || lendsDialogLook) && ! liveEditors.empty())
            heir = *liveEditors.rbegin();
    }

    juce::PopupMenu::dismissAllActiveMenus();

    closeOverlays();

    // Both looks are held weakly: left alone, the texts and message boxes of
    // every editor still open would fall back to JUCE's typeface and look.
    if (ownsDefaultLook)
        juce::LookAndFeel::setDefaultLookAndFeel (heir != nullptr ? &heir->lookAndFeelDefault : nullptr);
    if (lendsDialogLook)
        DialogLook::lend (heir != nullptr ? &heir->lookAndFeelOverlay : nullptr, heir);

    // The look is a member: it goes before the component that holds it.
    setLookAndFeel (nullptr);

    // The members go in reverse order; the looks, declared first, outlive
    // every component that uses them.
}

//==============================================================================
bool VelkorinEditor::isLive (VelkorinEditor* editor)
{
    const juce::ScopedLock sl (liveEditorsLock);
    return liveEditors.count (editor) != 0;
}

double VelkorinEditor::parseScaleSetting (juce::String text)
{
    return text.replaceCharacter (',', '.').getDoubleValue();
}

int VelkorinEditor::limitFramesPerSecond (int fps)
{
    // Compared as unsigned, so a negative rate counts as a huge one.
    const auto u = (unsigned int) fps;
    if (u <= 5u)
        return 5;
    if (u < 100u)
        return (int) u;
    return 100;
}

void VelkorinEditor::updateVersionBookkeeping()
{
    juce::String stored;
    const bool exists = stateManager->getSetting ("current_version", "version", {}, stored);

    // After an upgrade a newer version remembered from an earlier check is forgotten.
    if (! exists || stored != builtInVersion)
    {
        stateManager->setSetting ("current_version", "version", builtInVersion);
        stateManager->setSetting ("last_update_check", "version", builtInVersion);
    }
}

void VelkorinEditor::readScaleSetting()
{
    juce::String text;
    if (stateManager->getSetting ("ui_scale", "scale", {}, text) && text.isNotEmpty())
        scale = (float) juce::jlimit (1.0, 1.5, parseScaleSetting (text));
    else
        stateManager->setDefaultSetting ("ui_scale", "scale", "1.0"); // never over a value another program wrote
}

void VelkorinEditor::readFrameRateSetting()
{
    juce::String text;
    if (stateManager->getSetting ("refreshRate", "fps", {}, text))
    {
        framesPerSecond = limitFramesPerSecond (std::atoi (text.toRawUTF8()));
    }
    else
    {
        framesPerSecond = 25;
        stateManager->setDefaultSetting ("refreshRate", "fps", "25");
    }
}

void VelkorinEditor::fillPresetBox()
{
    auto& params = velkorinProcessor.getParamManager();

    presetBox.widthOverride = -1;
    presetBox.setLookAndFeel (&lookAndFeelToolbar);
    presetBox.setEditableText (false);
    presetBox.setJustificationType (juce::Justification::centredLeft);

    for (int i = 0; i < params.factoryPresetCount; ++i)
        presetBox.addItem (stateManager->getPresetName (i), i + 1);

    int userSlots = 0;
    {
        const juce::ScopedLock sl (StateManager::fileLock);
        userSlots = params.userPresetCount;
    }

    if (userSlots > 0)
    {
        presetBox.addSeparator();

        for (int i = params.factoryPresetCount; i < params.factoryPresetCount + userSlots; ++i)
        {
            presetBox.addItem (stateManager->getPresetName (i), i + 1);
            presetBox.setItemEnabled (i + 1, i < params.getPresetCount() && params.presets[(size_t) i].used);
        }
    }

    presetBox.menuResultHandler = &VelkorinEditor::menuCallback;
    presetBox.addListener (this);
    {
        const juce::ScopedLock sl (stateManager->getMutex());
        showCurrentPreset (params.currentPreset, params.valuesFromHost, stateManager->getCurrentPresetName());
    }
    addAndMakeVisible (presetBox);
}

//==============================================================================
void VelkorinEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void VelkorinEditor::resized()
{
    const float s = scale;
    auto r = [s] (float k)
    { return roundScaled (k, s); };
    const int w = getToolbarWidth();
    const int y = r (3);

    curtain.setBounds (getLocalBounds());

    editionButton.setBounds (w - r (1) - r (3) - r (24), y, r (24), r (22));
    settingsButton.setBounds (editionButton.getX() - (r (24) + r (1)), y, r (24), r (22));
    helpButton.setBounds (settingsButton.getX() - (r (24) + r (1)), y, r (24), r (22));
    undoButton.setBounds (r (3), y, r (24), r (22));
    redoButton.setBounds (undoButton.getRight() + r (1), y, r (24), r (22));

    const int maxWidth = presetBox.widthOverride != -1 ? presetBox.widthOverride : r (214);
    const int room = helpButton.getRight() - redoButton.getRight() + r (1) - r (24) - 2 * r (36) - 5 * r (14);

    if (presetBox.scale != scale)
        presetBox.setScale (scale);

    presetBox.setBounds (redoButton.getRight() + r (14), y, juce::jmin (maxWidth, room), r (22));
    previousPresetButton.setBounds (presetBox.getRight() + r (1), y, r (24), r (11));
    nextPresetButton.setBounds (previousPresetButton.getX(), previousPresetButton.getBottom(), r (24), r (11));

    const int abX = previousPresetButton.getRight() + r (14);
    stateAButton.setBounds (abX, y, r (36), r (22));
    stateBButton.setBounds (abX, y, r (36), r (22));
    copyAToBButton.setBounds (stateAButton.getRight() + r (1), y, r (36), r (22));
    copyBToAButton.setBounds (stateAButton.getRight() + r (1), y, r (36), r (22));

    layOutOverlays();
}

void VelkorinEditor::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    // Linux reports only the right button as a popup-menu click.
    const bool popupClick = e.mods.isPopupMenu() || (e.mods.isLeftButtonDown() && e.mods.isCtrlDown());
    if (! popupClick)
        return;

    juce::PopupMenu menu;
    showContextMenu (e, menu);
}

int VelkorinEditor::getToolbarWidth() const
{
    return juce::jmin (getWidth(), roundScaled ((float) baseWidth, scale));
}

void VelkorinEditor::focusGained (FocusChangeType cause)
{
    keepKeysInOpenValueBox (cause);
}

void VelkorinEditor::focusOfChildComponentChanged (FocusChangeType cause)
{
    keepKeysInOpenValueBox (cause);
}

void VelkorinEditor::keepKeysInOpenValueBox (FocusChangeType cause)
{
    // Inside a host's window every click takes the X focus away from the
    // editor's window and gives it back, and JUCE then hands it to the part
    // that held it before: after a click on the background, the editor
    // itself (it takes the focus for the copy and paste keys), not the value
    // box that click opened, and the box would ignore every key. A click or
    // Tab moves the focus on purpose and is left alone.
    if (cause != focusChangedDirectly)
        return;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == nullptr || ! (focused == this || isParentOf (focused)))
        return;

    for (auto* knob : registeredSliders)
    {
        for (auto* child : knob->getChildren())
        {
            auto* valueBox = dynamic_cast<juce::Label*> (child);
            auto* typing = valueBox != nullptr ? valueBox->getCurrentTextEditor() : nullptr;

            if (typing != nullptr && typing->isShowing() && typing != focused && ! typing->isParentOf (focused))
            {
                typing->grabKeyboardFocus();
                return;
            }
        }
    }
}

int VelkorinEditor::getControlParameterIndex (juce::Component& component)
{
    if (auto* bound = dynamic_cast<ParamManagerComponent*> (&component))
        return bound->parameterIndex;

    return -1;
}
