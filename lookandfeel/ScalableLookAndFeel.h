#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{

    // JUCE's V4 look plus one UI scale factor. The owning component or editor
    // writes `scale` directly (1.0, 1.25 or 1.5) and repaints; every drawing
    // operation of a derived look reads it at draw time and multiplies its sizes.
    class ScalableLookAndFeel : public LookAndFeel_V4
    {
    public:
        float scale = 1.0f;
    };

} // namespace juce
