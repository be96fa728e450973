#include "overlays/DynamicHelpOverlay.h"

#include "lookandfeel/SharedFonts.h"
#include "overlays/DesktopWindows.h"
#include "overlays/EditorWindowFocus.h"
#include "overlays/MessageBoxAbove.h"
#include "resources/EmbeddedResources.h"

#include <cmath>

DynamicHelpOverlay::DynamicHelpOverlay (const juce::String& productName) :
    tip (this)
{
    // Every click and wheel turn goes to the controls below.
    setInterceptsMouseClicks (false, false);
    setBufferedToImage (false);

    productHelp = HelpDocuments::parseXml (EmbeddedResources::help_xml, EmbeddedResources::help_xmlSize);
    frameworkHelp = HelpDocuments::parseXml (EmbeddedResources::frameworkHelp_xml, EmbeddedResources::frameworkHelp_xmlSize);
    helpJson = HelpDocuments::parseNamedResource ("help_json");
    defaultHelpJson = HelpDocuments::parseNamedResource ("defaultHelp_json");

    auto user = HelpDocuments::readUserFile (HelpDocuments::userFileFor (productName));
    userHelpJson = user.document;
    userFileError = user.error;

    if (userFileError.isNotEmpty())
        reportUserFileError();

    tip.addToDesktop (juce::ComponentPeer::windowIsTemporary
                      | juce::ComponentPeer::windowIgnoresMouseClicks
                      | juce::ComponentPeer::windowIgnoresKeyPresses);
    tip.setVisible (false);

    // A click that comes before the next tick has moved the tip away must
    // reach the control under it. The X server hands it to the window below
    // only when the tip's window takes no pointer input; and JUCE finds no
    // component under the pointer where a visible window of its own that it
    // counts as above the editor covers it, which an always-on-top window
    // always is: so the tip is none. The X server maps it over the editor
    // all the same.
    if (auto* peer = tip.getPeer())
        DesktopWindows::letPointerThrough ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());

    startTimer (100);
}

DynamicHelpOverlay::~DynamicHelpOverlay()
{
    stopTimer();

    if (tip.isOnDesktop())
        tip.removeFromDesktop();
}

void DynamicHelpOverlay::reportUserFileError()
{
    // Shown once the layer is in the editor, so the box opens over it. Never
    // a modal loop: the layer and the editor go on while it is open.
    juce::Component::SafePointer<DynamicHelpOverlay> layer (this);
    const auto message = userFileError;

    juce::MessageManager::callAsync ([layer, message]
                                     { MessageBoxAbove::tell ("Help.json Error", message, layer.getComponent()); });
}

void DynamicHelpOverlay::resized()
{
    tip.maxWidth = juce::jmin ((int) (getWidth() / 2.4), 360);
    repaint();
    hoveredRegion = -1;
    shownRegion = -1;
}

void DynamicHelpOverlay::setScale (float newScale)
{
    AbstractOverlay::setScale (newScale);

    overlayLookAndFeel.scale = newScale;
    tip.setScale (newScale);
}

void DynamicHelpOverlay::addHelpRegion (juce::Rectangle<int> area, const juce::String& helpId, int tipSide)
{
    regions.push_back ({ area, helpId, tipSide });
}

void DynamicHelpOverlay::clearHelpRegions()
{
    regions.clear();
}

int DynamicHelpOverlay::regionAt (juce::Point<int> position) const
{
    for (size_t i = 0; i < regions.size(); ++i)
        if (regions[i].area.contains (position))
            return (int) i;

    return -1;
}

HelpDocuments::Entry DynamicHelpOverlay::lookUp (const juce::String& helpId) const
{
    HelpDocuments::Entry entry;

    if (helpId.isEmpty())
        return entry;

    HelpDocuments::lookUpXml (productHelp.get(), helpId, entry);
    HelpDocuments::lookUpXml (frameworkHelp.get(), helpId, entry);

    for (const auto* json : { &helpJson, &defaultHelpJson, &userHelpJson })
        HelpDocuments::lookUpJson (*json, helpId, entry);

    return entry;
}

void DynamicHelpOverlay::hideTip()
{
    tip.setVisible (false);
}

void DynamicHelpOverlay::placeTipWindow()
{
    tip.placeWindow();
}

void DynamicHelpOverlay::timerCallback()
{
    if (! EditorWindowFocus::isFocused (*this))
    {
        hideTip();
        hoveredRegion = shownRegion = -1;
        dwellTicks = 0;
        return;
    }

    auto& desktop = juce::Desktop::getInstance();
    const int clicks = desktop.getMouseButtonClickCounter();
    const int wheels = desktop.getMouseWheelMoveCounter();
    const bool clicked = clicks > lastClickCounter || wheels > lastWheelCounter;
    lastClickCounter = clicks;
    lastWheelCounter = wheels;

    const auto screenPosition = desktop.getMainMouseSource().getScreenPosition();
    const auto position = getLocalPoint (nullptr, screenPosition).roundToInt();

    placeTipWindow();

    if (clicked)
        hideTip();

    if (position != lastMousePosition)
    {
        lastMousePosition = position;
        const int region = regionAt (position);

        if (region != hoveredRegion)
        {
            if (region == -1 || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
            {
                hideTip();
                hoveredRegion = shownRegion = -1;
                tip.pointerOffset = {};
            }
            else
            {
                hoveredRegion = region;

                if (shownRegion != -1)
                {
                    shownRegion = hoveredRegion;
                    showTipForRegion();
                }
                else
                {
                    dwellTicks = 0;
                }
            }
        }
    }

    if (hoveredRegion == -1 || hoveredRegion == shownRegion || tip.isVisible())
    {
        if (! tip.isVisible())
            ++hiddenTicks;
        return;
    }

    if (dwellTicks > 5 || hiddenTicks <= 2)
    {
        dwellTicks = hiddenTicks = 0;
        shownRegion = hoveredRegion;
        showTipForRegion();
    }
    else
    {
        ++dwellTicks;
    }
}

void DynamicHelpOverlay::showTipForRegion()
{
    if (hoveredRegion < 0 || hoveredRegion >= (int) regions.size())
        return;

    const auto& region = regions[(size_t) hoveredRegion];

    if (region.helpId.isEmpty())
        return;

    const auto entry = lookUp (region.helpId);

    if (entry.headline.isEmpty())
        return;

    const float s = scale;
    tip.tipSide = region.tipSide;
    tip.regionArea = region.area;
    tip.headline = entry.headline;
    tip.textEditor.setText (entry.text, true);
    tip.textEditor.setBounds (0, 0, (int) (((float) tip.maxWidth - 18.0f + 0.5f) * s), (int) (200.5f * s));
    tip.textEditor.setSize (tip.textEditor.getWidth(), tip.textEditor.getTextHeight() + 2);
    tip.textEditor.setScrollbarsShown (false);

    placeTipWindow();

    tip.setAlpha (entry.headline == blindHeadline ? 0.0f : 1.0f);
    tip.textEditor.setVisible (true);
    tip.setVisible (true);
    tip.repaint();
}
