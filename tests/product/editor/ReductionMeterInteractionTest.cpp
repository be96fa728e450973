/*
 * Drives the meter panel inside a real window with clicks, wheel turns and pointer moves. It then
 * checks the range index, the mode, the announced messages and the painted pixels. pointAt maps a
 * named spot to panel coordinates at any scale with the support's rounding. MeterWindow builds a
 * panel, opens it in a UiTestWindow and pushes a starting reduction. It then confirms the range
 * did not move and drains the set-up messages, so each case counts only its own. Every test skips
 * itself when no X display is available.
 */
#include "ReductionMeterTestSupport.h"

#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

#include <vector>

using namespace MeterTest;

namespace
{
    enum class Spot
    {
        upperHalf,
        lowerHalf,
        caption,
        besideMeter
    };

    // Where a person would point, in panel coordinates at scale s. The meter
    // area (ruler and bar) spans y 50 to 238 at 100%, its middle at 144.
    juce::Point<int> pointAt (Spot spot, float s)
    {
        // At 100% x 50 lies in the bar (x 38 to 68), and y 80 and y 220 lie above and below the
        // middle at 144. x 76 falls between the bar's right edge and the 82 px panel edge, and y
        // 22 is in the caption above the meter area.
        switch (spot)
        {
            case Spot::upperHalf: return { r (50, s), r (80, s) };
            case Spot::lowerHalf: return { r (50, s), r (220, s) };
            case Spot::caption: return { r (41, s), r (22, s) };
            case Spot::besideMeter: return { r (76, s), r (144, s) };
        }
        // Reached only for a value outside the enum.
        return {};
    }

    struct Start
    {
        float scale = 1.0f;
        int mode = 0;
        int rangeIndex = 0;
        float reductionDb = 0.0f;
    };

    // A panel in a real window, showing a reduction that fits its range.
    struct MeterWindow
    {
        // Members initialise in declaration order, and the window and the recorder both bind to
        // *display, so display must stay declared first.
        explicit MeterWindow (const Start& start) :
            display (makeDisplay (start.scale, start.mode, start.rangeIndex)),
            window (*display),
            recorder (*display)
        {
            pushReduction (*display, start.reductionDb);
            // Had the starting reduction made auto-range grow the index, the case would not begin
            // where its table says.
            EXPECT_EQ (display->rangeIndex, start.rangeIndex) << "the set-up reduction must fit the range";
            // Drains set-up messages so the case's recorder sees only those its own input causes.
            recorder.collect();
        }

        std::unique_ptr<ReductionMeterDisplay> display;
        UiTestWindow window;
        ActionRecorder recorder;
    };

    const juce::StringArray oneChange { "ReductionMeterDisplay_change" };

    // Text ink, as opposed to the blue bar or the dark face.
    bool isWhite (juce::Colour c)
    {
        // All three channels above 180 picks out near-white text, not the blue bar or the dark
        // face.
        return c.getRed() > 180 && c.getGreen() > 180 && c.getBlue() > 180;
    }
}

class ReductionMeterWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! UiTestWindow::displayAvailable())
            GTEST_SKIP() << "needs an X display with a window manager";
    }
};

// The fit rule traced: 8.5 dB at index 3 cannot step to index 2 because int(183 / 21) = 8 does not
// exceed 8.5, while 7.9 dB can. At 150% int(274 / 87) = 3 blocks 3.1 dB but allows 2.9.
TEST_F (ReductionMeterWindowTest, ClicksStepTheRangeOrSwitchTheMode)
{
    struct Case
    {
        const char* name;
        Start start;
        Spot spot;
        int expectedIndex;
        int expectedMode;
        bool announced;
    };

    // At 100% a finer range is offered while int(183 px / its pixels per dB)
    // exceeds the reduction; at 150% the bar is 274 px and the ranges scaled.
    const std::vector<Case> cases {
        { "upper half steps to a finer range", { 1.0f, 0, 3, 0.0f }, Spot::upperHalf, 2, 0, true },
        { "upper half at the finest range does nothing", { 1.0f, 0, 0, 0.0f }, Spot::upperHalf, 0, 0, false },
        { "upper half when the reduction fits the finer range", { 1.0f, 0, 3, 7.9f }, Spot::upperHalf, 2, 0, true },
        { "upper half when the reduction would not fit", { 1.0f, 0, 3, 8.5f }, Spot::upperHalf, 3, 0, false },
        { "upper half at 150% tests the scaled finer range", { 1.5f, 0, 1, 3.1f }, Spot::upperHalf, 1, 0, false },
        { "upper half at 150% with room to spare", { 1.5f, 0, 1, 2.9f }, Spot::upperHalf, 0, 0, true },
        { "upper half in Total Gain uses its own row", { 1.0f, 1, 2, 7.0f }, Spot::upperHalf, 1, 1, true },
        { "lower half steps to a wider range", { 1.0f, 0, 5, 0.0f }, Spot::lowerHalf, 6, 0, true },
        { "lower half at the widest range does nothing", { 1.0f, 0, 6, 0.0f }, Spot::lowerHalf, 6, 0, false },
        { "lower half at 125%", { 1.25f, 1, 0, 0.0f }, Spot::lowerHalf, 1, 1, true },
        { "caption switches to Total Gain", { 1.0f, 0, 2, 0.0f }, Spot::caption, 2, 1, true },
        { "caption switches back to Gain Reduction", { 1.5f, 1, 4, 0.0f }, Spot::caption, 4, 0, true },
        { "beside the meter nothing happens", { 1.0f, 0, 3, 0.0f }, Spot::besideMeter, 3, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MeterWindow w (c.start);

        w.window.click (pointAt (c.spot, c.start.scale));

        EXPECT_EQ (w.display->rangeIndex, c.expectedIndex);
        EXPECT_EQ (w.display->mode, c.expectedMode);
        EXPECT_EQ (w.display->meter.totalGainMode, c.expectedMode);
        // Exactly one change message when the click changed the range or the mode, none otherwise.
        EXPECT_EQ (w.recorder.collect(), c.announced ? oneChange : juce::StringArray());
    }
}

// Looks for white ink in a strip at the left of the caption's second line at 100%. The strip has
// ink with the reduction caption and none after switching to Total Gain. Two clicks switch there
// and back, and each click is announced.
TEST_F (ReductionMeterWindowTest, CaptionClickRelabelsThePanel)
{
    MeterWindow w ({ 1.0f, 0, 2, 0.0f });

    // The caption's second line: "Reduction" reaches further left than "Gain".
    const auto inkLeftOfSecondLine = [&w]
    {
        // A fresh snapshot on each call, so it shows the state after the latest click.
        const auto image = w.window.snapshot();
        for (int y = 18; y < 31; ++y)
            for (int x = 4; x < 20; ++x)
                if (isWhite (image.getPixelAt (x, y)))
                    return true;
        return false;
    };

    EXPECT_TRUE (inkLeftOfSecondLine());
    w.window.click (pointAt (Spot::caption, 1.0f));
    EXPECT_FALSE (inkLeftOfSecondLine());
    w.window.click (pointAt (Spot::caption, 1.0f));
    EXPECT_TRUE (inkLeftOfSecondLine());
    EXPECT_EQ (w.recorder.collect().size(), 2);
}

// The sign of the delta picks the direction, flipped when the event is marked reversed. A zero
// vertical delta and a disabled panel leave the range alone. The finer step obeys the same fit
// rule as a click.
TEST_F (ReductionMeterWindowTest, WheelStepsTheRangeAndAnnouncesIt)
{
    struct Case
    {
        const char* name;
        Start start;
        float deltaY;
        bool reversed;
        bool enabled;
        int expectedIndex;
    };

    // Wheel up (a positive delta) zooms in, as the upper half does.
    const std::vector<Case> cases {
        { "notch up: finer range", { 1.0f, 0, 3, 0.0f }, 50.0f / 256.0f, false, true, 2 },
        { "notch down: wider range", { 1.0f, 0, 3, 0.0f }, -50.0f / 256.0f, false, true, 4 },
        { "reversed wheel up: wider range", { 1.0f, 0, 3, 0.0f }, 0.05f, true, true, 4 },
        { "notch up at the finest range", { 1.0f, 0, 0, 0.0f }, 50.0f / 256.0f, false, true, 0 },
        { "notch down at the widest range", { 1.25f, 1, 6, 0.0f }, -50.0f / 256.0f, false, true, 6 },
        { "notch up when the reduction would not fit", { 1.0f, 0, 3, 8.5f }, 50.0f / 256.0f, false, true, 3 },
        { "horizontal-only wheel", { 1.0f, 0, 3, 0.0f }, 0.0f, false, true, 3 },
        { "disabled panel", { 1.0f, 0, 3, 0.0f }, -50.0f / 256.0f, false, false, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MeterWindow w (c.start);
        w.display->setEnabled (c.enabled);

        w.window.wheel (pointAt (Spot::lowerHalf, c.start.scale), c.deltaY, false, c.reversed);

        EXPECT_EQ (w.display->rangeIndex, c.expectedIndex);
        EXPECT_EQ (w.display->meter.pixelsPerDb, w.display->meterScale.pixelsPerDb);
        // A message is expected only when the index actually moved.
        EXPECT_EQ (w.recorder.collect(), c.expectedIndex != c.start.rangeIndex ? oneChange : juce::StringArray());
    }
}

// hoverDirection is -1 over the upper half and 1 over the lower half only when a click there would
// change the range, otherwise 0. The marker ink must agree with it.
TEST_F (ReductionMeterWindowTest, HoverShowsOnlyAStepThatWouldHappen)
{
    struct Case
    {
        const char* name;
        Start start;
        Spot spot;
        int expectedDirection;
    };

    const std::vector<Case> cases {
        { "upper half offers a finer range", { 1.0f, 0, 3, 0.0f }, Spot::upperHalf, -1 },
        { "upper half at the finest range offers nothing", { 1.0f, 0, 0, 0.0f }, Spot::upperHalf, 0 },
        { "upper half when the reduction would not fit", { 1.0f, 0, 3, 8.5f }, Spot::upperHalf, 0 },
        { "lower half offers a wider range", { 1.5f, 0, 3, 0.0f }, Spot::lowerHalf, 1 },
        { "lower half at the widest range offers nothing", { 1.0f, 1, 6, 0.0f }, Spot::lowerHalf, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MeterWindow w (c.start);
        auto& meter = w.display->meter;

        w.window.move (pointAt (c.spot, c.start.scale));
        // Lets the window handle the move and repaint before the field and the pixels are read.
        w.window.pump();
        EXPECT_EQ (meter.hoverDirection, c.expectedDirection);

        // The marker is white ink inside the meter: "-" at the top, "+" at the bottom.
        const auto image = w.window.snapshot();
        const auto markerInk = [&] (bool top)
        {
            const auto s = c.start.scale;
            // The top band starts r(4, s) below the bar's top and the bottom band r(22, s) above
            // its bottom, each r(12, s) tall. Both are searched across the bar's width in window
            // coordinates.
            const auto y0 = top ? r (4, s) : meter.getHeight() - r (22, s);
            for (int y = y0; y < y0 + r (12, s); ++y)
                for (int x = 0; x < meter.getWidth(); ++x)
                    if (isWhite (image.getPixelAt (meter.getX() + x, meter.getY() + y)))
                        return true;
            return false;
        };

        EXPECT_EQ (markerInk (true), c.expectedDirection == -1);
        EXPECT_EQ (markerInk (false), c.expectedDirection == 1);

        // Leaving the panel hides the marker.
        w.window.move ({ w.display->getWidth() + 40, w.display->getHeight() / 2 });
        w.window.pump();
        EXPECT_EQ (meter.hoverDirection, 0);
    }
}
