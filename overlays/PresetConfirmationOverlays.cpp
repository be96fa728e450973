/*
 * Four fixed-text preset dialogs built on WindowOverlay share a few helpers: addButtons wires each
 * button to the dialog and its look, paintSentence draws the panel and the sentence,
 * layOutDeleteStyle places a confirm and a Cancel button, and confirmOrCancel turns clicks into
 * action and close messages. Each dialog's setScale updates the base's scale first and then
 * resizes from it; the resize runs resized, which hands the scale to the buttons' look before
 * placing them. Each destructor detaches the buttons from that look.
 */
#include "overlays/PresetConfirmationOverlays.h"

#include "overlays/DialogSentence.h"

namespace
{
    // The dialogs' constants end in .5 and are truncated after a
    // single-precision multiplication.
    int scaled (float base, float scale) { return (int) (base * scale); }

    // The overlay becomes every button's listener, so its buttonClicked receives each click;
    // children are added in list order, so later buttons lie on top.
    void addButtons (WindowOverlay& overlay, std::initializer_list<juce::TextButton*> buttons)
    {
        for (auto* b : buttons)
        {
            b->addListener (&overlay);
            b->setLookAndFeel (&overlay.overlayLookAndFeel);
            overlay.addAndMakeVisible (b);
        }
    }

    // Called from each destructor, so no button is still using the overlay's look once the dialog
    // is torn down.
    void releaseButtons (std::initializer_list<juce::TextButton*> buttons)
    {
        for (auto* b : buttons)
            b->setLookAndFeel (nullptr);
    }

    // Everything these dialogs paint: the titled panel, then the sentence, placed and drawn by
    // DialogSentence.
    void paintSentence (WindowOverlay& overlay, juce::Graphics& g, const juce::String& sentence)
    {
        overlay.paintPanel (g, overlay.title);
        DialogSentence::of (overlay).draw (overlay, g, sentence);
    }

    // Delete and revert: the confirm button reaches a little into the margins.
    void layOutDeleteStyle (WindowOverlay& o, juce::TextButton& confirm, juce::TextButton& cancel)
    {
        // The base class's own layout runs first; then the look the buttons share gets the current
        // scale before they are placed.
        o.WindowOverlay::resized();
        const auto s = o.scale;
        o.overlayLookAndFeel.scale = s;

        // At scale 1.0 the button is 110 wide from w - margin - 105, so it ends 5 pixels into the
        // right margin, and 26 high from h - margin - 23, so it ends 3 pixels into the bottom one.
        confirm.setBounds (o.getWidth() - o.margin - scaled (105.5f, s), o.getHeight() - o.margin - scaled (23.5f, s),
                           scaled (110.5f, s), scaled (26.5f, s));
        // Cancel sits left of confirm on the same row with a 2-pixel gap at scale 1.0: 80 wide,
        // starting 82 before confirm's left edge.
        cancel.setBounds (confirm.getX() - scaled (2.5f, s) - scaled (80.5f, s), confirm.getY(),
                          scaled (80.5f, s), scaled (26.5f, s));
    }

    // A confirming click: the action first, then the close request.
    void confirmOrCancel (WindowOverlay& o, juce::Button* clicked, juce::Button& confirm, juce::Button& cancel,
                          const char* action)
    {
        // Any button other than these two is ignored.
        if (clicked == &confirm)
        {
            o.sendActionMessage (action);
            o.sendChangeMessage();
        }
        else if (clicked == &cancel)
        {
            o.sendChangeMessage();
        }
    }
}

//==============================================================================
DeleteUserPresetOverlay::DeleteUserPresetOverlay (const juce::String& titleToShow) :
    WindowOverlay (titleToShow)
{
    addButtons (*this, { &confirmButton, &cancelButton });
    // At scale 1.0 this is 320 by 110; at 1.25 it is 400 by 138, each product truncated.
    setSize (scaled (320.5f, scale), scaled (110.5f, scale));
}

DeleteUserPresetOverlay::~DeleteUserPresetOverlay() { releaseButtons ({ &confirmButton, &cancelButton }); }

void DeleteUserPresetOverlay::paint (juce::Graphics& g)
{
    // An empty name shows as a pair of empty quotes.
    paintSentence (*this, g, "You are about to delete \"" + presetName + "\", are you sure?");
}

void DeleteUserPresetOverlay::resized() { layOutDeleteStyle (*this, confirmButton, cancelButton); }

void DeleteUserPresetOverlay::buttonClicked (juce::Button* b)
{
    confirmOrCancel (*this, b, confirmButton, cancelButton, "deleteUserPresetOverlay_delete");
}

void DeleteUserPresetOverlay::setScale (float newScale)
{
    // The base's scale is updated first, because the new size is computed from it.
    WindowOverlay::setScale (newScale);
    setSize (scaled (320.5f, scale), scaled (110.5f, scale));
}

//==============================================================================
RevertDefaultPresetOverlay::RevertDefaultPresetOverlay (const juce::String& titleToShow) :
    WindowOverlay (titleToShow)
{
    addButtons (*this, { &confirmButton, &cancelButton });
    // At scale 1.0 this is 360 by 140, larger than the delete dialog's 320 by 110.
    setSize (scaled (360.5f, scale), scaled (140.5f, scale));
}

RevertDefaultPresetOverlay::~RevertDefaultPresetOverlay() { releaseButtons ({ &confirmButton, &cancelButton }); }

void RevertDefaultPresetOverlay::paint (juce::Graphics& g)
{
    paintSentence (*this, g, "You are about to revert your default preset back to the factory setting, are you sure?");
}

void RevertDefaultPresetOverlay::resized() { layOutDeleteStyle (*this, confirmButton, cancelButton); }

void RevertDefaultPresetOverlay::buttonClicked (juce::Button* b)
{
    confirmOrCancel (*this, b, confirmButton, cancelButton, "revertDefaultPresetOverlay_revert");
}

void RevertDefaultPresetOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    setSize (scaled (360.5f, scale), scaled (140.5f, scale));
}

//==============================================================================
OverwriteDefaultPresetOverlay::OverwriteDefaultPresetOverlay (const juce::String& titleToShow) :
    WindowOverlay (titleToShow)
{
    addButtons (*this, { &confirmButton, &cancelButton });
    // 360 wide until the first setScale, 330 from then on.
    setSize (scaled (360.5f, scale), scaled (140.5f, scale));
}

OverwriteDefaultPresetOverlay::~OverwriteDefaultPresetOverlay() { releaseButtons ({ &confirmButton, &cancelButton }); }

void OverwriteDefaultPresetOverlay::paint (juce::Graphics& g)
{
    paintSentence (*this, g, "You are about to overwrite the default preset. Are you sure?\n"
                             "(the default present can be reset to factory any time).");
}

void OverwriteDefaultPresetOverlay::resized()
{
    WindowOverlay::resized();
    const auto s = scale;
    overlayLookAndFeel.scale = s;

    // Placed from the bottom by fixed amounts rather than the margin: at scale 1.0 the 120-wide
    // button starts 38 above the bottom and ends 12 above it, its right edge on the margin.
    confirmButton.setBounds (getWidth() - margin - scaled (120.5f, s), getHeight() - scaled (13.5f, s) - scaled (25.5f, s),
                             scaled (120.5f, s), scaled (26.5f, s));
    cancelButton.setBounds (confirmButton.getX() - scaled (2.5f, s) - scaled (80.5f, s), confirmButton.getY(),
                            scaled (80.5f, s), scaled (26.5f, s));
}

void OverwriteDefaultPresetOverlay::buttonClicked (juce::Button* b)
{
    confirmOrCancel (*this, b, confirmButton, cancelButton, "overwriteDefaultPresetOverlay_overwrite");
}

void OverwriteDefaultPresetOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    // At scale 1.5 this gives 495 by 210.
    setSize (scaled (330.5f, scale), scaled (140.5f, scale));
}

//==============================================================================
CannotCreatePresetOverlay::CannotCreatePresetOverlay (const juce::String& titleToShow) :
    WindowOverlay (titleToShow)
{
    // The only button; its click closes the dialog without any action message.
    addButtons (*this, { &okButton });
    setSize (scaled (320.5f, scale), scaled (110.5f, scale));
}

CannotCreatePresetOverlay::~CannotCreatePresetOverlay() { releaseButtons ({ &okButton }); }

void CannotCreatePresetOverlay::paint (juce::Graphics& g)
{
    paintSentence (*this, g, "All available preset slots are already in use. You'll have to delete at least one "
                             "preset before creating a new one.");
}

void CannotCreatePresetOverlay::resized()
{
    WindowOverlay::resized();
    const auto s = scale;
    overlayLookAndFeel.scale = s;

    // At scale 1.0 the button is 80 by 22, its right and bottom edges exactly on the margins.
    okButton.setBounds (getWidth() - margin - scaled (80.5f, s), getHeight() - margin - scaled (22.5f, s),
                        scaled (80.5f, s), scaled (22.5f, s));
}

void CannotCreatePresetOverlay::buttonClicked (juce::Button* b)
{
    if (b == &okButton)
        sendChangeMessage();
}

void CannotCreatePresetOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    setSize (scaled (320.5f, scale), scaled (110.5f, scale));
}
