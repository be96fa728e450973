/*
 * Draws the dB ruler on a black background: a number and major tick every few dB, mid ticks on the
 * lines in between, and minor ticks inside each dB when a dB is wide. paint picks the label step,
 * minor count and mid-tick step from pixelsPerDb and the UI scale, then calls paintLine once per
 * whole dB k at y = k * spacing + origin. In total-gain mode it covers dB lines on both sides of
 * the zero line, and labels other than 0 show with their sign flipped.
 */
#include "product/editor/ReductionMeterScale.h"

#include "lookandfeel/SharedFonts.h"

ReductionMeterScale::ReductionMeterScale()
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    setBufferedToImage (true);
}

void ReductionMeterScale::paint (juce::Graphics& g)
{
    const auto H = getHeight();
    const auto P = pixelsPerDb;
    const auto minLabelGap = (float) px (14.0f);

    g.fillAll (juce::Colours::black);

    // Labels every dB when they have room, otherwise every L dB with L chosen
    // so the labels never overlap; minor ticks fill the room a wide dB leaves.
    int labelStep = 24;
    int minorCount = 0;

    // At scale 1 the gap is 14 px: with 22 px per dB every dB is labelled, and 22 - 14 = 8 is
    // under 10, so there are no minor ticks; 30 px gives 2 minor ticks and 60 px gives 4.
    if (P >= minLabelGap)
    {
        labelStep = 1;
        minorCount = P - minLabelGap > (float) px (40.0f) ? 4 : (P - minLabelGap > (float) px (10.0f) ? 2 : 0);
    }
    else
    {
        // The first step whose labels are at least the gap apart wins: at 5 px per dB, 2 * 5 = 10
        // is too close and 3 * 5 = 15 fits, so the step is 3; if none fits, 24 stays.
        for (auto step : { 2, 3, 4, 6, 12 })
        {
            if ((float) step * P >= minLabelGap)
            {
                labelStep = step;
                break;
            }
        }
    }

    // Below 4 scaled pixels per dB, mid ticks go on every second dB only.
    const int tickStep = (float) px (4.0f) > P ? 2 : 1;
    // One line more than fits, so the last partial dB at the bottom still gets its line.
    const int lineCount = (int) ((float) H / P + 1.0f);
    const int spacing = (int) P;
    // y of the 0 dB line; spacing keeps only whole pixels of pixelsPerDb.
    const int origin = (int) zeroOffset + px (topMargin);

    g.setFont (SharedFonts::getRegularFont ((float) px (14.0f)));

    if (totalGainMode == 1)
    {
        // The zero line sits wherever the static gain puts it, so walk well
        // past both ends and draw only what falls inside.
        const auto reach = px (10.0f);

        // reach lets a label whose line lies just outside the top or bottom still be drawn.
        for (int k = -60; k <= lineCount + 119; ++k)
        {
            const int y = k * spacing + origin;

            if (y + reach < 0)
                continue;

            paintLine (g, k, y, labelStep, minorCount, tickStep);

            if (y + reach > H)
                break;
        }
    }
    else
    {
        // Gain reduction only goes down from 0, so lines start at 0 dB.
        for (int k = 0; k < lineCount; ++k)
            paintLine (g, k, k * spacing + origin, labelStep, minorCount, tickStep);
    }
}

void ReductionMeterScale::paintLine (juce::Graphics& g, int k, int y, int labelStep, int minorCount, int tickStep) const
{
    const auto W = getWidth();
    const auto s = scale;
    const auto tick = [&g, s] (int x, int top, float widthInScales)
    {
        g.drawRect (juce::Rectangle<float> ((float) x, (float) top, widthInScales * s, s), 1.0f);
    };

    g.setColour (tickColour);

    // Tick j sits j fractions of a dB below the line; j = 0 lands on the line itself.
    for (int j = 0; j < minorCount; ++j)
        tick (W - px (2.0f), y + j * (int) (pixelsPerDb / (float) minorCount), 2.0f);

    if (k % labelStep == 0)
    {
        // Lines too close to the bottom edge get their tick but no number.
        if (y + 4 < getHeight())
        {
            // With total gain, k = 3 reads "-3" and k = -2 reads "2".
            const int shown = (totalGainMode == 1 && k != 0) ? -k : k;
            g.setColour (labelColour);
            g.drawSingleLineText (juce::String (shown), W - px (8.0f), y + px (4.0f), juce::Justification::right);
        }

        g.setColour (tickColour);
        tick (W - px (3.0f), y, 3.0f);
    }
    else if (k % tickStep == 0)
    {
        g.setColour (midTickColour);
        tick (W - px (2.0f), y, 2.0f);
    }
}
