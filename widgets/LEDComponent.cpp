/*
 * Picks the embedded picture strip for the current UI scale and paints one square picture from it.
 * The unlit picture comes from the top of the strip, and the picture of the chosen colour is drawn
 * over it at `brightness` opacity when brightness exceeds 0.01.
 */
#include "widgets/LEDComponent.h"

#include "resources/EmbeddedResources.h"

LEDComponent::~LEDComponent() = default;

juce::Image LEDComponent::stripForScale (float scale, int& pictureSize)
{
    struct Strip
    {
        float scale;
        const char* data;
        int size;
        int picture;
    };

    // Exact comparisons: the editor only ever sets these three scales.
    const Strip strips[] = {
        { 1.0f, EmbeddedResources::led_png, EmbeddedResources::led_pngSize, 26 },
        { 1.25f, EmbeddedResources::led125_png, EmbeddedResources::led125_pngSize, 32 },
        { 1.5f, EmbeddedResources::led150_png, EmbeddedResources::led150_pngSize, 39 },
    };

    for (const auto& strip : strips)
    {
        if (scale == strip.scale)
        {
            pictureSize = strip.picture;
            // Decoded once; later paints are served from the image cache.
            return juce::ImageCache::getFromMemory (strip.data, strip.size);
        }
    }

    // An unknown scale gives size 0 and an invalid image, which paintButton treats as nothing to
    // draw.
    pictureSize = 0;
    return {};
}

void LEDComponent::paintButton (juce::Graphics& g, bool, bool)
{
    if (! isVisible())
        return;

    int p = 0;
    const auto strip = stripForScale (scale, p);

    if (! strip.isValid())
        return;

    // The first picture is copied 1:1, p by p pixels, with no resampling.
    g.drawImage (strip, 0, 0, p, p, 0, 0, p, p);

    if (brightness > 0.01f)
    {
        g.setOpacity (brightness);
        // Lit pictures sit below the unlit one in the strip, so colour 2 at scale 1.25 is read
        // from y = 3 * 32 = 96.
        g.drawImage (strip, 0, 0, p, p, 0, (colourIndex + 1) * p, p, p);
    }
}
