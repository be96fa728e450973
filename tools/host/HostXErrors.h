#pragma once

namespace vlk
{
// A DAW keeps going when the X server reports an error about a window that
// is already gone: a plug-in's editor can still be handling events for its
// window while the host closes it. JUCE installs such a handler only in its
// own applications, never in a plug-in or a program that starts JUCE by hand,
// so Xlib's default (print and exit) would end the host. Call once, early.
void tolerateXErrors();
}
