#include "host/X11Windows.h"

// Kept apart from JUCE and GoogleTest: Xlib's macros (None, Bool, Status)
// clash with both.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
    bool hasPid (Display* display, Window w, Atom pidAtom, pid_t pid)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;

        if (XGetWindowProperty (display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &remaining, &data) != Success)
            return false;

        bool matches = false;
        if (data != nullptr && type == XA_CARDINAL && format == 32 && items == 1)
            matches = (pid_t) * reinterpret_cast<unsigned long*> (data) == pid;

        if (data != nullptr)
            XFree (data);

        return matches;
    }

    // A window manager puts each top-level window inside a frame of its own,
    // so the process's windows sit a few levels below the root.
    void collect (Display* display, Window w, Atom pidAtom, pid_t pid, int depth, std::vector<X11Windows::Size>& found)
    {
        if (hasPid (display, w, pidAtom, pid))
        {
            XWindowAttributes attributes;
            if (XGetWindowAttributes (display, w, &attributes) != 0 && attributes.map_state == IsViewable)
                found.push_back ({ attributes.width, attributes.height });
        }

        if (depth >= 3)
            return;

        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
            return;

        for (unsigned int i = 0; i < count; ++i)
            collect (display, children[i], pidAtom, pid, depth + 1, found);

        if (children != nullptr)
            XFree (children);
    }

    // Windows can vanish while the tree is walked: such errors are expected.
    int ignoreErrors (Display*, XErrorEvent*) { return 0; }
}

std::vector<X11Windows::Size> X11Windows::viewableWindowsOf (pid_t pid)
{
    std::vector<Size> found;

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return found;

    auto* previousHandler = XSetErrorHandler (ignoreErrors);
    const Atom pidAtom = XInternAtom (display, "_NET_WM_PID", True);

    if (pidAtom != 0)
        collect (display, DefaultRootWindow (display), pidAtom, pid, 0, found);

    XSync (display, False);
    XSetErrorHandler (previousHandler);
    XCloseDisplay (display);
    return found;
}
