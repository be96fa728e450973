#pragma once

// Small fixtures for overlay tests: a dialog built the way the real ones are
// (base size times scale, a text field, a confirming and a cancelling button)
// and a listener that records what an overlay broadcasts, in arrival order.

#include "overlays/VLKDialog.h"
#include "overlays/WindowOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace OverlayTest
{
    class SampleDialog : public WindowOverlay
    {
    public:
        explicit SampleDialog (const juce::String& titleText = "Sample dialog") :
            WindowOverlay (titleText)
        {
            field.setLookAndFeel (&overlayLookAndFeel);
            confirmButton.setLookAndFeel (&overlayLookAndFeel);
            cancelButton.setLookAndFeel (&overlayLookAndFeel);
            confirmButton.addListener (this);
            cancelButton.addListener (this);
            addAndMakeVisible (field);
            addAndMakeVisible (confirmButton);
            addAndMakeVisible (cancelButton);
            setSize ((int) (420.5f * scale), (int) (200.5f * scale));
        }

        ~SampleDialog() override
        {
            field.setLookAndFeel (nullptr);
            confirmButton.setLookAndFeel (nullptr);
            cancelButton.setLookAndFeel (nullptr);
        }

        void setScale (float newScale) override
        {
            WindowOverlay::setScale (newScale);
            overlayLookAndFeel.scale = newScale;
            setSize ((int) (420.5f * scale), (int) (200.5f * scale));
        }

        void resized() override
        {
            WindowOverlay::resized();
            const int rowHeight = (int) (24.5f * scale);
            field.setBounds (margin, (int) (40.5f * scale), contentWidth, rowHeight);
            confirmButton.setBounds (getWidth() - margin - (int) (80.5f * scale), getHeight() - margin - rowHeight,
                                     (int) (80.5f * scale), rowHeight);
            cancelButton.setBounds (confirmButton.getX() - (int) (90.5f * scale), confirmButton.getY(),
                                    (int) (80.5f * scale), rowHeight);
        }

        // A confirmation reports first and asks to be closed second.
        void buttonClicked (juce::Button* button) override
        {
            if (button == &confirmButton)
                sendActionMessage ("sampleDialog_confirm");

            sendChangeMessage();
        }

        juce::TextEditor field;
        juce::TextButton confirmButton { "Confirm" };
        juce::TextButton cancelButton { "Cancel" };
    };

    // Records "close" for a change message and the text of an action message.
    struct BroadcastRecorder : juce::ChangeListener,
                               juce::ActionListener
    {
        void listenTo (juce::ChangeBroadcaster& changes, juce::ActionBroadcaster& actions)
        {
            changes.addChangeListener (this);
            actions.addActionListener (this);
        }

        void changeListenerCallback (juce::ChangeBroadcaster*) override { events.push_back ("close"); }
        void actionListenerCallback (const juce::String& action) override { events.push_back (action); }

        std::vector<juce::String> events;
    };

    // The dialog windows on the desktop now.
    inline std::vector<VLKDialog*> openDialogs()
    {
        std::vector<VLKDialog*> found;
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* d = dynamic_cast<VLKDialog*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                found.push_back (d);
        return found;
    }

    inline juce::String joined (const std::vector<juce::String>& events)
    {
        juce::StringArray a;
        for (auto& e : events)
            a.add (e);
        return a.joinIntoString (", ");
    }
}
