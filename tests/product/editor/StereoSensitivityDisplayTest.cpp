/*
 * Checks that the stereo sensitivity control draws the right cells of an embedded picture strip at
 * each UI scale, fades its two crescents and its disc with its x and y values, reacts in a real
 * window only to vertical drags, and repaints only its picture area. The helpers decode a strip
 * and build a control with given values. The tests then compare the rendered control with the
 * strip's cells placed at their positions, either by alpha totals and centroids or by mean alpha
 * at probe pixels. Probes come from exclusivePixels, which keeps only spots where one cell alone
 * is opaque, so each probe reads exactly one cell's opacity. The window tests skip when no display
 * is available.
 */
#include "product/editor/DisplayTestSupport.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

#include <array>

using namespace DisplayTest;

namespace
{
    namespace R = EmbeddedResources;

    // One picture of the strip: source is its rectangle inside the strip image and position is
    // where its top-left corner lands in the control. A fractional position such as 6.5 puts the
    // cell half a pixel off the grid.
    struct Cell
    {
        juce::Rectangle<int> source;
        juce::Point<float> position;
    };

    // One UI scale: the embedded PNG bytes and byte count, the strip's expected pixel size and its
    // three cells.
    struct StripCase
    {
        float scale;
        const char* data;
        int dataSize;
        int stripWidth, stripHeight;
        std::array<Cell, 3> cells; // left crescent, disc, right crescent
    };

    // The cell table of the pictures, per UI scale; any scale other than 1.25
    // and 1.5 draws the 1.0 pictures.
    const std::vector<StripCase>& stripCases()
    {
        // The 1.1 row repeats the 1.0 data to prove the fallback. Cell heights are not equal (1.0:
        // 36, 35, 36 in a 108-high strip; 1.5: 55, 50, 55, with the disc starting at 56), so every
        // rectangle is listed rather than computed from stripHeight.
        static const std::vector<StripCase> cases {
            { 1.0f, R::stereoSensitivity_png, R::stereoSensitivity_pngSize, 56, 108, { { { { 0, 0, 56, 36 }, { 18, 6 } }, { { 0, 36, 56, 35 }, { 21, 6.5f } }, { { 0, 72, 56, 36 }, { 24, 6 } } } } },
            { 1.25f, R::stereoSensitivity125_png, R::stereoSensitivity125_pngSize, 70, 135, { { { { 0, 0, 70, 45 }, { 22, 8 } }, { { 0, 45, 70, 45 }, { 26, 8.5f } }, { { 0, 90, 70, 45 }, { 30, 8 } } } } },
            { 1.5f, R::stereoSensitivity150_png, R::stereoSensitivity150_pngSize, 84, 162, { { { { 0, 0, 84, 55 }, { 27, 8 } }, { { 0, 56, 84, 50 }, { 32, 11 } }, { { 0, 110, 84, 55 }, { 36, 10 } } } } },
            { 1.1f, R::stereoSensitivity_png, R::stereoSensitivity_pngSize, 56, 108, { { { { 0, 0, 56, 36 }, { 18, 6 } }, { { 0, 36, 56, 35 }, { 21, 6.5f } }, { { 0, 72, 56, 36 }, { 24, 6 } } } } },
        };
        return cases;
    }

    // Holds the summed alpha and, once alphaMass has divided by it, the alpha-weighted centre.
    struct Mass
    {
        double total = 0, x = 0, y = 0;
    };

    // Alpha mass and its centre (pixel centres) of an image area, shifted by offset.
    Mass alphaMass (const juce::Image& image, juce::Rectangle<int> area, juce::Point<float> offset)
    {
        Mass m;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const double a = alpha (image, x, y);
                m.total += a;
                // Each pixel counts at its centre, hence the 0.5, and offset moves source
                // coordinates into control coordinates. For example, the top-left pixel of the 1.0
                // left crescent with offset (18, 6) counts at (18.5, 6.5).
                m.x += a * (x - area.getX() + 0.5 + offset.x);
                m.y += a * (y - area.getY() + 0.5 + offset.y);
            }
        // An all-transparent area leaves the centre at (0, 0) instead of dividing by zero.
        if (m.total > 0)
        {
            m.x /= m.total;
            m.y /= m.total;
        }
        return m;
    }

    juce::Image decode (const StripCase& c)
    {
        // Returns an invalid image when the bytes cannot be read; the first test asserts isValid
        // before using it.
        return juce::ImageFileFormat::loadFrom (c.data, (size_t) c.dataSize);
    }

    std::unique_ptr<StereoSensitivityDisplay> makeDisplay (float scale, double x, double y)
    {
        auto display = std::make_unique<StereoSensitivityDisplay>();
        display->setBounds (0, 0, r (99, scale), r (48, scale));
        display->setScale (scale);
        // The setters take float while the case tables keep double, hence the casts.
        display->setValueX ((float) x);
        display->setValueY ((float) y);
        return display;
    }

    // Alpha of cell i placed in the control at the display pixel (x, y),
    // taken from the strip at the nearest source pixels around it.
    float placedAlpha (const juce::Image& strip, const Cell& cell, int x, int y, int dx, int dy)
    {
        // Flooring places a cell with a half-pixel position (the disc's 6.5 maps to row 6); dx and
        // dy then shift the lookup to a neighbouring source pixel.
        const int sx = x - (int) std::floor (cell.position.x) + dx;
        const int sy = y - (int) std::floor (cell.position.y) + dy;
        // Anything outside the cell's own rectangle counts as transparent, so a lookup never reads
        // a neighbouring cell of the strip.
        if (sx < 0 || sy < 0 || sx >= cell.source.getWidth() || sy >= cell.source.getHeight())
            return 0.0f;
        return alpha (strip, cell.source.getX() + sx, cell.source.getY() + sy);
    }

    // Display pixels where cell i is fully opaque and no other cell reaches,
    // with a margin of a pixel (the disc sits half a pixel off the grid).
    std::vector<juce::Point<int>> exclusivePixels (const juce::Image& strip, const StripCase& c, size_t i, juce::Rectangle<int> bounds)
    {
        std::vector<juce::Point<int>> pixels;
        for (int y = 0; y < bounds.getHeight(); ++y)
            for (int x = 0; x < bounds.getWidth(); ++x)
            {
                // A pixel qualifies only if its whole 3x3 neighbourhood passes for all three
                // cells; ok ends the loops at the first failure.
                bool ok = true;
                for (int dy = -1; dy <= 1 && ok; ++dy)
                    for (int dx = -1; dx <= 1 && ok; ++dx)
                        for (size_t j = 0; j < 3 && ok; ++j)
                        {
                            const float a = placedAlpha (strip, c.cells[j], x, y, dx, dy);
                            // Any partial alpha fails, so antialiased edges never become probes.
                            ok = j == i ? a >= 1.0f : a <= 0.0f;
                        }
                if (ok)
                    pixels.push_back ({ x, y });
            }
        return pixels;
    }
}

// With only one cell visible, the rendered control must match that cell of the strip within 1% of
// total alpha and 0.2 px of centroid, at every listed scale.
TEST (StereoSensitivityDisplay, DrawsTheCellsOfTheStripForItsScale)
{
    // Balance and weight that leave exactly one cell visible.
    struct Alone
    {
        double x, y;
    };
    // Left crescent only at (0, 0.7), disc only at (0.5, 0), right crescent only at (1, 0.3),
    // matching "all left", "balanced, no weight" and "all right" in the next test.
    const std::array<Alone, 3> alone { { { 0.0, 0.7 }, { 0.5, 0.0 }, { 1.0, 0.3 } } };

    for (const auto& c : stripCases())
    {
        const auto strip = decode (c);
        ASSERT_TRUE (strip.isValid());
        EXPECT_EQ (strip.getWidth(), c.stripWidth);
        EXPECT_EQ (strip.getHeight(), c.stripHeight);

        for (size_t i = 0; i < 3; ++i)
        {
            SCOPED_TRACE ("scale " + juce::String (c.scale) + ", cell " + juce::String ((int) i));
            const auto display = makeDisplay (c.scale, alone[i].x, alone[i].y);
            const auto image = render (*display);

            // The expected mass is the cell's source area shifted to its position. The drawn mass
            // covers the whole render with no offset, so any stray drawing elsewhere also shifts
            // it.
            const auto expected = alphaMass (strip, c.cells[i].source, c.cells[i].position);
            const auto drawn = alphaMass (image, image.getBounds(), {});
            // A nearly empty cell would make the 1% tolerance meaningless, so each cell must carry
            // more than 100 units of alpha.
            ASSERT_GT (expected.total, 100.0);
            EXPECT_NEAR (drawn.total, expected.total, 0.01 * expected.total);
            EXPECT_NEAR (drawn.x, expected.x, 0.2);
            EXPECT_NEAR (drawn.y, expected.y, 0.2);
        }
    }
}

// At scale 1.0, the mean alpha over each cell's exclusive probes must equal the listed opacity
// within 0.02. The full-weight case leaning left shows the left crescent capping at 1 rather than
// exceeding it.
TEST (StereoSensitivityDisplay, CrescentsFadeWithTheWeightAndFollowTheBalance)
{
    struct Case
    {
        const char* name;
        double x, y;
        std::array<float, 3> opacity; // left crescent, disc, right crescent
    };

    const std::vector<Case> cases {
        { "balanced, no weight: the disc alone", 0.5, 0.0, { 0.0f, 1.0f, 0.0f } },
        { "balanced, full weight: all three", 0.5, 1.0, { 1.0f, 1.0f, 1.0f } },
        { "balanced, some weight", 0.5, 0.4, { 0.4f, 1.0f, 0.4f } },
        { "all left", 0.0, 0.6, { 1.0f, 0.0f, 0.0f } },
        { "all right", 1.0, 0.3, { 0.0f, 0.0f, 1.0f } },
        { "leaning left", 0.25, 0.5, { 0.875f, 0.5f, 0.25f } },
        { "leaning left, full weight: the crescent cannot pass opaque", 0.25, 1.0, { 1.0f, 0.5f, 0.5f } },
        { "leaning right", 0.75, 0.5, { 0.25f, 0.5f, 0.875f } },
    };

    // All cases render at scale 1.0, so the probes are built once from the 1.0 strip.
    const auto& c1 = stripCases().front();
    const auto strip = decode (c1);
    const juce::Rectangle<int> bounds (0, 0, 99, 48);

    std::array<std::vector<juce::Point<int>>, 3> probes;
    for (size_t i = 0; i < 3; ++i)
    {
        probes[i] = exclusivePixels (strip, c1, i, bounds);
        // More than ten probes per cell keep the mean from resting on a few pixels and rule out
        // the division by zero an empty list would cause.
        ASSERT_GT (probes[i].size(), 10u) << "cell " << i;
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto display = makeDisplay (1.0f, c.x, c.y);
        const auto image = render (*display);

        for (size_t i = 0; i < 3; ++i)
        {
            double sum = 0;
            for (auto p : probes[i])
                sum += alpha (image, p.x, p.y);
            EXPECT_NEAR (sum / (double) probes[i].size(), c.opacity[i], 0.02) << "cell " << i;
        }
    }
}

//==============================================================================
TEST (StereoSensitivityDisplayInAWindow, OnlyVerticalDragsMoveItAndThePictureStaysBalanced)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "needs an X display";

    Panel panel;
    auto& display = panel.stereo;
    // As the product editor sets it up: y only, reset to the centre.
    display.xEnabled = false;
    display.defaultX = 0.5;
    display.defaultY = 0.8;
    RecordingListener listener;
    display.listeners.add (&listener);

    UiTestWindow window (panel);
    const juce::Point<int> centre { 14 + 50, 191 + 24 };

    const auto& c1 = stripCases().front();
    const auto strip = decode (c1);
    // Only the crescents are probed: with x held at 0.5 their opacity equals y, as "balanced, some
    // weight" (0.4 to 0.4) shows, so their mean alpha can be checked against expectedY.
    const auto leftProbes = exclusivePixels (strip, c1, 0, display.getLocalBounds());
    const auto rightProbes = exclusivePixels (strip, c1, 2, display.getLocalBounds());
    ASSERT_FALSE (leftProbes.empty());
    ASSERT_FALSE (rightProbes.empty());

    auto meanAlpha = [] (const juce::Image& image, const std::vector<juce::Point<int>>& probes)
    {
        double sum = 0;
        for (auto p : probes)
            sum += alpha (image, p.x, p.y);
        // Divides by the probe count, which the two ASSERT_FALSE checks above keep non-zero.
        return sum / (double) probes.size();
    };

    struct Case
    {
        const char* name;
        double startY;
        juce::Point<int> by;
        bool doubleClick;
        double expectedY;
    };

    // The drag rows agree on 1/200 of the range per pixel, with upward movement raising the value.
    // Moving 100 px up takes 0.2 to 0.7, moving 40 px down takes 0.5 to 0.3, and moving 100 px
    // down from 0.2 would reach -0.3, which clamps to 0. Horizontal components change nothing.
    const std::vector<Case> cases {
        { "sideways does nothing to the picture", 0.2, { 120, 0 }, false, 0.2 },
        { "up raises the weight", 0.2, { 0, -100 }, false, 0.7 },
        { "diagonal moves only the weight", 0.5, { -80, 40 }, false, 0.3 },
        { "far down clamps at 0", 0.2, { 30, 100 }, false, 0.0 },
        { "double-click resets", 0.1, {}, true, 0.8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from its own values and an empty event list, so no result carries over
        // from the previous gesture.
        display.setValueX (0.5f);
        display.setValueY ((float) c.startY);
        listener.events.clear();
        // A press right after the last case's would count as its double-click.
        window.letDoubleClickTimeLapse();
        UiTestWindow::pump (0);

        if (c.doubleClick)
            window.doubleClick (centre);
        else
            window.drag (centre, centre + c.by);

        // The exact comparison holds even for drags with a sideways component.
        EXPECT_EQ (display.valueX, 0.5);
        EXPECT_NEAR (display.valueY, c.expectedY, 1e-6);
        EXPECT_TRUE (listener.events.contains ("change"));

        const auto image = render (display);
        // Checking the picture as well as the value shows that the control redrew with the new
        // weight.
        EXPECT_NEAR (meanAlpha (image, leftProbes), c.expectedY, 0.02);
        EXPECT_NEAR (meanAlpha (image, rightProbes), c.expectedY, 0.02);
    }
}

// After the first full paint, a change of y and then of x must each trigger a non-empty repaint
// clipped inside the picture area.
TEST (StereoSensitivityDisplayInAWindow, ANewValueRepaintsOnlyThePictureArea)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "needs an X display";

    Panel panel;
    UiTestWindow window (panel);
    // The window's first picture, whole, before anything changes.
    ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                          { return panel.paintCount > 0; }));
    // Lets the first round of painting settle, so the next counted paint belongs to the change.
    UiTestWindow::pump (100);

    // The control's bounds inset by 15 px left and right and 5 px top and bottom, moved into panel
    // coordinates.
    const auto pictureArea = juce::Rectangle<int> (15, 5, 99 - 30, 48 - 10) + panel.stereo.getPosition();

    for (auto change : { 0, 1 })
    {
        SCOPED_TRACE (change == 0 ? "y" : "x");
        const int before = panel.paintCount;

        if (change == 0)
            panel.stereo.setValueY (0.9f);
        else
            panel.stereo.setValueX (0.3f);

        ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return panel.paintCount > before; }));
        // Keeps pumping after the first new paint so lastClip reflects the whole repaint before it
        // is checked.
        UiTestWindow::pump (50);
        EXPECT_TRUE (pictureArea.contains (panel.lastClip)) << panel.lastClip.toString();
        EXPECT_FALSE (panel.lastClip.isEmpty());
    }
}
