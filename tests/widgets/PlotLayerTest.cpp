/*
 * Unit tests for PlotLayer, Plot and PlotLayerBase that run without a window. Each test feeds
 * point sets through setPoints and reads the layer's public state directly: the per-column curveY,
 * the kept knots and tangents, the outline paths, and the heap allocations a call makes.
 * MappedLayer fixes a mapping simple enough that expected curve values can be worked out by hand.
 * recalculate and buildOutline are called explicitly where a test needs the curve or the outline
 * without painting, and paintEntireComponent is used where the outline pieces must be built.
 */
#include "widgets/Plot.h"
#include "widgets/PlotLayer.h"
#include "support/HeapAllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    // With the x range set below to 1 .. e^4, these 400 columns span ln x from 0 to 4, which gives
    // the 100 columns per log unit the tests assume.
    constexpr int width = 400;
    constexpr int height = 100;

    // A layer whose pixel rows are the plain values (row = value) and whose
    // columns are 100 per unit of ln x, starting at ln x = 0, so knots at
    // x = e^k sit on columns 100 k.
    struct MappedLayer
    {
        MappedLayer()
        {
            layer.setBounds (0, 0, width, height);
            // The x limits 1 and e^4 make logXMin 0 and logXMax 4. The y range of 0 .. height,
            // with no centring, no negation and an offset of -1, is the setting the row = value
            // mapping rests on.
            layer.setRanges (0.0f, (float) height, 1.0f, std::exp (4.0f));
            layer.setCentred (false);
            layer.setNegated (false);
            layer.setYOffset (-1.0f);
        }

        // The axis position of a column, as the layer computes it.
        float axisAt (int column) const
        {
            // Inverts the column mapping, where the pixels per log unit are width / (logXMax -
            // logXMin). For example, column 250 gives 250 / (400 / 4) + 0 = 2.5. It uses float
            // arithmetic so that expected values round the same way the layer's own do.
            return (float) column / ((float) width / (layer.logXMax - layer.logXMin)) + layer.logXMin;
        }

        PlotLayer layer;
    };

    // Returns x = e^0, e^1, ... e^(count-1), so with MappedLayer the knots land on columns 0, 100,
    // 200, and so on.
    std::vector<double> knotsAtWholeLogs (int count)
    {
        std::vector<double> xs;
        for (int k = 0; k < count; ++k)
            xs.push_back (std::exp ((double) k));
        return xs;
    }

    // Used only to build invalid point sets in BadPointSetLeavesTheKeptCurveIntact.
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
}

// A new layer stays held and hidden until its first points arrive. Until then recalculate yields
// no curve and buildOutline yields no path. After setPoints, held is cleared, the layer is shown
// and curveY has one value per column.
TEST (PlotLayer, DrawsNothingBeforeTheFirstPoints)
{
    MappedLayer m;
    EXPECT_TRUE (m.layer.held);
    EXPECT_FALSE (m.layer.isVisible());

    m.layer.recalculate();
    EXPECT_TRUE (m.layer.curveY.empty());

    juce::Path outline;
    m.layer.buildOutline (outline, 0, width);
    EXPECT_TRUE (outline.isEmpty());

    const auto xs = knotsAtWholeLogs (4);
    const std::vector<double> ys { 10, 20, 30, 40 };
    m.layer.setPoints (xs.data(), ys.data(), 4);

    EXPECT_FALSE (m.layer.held);
    EXPECT_TRUE (m.layer.isVisible());
    EXPECT_EQ ((int) m.layer.curveY.size(), width);
}

TEST (PlotLayer, CurveFollowsTheSplineThroughItsPoints)
{
    struct Case
    {
        const char* name;
        std::vector<double> ys;
    };

    // Points on a straight line in ln x give that line everywhere, including
    // the extrapolation before the first and after the last point.
    const Case lines[] = {
        { "rising line", { 10, 30, 50 } },
        { "falling line", { 80, 60, 40, 20 } },
        { "flat", { 42, 42 } },
    };

    for (const auto& c : lines)
    {
        SCOPED_TRACE (c.name);
        MappedLayer m;
        // Knots from ln x = 0.5 on, so the first columns lie before them.
        std::vector<double> xs;
        for (size_t k = 0; k < c.ys.size(); ++k)
            xs.push_back (std::exp (0.5 + (double) k));

        m.layer.setPoints (xs.data(), c.ys.data(), (int) c.ys.size());
        // The knots lie one log unit apart, so the step between the first two values is the slope
        // per unit of ln x. For the rising line at column 0 the expected value is 10 + 20 * (0 -
        // 0.5) = 0, which is a point before the first knot.
        const double slope = c.ys[1] - c.ys[0];

        // Samples every seventh column, which covers the stretch before the first knot at column
        // 50 and the stretch after the last knot.
        for (int i = 0; i < width; i += 7)
            EXPECT_NEAR (m.layer.curveY[(size_t) i], c.ys[0] + slope * (m.axisAt (i) - 0.5), 1.0e-3) << "column " << i;
    }

    // A curved set passes through every point.
    MappedLayer m;
    const auto xs = knotsAtWholeLogs (4);
    const std::vector<double> ys { 5, 60, 20, 90 };
    m.layer.setPoints (xs.data(), ys.data(), 4);

    // Knot k sits on column 100 k, so the curve must pass within 0.01 of ys[k] at that column.
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (m.layer.curveY[(size_t) k * 100], ys[(size_t) k], 1.0e-2) << "point " << k;
}

TEST (PlotLayer, MonotonePointsGiveAMonotoneCurveAndPeaksAreFlat)
{
    struct Case
    {
        const char* name;
        std::vector<double> ys;
        int peak; // index of a local maximum, -1 for none
    };

    // Averaged slopes alone would dip below 0 before the jump and rise
    // above 10.2 after it.
    const Case cases[] = {
        { "rising step", { 0, 0.1, 10, 10.1, 10.2 }, -1 },
        { "falling step", { 10.2, 10.1, 10, 0.1, 0 }, -1 },
        { "peak", { 0, 5, 10, 5, 0 }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MappedLayer m;
        const int n = (int) c.ys.size();
        std::vector<double> xs;
        for (int k = 0; k < n; ++k)
            xs.push_back (std::exp (k * 0.75));

        m.layer.setPoints (xs.data(), c.ys.data(), n);

        // Only the columns between the first and the last point.
        const int last = (int) std::floor ((n - 1) * 0.75 * 100.0);
        const auto& y = m.layer.curveY;

        for (int k = 0; k + 1 < n; ++k)
        {
            // Columns of segment k run from ceil(75 k) to floor(75 (k + 1)), capped at last. For
            // example, k = 3 gives columns 225 .. 300.
            const int from = (int) std::ceil (k * 75.0), to = juce::jmin (last, (int) std::floor ((k + 1) * 75.0));
            // The curve must stay between the segment's two end values, with 1e-4 of slack for
            // float rounding.
            const auto low = (float) juce::jmin (c.ys[(size_t) k], c.ys[(size_t) k + 1]) - 1.0e-4f;
            const auto high = (float) juce::jmax (c.ys[(size_t) k], c.ys[(size_t) k + 1]) + 1.0e-4f;
            const bool rising = c.ys[(size_t) k + 1] >= c.ys[(size_t) k];

            for (int i = from; i <= to; ++i)
            {
                EXPECT_GE (y[(size_t) i], low) << "column " << i;
                EXPECT_LE (y[(size_t) i], high) << "column " << i;

                // Each column must not step against the segment's direction, which means no
                // overshoot inside a segment.
                if (i > from)
                {
                    EXPECT_TRUE (rising ? y[(size_t) i] >= y[(size_t) i - 1] - 1.0e-4f
                                        : y[(size_t) i] <= y[(size_t) i - 1] + 1.0e-4f)
                        << "column " << i;
                }
            }
        }

        if (c.peak >= 0)
        {
            // The tangent at a local maximum must be exactly zero, so the curve is flat at the
            // peak.
            EXPECT_EQ (m.layer.tangent[(size_t) c.peak], 0.0);
        }
    }
}

TEST (PlotLayer, FewerThanTwoPointsGiveAFlatCurveAtZero)
{
    const double xs[] = { 100.0 };
    const double ys[] = { 7.0 };

    for (int count : { 0, 1 })
    {
        SCOPED_TRACE (count);
        MappedLayer m;
        // Both counts must still give a full-width curve at zero, and the layer must be shown
        // rather than held hidden.
        m.layer.setPoints (xs, ys, count);

        ASSERT_EQ ((int) m.layer.curveY.size(), width);
        for (auto y : m.layer.curveY)
            ASSERT_EQ (y, 0.0f);

        EXPECT_TRUE (m.layer.isVisible());
    }
}

TEST (PlotLayer, BadPointSetLeavesTheKeptCurveIntact)
{
    struct Case
    {
        const char* name;
        std::vector<double> xs, ys;
    };

    const Case cases[] = {
        { "NaN value", { 1, 3, 9, 27 }, { 1, 2, notANumber, 4 } },
        { "NaN position", { 1, notANumber, 9, 27 }, { 1, 2, 3, 4 } },
        { "value of 1e5", { 1, 3, 9, 27 }, { 1, 2, 100000.0, 4 } },
        { "value of -1e5", { 1, 3, 9, 27 }, { 1, -100000.0, 3, 4 } },
        { "infinite value", { 1, 3, 9, 27 }, { 1, 2, -infinity, 4 } },
        { "position of 1e5", { 1, 100000.0, 200000.0, 300000.0 }, { 1, 2, 3, 4 } },
        { "position 0", { 0, 3, 9, 27 }, { 1, 2, 3, 4 } },
        { "negative position", { -1, 3, 9, 27 }, { 1, 2, 3, 4 } },
        { "repeated position", { 1, 3, 3, 27 }, { 1, 2, 3, 4 } },
        { "falling positions", { 1, 9, 3, 27 }, { 1, 2, 3, 4 } },
    };

    // Every case is bad within its first three points as well.
    for (bool sameCount : { true, false })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (sameCount ? ", same count" : ", other count"));
            MappedLayer m;
            const auto goodXs = knotsAtWholeLogs (5);
            const std::vector<double> goodYs { 10, 50, 30, 70, 20 };
            m.layer.setPoints (goodXs.data(), goodYs.data(), 5);

            // Snapshot of the kept state, taken so it can be compared after the rejected call.
            const auto pointX = m.layer.pointX, pointY = m.layer.pointY, tangent = m.layer.tangent;
            const auto curve = m.layer.curveY;

            // With a count of 3, only the first three entries are passed.
            m.layer.setPoints (c.xs.data(), c.ys.data(), sameCount ? 4 : 3);

            EXPECT_EQ (m.layer.pointX, pointX);
            EXPECT_EQ (m.layer.pointY, pointY);
            EXPECT_EQ (m.layer.tangent, tangent);
            // The layer still reads the good arrays, so it did not adopt the rejected source.
            EXPECT_EQ (m.layer.xSource, goodXs.data());
            EXPECT_EQ (m.layer.pointCount, 5);

            // The kept curve is still drawn the same.
            m.layer.recalculate();
            // Recalculating from the kept knots must reproduce the old curve exactly.
            EXPECT_EQ (m.layer.curveY, curve);
        }
    }
}

TEST (PlotLayer, NewPositionsWithEqualValuesGetNewTangents)
{
    MappedLayer m;
    const std::vector<double> ys { 10, 50, 30, 70 };
    const auto first = knotsAtWholeLogs (4);
    m.layer.setPoints (first.data(), ys.data(), 4);

    // Same values, positions squeezed towards the left: the curve must change shape.
    std::vector<double> second;
    for (int k = 0; k < 4; ++k)
        second.push_back (std::exp (k * 0.5));

    // A layer given only the second set serves as the reference. The reused layer must match it
    // exactly, which shows its tangents are recomputed when the positions change even though the
    // values stay the same.
    MappedLayer fresh;
    fresh.layer.setPoints (second.data(), ys.data(), 4);
    m.layer.setPoints (second.data(), ys.data(), 4);

    EXPECT_EQ (m.layer.tangent, fresh.layer.tangent);
    EXPECT_EQ (m.layer.curveY, fresh.layer.curveY);
}

TEST (PlotLayer, OutlinePiecesShareOneColumnAndLeaveTheLastOut)
{
    struct Case
    {
        int width;
        std::vector<juce::Range<int>> pieces;
    };

    const Case cases[] = {
        { 403, { { 0, 81 }, { 80, 161 }, { 160, 241 }, { 240, 321 }, { 320, 402 } } },
        { 400, { { 0, 81 }, { 80, 161 }, { 160, 241 }, { 240, 321 }, { 320, 399 } } },
        { 99, { { 0, 20 }, { 19, 39 }, { 38, 58 }, { 57, 77 }, { 76, 98 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);

        // A flat curve is one straight line per piece, so each drawn piece
        // spans exactly the columns it covers.
        PlotLayer layer;
        // Every piece is checked, so the cases pick widths that do not divide evenly (403, 99) as
        // well as one that does (400).
        layer.setBounds (0, 0, c.width, 50);
        layer.setRanges (-10.0f, 10.0f, 10.0f, 1000.0f);
        const double xs[] = { 10.0, 1000.0 };
        const double ys[] = { 0.0, 0.0 };
        layer.setPoints (xs, ys, 2);

        juce::Image image (juce::Image::ARGB, c.width, 50, true);
        juce::Graphics g (image);
        // Painting into an image is what fills outlinePieces, which are read below.
        layer.paintEntireComponent (g, false);

        for (int p = 0; p < PlotLayer::outlinePieceCount; ++p)
        {
            SCOPED_TRACE (p);
            // Consecutive ranges overlap by one column, e.g. {0, 81} and {80, 161}. The last range
            // ends at width - 1, so the rightmost column is never drawn: for width 400 it stops at
            // 399.
            const auto expected = c.pieces[(size_t) p];
            EXPECT_EQ (PlotLayer::outlinePieceRange (p, c.width), expected);

            const auto bounds = layer.outlinePieces[(size_t) p].getBounds();
            EXPECT_FLOAT_EQ (bounds.getX(), (float) expected.getStart());
            // A range end is exclusive, so the drawn path must end one column before it.
            EXPECT_FLOAT_EQ (bounds.getRight(), (float) expected.getEnd() - 1.0f);
        }
    }
}

TEST (PlotLayer, OutlineKeepsOnlyTheBends)
{
    // Two straight stretches meeting in a corner: the outline is the corner
    // and the two ends, one pixel above the curve.
    PlotLayer layer;
    layer.setBounds (0, 0, 11, 50);
    // held is cleared by hand so that buildOutline works from the hand-written curveY without
    // going through setPoints.
    layer.held = false;
    layer.curveY = { 10, 11, 12, 13, 14, 15, 14, 13, 12, 11, 10 };

    juce::Path outline;
    layer.buildOutline (outline, 0, 11);

    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (outline); it.next();)
        points.push_back ({ it.x1, it.y1 });

    // Each kept point lies one above its curve value: 10 becomes 9 and 15 becomes 14. The
    // collinear points between them are dropped.
    const std::vector<juce::Point<float>> expected { { 0, 9 }, { 5, 14 }, { 10, 9 } };
    EXPECT_EQ (points, expected);
}

TEST (PlotLayer, RepeatedPointsFromTheSameSourceAllocateNothing)
{
    struct Case
    {
        const char* name;
        bool changeValues;
    };

    const Case cases[] = {
        { "same values", false },
        { "new values every time", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Plot plot;
        PlotLayer layer;
        plot.layers.add (&layer);
        plot.addAndMakeVisible (layer);
        plot.setSize (99, 32);
        // These are the same ranges the key-filter curve uses in PlotInWindowTest.
        layer.setRanges (-48.0f, 0.0f, 10.0f, 1678.0f);

        std::vector<double> xs, ys;
        for (int k = 0; k < 90; ++k)
        {
            xs.push_back (10.0 * std::pow (10.0, k / 40.0));
            ys.push_back (-40.0 * std::exp (-k / 10.0));
        }

        // This first call may allocate buffers. The later calls reuse the same xs pointer and
        // count, and they must reuse those buffers.
        layer.setPoints (xs.data(), ys.data(), 90);

        HeapAllocationCounter::Watch watch;
        for (int round = 0; round < 20; ++round)
        {
            // Changes one value per round, so every call inside the watch sees new values.
            if (c.changeValues)
                ys[(size_t) round] += 3.0;

            layer.setPoints (xs.data(), ys.data(), 90);
        }

        EXPECT_EQ (watch.allocations(), 0);
        EXPECT_EQ (watch.frees(), 0);
    }
}

TEST (Plot, KeepsEveryLayerItsOwnSize)
{
    Plot plot;
    PlotLayer a, b;
    plot.layers.add (&a);
    plot.layers.add (&b);
    plot.addAndMakeVisible (a);
    plot.addAndMakeVisible (b);
    plot.setBounds (5, 1, 90, 32);

    // Each layer gets the plot's full local area at the origin, whatever the plot's own position
    // (5, 1).
    for (auto* layer : { &a, &b })
        EXPECT_EQ (layer->getBounds(), juce::Rectangle<int> (0, 0, 90, 32));
}

TEST (PlotLayerBase, RangesKeepTheirLogarithmsAndDimmingItsOpacity)
{
    PlotLayerBase layer;
    // These are the defaults before any setRanges: the logs of 9 and 44000.
    EXPECT_FLOAT_EQ (layer.logXMin, std::log (9.0f));
    EXPECT_FLOAT_EQ (layer.logXMax, std::log (44000.0f));

    layer.setRanges (-48.0f, 0.0f, 10.0f, 1678.0f);
    EXPECT_FLOAT_EQ (layer.logXMin, std::log (10.0f));
    EXPECT_FLOAT_EQ (layer.logXMax, std::log (1678.0f));

    // Dimming sets the opacity to 0.3 and undimming sets it back to 1.0.
    layer.setDimmed (true);
    EXPECT_FLOAT_EQ (layer.dimmedOpacity, 0.3f);
    layer.setDimmed (false);
    EXPECT_FLOAT_EQ (layer.dimmedOpacity, 1.0f);
}
