#include "tools/host/HostXErrors.h"

// Apart from JUCE: Xlib's macros clash with its names.
#include <X11/Xlib.h>

namespace
{
int ignoreError (Display*, XErrorEvent*) { return 0; }
}

void vlk::tolerateXErrors()
{
    XSetErrorHandler (ignoreError);
}
