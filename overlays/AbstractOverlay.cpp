/*
 * Implements the shared overlay base. The constructor caches the overlay as an image. setScale
 * lays out and repaints only when the scale really changes. Both text helpers draw a translucent
 * copy one pixel lower before the real text, so the text looks pressed into the panel.
 */
#include "overlays/AbstractOverlay.h"

#include "lookandfeel/SharedFonts.h"

AbstractOverlay::AbstractOverlay()
{
    scale = 1.0f;
    // Panels and texts are drawn again only when something asks for a repaint.
    setBufferedToImage (true);
}

AbstractOverlay::~AbstractOverlay() = default;

void AbstractOverlay::setScale (float newScale)
{
    // Uses an exact float comparison, so only an equal scale skips the layout and the repaint.
    if (newScale == scale)
        return;

    scale = newScale;
    // Lays out before repainting, so the repaint uses positions computed for the new scale.
    resized();
    repaint();
}

void AbstractOverlay::drawEmbossedText (juce::Graphics& g, const juce::String& text,
                                        int x, int y, int width, int height,
                                        float fontHeight, bool semiBold,
                                        juce::Justification justification,
                                        bool colourGiven, juce::Colour colour)
{
    g.setFont (semiBold ? SharedFonts::getSemiBoldFont (fontHeight)
                        : SharedFonts::getRegularFont (fontHeight));

    // The highlight is drawn first, so the main text drawn over it leaves only its lower edge
    // showing.
    g.setColour (juce::Colour (0x7fffffffu));
    g.drawText (text, juce::Rectangle<float> ((float) x, (float) (y + 1), (float) width, (float) height), justification, true);

    g.setColour (colourGiven ? colour : juce::Colour (0x55000000u));
    g.drawText (text, juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height), justification, true);
}

void AbstractOverlay::drawEmbossedMultiLineText (juce::Graphics& g, const juce::String& text,
                                                 int x, int baselineY, int maximumLineWidth,
                                                 juce::Colour colour)
{
    // The font height follows the stored scale, unlike drawEmbossedText, where the caller passes
    // the height.
    g.setFont (SharedFonts::getRegularFont (14.0f * scale));

    g.setColour (juce::Colour (0x99ffffffu));
    // The final 0.0f adds no extra spacing between lines.
    g.drawMultiLineText (text, x, baselineY + 1, maximumLineWidth, juce::Justification::left, 0.0f);

    g.setColour (colour);
    g.drawMultiLineText (text, x, baselineY, maximumLineWidth, juce::Justification::left, 0.0f);
}
