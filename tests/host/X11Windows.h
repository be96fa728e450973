#pragma once

#include <sys/types.h>
#include <vector>

// Asks the X server (not JUCE) which windows a process shows: the viewable
// windows whose _NET_WM_PID is the process id, with their sizes. A program's
// window as a person sees it, whatever toolkit drew it. Empty when no display
// is reachable.
namespace X11Windows
{
    struct Size
    {
        int width = 0;
        int height = 0;
    };

    std::vector<Size> viewableWindowsOf (pid_t pid);
}
