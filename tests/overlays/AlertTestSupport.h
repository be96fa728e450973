#pragma once

// Message boxes seen from a test: the ones open now, read and closed, the
// first one to appear, and what one says.

#include "support/UiTestWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace OverlayTest
{
    // Titles of the message boxes now open; they are closed. With buttonsAfter
    // given, each title is followed by it and the box's buttons as "[text]".
    inline juce::StringArray takeAlerts (const char* buttonsAfter = nullptr)
    {
        UiTestWindow::pump (50);
        juce::StringArray titles;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = desktop.getNumComponents(); --i >= 0;)
        {
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            {
                auto title = alert->getName();

                if (buttonsAfter != nullptr)
                {
                    title << buttonsAfter;
                    for (auto* child : alert->getChildren())
                        if (auto* b = dynamic_cast<juce::TextButton*> (child))
                            title << "[" << b->getButtonText() << "]";
                }

                titles.add (title);
                alert->exitModalState (0);
            }
        }

        UiTestWindow::pump (50);
        return titles;
    }

    // A message box's text: JUCE keeps it in a label for screen readers.
    inline juce::String alertText (juce::AlertWindow& box)
    {
        juce::String text;
        for (auto* c : box.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (c))
                text << label->getText();
        return text;
    }

    // A message box's buttons, in the order the box shows them.
    inline std::vector<juce::TextButton*> alertButtons (juce::AlertWindow& box)
    {
        std::vector<juce::TextButton*> buttons;
        for (auto* child : box.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child))
                buttons.push_back (b);
        return buttons;
    }

    // The first message box to open, or nullptr if none does in time.
    inline juce::AlertWindow* waitForAlert()
    {
        juce::AlertWindow* box = nullptr;
        UiTestWindow::pumpUntil ([&box]
                                 {
            for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
                if ((box = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i))) != nullptr)
                    return true;
            return false; });
        return box;
    }
}
