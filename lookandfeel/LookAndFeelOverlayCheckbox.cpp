/*
 * Draws the overlay look's check boxes with near-black text. The tick box is the shared rounded
 * button body moved three pixels down. When ticked, the icon font's check mark is painted over it
 * twice: a faint dark copy, then a black copy one pixel up and to the left of it.
 */
#include "lookandfeel/LookAndFeelOverlayCheckbox.h"

#include "lookandfeel/IconFont.h"

namespace
{
    constexpr juce::juce_wchar checkMark = 0xf00c;
}

LookAndFeelOverlayCheckbox::LookAndFeelOverlayCheckbox()
{
    // The same near-black is used for both the text-field text and the label text.
    applyVariantColours (juce::Colour (0xff111111), juce::Colour (0xff111111));
}

void LookAndFeelOverlayCheckbox::drawTickBox (juce::Graphics& g, juce::Component& component,
                                              float x, float y, float w, float h,
                                              bool ticked, bool, bool highlighted, bool down)
{
    // The box keeps the given height, so after the three-pixel move it reaches three pixels below
    // the given area.
    const juce::Rectangle<float> box (x, y + 3.0f, w, h);
    // Enablement is read from the component itself; the isEnabled argument is not used.
    drawButtonBody (g, highlighted, down, component.isEnabled(), box.getX(), box.getY(), box.getWidth(), box.getHeight());

    if (ticked)
    {
        // The glyph's area is larger than the box: a line of text leaves out a
        // character that is wider than its area.
        const auto grow = 10.0f * scale;
        // At scale 1, a 16 x 16 box gives a 36 x 36 area starting 10 pixels above and to the left;
        // jmax keeps the size from going negative.
        const juce::Rectangle<float> area (box.getX() - grow, box.getY() - grow,
                                           juce::jmax (0.0f, box.getWidth() + 2.0f * grow),
                                           juce::jmax (0.0f, box.getHeight() + 2.0f * grow));
        const auto height = 13.0f * scale;

        g.setColour (juce::Colour (0x22000000));
        // The shadow sits at (+2, -1) and the mark at (+1, -2), so the shadow shows one pixel
        // right of and below the mark.
        IconFont::drawGlyph (g, checkMark, height, area.translated (2.0f, -1.0f));
        g.setColour (juce::Colours::black);
        IconFont::drawGlyph (g, checkMark, height, area.translated (1.0f, -2.0f));
    }
}
