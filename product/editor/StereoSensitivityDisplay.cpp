/*
 * Paints three picture cells, the left crescent, the disc and the right crescent, cut from one
 * embedded PNG strip that matches the UI scale. Each cell goes to a fixed position with an opacity
 * computed by cellOpacities from the balance x and the weight y. Setting either value stores it
 * and repaints only the picture area, and paint derives everything again from scale, valueX and
 * valueY. If the strip cannot be decoded, nothing is drawn.
 */
#include "product/editor/StereoSensitivityDisplay.h"

#include "resources/EmbeddedResources.h"

#include <cmath>

StereoSensitivityDisplay::StereoSensitivityDisplay()
{
    // The pictures sit where the panel has room for them, not necessarily
    // inside the control's bounds.
    setPaintingIsUnclipped (true);
}

StereoSensitivityDisplay::~StereoSensitivityDisplay() = default;

StereoSensitivityDisplay::Strip StereoSensitivityDisplay::stripForScale (float s)
{
    namespace R = EmbeddedResources;
    // Rounds a scaled position to whole pixels: 21 at scale 1.5 is 31.5, plus 0.5 gives 32.
    const auto r = [s] (float k)
    { return (float) (int) (k * s + 0.5f); };

    // Exact comparisons on purpose: any other scale draws the 1.0 pictures.
    if (s == 1.5f)
        return { R::stereoSensitivity150_png, R::stereoSensitivity150_pngSize, { { { { 0, 0, 84, 55 }, { 27.0f, 8.0f } }, { { 0, 56, 84, 50 }, { r (21.0f), r (7.0f) } }, { { 0, 110, 84, 55 }, { r (24.0f), 10.0f } } } } };

    if (s == 1.25f)
        return { R::stereoSensitivity125_png, R::stereoSensitivity125_pngSize, { { { { 0, 0, 70, 45 }, { 22.0f, 8.0f } }, { { 0, 45, 70, 45 }, { 26.0f, 8.5f } }, { { 0, 90, 70, 45 }, { 30.0f, 8.0f } } } } };

    return { R::stereoSensitivity_png, R::stereoSensitivity_pngSize, { { { { 0, 0, 56, 36 }, { 18.0f, 6.0f } }, { { 0, 36, 56, 35 }, { 21.0f, 6.5f } }, { { 0, 72, 56, 36 }, { 24.0f, 6.0f } } } } };
}

std::array<float, 3> StereoSensitivityDisplay::cellOpacities (double x, double y)
{
    // d is the balance offset from the centre, -1 at x = 0 and 1 at x = 1.
    const double d = 2.0 * x - 1.0;

    // At x = 0.5, y = 0.4: d = 0, so left = 2 * 0.5 * 0.4 = 0.4, centre = 1 and right = 0.4. At x
    // = 0, left becomes 1 and right 0; at x = 1 it is the other way round.
    const double left = d >= 0.0 ? 2.0 * (1.0 - x) * y
                                 : 2.0 * (1.0 - x) * y * (1.0 + d) - d;
    const double centre = 1.0 - std::abs (d);
    const double right = d <= 0.0 ? 2.0 * x * y
                                  : 2.0 * x * y * (1.0 - d) + d;

    // Off the balance the crescent terms can pass 1; a picture cannot be
    // more than opaque.
    const auto opacity = [] (double a)
    { return (float) juce::jlimit (0.0, 1.0, a); };
    return { opacity (left), opacity (centre), opacity (right) };
}

juce::Rectangle<int> StereoSensitivityDisplay::getPictureArea() const
{
    // Insets of 15 px at the sides and 5 px at the top and bottom, clamped so a small control
    // gives an empty area, not a negative one.
    return { 15, 5, juce::jmax (0, getWidth() - 30), juce::jmax (0, getHeight() - 10) };
}

void StereoSensitivityDisplay::setValueX (float x)
{
    valueX = x;
    repaint (getPictureArea());
}

void StereoSensitivityDisplay::setValueY (float y)
{
    valueY = y;
    repaint (getPictureArea());
}

void StereoSensitivityDisplay::paint (juce::Graphics& g)
{
    const auto strip = stripForScale (scale);
    // The image cache keeps the decoded image, so later repaints do not decode the PNG again.
    const auto image = juce::ImageCache::getFromMemory (strip.data, strip.dataSize);

    if (! image.isValid())
        return;

    const auto opacities = cellOpacities (valueX, valueY);
    // One drawable is reused; each pass swaps in the next cell's part of the strip.
    juce::DrawableImage drawable;

    for (size_t i = 0; i < strip.cells.size(); ++i)
    {
        const auto& cell = strip.cells[i];
        drawable.setImage (image.getClippedImage (cell.source));
        // The i-th opacity belongs to the i-th cell, in the same left, disc, right order.
        drawable.drawAt (g, cell.position.x, cell.position.y, opacities[i]);
    }
}
