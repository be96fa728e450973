#pragma once

#include "support/UiTestWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Looks at and works the popup menu that is open on the screen, through its
// real window: the item texts and enables as the menu's items report them to
// assistive technology, and clicks with the real pointer over an item.
namespace menuprobe
{
    struct Row
    {
        juce::String text; // empty for a separator
        bool enabled;

        bool operator== (const Row& other) const { return text == other.text && enabled == other.enabled; }
    };

    inline std::ostream& operator<< (std::ostream& os, const Row& r)
    {
        return os << (r.text.isEmpty() ? "----" : r.text.toStdString()) << (r.enabled ? "" : " (disabled)");
    }

    // The top modal window, which is an open menu's window while one is open.
    inline juce::Component* openMenuWindow()
    {
        auto* modal = juce::ModalComponentManager::getInstance();
        return modal->getNumModalComponents() > 0 ? modal->getModalComponent (0) : nullptr;
    }

    inline bool menuIsOpen() { return openMenuWindow() != nullptr && openMenuWindow()->isOnDesktop(); }

    inline std::vector<Row> rows (juce::Component& window)
    {
        std::vector<Row> result;

        for (auto* item : window.getChildren())
        {
            auto* handler = item->getAccessibilityHandler();
            const auto text = handler != nullptr ? handler->getTitle() : juce::String();
            const bool enabled = handler != nullptr && handler->getRole() != juce::AccessibilityRole::ignored;
            result.push_back ({ text, enabled });
        }

        return result;
    }

    inline juce::Component* findItem (juce::Component& window, const juce::String& text)
    {
        for (auto* item : window.getChildren())
            if (auto* handler = item->getAccessibilityHandler())
                if (handler->getTitle() == text)
                    return item;

        return nullptr;
    }

    // Moves the real pointer (the menu follows the real pointer, not the events).
    inline void movePointerTo (juce::Point<int> screenPosition)
    {
        juce::Desktop::setMousePosition (screenPosition);
        UiTestWindow::pump (20);
    }

    // Hovers over the item, then presses and releases on it, as a hand does.
    inline bool clickItem (const juce::String& text)
    {
        // Safe pointers: the menu may close while the loop runs (a slow
        // machine lets it build its items late, or another window takes focus).
        juce::Component::SafePointer<juce::Component> window, item;
        auto find = [&]
        {
            window = openMenuWindow();
            item = window != nullptr ? findItem (*window, text) : nullptr;
            return item != nullptr && item->isShowing();
        };

        if (! UiTestWindow::pumpUntil (find, 3000))
            return false;

        const auto screen = item->getScreenBounds().getCentre();
        movePointerTo (screen);
        // JUCE's own rule, kept in real time: a menu ignores a release in
        // its first quarter second.
        UiTestWindow::pump (300);

        if (! find() || window->getPeer() == nullptr)
            return false;

        auto* peer = window->getPeer();
        const auto local = window->getLocalPoint (nullptr, screen).toFloat();
        auto send = [peer, local] (juce::ModifierKeys mods)
        {
            juce::ModifierKeys::currentModifiers = mods;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, local, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        };

        send ({});
        send (juce::ModifierKeys::leftButtonModifier);
        UiTestWindow::pump (30);

        if (window == nullptr)
            return true; // closed by the press: the choice is made

        send ({});
        UiTestWindow::pump (60);
        return true;
    }

    // Closes whatever menu is open; true when one was.
    inline bool dismiss()
    {
        const bool wasOpen = juce::PopupMenu::dismissAllActiveMenus();
        UiTestWindow::pump (60);
        return wasOpen;
    }
}
