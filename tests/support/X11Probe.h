#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// A window as the X server and the window manager see it, asked over a
// connection of its own (not through JUCE): where the window really is on the
// screen, whether the manager has taken it on, whether it holds the keyboard
// focus and which of two windows is stacked above the other.
namespace X11Probe
{
    using WindowId = unsigned long;

    struct Placement
    {
        bool viewable = false;
        // The manager marks a window it has taken on (WM_STATE).
        bool managed = false;
        juce::Rectangle<int> screenBounds;
    };

    Placement placementOf (WindowId window);
    // Every window whose title is exactly this one, at any depth, shown or
    // not. Windows that vanish during the walk are passed over (xdotool's
    // search, on Xlib's default error handler, dies and finds nothing).
    std::vector<WindowId> windowsTitled (const juce::String& title);
    // Every window the process has marked as its own (_NET_WM_PID), at any
    // depth: a program's windows whatever toolkit drew them.
    std::vector<WindowId> windowsOfProcess (long pid);
    // The window's title as the manager shows it (_NET_WM_NAME, else WM_NAME).
    juce::String titleOfWindow (WindowId window);
    bool hasInputFocus (WindowId window);
    // Compares the two windows' top-level ancestors (the manager's frames)
    // in the root window's stacking order.
    bool isStackedAbove (WindowId upper, WindowId lower);
    // Asks the manager to keep the window above others, as a host does with
    // a floating plug-in window, behind JUCE's back.
    void keepAbove (WindowId window);
    // Raises the window and hands it the keyboard focus at the X server, as
    // the manager does when a user clicks it; the time is "now", so an older
    // focus change of another window cannot outrank it.
    void giveFocus (WindowId window);
    // Asks the manager to activate the window as a task bar does when its
    // entry is clicked: a minimised window is shown again, raised and focused.
    void activate (WindowId window);
    // Asks the manager to close the window as its close button or a person's
    // Alt+F4 does: the program is asked (WM_DELETE_WINDOW), not killed.
    void askToClose (WindowId window);
    // Returns once the window manager has handled every request and event
    // the X server saw before the call (false when it did not answer in
    // time). The manager answers requests in order, so a frame-extents
    // request for a throwaway window is a barrier: a starved manager can no
    // longer act on an older request (a focus fallback after a window
    // closed, a late activation) once it has passed.
    bool syncWithManager (int timeoutMs = 10000);
    // Waits until a window manager runs on the display (it has announced
    // itself on the root window). JUCE's first window on a display without
    // one dies with an X error, and a test run starts its manager and its
    // tests together. False when none came in time.
    bool waitForManager (int timeoutMs);
    // Moves the real pointer to a point on the screen as a hand would
    // (through the XTest extension, so the X server and the manager see an
    // ordinary motion), and says where the X server now has it.
    void movePointer (juce::Point<int> screenPosition);
    // A left click at a point on the screen as a hand makes it (XTest):
    // reaches any window there, whichever toolkit or process drew it. With
    // withAlt, an Alt+click: the window under the point gets the button
    // events with the Alt modifier straight from the X server (window
    // managers grab Alt+click for themselves).
    void click (juce::Point<int> screenPosition, bool withAlt = false);
    // A right-button click the same way.
    void rightClick (juce::Point<int> screenPosition);
    // A mouse button pressed or released wherever the pointer is (XTest), as
    // a hand holds it for a drag; buttons 4 and 5 are the wheel's notches up
    // and down (press and release make one notch).
    void button (int number, bool down);
    // A key pressed and released, named as X names its symbol ("minus", "2",
    // "Return"), with Ctrl held when asked (XTest): it reaches whichever
    // window holds the X server's keyboard focus.
    void key (const char* symbolName, bool withCtrl = false);
    juce::Point<int> pointerPosition();
    // What the screen shows in an area, as the X server composes it: every
    // window where the manager put it, stacked as it stacked them.
    juce::Image screenshot (juce::Rectangle<int> area);
    // Runs between (the message loop, audio blocks) until an area of the
    // screen shows a drawn picture that holds still: not one colour (a window
    // not drawn yet, the editor's opening curtain, all black for its first
    // ticks) and the same in two pictures taken across one run of between.
    // False when that did not come in time.
    bool waitForStillPicture (juce::Rectangle<int> area, const std::function<void()>& between, juce::uint32 timeoutMs = 50000);

    inline WindowId idOf (const juce::Component& c)
    {
        auto* peer = c.getPeer();
        return peer != nullptr ? (WindowId) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
    }

    inline Placement placementOf (const juce::Component& c) { return placementOf (idOf (c)); }
    inline bool hasInputFocus (const juce::Component& c) { return hasInputFocus (idOf (c)); }
    inline void keepAbove (const juce::Component& c) { keepAbove (idOf (c)); }
    inline void giveFocus (const juce::Component& c) { giveFocus (idOf (c)); }
    inline bool isStackedAbove (const juce::Component& upper, const juce::Component& lower)
    {
        return isStackedAbove (idOf (upper), idOf (lower));
    }
}
