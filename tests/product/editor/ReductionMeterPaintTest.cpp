#include "ReductionMeterTestSupport.h"

#include "resources/EmbeddedResources.h"
#include "support/TextFit.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

#include <vector>

using namespace MeterTest;

namespace
{
    using Areas = std::vector<juce::Rectangle<int>>;

    Areas toVector (const juce::Array<juce::Rectangle<int>>& a) { return Areas (a.begin(), a.end()); }

    juce::Rectangle<int> unionOf (const juce::Array<juce::Rectangle<int>>& areas)
    {
        juce::Rectangle<int> u;
        for (auto a : areas)
            u = u.isEmpty() ? a : u.getUnion (a);
        return u;
    }
}

class ReductionMeterPaintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! UiTestWindow::displayAvailable())
            GTEST_SKIP() << "needs an X display with a window manager";
    }
};

TEST_F (ReductionMeterPaintTest, EachUpdateRepaintsOnlyTheBandsWhereAnEdgeMoved)
{
    struct Step
    {
        const char* name;
        float reductionDb;
        float makeUpDb;
        Areas barRequests; // in bar coordinates, as the bar receives them
        bool rulerRepainted;
        int updatesBefore = 0; // updates at the same values before the one checked
        int staleRows = 0;     // rows the screen may keep from before this update
    };

    struct Case
    {
        const char* name;
        int mode;
        int rangeIndex;
        std::vector<Step> steps;
    };

    // The bar is 30 x 183 px. Gain Reduction at index 3: 14 px per dB from
    // the top. Total Gain at index 3: 10 px per dB from the zero line at
    // 46.75 px, a 2 px tick around the level and the hold bar lifted 2 px.
    // Each band runs from the old to the new edge, one pixel wider each way.
    const std::vector<Case> cases {
        { "gain reduction", 0, 3, { { "bar and hold grow to 2 dB", 2.0f, 0.0f, { { 0, 0, 30, 29 }, { 0, 0, 30, 29 } }, false }, { "unchanged level", 2.0f, 0.0f, {}, false }, { "bar falls to 1.5 dB, hold stays", 1.5f, 0.0f, { { 0, 20, 30, 9 } }, false },
                                    // Edges are placed to whole pixels: a move within the same pixel
                                    // leaves only the shading of that edge (two rows with the rounded
                                    // corners) as it was.
                                    { "a move under half a pixel", 1.52f, 0.0f, {}, false, 0, 2 } } },
        { "total gain", 1, 3, { { "tick and hold follow 1 dB", 1.0f, 0.0f, { { 0, 45, 30, 12 }, { 0, 47, 30, 12 }, { 0, 46, 30, 12 } }, false }, { "unchanged level", 1.0f, 0.0f, {}, false }, { "a make-up change moves only the ruler", 1.0f, 3.0f, {}, true } } },
        // After 100 updates the min hold starts to rise: the lifted top edge
        // of the hold bar moves from 44.75 to 45.5 px.
        { "total gain min hold", 1, 3, { { "min hold rises after the hold time", 3.0f, 0.0f, { { 0, 44, 30, 3 } }, false, 100 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto display = makeDisplay (1.0f, c.mode, c.rangeIndex);
        UiTestWindow window (*display);

        auto* barRecorder = new PaintRecorder (display->meter);
        display->meter.setCachedComponentImage (barRecorder);
        auto* rulerRecorder = new PaintRecorder (display->meterScale);
        display->meterScale.setCachedComponentImage (rulerRecorder);

        // The first update after a layout redraws the bar from its full height.
        pushReduction (*display, 0.0f);
        EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return barRecorder->paintedAllRequested() && rulerRecorder->paintedAllRequested(); }));
        barRecorder->clear();
        rulerRecorder->clear();

        for (const auto& step : c.steps)
        {
            SCOPED_TRACE (step.name);

            for (int i = 0; i < step.updatesBefore; ++i)
                display->pushLevels (-step.reductionDb, -step.reductionDb, step.makeUpDb, -60.0, 0.0);

            EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                                  { return barRecorder->paintedAllRequested() && rulerRecorder->paintedAllRequested(); }));
            barRecorder->clear();
            rulerRecorder->clear();

            display->pushLevels (-step.reductionDb, -step.reductionDb, step.makeUpDb, -60.0, 0.0);
            EXPECT_EQ (toVector (barRecorder->requests), step.barRequests);
            EXPECT_EQ (! rulerRecorder->requests.isEmpty(), step.rulerRepainted);

            // Where nothing was asked for, nothing may come: a pause gives a
            // stray paint the time to show (a late one can only hide a fault).
            if (step.barRequests.empty())
                UiTestWindow::pump (60);
            else
                EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                                      { return barRecorder->paintedAllRequested(); }));

            if (step.barRequests.empty())
            {
                EXPECT_TRUE (barRecorder->paints.isEmpty());
            }
            else
            {
                EXPECT_FALSE (barRecorder->paints.isEmpty());
                const auto requested = unionOf (barRecorder->requests);
                for (auto painted : barRecorder->paints)
                    EXPECT_TRUE (requested.contains (painted)) << painted.toString() << " outside " << requested.toString();
            }

            // What the window shows after the partial repaints is what a full
            // repaint would show: no trace of an old edge is left behind.
            EXPECT_EQ (barRecorder->staleRows(), step.staleRows);

            barRecorder->clear();
            rulerRecorder->clear();
        }
    }
}

TEST_F (ReductionMeterPaintTest, RangeAndModeChangesRedrawTheWholeBar)
{
    auto display = makeDisplay (1.0f, 0, 2);
    UiTestWindow window (*display);
    auto* recorder = new PaintRecorder (display->meter);
    display->meter.setCachedComponentImage (recorder);
    UiTestWindow::pump (60);
    recorder->clear();
    const Areas whole { display->meter.getLocalBounds() };

    display->rangeIndex = 3;
    display->updateRange();
    EXPECT_EQ (toVector (recorder->requests), whole);
    EXPECT_EQ (display->meter.drawnBar, display->meter.getLocalBounds().toFloat());
    recorder->clear();

    display->updateRange();
    EXPECT_TRUE (recorder->requests.isEmpty()) << "same range, nothing moved";

    display->setMode (1, false);
    EXPECT_FALSE (recorder->requests.isEmpty());
    EXPECT_EQ (unionOf (recorder->requests), display->meter.getLocalBounds());
}

//==============================================================================
namespace
{
    // The meter's corner of the product panel: the panel picture behind two
    // meters side by side, one per view mode, as the editor places them.
    class MeterShowcase : public juce::Component
    {
    public:
        explicit MeterShowcase (float s) :
            scale (s)
        {
            const auto image = s == 1.25f  ? EmbeddedResources::background125_png
                               : s == 1.5f ? EmbeddedResources::background150_png
                                           : EmbeddedResources::background_png;
            const auto size = s == 1.25f  ? EmbeddedResources::background125_pngSize
                              : s == 1.5f ? EmbeddedResources::background150_pngSize
                                          : EmbeddedResources::background_pngSize;
            panel = juce::ImageCache::getFromMemory (image, size);

            for (auto* d : { &reduction, &totalGain })
            {
                addAndMakeVisible (*d);
                layOut (*d, s);
            }

            stripWidth = r (122, s);
            reduction.setTopLeftPosition (r (464, s) - r (444, s), r (20, s));
            totalGain.setTopLeftPosition (stripWidth + r (464, s) - r (444, s), r (20, s));
            setSize (2 * stripWidth, panel.getHeight());
        }

        void paint (juce::Graphics& g) override
        {
            for (int i = 0; i < 2; ++i)
            {
                juce::Graphics::ScopedSaveState state (g);
                g.reduceClipRegion (i * stripWidth, 0, stripWidth, getHeight());
                g.drawImageAt (panel, i * stripWidth - r (444, scale), 0);
            }
        }

        float scale;
        int stripWidth = 0;
        juce::Image panel;
        ReductionMeterDisplay reduction, totalGain;
    };

    // A vocal bus leaning into the compressor: a recent peak of 6.3 dB, now 4.2 dB.
    void playPhrase (ReductionMeterDisplay& d, float makeUp, float dryMix)
    {
        const float phrase[] = { 1.0f, 2.5f, 4.0f, 5.2f, 6.3f, 5.8f, 5.1f, 4.6f, 4.4f, 4.2f };
        for (auto db : phrase)
            d.pushLevels (-db, -(db * 0.8), makeUp, dryMix, 0.0);
    }
}

TEST_F (ReductionMeterPaintTest, ScreenshotsAtEveryScale)
{
    for (auto s : { 1.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (s);
        MeterShowcase showcase (s);
        ASSERT_TRUE (showcase.panel.isValid());

        showcase.reduction.rangeIndex = 2;
        showcase.reduction.updateRange();
        playPhrase (showcase.reduction, 4.0, -60.0);

        showcase.totalGain.setMode (1, false);
        showcase.totalGain.rangeIndex = 3;
        showcase.totalGain.updateRange();
        playPhrase (showcase.totalGain, 4.0, -18.0);
        playPhrase (showcase.totalGain, 4.0, -18.0);

        UiTestWindow window (showcase);
        const auto image = window.snapshot();
        const auto percent = juce::String (juce::roundToInt (s * 100.0f));
        // The ruler's numbers and the caption show whole. (The total-gain
        // ruler at this range cuts its top number at the display's edge.)
        EXPECT_EQ (TextFit::joined (TextFit::faults (showcase.reduction)), "");
        EXPECT_TRUE (UiTestWindow::writePng (image, UiTestWindow::buildFolderFile ("screenshots/reduction-meter-" + percent + ".png")));

        // The bar shows the reduction: blue from the top of the face to 4.2 dB.
        auto& bar = showcase.reduction.meter;
        const auto topLeft = bar.getBounds().getTopLeft() + showcase.reduction.getPosition();
        const auto barEnd = juce::roundToInt (4.2f * bar.pixelsPerDb);
        EXPECT_GT (image.getPixelAt (topLeft.x + bar.getWidth() / 2, topLeft.y + barEnd - 3).getBlue(), 200);
        EXPECT_LT (image.getPixelAt (topLeft.x + bar.getWidth() / 2, topLeft.y + juce::roundToInt (7.0f * bar.pixelsPerDb)).getBlue(), 40);
    }
}
