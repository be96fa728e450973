#include "widgets/Plot.h"
#include "widgets/PlotLayer.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    // Counts its paints and collects the area each one covers.
    struct WatchedLayer : PlotLayer
    {
        void paint (juce::Graphics& g) override
        {
            ++paints;
            painted = painted.isEmpty() ? g.getClipBounds() : painted.getUnion (g.getClipBounds());
            PlotLayer::paint (g);
        }

        void forget()
        {
            paints = 0;
            painted = {};
        }

        int paints = 0;
        juce::Rectangle<int> painted;
    };

    struct PlotPanel : juce::Component
    {
        PlotPanel (int plotWidth, int plotHeight)
        {
            setSize (plotWidth + 20, plotHeight + 20);
            plot.layers.add (&layer);
            plot.addAndMakeVisible (layer);
            plot.setInterceptsMouseClicks (false, false);
            plot.setBounds (10, 10, plotWidth, plotHeight);
            addAndMakeVisible (plot);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1b1d20)); }

        Plot plot;
        WatchedLayer layer;
    };

    // The key filter's frequencies, 10 Hz to about 1679 Hz.
    std::vector<double> keyFrequencies()
    {
        std::vector<double> xs;
        for (int k = 0; k < 90; ++k)
            xs.push_back (10.0 * std::pow (10.0, k / 40.0));
        return xs;
    }

    // A high-pass magnitude in dB at those frequencies.
    std::vector<double> highPassDb (const std::vector<double>& xs, double corner, int order)
    {
        std::vector<double> ys;
        for (auto f : xs)
            ys.push_back (-10.0 * std::log10 (1.0 + std::pow (corner / f, 2.0 * order)));
        return ys;
    }

    // Set up as the key-filter display sets up its curve.
    void setUpAsKeyCurve (PlotLayer& layer)
    {
        layer.setRanges (-48.0f, 0.0f, 10.0f, 1678.0f);
        layer.setCentred (false);
        layer.yOffset = -8.0f;
        layer.fadeInWidth = layer.fadeOutWidth = 20;
        layer.outlineColour = juce::Colour (0xff0582ff);
        layer.outlineThickness = 2.0f;
        layer.resetCurve (false);
    }

    class PlotInWindow : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! UiTestWindow::displayAvailable())
                GTEST_SKIP() << "needs an X display";
        }

        void open (int plotWidth, int plotHeight)
        {
            panel = std::make_unique<PlotPanel> (plotWidth, plotHeight);
            window = std::make_unique<UiTestWindow> (*panel);
        }

        // Lets every pending paint happen, then starts counting afresh.
        void settle()
        {
            UiTestWindow::pump (150);
            panel->layer.forget();
        }

        void TearDown() override
        {
            window.reset();
            panel.reset();
        }

        std::unique_ptr<PlotPanel> panel;
        std::unique_ptr<UiTestWindow> window;
    };
}

TEST_F (PlotInWindow, UnchangedCurvePaintsNothingOnTheNextRefresh)
{
    open (403, 100);
    auto& layer = panel->layer;
    setUpAsKeyCurve (layer);

    const auto xs = keyFrequencies();
    auto ys = highPassDb (xs, 60.0, 2);
    layer.setPoints (xs.data(), ys.data(), 90);
    settle();

    // Refreshes bringing the same curve, in a fresh array as the refresh
    // converts it each time.
    for (int refresh = 0; refresh < 3; ++refresh)
    {
        auto again = highPassDb (xs, 60.0, 2);
        ys = again;
        layer.setPoints (xs.data(), ys.data(), 90);
        UiTestWindow::pump (60);
    }

    EXPECT_EQ (layer.paints, 0);

    // A moved corner is painted.
    ys = highPassDb (xs, 120.0, 2);
    layer.setPoints (xs.data(), ys.data(), 90);
    ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                          { return layer.paints > 0; }));
}

TEST_F (PlotInWindow, RepaintsOnlyTheStripsWhoseCurveMoved)
{
    // Row = value, columns 100 per unit of ln x; eight strips of 50 columns.
    // The curve lies on the bottom edge up to column 200, falls to mid-height
    // by column 300 and stays there. Raising the last point turns column 300
    // into a valley, whose flat tangent keeps the fall as it was.
    struct Case
    {
        const char* name;
        std::function<void (PlotLayer&, std::vector<double>& ys)> change;
        int firstColumn, lastColumn; // the painted area must lie within these
        bool mustReachLeftEdge;
    };

    const Case cases[] = {
        { "only the right end moves",
          [] (PlotLayer& l, std::vector<double>& ys)
          { ys[4] = 60.0; l.setPoints (l.xSource, ys.data(), 5); },
          299, 400, false },
        { "reset repaints where the curve is off the bottom edge",
          [] (PlotLayer& l, std::vector<double>&)
          { l.resetCurve (false); },
          199, 400, false },
        { "reset with every strip pending repaints the whole width",
          [] (PlotLayer& l, std::vector<double>&)
          { l.redrawPending = true; l.resetCurve (false); },
          -1, 400, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        open (400, 100);
        auto& layer = panel->layer;
        layer.setRanges (0.0f, 100.0f, 1.0f, std::exp (4.0f));
        layer.setCentred (false);
        layer.setNegated (false);
        layer.setYOffset (-1.0f);

        std::vector<double> xs, ys { 100, 100, 100, 50, 50 };
        for (int k = 0; k < 5; ++k)
            xs.push_back (std::exp ((double) k));

        layer.setPoints (xs.data(), ys.data(), 5);
        settle();

        c.change (layer, ys);
        ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return layer.paints > 0; }));
        UiTestWindow::pump (60);

        EXPECT_GE (layer.painted.getX(), c.firstColumn);
        EXPECT_LE (layer.painted.getRight(), c.lastColumn + 1);

        if (c.mustReachLeftEdge)
        {
            EXPECT_LE (layer.painted.getX(), 0);
        }

        window.reset();
        panel.reset();
    }
}

TEST_F (PlotInWindow, KeyCurveScreenshot)
{
    open (403, 100);
    setUpAsKeyCurve (panel->layer);

    const auto xs = keyFrequencies();
    const auto ys = highPassDb (xs, 80.0, 3);
    panel->layer.setPoints (xs.data(), ys.data(), 90);

    const auto image = window->snapshot();
    EXPECT_TRUE (UiTestWindow::writePng (image, UiTestWindow::buildFolderFile ("screenshots/plot-key-curve.png")));

    // The curve is drawn in its colour in the middle and fades out towards
    // the ends; the last column stays clear.
    const auto plotArea = panel->plot.getBounds();
    auto strongest = [&] (int column)
    {
        int best = 0;
        for (int y = plotArea.getY(); y < plotArea.getBottom(); ++y)
            best = juce::jmax (best, (int) image.getPixelAt (plotArea.getX() + column, y).getBlue());
        return best;
    };

    EXPECT_GT (strongest (200), 200);
    EXPECT_LT (strongest (1), strongest (40));
    EXPECT_LT (strongest (400), strongest (360));
    EXPECT_LT (strongest (402), 0x30);
}
