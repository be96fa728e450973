#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// Windows as the X server and the window manager have them, where JUCE has
// no word for what is needed: windows of programs this process started (the
// desktop's file chooser), and windows of ours that take no pointer input.
// Does nothing (finds nothing) where there is no X display.
namespace DesktopWindows
{
    // Lets the pointer through the window, to whatever lies below it. JUCE's
    // "ignores mouse clicks" only leaves the clicks unread: the X server
    // still hands them to the window, and they are lost.
    void letPointerThrough (unsigned long window);

    // A shown window with exactly this title that a child process of this
    // process (or one of its children) has marked as its own (_NET_WM_PID);
    // 0 when there is none yet.
    unsigned long findWindowOfChildProcess (const juce::String& title);

    // Asks the window manager to keep the window above the others, as the
    // dialogs are, to raise it and to give it the keyboard focus.
    void bringUpAndFocus (unsigned long window);

    // Marks window as belonging to owner (WM_TRANSIENT_FOR): the window
    // manager keeps it above owner, also when owner is clicked and raised.
    // Nothing when owner is not a top-level window the manager manages.
    void keepAboveOwner (unsigned long window, unsigned long owner);

    // Where the window's top-left corner is on the screen now, in the X
    // server's pixels. JUCE only learns where a window embedded in a host's
    // window is when that window itself is moved or resized, so its idea
    // goes stale when the host moves its own window.
    std::optional<juce::Point<int>> screenPositionOf (unsigned long window);

    // Hands JUCE the X events that wait in Xlib's own queue. JUCE reads the
    // X connection only when it becomes readable, but a request of its own
    // that waits for an answer (whenever a window's bounds are set, it asks
    // whether the window is minimised) also reads the events that have
    // arrived by then into that queue. Made from a timer or a posted message
    // rather than from JUCE's X handler, it leaves them there until the next
    // event comes in: a window grown by a new scale stays white beyond its
    // old size until the pointer moves.
    void dispatchQueuedEvents();

    // Runs dispatchQueuedEvents every few milliseconds for as long as it
    // exists; the editors of a process share one.
    class QueuedEventWatch : private juce::Timer
    {
    public:
        QueuedEventWatch();
        ~QueuedEventWatch() override;

    private:
        void timerCallback() override;
    };
}
