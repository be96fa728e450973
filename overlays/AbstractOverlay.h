#pragma once

#include "lookandfeel/LookAndFeelBigLabel.h"
#include "lookandfeel/LookAndFeelOverlay.h"
#include "lookandfeel/LookAndFeelOverlayButton.h"
#include "lookandfeel/LookAndFeelOverlaySymbol.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The base of everything the editor lays over its panel or shows in a dialog
    window. An overlay talks to its owner only through two broadcasts: an
    action message carrying a result string, and a change message asking to be
    closed. It never performs the operation it reports and never deletes
    itself; the owner does both, in the order the messages arrive (a
    confirming control sends the action first, then the close request).

    Message thread only.
*/
class AbstractOverlay : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ChangeBroadcaster,
                        public juce::ActionBroadcaster
{
public:
    AbstractOverlay();
    ~AbstractOverlay() override;

    // Empty here; subclasses handle their own buttons.
    void buttonClicked (juce::Button*) override {}

    // Stores a different scale, lays the overlay out and repaints it; the
    // value already stored changes nothing. Overrides start with this.
    virtual void setScale (float newScale);

    // One line with a light highlight one pixel below it; too long a text
    // ends in an ellipsis. Without colourGiven the text is 0x55000000.
    virtual void drawEmbossedText (juce::Graphics& g, const juce::String& text,
                                   int x, int y, int width, int height,
                                   float fontHeight, bool semiBold,
                                   juce::Justification justification,
                                   bool colourGiven, juce::Colour colour);

    // Word-wrapped text in the regular font at 14 x scale, left-aligned, with
    // the same highlight; baselineY is that of the first line.
    virtual void drawEmbossedMultiLineText (juce::Graphics& g, const juce::String& text,
                                            int x, int baselineY, int maximumLineWidth,
                                            juce::Colour colour);

    void mouseDown (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override {}
    void resized() override {}

    // Installed by subclasses on their own widgets, never on the overlay.
    LookAndFeelOverlay overlayLookAndFeel;
    LookAndFeelOverlayButton buttonLookAndFeel;
    LookAndFeelBigLabel bigLabelLookAndFeel;
    LookAndFeelOverlaySymbol symbolLookAndFeel;

    float scale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AbstractOverlay)
};
