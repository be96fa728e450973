/*
 * Checks the key-filter display alone and inside a panel window: where its plot and its two
 * frequency labels land at each scale, which row and stroke width a flat curve gets, when a scale
 * change rebuilds the curve, that only labels show before the first curve or when the plot is too
 * small, and how drags and resets move both values. The helpers read rendered snapshots.
 * labelExtents scans columns for near-white label ink, and strokeCoverage sums blue stroke alpha
 * down one column. feedCurve hands the display dB values on the shared key-curve frequencies.
 */
#include "product/KeyCurveFrequencies.h"
#include "product/editor/DisplayTestSupport.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

using namespace DisplayTest;

namespace
{
    // Inclusive first and last ink columns of one label, -1 while unset.
    struct Extent
    {
        int first = -1, last = -1;
        // Centre in pixel-edge coordinates: columns 30 to 33 give (30 + 33 + 1) / 2 = 32.
        double centre() const { return (first + last + 1) * 0.5; }
    };

    // Horizontal extents of the label text below the plot, left to right;
    // a gap of five empty columns separates two labels.
    std::vector<Extent> labelExtents (const juce::Image& image, int fromRow)
    {
        std::vector<Extent> extents;
        // Starting far left makes the first ink column always open a new extent, so back() below
        // always has an element.
        int lastInk = -100;

        for (int x = 0; x < image.getWidth(); ++x)
        {
            bool ink = false;
            // Looks from fromRow down, clamped at 0, and stops at the first label pixel in the
            // column.
            for (int y = juce::jmax (0, fromRow); y < image.getHeight() && ! ink; ++y)
                ink = isLabelPixel (image.getPixelAt (x, y));

            if (! ink)
                continue;

            // Ink at 20 and next at 26 leaves columns 21 to 25 empty, a gap of five, so 26 opens a
            // new label; ink at 25 would extend the old one.
            if (x - lastInk > 5)
                extents.push_back ({ x, x });

            extents.back().last = x;
            lastInk = x;
        }

        return extents;
    }

    // Stroke coverage of one pixel column: total alpha (the stroke width in
    // pixels) and the alpha-weighted centre in pixel-edge coordinates.
    struct Coverage
    {
        double width = 0, centre = 0;
    };

    Coverage strokeCoverage (const juce::Image& image, int x)
    {
        double sum = 0, moment = 0;
        // Scans every row of the image, so any blue pixel in the column counts, not only those
        // inside the plot.
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto c = image.getPixelAt (x, y);
            // Anti-aliased edges keep the stroke's hue; the white labels do not count.
            if (c.getAlpha() > 0 && c.getBlue() > c.getRed() + 30)
            {
                sum += c.getFloatAlpha();
                // Rows weigh at their centres, y + 0.5. Full alpha on rows 6 and 7 gives sum 2 and
                // moment 6.5 + 7.5 = 14, so the centre is 7.0, the edge between them.
                moment += c.getFloatAlpha() * (y + 0.5);
            }
        }
        // A centre of -1 marks a column with no stroke at all.
        return { sum, sum > 0 ? moment / sum : -1.0 };
    }

    void feedCurve (LowRelaxDisplay& display, const std::vector<double>& db)
    {
        // Takes dB values on the shared key-curve frequencies; both arrays must hold
        // keyCurvePointCount points.
        display.layer.setPoints (keyCurveFrequencies.data(), db.data(), keyCurvePointCount);
    }

    std::vector<double> flatCurve (double db)
    {
        return std::vector<double> ((size_t) keyCurvePointCount, db);
    }

    void layOut (LowRelaxDisplay& display, float scale, int width, int height)
    {
        // Bounds first, then scale, in the same order as Panel::setScale.
        display.setBounds (0, 0, width, height);
        display.setScale (scale);
    }
}

TEST (LowRelaxDisplay, LabelsSitCentredUnderFiftyAndFiveHundredHertz)
{
    struct Case
    {
        float scale;
        juce::Rectangle<int> plot;
        int centre50, centre500;
    };

    // Box centres worked out from the layout: box left = plot left + int (int (plot width
    // * axis fraction) - 0.5) - r(20), box width r(40).
    const std::vector<Case> cases {
        { 1.0f, { 5, 1, 90, 32 }, 32, 72 },
        { 1.25f, { 6, 1, 113, 40 }, 40, 91 },
        { 1.5f, { 8, 2, 135, 48 }, 49, 110 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("scale " + juce::String (c.scale));
        LowRelaxDisplay display;
        layOut (display, c.scale, r (99, c.scale), r (48, c.scale));

        // The plot child, the float plotArea and the curve layer must all agree, the layer filling
        // its parent from (0, 0).
        EXPECT_EQ (display.plot.getBounds(), c.plot);
        EXPECT_EQ (display.plotArea, c.plot.toFloat());
        EXPECT_EQ (display.layer.getBounds(), c.plot.withZeroOrigin());

        const auto image = render (display);
        // Label rows start r(4) above the plot's bottom; at 1.0 that is 1 + 32 - 4 = 29.
        const auto labels = labelExtents (image, c.plot.getBottom() - r (4, c.scale));
        ASSERT_EQ (labels.size(), 2u);
        EXPECT_NEAR (labels[0].centre(), c.centre50, 1.0);
        EXPECT_NEAR (labels[1].centre(), c.centre500, 1.0);
        // "500" is wider than "50".
        EXPECT_GT (labels[1].last - labels[1].first, labels[0].last - labels[0].first);
    }
}

TEST (LowRelaxDisplay, FlatCurveLiesOnItsDecibelRowWithTheScaledStroke)
{
    struct Case
    {
        float scale;
        double db;
        double row; // stroke centre, pixel edges, display coordinates
        double thickness;
    };

    // Row = plot top - dB * plot height / 48 - yOffset - 2, with yOffset
    // -8, -10, -13 and plot height 32, 40, 48 at the three scales.
    const std::vector<Case> cases {
        { 1.0f, 0.0, 1 + 6, 2 },
        { 1.0f, -24.0, 1 + 22, 2 },
        { 1.0f, -36.0, 1 + 30, 2 },
        { 1.25f, 0.0, 1 + 8, 3 },
        { 1.25f, -12.0, 1 + 18, 3 },
        { 1.25f, -24.0, 1 + 28, 3 },
        { 1.5f, 0.0, 2 + 11, 3 },
        { 1.5f, -12.0, 2 + 23, 3 },
        { 1.5f, -24.0, 2 + 35, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("scale " + juce::String (c.scale) + ", " + juce::String (c.db) + " dB");
        LowRelaxDisplay display;
        layOut (display, c.scale, r (99, c.scale), r (48, c.scale));
        feedCurve (display, flatCurve (c.db));

        EXPECT_EQ (display.layer.outlineThickness, (float) c.thickness);
        EXPECT_EQ (display.layer.outlineColour, juce::Colour (0xff0582ff));

        const auto image = render (display);
        // The plot's middle column, in display coordinates because the plot's bounds are relative
        // to the display.
        const int middle = display.plot.getBounds().getCentreX();
        const auto coverage = strokeCoverage (image, middle);
        // Total alpha equals the stroke width, within 0.15 px of anti-aliasing.
        EXPECT_NEAR (coverage.width, c.thickness, 0.15);
        EXPECT_NEAR (coverage.centre, c.row, 0.15);

        // Full colour in the middle, faded towards both ends.
        const auto core = image.getPixelAt (middle, (int) c.row);
        EXPECT_GT (core.getBlue(), 245);
        EXPECT_LT (core.getRed(), 20);
        // Two columns in from the left and the third from the right end (getRight is exclusive)
        // must carry under half the stroke.
        EXPECT_LT (strokeCoverage (image, display.plot.getX() + 2).width, 0.5 * c.thickness);
        EXPECT_LT (strokeCoverage (image, display.plot.getRight() - 3).width, 0.5 * c.thickness);
    }
}

TEST (LowRelaxDisplay, ScaleChangesRebuildTheCurveWhenTheStrokeChanges)
{
    LowRelaxDisplay display;
    layOut (display, 1.0f, 99, 48);
    feedCurve (display, flatCurve (-24.0));
    EXPECT_NEAR (strokeCoverage (render (display), 50).width, 2.0, 0.15);

    // 1.25: the stroke grows to 3 px, so the curve is rebuilt for the new
    // size at once, without a new curve.
    display.setBounds (0, 0, 124, 60);
    // The stroke goes from 2 to 3 px here, so the curve is rebuilt at once and the pending marker
    // is set for the owner.
    display.setScale (1.25f);
    EXPECT_TRUE (display.layoutPending);
    EXPECT_EQ (display.layer.outlineThickness, 3.0f);
    // One curve value per plot column: the plot is 113 wide at 1.25.
    EXPECT_EQ ((int) display.layer.curveY.size(), 113);
    auto coverage = strokeCoverage (render (display), 60);
    EXPECT_NEAR (coverage.width, 3.0, 0.15);
    // 1 + 28 is the -24 dB row at 1.25 from the flat-curve table.
    EXPECT_NEAR (coverage.centre, 1 + 28, 0.15);

    // The owner clears the marker and lays the display out again once the
    // next curve is in: the display's own layout leaves the marker alone.
    display.layoutPending = false;
    display.resized();
    // Two resizes each rerun the display's layout; the marker cleared above must stay clear
    // through both.
    display.setBounds (0, 0, 125, 61);
    display.setBounds (0, 0, 124, 60);
    EXPECT_FALSE (display.layoutPending);

    // 1.5: still 3 px, nothing is rebuilt until the next curve comes.
    display.setBounds (0, 0, 149, 72);
    // The stroke stays at 3 px, so nothing is rebuilt and the curve has to be fed again.
    display.setScale (1.5f);
    EXPECT_EQ (display.layer.outlineThickness, 3.0f);
    feedCurve (display, flatCurve (-24.0));
    coverage = strokeCoverage (render (display), 75);
    EXPECT_NEAR (coverage.width, 3.0, 0.15);
    // 2 + 35 is the -24 dB row at 1.5.
    EXPECT_NEAR (coverage.centre, 2 + 35, 0.15);

    // Back to 1.0: 2 px again.
    display.setBounds (0, 0, 99, 48);
    display.setScale (1.0f);
    feedCurve (display, flatCurve (-24.0));
    coverage = strokeCoverage (render (display), 50);
    EXPECT_NEAR (coverage.width, 2.0, 0.15);
    EXPECT_NEAR (coverage.centre, 1 + 22, 0.15);
}

TEST (LowRelaxDisplay, ShowsOnlyTheLabelsUntilTheFirstCurveArrives)
{
    LowRelaxDisplay display;
    layOut (display, 1.0f, 99, 48);

    auto countCurvePixels = [] (const juce::Image& image)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += isCurvePixel (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };

    // The curve layer stays hidden until the first curve arrives.
    EXPECT_FALSE (display.layer.isVisible());
    EXPECT_EQ (countCurvePixels (render (display)), 0);
    // Row 29 is r(4) above the plot's bottom at 1.0, as in the label test.
    EXPECT_EQ (labelExtents (render (display), 29).size(), 2u);

    // A 12 dB/oct key filter at 150 Hz: low at the left, near the top at the right.
    const auto curve = highPassDb (keyCurveFrequencies.data(), keyCurvePointCount, 150.0, 2);
    feedCurve (display, curve);
    EXPECT_TRUE (display.layer.isVisible());

    const auto image = render (display);
    EXPECT_GT (countCurvePixels (image), 60);

    // Plot left is 5 at 1.0, so these are 25 and 70 columns into the 90-wide plot.
    const auto left = strokeCoverage (image, 5 + 25);
    const auto right = strokeCoverage (image, 5 + 70);
    ASSERT_GT (left.width, 1.0);
    ASSERT_GT (right.width, 1.0);
    // Larger y is lower: the left point must sit more than 8 px below the right one.
    EXPECT_GT (left.centre, right.centre + 8.0);
    // 1 + 6 is the 0 dB row at 1.0 from the flat-curve table.
    EXPECT_NEAR (right.centre, 1 + 6, 1.0); // about 0 dB at 900 Hz
}

TEST (LowRelaxDisplay, TooSmallForAPlotStillDrawsTheLabels)
{
    struct Case
    {
        const char* name;
        float scale;
        int width, height;
    };

    // Each case is one pixel under the size its name gives.
    const std::vector<Case> cases {
        { "narrower than 9 px", 1.0f, 8, 48 },
        { "lower than 16 px", 1.0f, 99, 15 },
        { "lower than 20 px at 125 %", 1.25f, 124, 19 },
        { "narrower than 14 px at 150 %", 1.5f, 13, 72 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LowRelaxDisplay display;
        layOut (display, c.scale, c.width, c.height);
        EXPECT_TRUE (display.plot.getBounds().isEmpty());
        EXPECT_TRUE (display.plotArea.isEmpty());

        // A curve for an empty plot is taken without drawing anything.
        feedCurve (display, highPassDb (keyCurveFrequencies.data(), keyCurvePointCount, 100.0, 2));

        const auto image = render (display);
        int labelPixels = 0, curvePixels = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                labelPixels += isLabelPixel (image.getPixelAt (x, y)) ? 1 : 0;
                curvePixels += isCurvePixel (image.getPixelAt (x, y)) ? 1 : 0;
            }

        // More than five near-white pixels show that the labels are still drawn.
        EXPECT_GT (labelPixels, 5);
        EXPECT_EQ (curvePixels, 0);
    }
}

//==============================================================================
TEST (LowRelaxDisplayInAWindow, DraggingAnywhereOnTheControlMovesBothValues)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "needs an X display";

    Panel panel;
    auto& display = panel.lowRelax;
    // The reset point used by the alt-click and double-click cases.
    display.defaultX = 0.6;
    display.defaultY = 1.0 / 3.0;
    RecordingListener listener;
    // The listener is told of every change, start and end, with the display as sender.
    display.listeners.add (&listener);
    feedCurve (display, highPassDb (keyCurveFrequencies.data(), keyCurvePointCount, 120.0, 2));

    UiTestWindow window (panel);

    enum class Gesture
    {
        drag,
        doubleClick
    };
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // Panel coordinates at scale 1.0, with the display at (14, 67): 50 and 20 into the plot, and
    // 32 and 42 into the display, below the 50 Hz label's centre.
    const juce::Point<int> overCurve { 14 + 50, 67 + 20 }, overLabels { 14 + 32, 67 + 42 };

    struct Case
    {
        const char* name;
        double startX, startY;
        Gesture gesture;
        juce::Point<int> at, by;
        juce::ModifierKeys mods;
        double expectedX, expectedY;
        const char* notifications;
    };

    // Both axes move 0.005 per pixel and up raises Y. (100, -50) takes 0.3, 0.4 to 0.8, 0.65;
    // (200, 0) reaches 1.3 and clamps at 1; (0, 150) reaches -0.35 and clamps at 0. The alt-click
    // jumps to 0.6, 1/3 and a 20 px drag adds 0.1, giving 0.7.
    const std::vector<Case> cases {
        { "right and up over the curve", 0.3, 0.4, Gesture::drag, overCurve, { 100, -50 }, left, 0.8, 0.65, "start,change,end" },
        { "down and left from the labels", 0.5, 0.5, Gesture::drag, overLabels, { -40, 60 }, left, 0.3, 0.2, "start,change,end" },
        { "far right clamps at 1", 0.3, 0.4, Gesture::drag, overCurve, { 200, 0 }, left, 1.0, 0.4, "start,change,end" },
        { "far down clamps at 0", 0.3, 0.4, Gesture::drag, overCurve, { 0, 150 }, left, 0.3, 0.0, "start,change,end" },
        { "alt-click resets, the drag goes on from there", 0.1, 0.9, Gesture::drag, overCurve, { 20, 0 }, alt, 0.7, 1.0 / 3.0, "change,start,change,end" },
        { "double-click resets", 0.1, 0.9, Gesture::doubleClick, overCurve, {}, left, 0.6, 1.0 / 3.0, "start,end,start,end,change" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        display.setValueX ((float) c.startX);
        display.setValueY ((float) c.startY);
        listener.events.clear();
        // 400 ms keeps this case's first press from pairing with the last case's click.
        UiTestWindow::pump (400); // no double-click with the previous case

        if (c.gesture == Gesture::drag)
            window.drag (c.at, c.at + c.by, c.mods);
        else
            window.doubleClick (c.at, c.mods);

        EXPECT_NEAR (display.valueX, c.expectedX, 1e-6);
        EXPECT_NEAR (display.valueY, c.expectedY, 1e-6);
        EXPECT_EQ (listener.sequence(), juce::String (c.notifications));
        // The sender is the display itself, used as an XYSlider.
        EXPECT_EQ (listener.lastSender, &display);
    }
}
