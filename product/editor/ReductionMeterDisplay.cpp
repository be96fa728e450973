/*
 * Runs the gain-reduction meter panel: it owns the bar (meter) and its ruler (meterScale), and
 * turns the path gains it is given into a level with slowly moving hold marks. It keeps both
 * children's pixels per dB and zero line in step. pushLevels takes each reading and repaints only
 * the strips where drawn edges moved. updateRange derives the geometry from mode and rangeIndex,
 * and runs again after every mode, range, size or static-gain change. Zoom steps and mode switches
 * from clicks, the wheel or an overflowing level announce changeMessage.
 */
#include "product/editor/ReductionMeterDisplay.h"

#include "lookandfeel/SharedFonts.h"

#include <cmath>

namespace
{
    // Pixels per dB at scale 1.0 for each range index: Gain Reduction, Total Gain.
    constexpr int rangeTable[2][ReductionMeterDisplay::maxRangeIndex + 1] = {
        { 58, 29, 21, 14, 11, 8, 5 },
        { 42, 21, 16, 10, 8, 6, 4 },
    };

    // Levels below this dry mix count as no dry signal at all.
    constexpr float dryMixOffDb = -60.0f;
}

ReductionMeterDisplay::ReductionMeterDisplay()
{
    addAndMakeVisible (meter);
    addAndMakeVisible (meterScale);
}

// Picks the table row by mode (anything but 1 uses Gain Reduction), clamps the index and scales
// with px. Mode 0, index 2 at scale 1.5 gives 21 * 1.5 + 0.5 = 32 px per dB.
int ReductionMeterDisplay::pixelsPerDbFor (int index) const noexcept
{
    const auto& row = rangeTable[mode == 1 ? 1 : 0];
    return px ((float) row[juce::jlimit (0, maxRangeIndex, index)]);
}

bool ReductionMeterDisplay::canStepDown() const noexcept
{
    if (rangeIndex <= 0)
        return false;

    // A finer range is allowed only while its whole-dB span exceeds the level. A 200 px meter at
    // 58 px/dB spans 3 dB, so 2.5 dB allows the step and 3 dB does not.
    return (int) ((float) meter.getHeight() / (float) pixelsPerDbFor (rangeIndex - 1)) > meter.level;
}

bool ReductionMeterDisplay::stepUp()
{
    if (! canStepUp())
        return false;

    rangeIndex = juce::jlimit (0, maxRangeIndex, rangeIndex + 1);
    updateRange();
    return true;
}

bool ReductionMeterDisplay::stepDown()
{
    if (! canStepDown())
        return false;

    rangeIndex = juce::jlimit (0, maxRangeIndex, rangeIndex - 1);
    updateRange();
    return true;
}

void ReductionMeterDisplay::setMode (int newMode, bool notify)
{
    // The mode is stored even outside 0 and 1; then the children keep their mode and the table row
    // falls back to Gain Reduction.
    mode = newMode;

    if (newMode == 0 || newMode == 1)
    {
        if (meterScale.totalGainMode != newMode)
        {
            meterScale.totalGainMode = newMode;
            meterScale.repaint();
        }

        if (meter.totalGainMode != newMode)
        {
            meter.totalGainMode = newMode;
            meter.resetDrawnAreas();
            meter.repaint();
        }
    }

    updateRange();

    if (notify)
        sendActionMessage (changeMessage);
}

void ReductionMeterDisplay::updateRange()
{
    rangeIndex = juce::jlimit (0, maxRangeIndex, rangeIndex);
    const auto p = (float) pixelsPerDbFor (rangeIndex);

    if (meterScale.pixelsPerDb != p)
    {
        meterScale.pixelsPerDb = p;
        meterScale.repaint();
    }

    // A new scale or zero on the meter invalidates the stored drawn areas, so they reset to the
    // full height before the repaint.
    const auto setMeterGeometry = [this] (float ReductionMeter::*field, float value)
    {
        if (meter.*field != value)
        {
            meter.*field = value;
            meter.resetDrawnAreas();
            meter.repaint();
        }
    };

    setMeterGeometry (&ReductionMeter::pixelsPerDb, p);

    float meterZero = 0.0f, rulerZero = 0.0f;

    if (mode == 1)
    {
        // The zero line sits a quarter of the way down; the ruler slides so
        // that line reads the static gain of make-up, dry mix and output.
        const auto q = (float) meterScale.getHeight() / p * 0.25f * p;
        // Make-up and dry signal add as amplitudes: 0 dB each gives 20 log10 2 ≈ 6.02 dB, plus the
        // output gain. A dry mix at -60 dB or below is left out.
        const auto staticGain = dryMixDb > dryMixOffDb
                                    ? 20.0f * std::log10 (std::pow (10.0f, makeUpDb / 20.0f) + std::pow (10.0f, dryMixDb / 20.0f)) + outGainDb
                                    : makeUpDb + outGainDb;
        meterZero = q;
        // At 42 px/dB on a 200 px ruler, q is 50, and a 6.02 dB static gain puts the ruler's zero
        // at about 303 px.
        rulerZero = p * staticGain + q;
    }

    setMeterGeometry (&ReductionMeter::zeroOffset, meterZero);

    // The ruler is redrawn whole below whatever changed.
    meterScale.zeroOffset = rulerZero;
    meterScale.repaint();
}

void ReductionMeterDisplay::repaintMovedEdges (juce::Rectangle<float> stored, juce::Rectangle<float> fresh)
{
    // A width that is zero, negative or NaN means nothing was drawn there yet.
    if (! (stored.getWidth() > 0.0f))
        return;

    const auto x = juce::roundToInt (stored.getX());
    const auto w = juce::roundToInt (stored.getWidth());

    const auto band = [this, x, w] (float from, float to)
    {
        const auto a = juce::roundToInt (from), b = juce::roundToInt (to);

        // Repaints the strip between the old and new edge with one extra pixel on each side; 40.4
        // to 52.6 repaints rows 39 to 53.
        if (a != b)
            meter.repaint (x, juce::jmin (a, b) - 1, w, std::abs (a - b) + 2);
    };

    band (stored.getY(), fresh.getY());
    band (stored.getBottom(), fresh.getBottom());
}

void ReductionMeterDisplay::pushLevels (double peakPathGainDb, double rmsPathGainDb, double makeUpDbNow, double dryMixDbNow, double outGainDbNow)
{
    auto& m = meter;
    // Path gains are negative dB, so the level is the larger reduction: -3 and -5 dB give 5.
    m.level = (float) juce::jmax (-peakPathGainDb, -rmsPathGainDb);

    if (m.minHold >= m.level)
    {
        m.minHold = m.level;
        m.minHoldCounter = 0;
    }
    else if (m.minHoldCounter++ >= m.holdTime)
    {
        // Once holdTime pushes have passed above it, the low mark climbs toward the level by at
        // most 0.075 dB per push.
        m.minHold += juce::jmin (0.075f, m.level - m.minHold);
    }

    if (m.level >= m.maxHold)
    {
        m.maxHold = m.level;
        m.maxHoldCounter = 0;
    }
    else if (m.maxHold > 0.0f && m.maxHoldCounter++ >= m.holdTime)
    {
        // The high mark falls the same way, only while above 0. From 6 dB to a 2 dB level it takes
        // 54 pushes after the hold.
        m.maxHold -= juce::jmin (0.075f, m.maxHold - m.level);
    }

    // The stored areas are exactly what paint covers, so a band between the
    // old and the new edge always wipes what was drawn before.
    const auto P = m.pixelsPerDb;
    const auto z = m.zeroOffset;
    const auto width = (float) m.getWidth();
    juce::Rectangle<float> bar, hold;

    if (m.totalGainMode == 1)
    {
        const auto lift = (float) m.px (1.5f);
        bar = { 0.0f, z + juce::jmax (0.0f, m.level * P) - (float) m.px (1.1f), width, (float) m.px (2.2f) };
        hold = { 0.0f, z + m.minHold * P - lift, width, juce::jmax (0.0f, (m.maxHold - m.minHold) * P) + lift };
    }
    else
    {
        bar = { 0.0f, z, width, juce::jmax (0.0f, m.level * P) };
        hold = { 0.0f, z, width, m.maxHold * P };
    }

    repaintMovedEdges (m.drawnBar, bar);
    repaintMovedEdges (m.drawnHold, hold);
    m.drawnBar = bar;
    m.drawnHold = hold;

    const auto span = (float) m.getHeight() / P;
    // In Total Gain mode the level must stay within 70% of the shown span, otherwise within all of
    // it. A level that does not fit widens the range by one step.
    const auto fits = mode == 1 ? m.level <= span * 0.7f : m.level <= span;

    if (! fits && stepUp())
        sendActionMessage (changeMessage);

    const auto mk = (float) makeUpDbNow, dm = (float) dryMixDbNow, og = (float) outGainDbNow;

    if (mk != makeUpDb || dm != dryMixDb || og != outGainDb)
    {
        makeUpDb = mk;
        dryMixDb = dm;
        outGainDb = og;
        updateRange();
    }
}

void ReductionMeterDisplay::repaintMarkers()
{
    const auto w = meter.getWidth(), h = meter.getHeight();
    // The two boxes cover the '-' glyph near the top and the '+' near the bottom, clipped to the
    // meter.
    meter.repaint (juce::Rectangle<int> (w / 2 - px (10.0f), px (4.0f), px (20.0f), px (10.0f)).getIntersection (meter.getLocalBounds()));
    meter.repaint (juce::Rectangle<int> (w / 2 - px (10.0f), h - px (20.0f), px (20.0f), px (10.0f)).getIntersection (meter.getLocalBounds()));
}

void ReductionMeterDisplay::setHoverDirection (int direction)
{
    if (meter.hoverDirection == direction)
        return;

    meter.hoverDirection = direction;
    repaintMarkers();
}

void ReductionMeterDisplay::mouseMove (const juce::MouseEvent& e)
{
    const auto y = (float) juce::roundToInt (e.position.y);
    const auto centre = (float) meter.getY() + (float) meter.getHeight() / 2.0f;

    // The upper half offers '-' and the lower half '+', each shown only when that step is
    // possible.
    if (y < centre)
        setHoverDirection (canStepDown() ? -1 : 0);
    else
        setHoverDirection (canStepUp() ? 1 : 0);
}

void ReductionMeterDisplay::mouseExit (const juce::MouseEvent&)
{
    setHoverDirection (0);
}

void ReductionMeterDisplay::mouseDown (const juce::MouseEvent& e)
{
    const auto area = meter.getBounds().getUnion (meterScale.getBounds());
    const auto pos = e.getPosition();

    // Clicks over the meter or ruler zoom; clicks above them, on the title, switch between Gain
    // Reduction and Total Gain.
    if (area.contains (pos))
    {
        const auto centre = (float) area.getY() + (float) area.getHeight() / 2.0f;
        const bool upperHalf = (float) pos.y < centre;

        if (upperHalf ? ! canStepDown() : ! canStepUp())
            setHoverDirection (0);

        if (upperHalf ? stepDown() : stepUp())
            sendActionMessage (changeMessage);
    }
    else if (pos.y < area.getY())
    {
        setMode (mode == 0 ? 1 : 0, true);
        repaint();
    }
}

void ReductionMeterDisplay::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled() || wheel.deltaY == 0.0f)
        return;

    auto direction = wheel.deltaY > 0.0f ? 1 : -1;

    // Unless the wheel is reversed, a positive deltaY steps down to a finer range and a negative
    // one steps up.
    if (! wheel.isReversed)
        direction = -direction;

    // Announced like a click, so the stored range follows what the meter shows.
    if (direction > 0 ? stepUp() : stepDown())
        sendActionMessage (changeMessage);
}

void ReductionMeterDisplay::paint (juce::Graphics& g)
{
    const bool totalGain = mode == 1;
    const juce::String lines[] = { totalGain ? "Total" : "Gain", totalGain ? "Gain" : "Reduction", "dB" };
    const int baselines[] = { px (15.0f), px (29.0f), px (43.0f) };

    g.setColour (juce::Colours::white);
    g.setFont (SharedFonts::getSemiBoldFont ((float) px (14.0f)));

    for (int i = 0; i < 3; ++i)
        g.drawSingleLineText (lines[i], getWidth() / 2, baselines[i], juce::Justification::horizontallyCentred);
}

void ReductionMeterDisplay::resized()
{
    ScalableComp::resized();

    meterScale.setBounds (px (5.0f), px (50.0f), px (25.0f), getHeight() - px (51.0f));
    meter.setBounds (px (38.0f), px (55.0f), px (30.0f), getHeight() - px (55.0f));

    for (ScalableComp* child : { (ScalableComp*) &meterScale, (ScalableComp*) &meter })
        if (child->scale != scale)
            child->setScale (scale);

    updateRange();
}
