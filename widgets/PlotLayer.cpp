/*
 * Turns a set of sample points into a per-column curve and paints it as an outline that fades in
 * and out at the ends. setPoints checks the points and stores log x and y. It recomputes the
 * tangents only when the knots or the values change. recalculate then evaluates the spline once
 * per pixel column into curveY, compares the result with drawnY to find the strips that moved, and
 * repaints only those. paint rebuilds the outline from curveY in five pieces and strokes them. A
 * new layer starts held, so it draws nothing until a set of points is accepted.
 */
#include "widgets/PlotLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    // Room for a full-width outline at the largest UI scale without growing
    // the paths while painting.
    constexpr int reservedOutlineCoordinates = 9852;

    // A pixel column counts as moved beyond this distance.
    constexpr float moveThreshold = 0.05f;
}

PlotLayer::PlotLayer() :
    pointX (1, 0.0), pointY (1, 0.0), tangent (1, 0.0)
{
    for (auto& piece : outlinePieces)
        piece.preallocateSpace (reservedOutlineCoordinates);
}

PlotLayer::~PlotLayer() = default;

bool PlotLayer::isAcceptable (const double* xs, const double* ys, int count)
{
    // A negative count fails, and so do null arrays when there are points to read. A count of 0
    // with null arrays passes.
    if (count < 0 || (count > 0 && (xs == nullptr || ys == nullptr)))
        return false;

    constexpr double limit = 100000.0;

    for (int i = 0; i < count; ++i)
    {
        // Written so that a NaN fails every test.
        if (! (std::abs (xs[i]) < limit) || ! (std::abs (ys[i]) < limit))
            return false;

        // The axis is logarithmic and the spline needs ordered knots.
        if (! (xs[i] > 0.0) || (i > 0 && ! (xs[i] > xs[i - 1])))
            return false;
    }

    return true;
}

void PlotLayer::setPoints (const double* xs, const double* ys, int count)
{
    // Everything is checked before anything is stored, so a bad set leaves the
    // kept curve, its knots and its tangents as they were.
    if (! isAcceptable (xs, ys, count))
        return;

    // Knots count as changed only when the x pointer or the count differs. The x values themselves
    // are not compared, so log x is recomputed only in that case.
    const bool knotsChanged = xs != xSource || count != pointCount;

    if (knotsChanged)
    {
        pointX.resize ((size_t) count);
        pointY.resize ((size_t) count);
        tangent.resize ((size_t) count);
        secants.resize ((size_t) count);

        for (int i = 0; i < count; ++i)
            pointX[(size_t) i] = std::log (xs[i]);
    }

    xSource = xs;
    ySource = ys;
    pointCount = count;

    // New knots need new tangents even when the values are the same.
    if (! knotsChanged && ! held
        && (count == 0 || std::memcmp (ys, pointY.data(), sizeof (double) * (size_t) count) == 0))
    {
        // Same knots and byte-identical y values mean the tangents still hold, so only the columns
        // are re-evaluated. memcmp compares bit patterns, so -0.0 against 0.0 counts as a change.
        recalculate();
        return;
    }

    if (count > 0)
        std::memcpy (pointY.data(), ys, sizeof (double) * (size_t) count);

    computeTangents();

    // Accepting a set ends the held state; recalculate has to come after this, because it does
    // nothing while the layer is held.
    held = false;
    setVisible (true);
    recalculate();
}

void PlotLayer::computeTangents()
{
    // Monotone cubic interpolation after Fritsch and Carlson: no overshoot
    // between points of a monotone run, flat at every local extreme.
    const int n = pointCount;

    if (n < 2)
    {
        std::fill (tangent.begin(), tangent.end(), 0.0);
        return;
    }

    auto& d = secants;
    auto& m = tangent;

    // Secants are slopes over log x, which matches the axis the curve is evaluated on.
    for (int k = 0; k < n - 1; ++k)
        d[(size_t) k] = (pointY[(size_t) k + 1] - pointY[(size_t) k]) / (pointX[(size_t) k + 1] - pointX[(size_t) k]);

    // Copying the last secant into the spare slot makes the last knot's tangent equal to the last
    // secant, as the first knot's tangent equals the first secant.
    d[(size_t) n - 1] = d[(size_t) n - 2];

    m[0] = d[0];
    m[(size_t) n - 1] = d[(size_t) n - 1];

    for (int k = 1; k < n - 1; ++k)
    {
        const auto before = d[(size_t) k - 1], after = d[(size_t) k];
        // An interior tangent is the mean of its two secants, or 0 where they have opposite signs.
        // For example, secants 2 and 4 give 3, while 2 and -1 give 0.
        m[(size_t) k] = before * after < 0.0 ? 0.0 : (before + after) / 2.0;
    }

    for (int k = 0; k < n - 1; ++k)
    {
        const auto dk = d[(size_t) k];

        // A flat segment forces both of its end tangents to 0, so the curve stays flat between
        // equal values.
        if (dk == 0.0)
        {
            m[(size_t) k] = 0.0;
            m[(size_t) k + 1] = 0.0;
            continue;
        }

        const auto alpha = m[(size_t) k] / dk;
        const auto beta = m[(size_t) k + 1] / dk;
        const auto sumOfSquares = alpha * alpha + beta * beta;

        // Tangents that are large relative to the secant are pulled back onto the circle of radius
        // 3. For example, alpha 3 and beta 3 give tau = 3 / sqrt(18) ≈ 0.707, which makes both
        // about 2.12 times dk.
        if (sumOfSquares > 9.0)
        {
            const auto tau = 3.0 / std::sqrt (sumOfSquares);
            m[(size_t) k] = tau * alpha * dk;
            m[(size_t) k + 1] = tau * beta * dk;
        }
    }
}

double PlotLayer::valueAt (double lx, int& segment) const
{
    const int n = pointCount;

    if (n < 2)
        return 0.0;

    // Columns advance left to right, so the segment only ever moves forward;
    // before the first knot the first segment and past the last the last one
    // extrapolate.
    while (segment < n - 2 && lx >= pointX[(size_t) segment + 1])
        ++segment;

    const auto k = (size_t) segment;
    const auto h = pointX[k + 1] - pointX[k];
    const auto t = lx - pointX[k];
    const auto delta = pointY[k + 1] - pointY[k];
    const auto m0 = tangent[k], m1 = tangent[k + 1];
    const auto hh = h * h;

    // Cubic Hermite form in t from the segment start: the value and the slope match pointY and
    // tangent at both ends. With m0 = m1 = delta / h, the two cubic terms vanish and the result is
    // a straight line.
    return pointY[k] + m0 * t
           + (3.0 * delta - (2.0 * m0 + m1) * h) * t * t / hh
           + (m0 + m1 - 2.0 * delta / h) * t * t * t / hh;
}

float PlotLayer::toPixel (double value) const
{
    const auto height = (double) getHeight();
    const auto s = height / (double) (yMax - yMin);
    // Centred mode puts 0 at mid-height with larger values higher; otherwise value * s counts down
    // from the top. For example, height 200 over a range of 40 gives 5 px per unit, so centred
    // value 4 lands at 80 before the offset.
    auto p = centred ? height / 2.0 - value * s : value * s;
    p += yOffset + 1.0;
    // negated flips the whole result, offset included.
    return (float) (negated ? -p : p);
}

void PlotLayer::recalculate()
{
    if (held)
        return;

    const int w = getWidth();
    curveY.resize ((size_t) juce::jmax (0, w));
    drawnY.resize ((size_t) juce::jmax (0, w));

    const float columnsPerUnit = (float) w / (logXMax - logXMin);
    int segment = 0;

    for (int i = 0; i < w; ++i)
    {
        // Column i sits at logXMin + i / columnsPerUnit, so 600 columns over a log span of 6 put
        // column 300 at logXMin + 3.
        const float lx = (float) i / columnsPerUnit + logXMin;
        curveY[(size_t) i] = toPixel (valueAt (lx, segment));
    }

    // The owner writes pieceCount; only as many strips as there are stored areas.
    const int pieces = juce::jlimit (1, maxPieces, pieceCount);
    // For width 1000 and 8 strips, q = 125. Strip j covers columns 125j through 125j + 125,
    // sharing one column with the next strip, and the last strip ends at 1000.
    const int q = w / pieces;

    for (int j = 0; j < pieces && w > 0; ++j)
    {
        const int first = q * j;
        const int end = q * (j + 1) < w ? q * (j + 1) + 1 : w;

        if (first >= end)
            continue;

        // A strip counts as changed when a full redraw is pending or any of its columns moved. top
        // and bottom collect its vertical extent, widened by the outline thickness.
        bool changed = redrawPending;
        float top = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::lowest();

        for (int i = first; i < end; ++i)
        {
            const auto y = curveY[(size_t) i];
            changed = changed || std::abs (y - drawnY[(size_t) i]) > moveThreshold;
            top = juce::jmin (top, y - outlineThickness);
            bottom = juce::jmax (bottom, y + outlineThickness);
        }

        const juce::Rectangle<float> box ((float) first, top, (float) (end - 1 - first), bottom - top);
        auto& stored = pieceAreas[(size_t) j];

        // Unchanged strips are skipped, and so are strips with neither an old nor a new area.
        if (! changed || (stored.isEmpty() && box.isEmpty()))
            continue;

        // The box is padded by 1 px at the sides and 3 px above and below, then rounded out to
        // whole pixels.
        const auto area = juce::Rectangle<float> (box.getX() - 1.0f, box.getY() - 3.0f,
                                                  juce::jmax (0.0f, box.getWidth() + 2.0f),
                                                  juce::jmax (0.0f, box.getHeight() + 6.0f))
                              .getSmallestIntegerContainer();

        if (stored.isEmpty())
        {
            repaint (area);
        }
        else if (stored.getX() == area.getX() && stored.getWidth() == area.getWidth() && stored.getY() == area.getY())
        {
            // With the same left edge, width and top, the old area is repainted as well only when
            // its height differs.
            repaint (area);

            if (stored.getHeight() != area.getHeight())
                repaint (stored);
        }
        else
        {
            // Otherwise both the new and the old areas are repainted, so the old curve gets
            // erased.
            repaint (area);
            repaint (stored);
        }

        // The stored area is the repainted one grown by a pixel above and below; the next pass
        // compares against it and repaints it.
        stored = area.withY (area.getY() - 1).withHeight (area.getHeight() + 2);
    }

    // The curve just evaluated becomes the painted reference for the next comparison.
    std::copy (curveY.begin(), curveY.end(), drawnY.begin());
    redrawPending = false;
}

void PlotLayer::resetCurve (bool repaintNow)
{
    // Filling drawnY with the bottom edge makes every column not at that edge count as moved, so
    // the strips holding the curve are repainted.
    drawnY.assign ((size_t) juce::jmax (0, getWidth()), (float) getHeight());
    recalculate();

    if (repaintNow)
        repaint();
}

juce::Range<int> PlotLayer::outlinePieceRange (int piece, int width)
{
    // For width 500, f = 100. Pieces 0 to 3 get [0,101), [100,201), [200,301) and [300,401), and
    // the last piece gets [400,499).
    const int f = width / outlinePieceCount;
    const int end = piece == outlinePieceCount - 1 ? width - 1 : f * (piece + 1) + 1;
    return { f * piece, end };
}

void PlotLayer::buildOutline (juce::Path& path, int from, int to) const
{
    path.clear();

    if (held || from < 0 || to > (int) curveY.size() || from >= to)
        return;

    // Neighbours outside [from, to) read edgeValue, so the last column of a piece looks bent and
    // keeps its point.
    const auto at = [&] (int x)
    { return x >= from && x < to ? curveY[(size_t) x] : edgeValue; };

    path.startNewSubPath ((float) from, curveY[(size_t) from] - 1.0f);

    for (int x = from + 1; x < to; ++x)
    {
        const auto y = curveY[(size_t) x];
        // bend is the change of slope at x. Only points where it exceeds bendTolerance are kept,
        // so a straight run shrinks to its end points.
        const auto bend = std::abs ((at (x - 1) - y) - (y - at (x + 1)));

        if (bend > bendTolerance)
            path.lineTo ((float) x, y - 1.0f);
    }
}

void PlotLayer::paint (juce::Graphics& g)
{
    const int w = getWidth();

    // Nothing is drawn until recalculate has sized curveY to the current width.
    if (! isVisible() || ! outlineEnabled || (int) curveY.size() != w || w < 2)
        return;

    const auto fw = (float) w;
    juce::ColourGradient fill (outlineColour.withAlpha (0.0f), 0.0f, 0.0f,
                               outlineColour.withAlpha (0.0f), fw, 0.0f, false);
    // The gradient is transparent at both ends and full colour between the two stops. For example,
    // width 400 with fades of 40 puts the stops at 0.1 and 0.9.
    fill.addColour (juce::jlimit (0.0, 1.0, fadeInWidth / (double) w), outlineColour);
    fill.addColour (juce::jlimit (0.0, 1.0, (w - fadeOutWidth) / (double) w), outlineColour);
    g.setGradientFill (fill);

    const juce::PathStrokeType stroke (outlineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    for (int piece = 0; piece < outlinePieceCount; ++piece)
    {
        auto& path = outlinePieces[(size_t) piece];
        const auto range = outlinePieceRange (piece, w);
        buildOutline (path, range.getStart(), range.getEnd());

        if (path.isEmpty())
            continue;

        // The stroke is written back into the piece's own path, reusing its reserved storage.
        stroke.createStrokedPath (path, path);
        g.fillPath (path);
    }
}
