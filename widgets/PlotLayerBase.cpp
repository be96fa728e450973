/*
 * Stores the axis ranges with the logs of the x bounds precomputed, re-evaluates the curve
 * whenever they change, and keeps the opacity for the dimmed state.
 */
#include "widgets/PlotLayerBase.h"

#include <cmath>

PlotLayerBase::PlotLayerBase() :
    logXMin (std::log (xMin)), logXMax (std::log (xMax))
{
    setBufferedToImage (true);
}

void PlotLayerBase::setRanges (float newYMin, float newYMax, float newXMin, float newXMax)
{
    yMin = newYMin;
    yMax = newYMax;
    xMin = newXMin;
    xMax = newXMax;
    // xMin and xMax must be positive for these logs to be finite.
    logXMin = std::log (xMin);
    logXMax = std::log (xMax);
    recalculate();
}

void PlotLayerBase::resetCurve (bool repaintNow)
{
    recalculate();

    if (repaintNow)
        repaint();
}

void PlotLayerBase::setDimmed (bool shouldBeDimmed)
{
    dimmed = shouldBeDimmed;
    // A dimmed layer gets 0.3 opacity, and an undimmed one gets 1.
    dimmedOpacity = dimmed ? 0.3f : 1.0f;
}
