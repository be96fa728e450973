// The X window tree is only reachable through JUCE's X11 layer, whose
// declarations come with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "overlays/DesktopWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
#include <X11/extensions/shape.h>
// JUCE's way to run the callback of a file descriptor its event loop
// watches, as its own plug-in wrappers do for a host's loop.
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include <fstream>
#include <string>
#include <unistd.h>

namespace DesktopWindows
{
#if JUCE_LINUX || JUCE_BSD
    namespace
    {
        ::Display* display()
        {
            auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
            return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        }

        // The parent of a process, from /proc; 0 when unknown.
        pid_t parentOf (pid_t pid)
        {
            // Not through juce::File: /proc reports its files as empty.
            std::ifstream in ("/proc/" + std::to_string (pid) + "/stat");
            std::string line;
            std::getline (in, line);
            const auto stat = juce::String (line);
            // The command name in brackets may hold spaces and brackets.
            const auto afterName = stat.fromLastOccurrenceOf (")", false, false).trim();
            const auto fields = juce::StringArray::fromTokens (afterName, " ", {});
            return fields.size() > 1 ? (pid_t) fields[1].getIntValue() : 0; // state, then parent
        }

        bool isDescendantOfThisProcess (pid_t pid)
        {
            const auto self = ::getpid();

            // A chooser runs as a child, or the grandchild of a wrapper script.
            for (int depth = 0; depth < 4 && pid > 1; ++depth)
            {
                pid = parentOf (pid);

                if (pid == self)
                    return true;
            }

            return false;
        }

        // The property's bytes, for a property of 8-bit or 32-bit items.
        juce::MemoryBlock property (::Display* d, ::Window w, Atom name, Atom type)
        {
            Atom actualType = 0;
            int format = 0;
            unsigned long items = 0, bytesLeft = 0;
            unsigned char* data = nullptr;
            juce::MemoryBlock result;

            if (name != 0
                && juce::X11Symbols::getInstance()->xGetWindowProperty (d, w, name, 0, 1024, False, type, &actualType, &format,
                                                                        &items, &bytesLeft, &data)
                       == Success
                && data != nullptr)
            {
                if (actualType == type && format == 8)
                    result.append (data, items);
                else if (actualType == type && format == 32)
                    result.append (data, items * sizeof (long));
            }

            if (data != nullptr)
                juce::X11Symbols::getInstance()->xFree (data);

            return result;
        }

        juce::String titleOf (::Display* d, ::Window w)
        {
            auto* x = juce::X11Symbols::getInstance();
            const auto utf8 = x->xInternAtom (d, "UTF8_STRING", True);
            auto name = property (d, w, x->xInternAtom (d, "_NET_WM_NAME", True), utf8);

            if (name.isEmpty())
                name = property (d, w, XA_WM_NAME, XA_STRING);

            return juce::String::fromUTF8 ((const char*) name.getData(), (int) name.getSize());
        }

        long pidOf (::Display* d, ::Window w)
        {
            const auto value = property (d, w, juce::X11Symbols::getInstance()->xInternAtom (d, "_NET_WM_PID", True), XA_CARDINAL);
            return value.getSize() >= sizeof (long) ? *static_cast<const long*> (value.getData()) : 0;
        }

        // Top-level windows and their children: a managed client sits in
        // its frame, one or two levels below the root.
        template <typename Visit>
        bool searchBelow (::Display* d, ::Window w, int depth, Visit&& visit)
        {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;

            if (juce::X11Symbols::getInstance()->xQueryTree (d, w, &root, &parent, &children, &count) == 0)
                return false;

            bool found = false;

            for (unsigned int i = count; i-- > 0 && ! found;)
                found = visit (children[i]) || (depth > 1 && searchBelow (d, children[i], depth - 1, visit));

            if (children != nullptr)
                juce::X11Symbols::getInstance()->xFree (children);

            return found;
        }

        void sendToManager (::Display* d, ::Window w, const char* message, long l0, long l1, long l2, long l3)
        {
            auto* x = juce::X11Symbols::getInstance();

            XEvent e {};
            e.xclient.type = ClientMessage;
            e.xclient.display = d;
            e.xclient.window = w;
            e.xclient.message_type = x->xInternAtom (d, message, False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = l0;
            e.xclient.data.l[1] = l1;
            e.xclient.data.l[2] = l2;
            e.xclient.data.l[3] = l3;

            x->xSendEvent (d, x->xDefaultRootWindow (d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        }
    }

    void letPointerThrough (unsigned long window)
    {
        auto* d = display();

        if (d == nullptr || window == 0)
            return;

        // JUCE loads the extension library for its shared-memory images;
        // its shape functions are looked up here.
        static juce::DynamicLibrary xext ("libXext.so.6");
        static const auto queryShape = (decltype (&XShapeQueryExtension)) xext.getFunction ("XShapeQueryExtension");
        static const auto combineRectangles = (decltype (&XShapeCombineRectangles)) xext.getFunction ("XShapeCombineRectangles");

        if (queryShape == nullptr || combineRectangles == nullptr)
            return;

        juce::XWindowSystemUtilities::ScopedXLock lock;
        int eventBase = 0, errorBase = 0;

        // An empty input region: the window is seen, never pointed at.
        if (queryShape (d, &eventBase, &errorBase))
            combineRectangles (d, (::Window) window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);

        juce::X11Symbols::getInstance()->xFlush (d);
    }

    unsigned long findWindowOfChildProcess (const juce::String& title)
    {
        auto* d = display();

        if (d == nullptr)
            return 0;

        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto* x = juce::X11Symbols::getInstance();
        ::Window match = 0;

        // A window that goes during the search only fails its own requests:
        // JUCE's error handler ignores them.
        searchBelow (d, x->xDefaultRootWindow (d), 3, [&] (::Window w)
                     {
            const auto pid = pidOf (d, w);

            if (pid <= 0 || titleOf (d, w) != title || ! isDescendantOfThisProcess ((pid_t) pid))
                return false;

            // Shown, so the manager has taken it on: it ignores requests
            // about a window that is not yet mapped.
            XWindowAttributes attributes {};
            if (x->xGetWindowAttributes (d, w, &attributes) == 0 || attributes.map_state != IsViewable)
                return false;

            match = w;
            return true; });

        return match;
    }

    void bringUpAndFocus (unsigned long window)
    {
        auto* d = display();

        if (d == nullptr || window == 0)
            return;

        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto* x = juce::X11Symbols::getInstance();

        // As a pager or host asks (source 2): managers honour it without
        // weighing it against the focus of the window the user was in.
        sendToManager (d, window, "_NET_WM_STATE", 1, (long) x->xInternAtom (d, "_NET_WM_STATE_ABOVE", False), 0, 2);
        sendToManager (d, window, "_NET_ACTIVE_WINDOW", 2, CurrentTime, 0, 0);
        x->xFlush (d);
    }

    void keepAboveOwner (unsigned long window, unsigned long owner)
    {
        auto* d = display();

        if (d == nullptr || window == 0 || owner == 0 || window == owner)
            return;

        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto* x = juce::X11Symbols::getInstance();
        ::Window ownerWindow = (::Window) owner;

        // Only a window the manager manages (it gets WM_STATE): an editor
        // embedded in a host's window is none, and a manager may take a box
        // said to belong to such a window for one of a whole group.
        const auto wmState = x->xInternAtom (d, "WM_STATE", False);
        if (property (d, ownerWindow, wmState, wmState).isEmpty())
            return;

        x->xChangeProperty (d, (::Window) window, x->xInternAtom (d, "WM_TRANSIENT_FOR", False), XA_WINDOW, 32,
                            PropModeReplace, reinterpret_cast<unsigned char*> (&ownerWindow), 1);
        x->xFlush (d);
    }

    std::optional<juce::Point<int>> screenPositionOf (unsigned long window)
    {
        auto* d = display();

        if (d == nullptr || window == 0)
            return {};

        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto* x = juce::X11Symbols::getInstance();
        int rootX = 0, rootY = 0;
        ::Window child = 0;

        // A window that has gone fails here; JUCE's error handler ignores it.
        if (x->xTranslateCoordinates (d, (::Window) window, x->xDefaultRootWindow (d), 0, 0, &rootX, &rootY, &child) == 0)
            return {};

        return juce::Point<int> { rootX, rootY };
    }

    void dispatchQueuedEvents()
    {
        auto* d = display();

        if (d == nullptr)
            return;

        auto* x = juce::X11Symbols::getInstance();
        int queued = 0;
        int connection = -1;

        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            // Only what the queue holds already: reading the connection
            // here would be one more request that leaves events behind.
            queued = x->xEventsQueued (d, QueuedAlready);
            connection = x->xConnectionNumber (d);
        }

        // JUCE's own handler takes every queued event, as when the
        // connection becomes readable.
        if (queued > 0)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
    }
#else
    void letPointerThrough (unsigned long)
    {
    }
    unsigned long findWindowOfChildProcess (const juce::String&)
    {
        return 0;
    }
    void bringUpAndFocus (unsigned long) {}
    void keepAboveOwner (unsigned long, unsigned long) {}
    std::optional<juce::Point<int>> screenPositionOf (unsigned long)
    {
        return {};
    }
    void dispatchQueuedEvents() {}
#endif

    // Often enough that an event left in the queue is not noticed.
    QueuedEventWatch::QueuedEventWatch() { startTimer (20); }

    QueuedEventWatch::~QueuedEventWatch() { stopTimer(); }

    void QueuedEventWatch::timerCallback() { dispatchQueuedEvents(); }
}
