/*
 * Tests when ScalableComp lays itself out again. setScale() calls resized() only for a scale that
 * differs from the current one, and setScaleForced() also does when forced. A layout sets
 * layoutPending, which stays set until the owner clears it. CountingComp keeps the base resized()
 * and counts layouts and paints, and in a real window it checks that a scale change alone paints
 * nothing.
 */
#include "widgets/ScalableComp.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    // Keeps the base layout, as the meter parts and the panel background do,
    // and counts layouts and paints.
    struct CountingComp : ScalableComp
    {
        void resized() override
        {
            ++layouts;
            ScalableComp::resized();
        }
        void paint (juce::Graphics& g) override
        {
            ++paints;
            g.fillAll (juce::Colours::black);
        }

        int layouts = 0;
        int paints = 0;
    };

    // NaN never compares equal, even to itself, so a NaN scale counts as new each time, as the NaN
    // cases expect.
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
}

TEST (ScalableComp, FreshComponentIsAtScaleOneAndNotMarked)
{
    CountingComp comp;
    EXPECT_EQ (comp.scale, 1.0f);
    EXPECT_FALSE (comp.layoutPending);
    EXPECT_EQ (comp.layouts, 0);
}

TEST (ScalableComp, LaysOutAgainOnlyForANewScaleOrWhenForced)
{
    // Each case starts from a component at `from` whose marker the owner has
    // cleared, then makes one call.
    struct Case
    {
        const char* name;
        float from;
        float to;
        bool forced;
        bool force;
        int expectedLayouts;
    };

    const Case cases[] = {
        { "new scale", 1.0f, 1.25f, false, false, 1 },
        { "same scale", 1.25f, 1.25f, false, false, 0 },
        { "same scale, forced", 1.25f, 1.25f, true, true, 1 },
        { "same scale, force clear", 1.25f, 1.25f, true, false, 0 },
        { "new scale, force clear", 1.25f, 1.5f, true, false, 1 },
        { "NaN counts as a change", notANumber, notANumber, false, false, 1 },
        { "NaN to a number is a change", notANumber, 1.0f, false, false, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CountingComp comp;
        // Forcing sets the starting scale with a layout. The marker and the counter are then
        // reset, as an owner that has handled the layout would leave them.
        comp.setScaleForced (c.from, true);
        comp.layoutPending = false;
        comp.layouts = 0;

        if (c.forced)
            comp.setScaleForced (c.to, c.force);
        else
            comp.setScale (c.to);

        EXPECT_EQ (comp.layouts, c.expectedLayouts);
        // The marker is set by a layout and otherwise left as the owner left it.
        EXPECT_EQ (comp.layoutPending, c.expectedLayouts > 0);

        // A NaN target is left out because NaN never equals the stored NaN.
        if (c.expectedLayouts > 0 && ! std::isnan (c.to))
        {
            EXPECT_EQ (comp.scale, c.to);
        }
    }
}

TEST (ScalableComp, BaseLayoutRequestsNoRepaintOnAScaleChange)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "needs an X display";

    CountingComp comp;
    comp.setSize (60, 40);
    UiTestWindow window (comp);
    // Waits for the first real paint before counting, so that the window's opening paint is not
    // counted against the scale change.
    ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                          { return comp.paints > 0; }));

    comp.paints = 0;
    comp.setScale (1.25f);
    UiTestWindow::pump (100);

    EXPECT_TRUE (comp.layoutPending);
    EXPECT_EQ (comp.scale, 1.25f);
    EXPECT_EQ (comp.paints, 0);
}
