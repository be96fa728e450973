#pragma once

namespace juce { class Component; }

// Whether the window a component is shown in has the keyboard focus. In a
// plug-in host the editor's window is a child of a host window, and the
// desktop often gives the focus to that host window rather than to ours: a
// focused window that contains ours counts, and so does one inside ours.
namespace EditorWindowFocus
{
    bool isFocused (const juce::Component& component);
}
