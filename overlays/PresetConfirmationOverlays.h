#pragma once

#include "overlays/WindowOverlay.h"

/*  The small dialogs that confirm a preset operation or say that one is
    impossible. They hold only their texts; the editor performs the operation
    when the confirming action arrives. A confirming button sends the action,
    then the close request; Cancel and Ok send only the close request.

    Every sentence wraps inside its own dialog (w - int(30.5 x scale)), so a
    long preset name never runs past the right edge.
*/

// Confirms deleting a user preset. The dialog keeps the slot and the name it
// was opened for; the editor deletes that slot, whichever preset is current
// when the confirmation arrives.
class DeleteUserPresetOverlay : public WindowOverlay
{
public:
    explicit DeleteUserPresetOverlay (const juce::String& titleToShow);
    ~DeleteUserPresetOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    juce::String presetName;
    int presetSlot = -1;
    juce::TextButton confirmButton { "Yes, Delete" };
    juce::TextButton cancelButton { "Cancel" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeleteUserPresetOverlay)
};

// Confirms returning the default preset to its factory setting.
class RevertDefaultPresetOverlay : public WindowOverlay
{
public:
    explicit RevertDefaultPresetOverlay (const juce::String& titleToShow);
    ~RevertDefaultPresetOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    juce::TextButton confirmButton { "Yes, Delete" };
    juce::TextButton cancelButton { "Cancel" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RevertDefaultPresetOverlay)
};

// Confirms storing the current settings as the default preset.
class OverwriteDefaultPresetOverlay : public WindowOverlay,
                                      public juce::ChangeListener
{
public:
    explicit OverwriteDefaultPresetOverlay (const juce::String& titleToShow);
    ~OverwriteDefaultPresetOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;
    // Nothing registers the dialog as a change listener.
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    juce::TextButton confirmButton { "Yes, overwrite" };
    juce::TextButton cancelButton { "Cancel" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverwriteDefaultPresetOverlay)
};

// Says that every user preset slot is taken; its only button closes it.
class CannotCreatePresetOverlay : public WindowOverlay
{
public:
    explicit CannotCreatePresetOverlay (const juce::String& titleToShow);
    ~CannotCreatePresetOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    juce::TextButton okButton { "Ok" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CannotCreatePresetOverlay)
};
