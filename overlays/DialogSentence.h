#pragma once

#include "overlays/WindowOverlay.h"

// Where a dialog's sentence goes: at the text origin, first baseline
// int(30.5 x scale) below it, wrapped inside the dialog's own width so that
// a long preset name never runs past the right edge.
struct DialogSentence
{
    int x = 0;
    int baseline = 0;
    int wrapWidth = 0;

    static DialogSentence of (const WindowOverlay& overlay)
    {
        const auto s = overlay.scale;
        return { overlay.textOrigin.x,
                 overlay.textOrigin.y + (int) (30.5f * s),
                 overlay.getWidth() - (int) (30.5f * s) };
    }

    void draw (WindowOverlay& overlay, juce::Graphics& g, const juce::String& text) const
    {
        overlay.drawEmbossedMultiLineText (g, text, x, baseline, wrapWidth, juce::Colour (0xff000000u));
    }
};
