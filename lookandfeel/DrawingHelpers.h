#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

/*  Drawing primitives shared by the product's looks. */

/** One embedded PNG: its data and size in bytes. */
struct EmbeddedImage
{
    const char* data = nullptr;
    int size = 0;
};

/** The image of a three-scale set for a UI scale. Only the exact scales 1.25
    and 1.5 have their own pictures; any other scale (1.1, 1.2500001) takes the
    1.0 picture rather than a neighbour, so a rounding error never picks a
    picture drawn for a different pixel size. */
inline EmbeddedImage imageForScale (float scale, EmbeddedImage at100, EmbeddedImage at125, EmbeddedImage at150) noexcept
{
    if (scale == 1.25f)
        return at125;

    if (scale == 1.5f)
        return at150;

    return at100;
}

/** Nearest integer with halves going to the even neighbour (2.5 -> 2, 3.5 -> 4),
    as the looks' layout figures are defined. */
inline int roundHalfEven (double value) noexcept
{
    const auto lower = std::floor (value);
    const auto fraction = value - lower;

    if (fraction > 0.5 || (fraction == 0.5 && std::fmod (lower, 2.0) != 0.0))
        return static_cast<int> (lower) + 1;

    return static_cast<int> (lower);
}

/** Draws a PNG from `data` (decoded once through juce::ImageCache) stretched
    horizontally to `width` at the origin: the leftCap and rightCap pixel
    columns at the two ends are copied unstretched and only the middle is
    stretched. The image keeps its own height; nothing is drawn for data that
    does not decode. */
void drawThreeSliceImage (juce::Graphics& g, const char* data, int dataSize, int width, int leftCap, int rightCap);

inline void drawThreeSliceImage (juce::Graphics& g, EmbeddedImage image, int width, int leftCap, int rightCap)
{
    drawThreeSliceImage (g, image.data, image.size, width, leftCap, rightCap);
}

/** Draws the panel's knob in (x, y, width, height) for the UI scale `scale`.
    The pointer sweeps linearly in value from -132 to +132 degrees whatever the
    slider's skew and rotary angles; the knob's proportions (grip ridges, cap
    points, centre) come from its width divided by the scale. */
void drawRotaryKnob (juce::Graphics& g, int x, int y, int width, int height, juce::Slider& slider, float scale);
