/*
 * Picks the embedded panel picture for the UI scale and draws it unscaled at the origin.
 */
#include "product/editor/Background.h"

#include "lookandfeel/DrawingHelpers.h"
#include "resources/EmbeddedResources.h"

juce::Image Background::imageForScale (float s)
{
    using namespace EmbeddedResources;
    const auto image = ::imageForScale (s, { background_png, background_pngSize },
                                        { background125_png, background125_pngSize },
                                        { background150_png, background150_pngSize });
    // The image cache decodes each embedded picture once and hands back the cached image on later
    // calls.
    return juce::ImageCache::getFromMemory (image.data, image.size);
}

void Background::paint (juce::Graphics& g)
{
    if (g.getClipBounds().isEmpty())
        return;

    const auto image = imageForScale (scale);

    if (image.isValid())
        g.drawImageAt (image, 0, 0);
}
