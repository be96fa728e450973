#pragma once

#include "overlays/AbstractOverlay.h"
#include "overlays/DynamicHelpTip.h"
#include "overlays/HelpDocuments.h"
#include "overlays/HelpRegion.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/*  The help mode's layer over the whole editor. It is invisible and lets every
    mouse action through; ten times a second it looks where the pointer is and,
    when the pointer rests on a registered region, shows that region's tip.

    Texts, later ones overriding earlier ones: the product's built-in XML, the
    framework's built-in XML, the product's built-in JSON documents (if any),
    and the user's "<product>_help.json" in the maker's data folder. A user
    file that cannot be used is reported in a message box; the built-in texts
    still work.

    Message thread only. It sends no action and no close request. */
class DynamicHelpOverlay : public AbstractOverlay,
                           public juce::Timer
{
public:
    explicit DynamicHelpOverlay (const juce::String& productName);
    ~DynamicHelpOverlay() override;

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override {}
    void resized() override;
    void setScale (float newScale) override;
    void timerCallback() override;

    void addHelpRegion (juce::Rectangle<int> area, const juce::String& helpId, int tipSide);
    void clearHelpRegions();

    // The first region, in registration order, whose area contains the point
    // (layer coordinates); -1 for none.
    int regionAt (juce::Point<int> position) const;

    // Headline and text for an id from every document, later ones winning;
    // an empty headline when no document knows the id.
    HelpDocuments::Entry lookUp (const juce::String& helpId) const;

    // Fills and shows the tip for hoveredRegion.
    void showTipForRegion();

    DynamicHelpTip tip;
    juce::Point<int> lastMousePosition;
    std::unique_ptr<juce::XmlElement> productHelp, frameworkHelp;
    juce::var defaultHelpJson, userHelpJson, helpJson;
    std::vector<HelpRegion> regions;
    int lastClickCounter = 0;
    int lastWheelCounter = 0;
    int hoveredRegion = -1;
    int shownRegion = -1;
    int dwellTicks = 5;
    int hiddenTicks = 0;

    // Why the user's help file was not used; empty when it was, or when there
    // is none.
    juce::String userFileError;

    static constexpr const char* blindHeadline = "*BLIND*";

private:
    void hideTip();
    void placeTipWindow();
    void reportUserFileError();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicHelpOverlay)
};
