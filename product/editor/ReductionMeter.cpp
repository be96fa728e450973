/*
 * Paints the gain-reduction bar from the values its owner stores. In Total Gain mode it draws a
 * thin level line over a hold band from minHold to maxHold; otherwise a bar and a hold bar grow
 * down from the zero offset. The step markers are drawn on top.
 */
#include "product/editor/ReductionMeter.h"

#include "lookandfeel/SharedFonts.h"

ReductionMeter::ReductionMeter()
{
    // Marked opaque because paint always fills the whole area first, so nothing behind it needs
    // repainting.
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

void ReductionMeter::resetDrawnAreas()
{
    drawnBar = drawnHold = getLocalBounds().toFloat();
}

void ReductionMeter::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = getHeight();
    const auto P = pixelsPerDb;
    const auto z = zeroOffset;
    const auto corner = (float) px (1.0f);

    g.fillAll (juce::Colour (0xff040404));

    if (totalGainMode == 1)
    {
        const auto lift = (float) px (1.5f);
        // The tick is about half the line's 2.2 px height, so the line is centred on the level's
        // position.
        const auto tick = (float) px (1.1f);

        g.setColour (holdColour);
        g.fillRoundedRectangle (0.0f, z + minHold * P - lift, width, juce::jmax (0.0f, (maxHold - minHold) * P) + lift, corner);
        g.setColour (barColour);
        g.fillRoundedRectangle (0.0f, z + juce::jmax (0.0f, level * P) - tick, width, (float) px (2.2f), corner);
    }
    else
    {
        g.setColour (holdColour);
        g.fillRoundedRectangle (0.0f, z, width, maxHold * P, corner);
        g.setColour (barColour);
        g.fillRoundedRectangle (0.0f, z, width, juce::jmax (0.0f, level * P), corner);
    }

    // A hidden marker is still drawn, in fully transparent white.
    minusShown = hoverDirection == -1 ? 1 : 0;
    plusShown = hoverDirection == 1 ? 1 : 0;

    const auto shownColour = [] (int shown)
    { return juce::Colour (shown != 0 ? 0xffffffffu : 0x00ffffffu); };
    const auto centreX = (int) (width * 0.5f);

    g.setColour (shownColour (plusShown));
    g.setFont (SharedFonts::getSemiBoldFont ((float) px (15.0f)));
    g.drawSingleLineText ("+", centreX, height - px (12.0f), juce::Justification::horizontallyCentred);

    g.setColour (shownColour (minusShown));
    g.setFont (SharedFonts::getSemiBoldFont ((float) px (18.0f)));
    g.drawSingleLineText ("-", centreX, px (12.0f), juce::Justification::horizontallyCentred);
}
