#pragma once

#include <juce_graphics/juce_graphics.h>

// One area of the editor that has a help tip: where it is (editor
// coordinates), which entry of the help documents explains it, and where the
// tip should open.
struct HelpRegion
{
    // Sides a tip can open to; any other value puts the tip at the layer's
    // top-left corner.
    enum Side
    {
        automatic = -1,
        below = 0,
        left = 1,
        above = 2,
        right = 3,
        belowCentre = 4
    };

    juce::Rectangle<int> area;
    juce::String helpId;
    int tipSide = automatic;
};
