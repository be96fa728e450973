/*
 * Queries and drives the X server over short-lived Xlib connections of its own, apart from JUCE's
 * connection. Most calls open a Connection, ask or send, and close it; the close waits for the
 * server, so effects are in place on return. Windows are found by title or process id and walked
 * upward to their root-level ancestor for stacking and raising. Requests to the window manager go
 * to the root as EWMH client messages, and input goes in through XTest. syncWithManager makes a
 * round trip through the manager, and waitForStillPicture compares screenshots until drawing
 * settles.
 */
#include "support/X11Probe.h"

#include "support/Pictures.h"

// After JUCE: Xlib's macros (None, Bool, Status) clash with its headers.
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <array>
#include <functional>
#include <optional>
#include <poll.h>

namespace
{
    // Windows can vanish while they are asked about: such errors mean "no".
    // The handler is the whole process's, so it is set once and stays:
    // putting back the one found could drop JUCE's, installed meanwhile, or
    // leave a connection still asking with Xlib's default, which exits.
    int ignoreErrors (Display*, XErrorEvent*) { return 0; }

    // One Xlib connection per call, opened on construction and closed on destruction; display
    // stays null when no X server is reachable, and each public function checks that before using
    // it.
    struct Connection
    {
        Connection()
        {
            // The static local installs the handler once per process, on the first Connection; the
            // previous handler it returns is kept only to give the initialiser a value.
            static const auto installed = XSetErrorHandler (ignoreErrors);
            juce::ignoreUnused (installed);
            // A null name opens the display given by the DISPLAY environment variable.
            display = XOpenDisplay (nullptr);
        }

        ~Connection()
        {
            if (display != nullptr)
            {
                // XSync waits until the server has handled every request sent on this connection,
                // so a raise, focus change or sent event has taken effect when the caller goes on;
                // any errors they cause reach ignoreErrors.
                XSync (display, False);
                XCloseDisplay (display);
            }
        }

        Display* display = nullptr;
    };

    bool hasProperty (Display* display, Window w, const char* name)
    {
        // With only_if_exists set, an atom no client has interned cannot be on any window, so 0
        // means "absent" without creating the atom.
        const Atom atom = XInternAtom (display, name, True);
        if (atom == 0)
            return false;

        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;

        // Reads at most one 32-bit item of any type; an absent property comes back with type 0, so
        // only presence is tested, never the value.
        const bool found = XGetWindowProperty (display, w, atom, 0, 1, False, AnyPropertyType, &type, &format,
                                               &items, &remaining, &data)
                               == Success
                           && type != 0;
        if (data != nullptr)
            XFree (data);
        return found;
    }

    Window parentOf (Display* display, Window w)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            XFree (children);
        // Both the root's own children and a failed query give 0, which ends every upward walk at
        // the window whose parent is the root.
        return parent == root ? 0 : parent;
    }

    // A request to the window manager about a window, as pagers send them: data
    // l[0], l[1] and l[3] as given, or l[1] an atom's id when one is named.
    void askManager (Window window, const char* message, std::array<long, 3> data, const char* atom = nullptr)
    {
        Connection x;

        if (x.display == nullptr || window == 0)
            return;

        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom (x.display, message, False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = data[0];
        // A named atom is interned, created if needed; l[2] and l[4] stay zero from the
        // zero-initialised event.
        e.xclient.data.l[1] = atom != nullptr ? (long) XInternAtom (x.display, atom, False) : data[1];
        e.xclient.data.l[3] = data[2];

        // Sent to the root with the substructure masks, the way EWMH clients reach the window
        // manager; the event's window field names the window the request is about.
        XSendEvent (x.display, DefaultRootWindow (x.display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }

    Window topLevelOf (Display* display, Window w)
    {
        // The result is the ancestor whose parent is the root; if a window vanishes mid-walk, the
        // failed query also gives 0 and the climb stops there.
        for (auto parent = parentOf (display, w); parent != 0; parent = parentOf (display, w))
            w = parent;
        return w;
    }

    // The one 32-bit item of a window property of that type (a process id,
    // a window), if the window has it.
    std::optional<unsigned long> oneItemOf (Display* display, Window w, Atom property, Atom type)
    {
        Atom actualType = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::optional<unsigned long> item;

        // The exact type is requested, so a property of another type yields a different
        // actualType; the format and count checks accept only a single 32-bit item, which Xlib
        // hands back as a long.
        if (XGetWindowProperty (display, w, property, 0, 1, False, type, &actualType, &format, &items, &remaining, &data) == Success
            && data != nullptr && actualType == type && format == 32 && items == 1)
            item = *reinterpret_cast<unsigned long*> (data);

        if (data != nullptr)
            XFree (data);
        return item;
    }

    juce::String titleOf (Display* display, Window w)
    {
        const Atom utf8 = XInternAtom (display, "UTF8_STRING", True);

        // JUCE writes its titles as UTF-8 into WM_NAME, which XFetchName
        // (Latin-1 only) does not hand back.
        for (const auto* property : { "_NET_WM_NAME", "WM_NAME" })
        {
            const Atom name = XInternAtom (display, property, True);
            if (name == 0 || utf8 == 0)
                continue;

            Atom type = 0;
            int format = 0;
            unsigned long items = 0, remaining = 0;
            unsigned char* data = nullptr;

            // Up to 1024 32-bit units are requested as UTF8_STRING; a property stored with another
            // type fails the type test below, and the next name or XFetchName is tried.
            if (XGetWindowProperty (display, w, name, 0, 1024, False, utf8, &type, &format, &items, &remaining, &data) == Success
                && data != nullptr)
            {
                // For 8-bit data, items counts bytes, so it is the byte length fromUTF8 needs.
                const auto text = juce::String::fromUTF8 ((const char*) data, (int) items);
                XFree (data);
                if (type == utf8)
                    return text;
            }
        }

        // Fallback for a title stored as a plain STRING, which the UTF-8 request does not return.
        char* name = nullptr;
        if (XFetchName (display, w, &name) != 0 && name != nullptr)
        {
            const juce::String text (name);
            XFree (name);
            return text;
        }
        return {};
    }

    // Calls back for every window below w, at any depth. Windows that vanish
    // during the walk are passed over.
    void forEachWindowBelow (Display* display, Window w, const std::function<void (Window)>& callback)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;

        // A window that went meanwhile makes the query fail; this branch then ends quietly, and
        // the ignoring handler keeps the error from ending the process.
        if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
            return;

        for (unsigned int i = 0; i < count; ++i)
        {
            // Each child is reported before its own children, depth first, and each level is taken
            // in the server's stacking order, bottom first.
            callback (children[i]);
            forEachWindowBelow (display, children[i], callback);
        }

        if (children != nullptr)
            XFree (children);
    }

}

std::vector<X11Probe::WindowId> X11Probe::windowsTitled (const juce::String& title)
{
    // Every window at any depth whose title matches exactly, in walk order; empty when no display
    // is reachable.
    std::vector<WindowId> found;
    Connection x;

    if (x.display != nullptr)
        forEachWindowBelow (x.display, DefaultRootWindow (x.display), [&] (Window w)
                            {
            if (titleOf (x.display, w) == title)
                found.push_back (w); });

    return found;
}

juce::String X11Probe::titleOfWindow (WindowId window)
{
    Connection x;
    return x.display != nullptr && window != 0 ? titleOf (x.display, window) : juce::String();
}

std::vector<X11Probe::WindowId> X11Probe::windowsOfProcess (long pid)
{
    std::vector<WindowId> found;
    Connection x;
    const Atom pidAtom = x.display != nullptr ? XInternAtom (x.display, "_NET_WM_PID", True) : 0;

    if (pidAtom != 0)
        forEachWindowBelow (x.display, DefaultRootWindow (x.display), [&] (Window w)
                            {
            // A window without _NET_WM_PID gives an empty optional, which never equals the pid.
            if (oneItemOf (x.display, w, pidAtom, XA_CARDINAL) == (unsigned long) pid)
                found.push_back (w); });

    return found;
}

X11Probe::Placement X11Probe::placementOf (WindowId window)
{
    Placement p;
    Connection x;

    if (x.display == nullptr || window == 0)
        return p;

    XWindowAttributes attributes;
    if (XGetWindowAttributes (x.display, window, &attributes) == 0)
        return p;

    Window child = 0;
    int rootX = 0, rootY = 0;
    // The window's origin in root coordinates, so a manager's frame offset is included; width and
    // height are the window's own, without the frame.
    XTranslateCoordinates (x.display, window, DefaultRootWindow (x.display), 0, 0, &rootX, &rootY, &child);

    // IsViewable means the window is mapped and so are all its ancestors.
    p.viewable = attributes.map_state == IsViewable;
    // WM_STATE is set by a window manager on each client it manages (ICCCM), so its presence means
    // the manager has taken the window on.
    p.managed = hasProperty (x.display, window, "WM_STATE");
    p.screenBounds = { rootX, rootY, attributes.width, attributes.height };
    return p;
}

bool X11Probe::hasInputFocus (WindowId window)
{
    Connection x;

    if (x.display == nullptr || window == 0)
        return false;

    Window focused = 0;
    int revert = 0;
    XGetInputFocus (x.display, &focused, &revert);

    // Walks up from the focused window, so the window counts as focused when it or any descendant
    // holds the focus; None (0) and PointerRoot end the walk with no match.
    for (auto w = focused; w != 0 && w != PointerRoot; w = parentOf (x.display, w))
        if (w == window)
            return true;

    return false;
}

bool X11Probe::isStackedAbove (WindowId upper, WindowId lower)
{
    Connection x;

    if (x.display == nullptr || upper == 0 || lower == 0)
        return false;

    // Stacking among top-levels lives only in the root's child list, so both windows are compared
    // by their root-level ancestors.
    const auto a = topLevelOf (x.display, upper);
    const auto b = topLevelOf (x.display, lower);

    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (x.display, DefaultRootWindow (x.display), &root, &parent, &children, &count) == 0)
        return false;

    // Bottom first.
    int indexA = -1, indexB = -1;
    for (unsigned int i = 0; i < count; ++i)
    {
        if (children[i] == a) indexA = (int) i;
        if (children[i] == b) indexB = (int) i;
    }

    if (children != nullptr)
        XFree (children);

    // With the root's children [desktop, b, a], indexA 2 > indexB 1 gives true; either missing, or
    // both sharing one ancestor, gives false.
    return indexA >= 0 && indexB >= 0 && indexA > indexB;
}

void X11Probe::keepAbove (WindowId window)
{
    // 1: add; 2: from a pager or host, as a user's request.
    askManager (window, "_NET_WM_STATE", { 1, 0, 2 }, "_NET_WM_STATE_ABOVE");
}

void X11Probe::giveFocus (WindowId window)
{
    Connection x;

    if (x.display == nullptr || window == 0)
        return;

    // Raises the root-level ancestor, then sets the focus straight on the window, bypassing the
    // manager; RevertToParent passes the focus to the parent if the window stops being viewable.
    XRaiseWindow (x.display, topLevelOf (x.display, window));
    XSetInputFocus (x.display, window, RevertToParent, CurrentTime);
}

void X11Probe::activate (WindowId window)
{
    // 2: from a pager or task bar, as a user's request.
    askManager (window, "_NET_ACTIVE_WINDOW", { 2, CurrentTime, 0 });
}

// _NET_CLOSE_WINDOW carries the timestamp in l[0] and the source in l[1], the reverse of
// _NET_ACTIVE_WINDOW's order.
void X11Probe::askToClose (WindowId window)
{
    // 2: from a pager or task bar, as a user's request.
    askManager (window, "_NET_CLOSE_WINDOW", { CurrentTime, 2, 0 });
}

bool X11Probe::waitForManager (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        {
            // The inner scope closes each connection before the sleep, and a fresh one each round
            // sees a manager that starts later.
            Connection x;

            if (x.display == nullptr)
                return false;

            // The manager's check window names itself the same way (EWMH),
            // so a stale property left by a manager that quit does not count.
            const Atom check = XInternAtom (x.display, "_NET_SUPPORTING_WM_CHECK", True);

            if (check != 0)
                if (const auto managerWindow = oneItemOf (x.display, DefaultRootWindow (x.display), check, XA_WINDOW))
                    if (hasProperty (x.display, (Window) *managerWindow, "_NET_SUPPORTING_WM_CHECK"))
                        return true;
        }

        // The signed difference survives wrap of the 32-bit millisecond counter: with end 0x10 and
        // now 0xFFFFFFF0, now - end is -32, so the wait goes on.
        if ((juce::int32) (juce::Time::getMillisecondCounter() - end) >= 0)
            return false;

        // poll with no descriptors serves as a 20 ms sleep.
        poll (nullptr, 0, 20);
    }
}

// A throwaway window asks the manager for frame extents, which an EWMH manager answers by setting
// _NET_FRAME_EXTENTS on it; the answer marks the point in the manager's work that this request
// reached. Returns false on time-out or without a display.
bool X11Probe::syncWithManager (int timeoutMs)
{
    Connection x;

    if (x.display == nullptr)
        return false;

    auto* d = x.display;
    const auto root = DefaultRootWindow (d);
    const Atom extents = XInternAtom (d, "_NET_FRAME_EXTENTS", False);

    XSetWindowAttributes attributes {};
    attributes.event_mask = PropertyChangeMask;
    // Input-only, 1×1 at -10,-10 and never mapped; PropertyChangeMask makes the manager's property
    // write come back to this connection as a PropertyNotify.
    const auto probe = XCreateWindow (d, root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                                      CWEventMask, &attributes);

    XEvent request {};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom (d, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent (d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush (d);

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    bool answered = false;

    while (! answered)
    {
        XEvent e;

        // Only PropertyNotify events on the probe are drained, and any property other than the
        // extents does not end the wait.
        while (! answered && XCheckTypedWindowEvent (d, probe, PropertyNotify, &e))
            answered = e.xproperty.atom == extents;

        const auto now = juce::Time::getMillisecondCounter();

        if (answered || (juce::int32) (now - end) >= 0)
            break;

        // Sleeps on the connection's socket for 50 ms at most, or for what is left of the time-out
        // if less, so an answer wakes the loop early.
        pollfd fd { ConnectionNumber (d), POLLIN, 0 };
        poll (&fd, 1, (int) juce::jmin<juce::uint32> (end - now, 50));
    }

    // The probe is destroyed on every path past its creation; the connection's closing sync
    // carries the request to the server.
    XDestroyWindow (d, probe);
    return answered;
}

void X11Probe::movePointer (juce::Point<int> screenPosition)
{
    Connection x;

    if (x.display == nullptr)
        return;

    int event = 0, error = 0, major = 0, minor = 0;
    // XTest moves the pointer as a device would, so windows get enter and motion events;
    // XWarpPointer is used when the extension is absent.
    if (XTestQueryExtension (x.display, &event, &error, &major, &minor))
        XTestFakeMotionEvent (x.display, DefaultScreen (x.display), screenPosition.x, screenPosition.y, CurrentTime);
    else
        XWarpPointer (x.display, 0, DefaultRootWindow (x.display), 0, 0, 0, 0, screenPosition.x, screenPosition.y);

    // After the sync the server has done the move, so a pointerPosition call right after sees it.
    XSync (x.display, False);
}

void X11Probe::click (juce::Point<int> screenPosition, bool withAlt)
{
    Connection x;
    int event = 0, error = 0, major = 0, minor = 0;

    if (x.display == nullptr || ! XTestQueryExtension (x.display, &event, &error, &major, &minor))
        return;

    XTestFakeMotionEvent (x.display, DefaultScreen (x.display), screenPosition.x, screenPosition.y, CurrentTime);
    XSync (x.display, False);

    // A plain left click at the point: press and release back to back through XTest.
    if (! withAlt)
    {
        XTestFakeButtonEvent (x.display, 1, True, CurrentTime);
        XTestFakeButtonEvent (x.display, 1, False, CurrentTime);
        XSync (x.display, False);
        return;
    }

    // Window managers keep Alt with the left button for moving windows (a
    // grab on every client window), so that click would reach only them: it
    // goes to the deepest window under the point itself, as the X server
    // would deliver it without the grab.
    const Window root = DefaultRootWindow (x.display);
    Window target = root, child = root;
    int localX = screenPosition.x, localY = screenPosition.y;

    // Descends from the root, taking at each level the child that contains the point, until none
    // is left; target ends as the deepest window under the point, with localX/localY the point in
    // its coordinates.
    while (child != 0)
    {
        Window parent = target;
        int atX = 0, atY = 0;
        if (! XTranslateCoordinates (x.display, root, parent, screenPosition.x, screenPosition.y, &atX, &atY, &child))
            break;
        localX = atX;
        localY = atY;
        if (child != 0)
            target = child;
    }

    if (target != root)
        XTranslateCoordinates (x.display, root, target, screenPosition.x, screenPosition.y, &localX, &localY, &child);

    for (const bool press : { true, false })
    {
        XEvent e {};
        e.xbutton.type = press ? ButtonPress : ButtonRelease;
        e.xbutton.display = x.display;
        e.xbutton.window = target;
        e.xbutton.root = root;
        e.xbutton.subwindow = 0;
        e.xbutton.time = CurrentTime;
        e.xbutton.x = localX;
        e.xbutton.y = localY;
        e.xbutton.x_root = screenPosition.x;
        e.xbutton.y_root = screenPosition.y;
        // Both events carry Mod1Mask (Alt) though no key goes down; the release also carries
        // Button1Mask, since the button was down just before it.
        e.xbutton.state = Mod1Mask | (press ? 0u : (unsigned int) Button1Mask);
        e.xbutton.button = Button1;
        e.xbutton.same_screen = True;
        // With propagate set, the event climbs to an ancestor that selected button events when the
        // deepest window did not.
        XSendEvent (x.display, target, True, press ? ButtonPressMask : ButtonReleaseMask, &e);
    }

    XSync (x.display, False);
}

void X11Probe::rightClick (juce::Point<int> screenPosition)
{
    Connection x;
    int event = 0, error = 0, major = 0, minor = 0;

    if (x.display == nullptr || ! XTestQueryExtension (x.display, &event, &error, &major, &minor))
        return;

    XTestFakeMotionEvent (x.display, DefaultScreen (x.display), screenPosition.x, screenPosition.y, CurrentTime);
    XSync (x.display, False);
    // Button 3 is the right button in X's default mapping.
    XTestFakeButtonEvent (x.display, 3, True, CurrentTime);
    XTestFakeButtonEvent (x.display, 3, False, CurrentTime);
    XSync (x.display, False);
}

// Presses or lets go of one button alone, so a test can press, move with movePointer and release
// in separate steps.
void X11Probe::button (int number, bool down)
{
    Connection x;
    int event = 0, error = 0, major = 0, minor = 0;

    if (x.display == nullptr || ! XTestQueryExtension (x.display, &event, &error, &major, &minor))
        return;

    XTestFakeButtonEvent (x.display, (unsigned int) number, down ? True : False, CurrentTime);
    XSync (x.display, False);
}

void X11Probe::key (const char* symbolName, bool withCtrl)
{
    Connection x;
    int event = 0, error = 0, major = 0, minor = 0;

    if (x.display == nullptr || ! XTestQueryExtension (x.display, &event, &error, &major, &minor))
        return;

    // XStringToKeysym takes keysym names; an unknown name, or a keysym with no keycode on this
    // keyboard, gives 0, and nothing is sent.
    const auto code = XKeysymToKeycode (x.display, XStringToKeysym (symbolName));
    const auto ctrl = XKeysymToKeycode (x.display, XK_Control_L);

    if (code == 0)
        return;

    // Ctrl goes down before the key and up after it, as a person holds it.
    if (withCtrl)
        XTestFakeKeyEvent (x.display, ctrl, True, CurrentTime);

    XTestFakeKeyEvent (x.display, code, True, CurrentTime);
    XTestFakeKeyEvent (x.display, code, False, CurrentTime);

    if (withCtrl)
        XTestFakeKeyEvent (x.display, ctrl, False, CurrentTime);

    XSync (x.display, False);
}

juce::Point<int> X11Probe::pointerPosition()
{
    Connection x;

    if (x.display == nullptr)
        return {};

    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    XQueryPointer (x.display, DefaultRootWindow (x.display), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    // The pointer's root coordinates on the default screen; (0, 0) when no display is reachable.
    return { rootX, rootY };
}

juce::Image X11Probe::screenshot (juce::Rectangle<int> area)
{
    Connection x;

    if (x.display == nullptr)
        return {};

    const auto screen = juce::Rectangle<int> (DisplayWidth (x.display, DefaultScreen (x.display)),
                                              DisplayHeight (x.display, DefaultScreen (x.display)));
    // Clipped to the screen first, since XGetImage fails for an area reaching outside the root
    // window.
    area = area.getIntersection (screen);

    if (area.isEmpty())
        return {};

    auto* shot = XGetImage (x.display, DefaultRootWindow (x.display), area.getX(), area.getY(),
                            (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

    for (int y = 0; y < area.getHeight(); ++y)
        for (int xPos = 0; xPos < area.getWidth(); ++xPos)
        {
            const auto pixel = XGetPixel (shot, xPos, y);
            // Each mask picks one channel, and the shifts move bits 16, 8 and 0 down into an 8-bit
            // value.
            image.setPixelAt (xPos, y, juce::Colour ((juce::uint8) ((pixel & shot->red_mask) >> 16), (juce::uint8) ((pixel & shot->green_mask) >> 8), (juce::uint8) (pixel & shot->blue_mask)));
        }

    XDestroyImage (shot);
    return image;
}

// Shoots the area, runs between, and shoots again; succeeds once the two shots match pixel for
// pixel and the later one is not one flat colour, so a blank area not yet drawn is not taken as
// settled. At least one round runs even with a zero time-out.
bool X11Probe::waitForStillPicture (juce::Rectangle<int> area, const std::function<void()>& between, juce::uint32 timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + timeoutMs;

    do
    {
        const auto before = screenshot (area);
        between();
        const auto after = screenshot (area);

        if (! Pictures::isOneColour (after) && Pictures::samePixels (before, after))
            return true;
    } while (juce::Time::getMillisecondCounter() < end);

    return false;
}
