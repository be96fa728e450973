/*
 * Collects the width and height of each window the X11 probe reports for the process, keeping only
 * viewable ones.
 */
#include "host/X11Windows.h"

#include "support/X11Probe.h"

std::vector<X11Windows::Size> X11Windows::viewableWindowsOf (pid_t pid)
{
    std::vector<Size> found;

    for (auto id : X11Probe::windowsOfProcess ((long) pid))
        if (const auto shown = X11Probe::placementOf (id); shown.viewable)
            found.push_back ({ shown.screenBounds.getWidth(), shown.screenBounds.getHeight() });

    return found;
}
