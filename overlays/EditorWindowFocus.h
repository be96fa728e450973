#pragma once

namespace juce
{
    class Component;
}

// Whether the window a component is shown in has the keyboard focus. In a
// plug-in host the editor's window is a child of a host window, and the
// desktop often gives the focus to that host window rather than to ours: a
// focused window that contains ours counts, and so does one inside ours.
namespace EditorWindowFocus
{
    bool isFocused (const juce::Component& component);

    // Hands the keyboard focus back to the top-level window that shows the
    // component, once the window that had it (a dialog, a message box) has
    // gone; the window manager does not always return it there by itself.
    void giveBackTo (juce::Component& component);
}
