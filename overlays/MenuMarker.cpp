/*
 * Paints a filled round badge over the component's whole bounds, with one white icon-font glyph
 * sized to its height.
 */
#include "overlays/MenuMarker.h"

#include "lookandfeel/IconFont.h"

void MenuMarker::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();

    g.setColour (juce::Colour (0xff0084f2));
    g.fillEllipse (area);

    g.setColour (juce::Colour (0xffffffff));
    IconFont::drawGlyph (g, 0xf12a, area.getHeight(), area);
}
