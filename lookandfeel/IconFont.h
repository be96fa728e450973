#pragma once

#include <juce_graphics/juce_graphics.h>

/*  The embedded icon typeface (Font Awesome): pictograms on buttons and badges
    are single characters of it, drawn as text. Built on first use and kept until
    the process ends; processors coming and going do not touch it.
*/
struct IconFont
{
    /** The icon typeface; every user of the icon font goes through here. */
    static juce::Typeface::Ptr getTypeface();

    /** Draws one icon character in g's current colour, centred in area, with the
        font height limited to 0.1 ... 10000. The caller sets the colour; a
        shadow is a second call with an offset area. */
    static void drawGlyph (juce::Graphics& g, juce::juce_wchar codePoint, float height, juce::Rectangle<float> area);
};
