#pragma once

#include "overlays/AbstractOverlay.h"

/*  An overlay shown as the content of a dialog window: it carries the title the
    window shows, paints the light-grey panel with a shadow under its top edge,
    and computes the margin and text origin every dialog lays its texts out by.

    Subclasses size themselves (their base size times scale) and start their
    resized() with this class's resized(), which computes the three values.
*/
class WindowOverlay : public AbstractOverlay
{
public:
    explicit WindowOverlay (const juce::String& titleToShow);
    ~WindowOverlay() override;

    void buttonClicked (juce::Button*) override {}

    // The base behaviour, then the scale goes into the button and symbol
    // looks, even when it did not change.
    void setScale (float newScale) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The panel: fill, top shadow and highlight; the title is the window's.
    virtual void paintPanel (juce::Graphics& g, const juce::String& titleText);

    // int(14.5 x scale)
    int margin = 14;
    // int(420.5 x scale) - 2 x margin: the text width of the default panel,
    // whatever this dialog's own width is.
    int contentWidth = 392;
    // (margin, 0)
    juce::Point<int> textOrigin { 14, 0 };
    juce::String title;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowOverlay)
};
