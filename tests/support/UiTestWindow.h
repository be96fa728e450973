#pragma once

#include "support/X11Probe.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// A real top-level window on the X display (Xvfb + a window manager in the
// test run), with helpers that drive it as a person does: mouse, wheel and
// key events go in through the window's peer, exactly where the X event
// loop would hand them to JUCE, so hit-testing, focus, double-click timing,
// drags and popups all behave as in a host.
//
// Positions are in the content component's coordinates.
class UiTestWindow
{
public:
    // True when real windows can be opened (an X display is reachable).
    static bool displayAvailable()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }

    explicit UiTestWindow (juce::Component& contentToShow, juce::Point<int> topLeft = { 40, 40 }) :
        content (contentToShow)
    {
        content.setTopLeftPosition (topLeft);
        content.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        content.setVisible (true);
        content.toFront (true);
        waitUntilPlaced();

        // A starved manager may place a new window where it likes; moved
        // back, as a person would drag it, tests of placement see what they
        // asked for.
        if (content.getScreenPosition() != topLeft)
        {
            content.setTopLeftPosition (topLeft);
            pumpUntil ([this, topLeft]
                       { return X11Probe::placementOf (content).screenBounds.getPosition() == topLeft; });
            waitUntilPlaced();
        }
    }

    // Drives a window the code under test has put on the desktop itself (a
    // dialog window, for instance). Positions are in that window's own
    // coordinates, title bar included; the window stays when the driver goes.
    struct Existing
    {
    };

    UiTestWindow (juce::Component& windowOnDesktop, Existing) :
        content (windowOnDesktop), ownsPlacement (false)
    {
        waitUntilPlaced();
    }

    ~UiTestWindow()
    {
        // A test may delete the content first (closing an editor, say): the
        // window then went with it.
        if (ownsPlacement && contentAlive != nullptr && contentAlive->isOnDesktop())
            contentAlive->removeFromDesktop();
        pump (20);
        // The manager moves the focus on when a window goes: let it do so
        // now, not in the middle of whatever runs next.
        settleManager();
    }

    // Until the X server shows the window, the window manager has taken it on
    // and JUCE knows where the manager put it; a slow machine may take a
    // while for each.
    bool waitUntilPlaced (int timeoutMs = 3000)
    {
        const bool placed = pumpUntil ([this]
                                       {
            if (! content.isShowing() || content.getPeer() == nullptr)
                return false;

            const auto shown = X11Probe::placementOf (content);
            return shown.viewable && shown.managed && shown.screenBounds == content.getScreenBounds(); },
                                       timeoutMs);

        // The manager focuses a window it maps: that is done, and JUCE has
        // read the events it caused, before the test goes on.
        settleManager();
        return placed;
    }

    // Waits until the window manager has acted on everything sent to it so
    // far, then lets JUCE read what that caused (focus and configure events).
    static void settleManager()
    {
        X11Probe::syncWithManager (2000 * (int) slowMachineFactor);
        pump (0);
    }

    // Where a child component's centre is, in the window's coordinates.
    juce::Point<int> centreOf (const juce::Component& child) const
    {
        return content.getLocalPoint (&child, child.getLocalBounds().getCentre());
    }

    // Brings the window to the front with the keyboard focus and waits until
    // the window manager has given it. Test programs run side by side on one
    // display and their windows take the focus when they open, so a test of
    // keyboard focus checks hasFocus() again after its steps and repeats the
    // case when the focus went elsewhere meanwhile.
    bool takeFocus (int timeoutMs = 2000)
    {
        return focusWindow (content, timeoutMs);
    }

    // Brings a top-level window to the front with the keyboard focus and
    // waits until JUCE knows it has it. A starved manager may drop the
    // activation request or refuse it for an older user time; a user's click
    // would focus the window all the same, so the X server is asked
    // directly, again until the focus holds.
    static bool focusWindow (juce::Component& topLevel, int timeoutMs = 2000)
    {
        // Focus held only counts once the manager has nothing older left to
        // act on (a fallback after a window closed, a late activation).
        const auto holds = [&topLevel]
        {
            settleManager();
            return X11Probe::hasInputFocus (topLevel)
                   && pumpUntil ([&topLevel]
                                 { return hasFocusAndJuceKnows (topLevel); },
                                 1000);
        };

        topLevel.toFront (true);
        if (holds())
            return true;

        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs * slowMachineFactor;
        do
        {
            X11Probe::giveFocus (topLevel);
            if (holds())
                return true;
        } while (juce::Time::getMillisecondCounter() < end);

        return false;
    }

    // The X server gives the focus before JUCE has read the event that says
    // so; until then JUCE counts the process as inactive and closes any
    // popup menu it opens.
    bool hasFocusAndJuceKnows() const { return hasFocusAndJuceKnows (content); }

    static bool hasFocusAndJuceKnows (const juce::Component& topLevel)
    {
        auto* p = topLevel.getPeer();
        if (p == nullptr || ! p->isFocused() || ! juce::Process::isForegroundProcess())
            return false;

        // JUCE counts a window active on a timer of its own, some time after
        // the focus came; until then a document window's title-bar buttons
        // are disabled and ignore a click. A window a modal dialog blocks is
        // never counted active.
        if (auto* window = dynamic_cast<const juce::TopLevelWindow*> (&topLevel))
            return window->isActiveWindow() || window->isCurrentlyBlockedByAnotherModalComponent();
        return true;
    }

    // Before a click or a key: focuses the window unless it has the focus
    // already. A window that cannot take it (a lone banner, say) costs a
    // short wait only.
    static void focusForInput (juce::Component& topLevel)
    {
        settleManager();

        if (! (X11Probe::hasInputFocus (topLevel) && hasFocusAndJuceKnows (topLevel)))
            focusWindow (topLevel, 1000);
    }

    bool hasFocus() const
    {
        auto* p = content.getPeer();
        return p != nullptr && p->isFocused();
    }

    juce::ComponentPeer& peer() const
    {
        auto* p = content.getPeer();
        jassert (p != nullptr);
        return *p;
    }

    // Runs the message loop for a while, so posted messages, async updates,
    // repaints and timer callbacks happen. Every message posted before the
    // call is handled before it returns, however long a starved machine
    // keeps the process from running meanwhile.
    static void pump (int milliseconds = 30)
    {
        auto drained = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([drained]
                                         { *drained = true; });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);

        const auto end = juce::Time::getMillisecondCounter() + 10000u * slowMachineFactor;
        while (! *drained && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    // Pumps until the condition holds or the time-out passes; returns the condition.
    // The time-out is stretched several times over: a busy two-core machine
    // maps windows and runs clocks many times slower than an idle one, and a
    // condition that holds ends the wait at once anyway.
    static bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 2000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs * slowMachineFactor;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            pump (10);
        }
        return true;
    }

    static constexpr juce::uint32 slowMachineFactor = 5;

    //==============================================================================
    void move (juce::Point<int> p, juce::ModifierKeys mods = {})
    {
        send (p, mods.withoutMouseButtons());
    }

    void press (juce::Point<int> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        if (! mods.isAnyMouseButtonDown())
            mods = mods.withFlags (juce::ModifierKeys::leftButtonModifier);

        // A click activates the window it lands in, as the window manager
        // does with a real one (the events here pass the manager by). JUCE
        // closes a popup menu while none of the process's windows is
        // active, so a click that opens one needs this too. That holds for
        // a window the code under test opened as much as for our own.
        focusForInput (content);

        send (p, mods.withoutMouseButtons());
        send (p, mods);
        buttonsHeld = mods;
    }

    void dragTo (juce::Point<int> p)
    {
        send (p, buttonsHeld);
    }

    // Drags in small steps, as a hand does.
    void dragInSteps (juce::Point<int> from, juce::Point<int> to, int steps = 10)
    {
        for (int i = 1; i <= steps; ++i)
            dragTo (from + (to - from) * i / steps);
    }

    void release (juce::Point<int> p)
    {
        send (p, buttonsHeld.withoutMouseButtons());
        buttonsHeld = {};
    }

    // Returns whether the real pointer was over the point when the button
    // went up: a button acts on a release only while the X server has the
    // pointer over it (JUCE asks the server, not the event). Drags leave the
    // real pointer alone; tests of where a drag leaves it depend on that.
    bool click (juce::Point<int> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        focusForInput (content);
        pointerTo (p);
        press (p, mods);
        // No message loop between press and release: what the handlers post
        // must still be pending when the button goes up.
        const bool landed = pointerTo (p, false);
        release (p);
        pump (10);
        return landed;
    }

    // Puts the real pointer over a point of the window and checks that the
    // X server has it there (the move is done once the server answers),
    // then, when asked, lets JUCE read the motion it caused. The motion is
    // at the very point the events here use, so it changes nothing if late.
    bool pointerTo (juce::Point<int> p, bool letJuceReadTheMotion = true)
    {
        auto* windowPeer = content.getPeer();
        if (windowPeer == nullptr)
            return false;

        const auto target = windowPeer->localToGlobal (toPeer (p)).roundToInt();
        bool there = X11Probe::pointerPosition() == target;

        for (int tries = 0; tries < 10 && ! there; ++tries)
        {
            X11Probe::movePointer (target);
            there = X11Probe::pointerPosition() == target;
        }

        if (letJuceReadTheMotion)
            pump (10);
        return there;
    }

    void drag (juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int steps = 10)
    {
        press (from, mods);
        dragInSteps (from, to, steps);
        release (to);
        pump (10);
    }

    void doubleClick (juce::Point<int> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        focusForInput (content);
        pointerTo (p);
        press (p, mods);
        release (p);
        press (p, mods);
        release (p);
        pump (20);
    }

    // Moves the events' own clock past JUCE's double- and triple-click time,
    // so the next press starts a new click, with no wait in real time.
    void letDoubleClickTimeLapse()
    {
        time += 2 * juce::MouseEvent::getDoubleClickTimeout() + 1;
    }

    // One wheel event. An X11 wheel gives only non-smooth, never-reversed
    // notches; tests pass smooth and reversed ones too.
    void wheel (juce::Point<int> p, float deltaY, bool smooth = false, bool reversed = false, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails w;
        w.deltaX = 0.0f;
        w.deltaY = deltaY;
        w.isReversed = reversed;
        w.isSmooth = smooth;
        w.isInertial = false;
        send (p, mods.withoutMouseButtons());
        peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, toPeer (p), nextTime(), w);
        pump (10);
    }

    // A notch as JUCE's X11 peer reports one (up is positive).
    void notch (juce::Point<int> p, int direction, juce::ModifierKeys mods = {})
    {
        wheel (p, direction > 0 ? 50.0f / 256.0f : -50.0f / 256.0f, false, false, mods);
    }

    bool key (const juce::KeyPress& k)
    {
        // Keys reach only the focused window; a late activation of another
        // window on a starved machine may have taken it meanwhile.
        focusForInput (content);

        const bool used = peer().handleKeyPress (k);
        pump (10);
        return used;
    }

    void type (const juce::String& text)
    {
        for (auto c : text)
            key (juce::KeyPress (0, {}, c));
    }

    //==============================================================================
    // A picture of what the window shows now.
    juce::Image snapshot()
    {
        pump (30);
        return content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f);
    }

    static juce::File buildFolderFile (const juce::String& relativePath)
    {
#ifdef VLK_TEST_OUTPUT_DIR
        auto f = juce::File (VLK_TEST_OUTPUT_DIR).getChildFile (relativePath);
#else
        auto f = juce::File::getCurrentWorkingDirectory().getChildFile (relativePath);
#endif
        f.getParentDirectory().createDirectory();
        return f;
    }

    static bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        return out.openedOk() && png.writeImageToStream (image, out);
    }

private:
    // The content is the peer's own component, so its coordinates are the peer's.
    static juce::Point<float> toPeer (juce::Point<int> p) { return p.toFloat(); }

    void send (juce::Point<int> p, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods;
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, toPeer (p), mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, nextTime());
    }

    juce::int64 nextTime()
    {
        // Strictly increasing, close together: double-clicks are recognised
        // from these stamps.
        time = juce::jmax (time + 1, juce::Time::currentTimeMillis());
        return time;
    }

    juce::Component& content;
    juce::Component::SafePointer<juce::Component> contentAlive { &content };
    bool ownsPlacement = true;
    juce::ModifierKeys buttonsHeld;
    juce::int64 time = 0;
};
