#include "editor/VelkorinEditor.h"

#include "EditorTestSupport.h"
#include "support/HeapAllocationCounter.h"

#include <algorithm>
#include <map>
#include <numeric>

using namespace EditorTest;

namespace
{
    class VelkorinEditorClock : public EditorFixture
    {
    };

    void pumpFor (int ms)
    {
        UiTestWindow::pump (ms);
    }

    std::vector<int> intervals (const std::vector<juce::uint32>& times)
    {
        std::vector<int> result;
        for (size_t i = 1; i < times.size(); ++i)
            result.push_back ((int) (times[i] - times[i - 1]));
        return result;
    }
}

TEST_F (VelkorinEditorClock, ASlowRefreshSlowsTheClockDownInsteadOfPilingUp)
{
    auto processor = makeProcessor();
    ProbeEditor editor (*processor);
    ASSERT_EQ (editor.framesPerSecond, 25);
    std::map<size_t, int> waited; // by tick
    editor.refreshHook = [&]
    {
        waited[editor.tickTimesMs.size() - 1] = editor.timerThread.intervalsWaited.load();
        juce::Thread::sleep (5);
    };

    UiTestWindow::pumpUntil ([&]
                             { return editor.tickTimesMs.size() >= 12; },
                             3000);
    const auto gaps = intervals (editor.tickTimesMs);
    ASSERT_GE (gaps.size(), 10u);

    // 40 ms of waiting after each 5 ms refresh; the millisecond counter may
    // cut a millisecond off either end. A busy machine only makes gaps longer.
    EXPECT_GE (*std::min_element (gaps.begin(), gaps.end()), 44);
    const double mean = std::accumulate (gaps.begin(), gaps.end(), 0.0) / (double) gaps.size();
    EXPECT_GT (mean, 44.0);

    // And no longer than needed: one interval per tick, counted in the
    // clock's own steps (milliseconds would stretch on a busy machine). A
    // tick handled late is not waited for to the end, so the clock may have
    // gone on before it ran: pairs with such a tick say nothing.
    const auto handledInTime = [&] (size_t i)
    { return editor.tickTimesMs[i] - editor.tickPostTimesMs[i] < 400; };
    for (auto [tick, count] : waited)
    {
        if (waited.count (tick + 1) != 0 && handledInTime (tick) && handledInTime (tick + 1))
        {
            EXPECT_EQ (waited[tick + 1] - count, 1) << "tick " << tick;
        }
    }
}

TEST_F (VelkorinEditorClock, ANewFrameRateRestartsTheClockWithItsInterval)
{
    auto processor = makeProcessor();
    ProbeEditor editor (*processor);

    editor.timerThread.start (&editor, 10);
    EXPECT_EQ (editor.timerThread.intervalMs, 100);
    const auto restarted = juce::Time::getMillisecondCounter();

    // A tick of the old clock may still be queued; it runs first.
    pumpFor (20);
    editor.tickTimesMs.clear();

    UiTestWindow::pumpUntil ([&]
                             { return editor.tickTimesMs.size() >= 4; },
                             3000);
    ASSERT_GE (editor.tickTimesMs.size(), 4u);
    EXPECT_GE ((int) (editor.tickTimesMs[0] - restarted), 99) << "the first tick comes one full interval later";
    for (int gap : intervals (editor.tickTimesMs))
        EXPECT_GE (gap, 99);
}

TEST_F (VelkorinEditorClock, TicksOfTwoEditorsKeepTwoMillisecondsApart)
{
    auto p1 = makeProcessor ({ { "refreshRate", "fps", "100" } });
    auto p2 = makeProcessor();

    ProbeEditor first (*p1);
    ProbeEditor second (*p2);
    // Both clocks start in the same millisecond, at the fastest rate.
    first.timerThread.start (&first, 100);
    second.timerThread.start (&second, 100);

    // Ticks of the clocks the editors started with may still be queued.
    pumpFor (5);
    first.tickPostTimesMs.clear();
    second.tickPostTimesMs.clear();

    pumpFor (1500);

    ASSERT_GT (first.tickPostTimesMs.size(), 50u);
    ASSERT_GT (second.tickPostTimesMs.size(), 50u);

    // Measured where the clocks post: a busy message thread may run two
    // queued ticks back to back, which no clock can prevent.
    int closest = 1000;
    for (auto a : first.tickPostTimesMs)
        for (auto b : second.tickPostTimesMs)
            closest = std::min (closest, std::abs ((int) (a - b)));

    EXPECT_GE (closest, 2);
}

TEST_F (VelkorinEditorClock, ATickQueuedBeforeTheEditorClosedCallsNothing)
{
    auto processor = makeProcessor();
    int refreshes = 0;

    auto editor = std::make_unique<ProbeEditor> (*processor);
    editor->stopClock();
    editor->refreshHook = [&refreshes]
    { ++refreshes; };

    juce::ReferenceCountedObjectPtr<VelkorinEditor::TimerThreadMessage> live (new VelkorinEditor::TimerThreadMessage (editor.get()));
    live->post();
    pumpFor (20);
    EXPECT_EQ (refreshes, 1);
    EXPECT_TRUE (live->handled.wait (0));
    EXPECT_EQ (editor->refreshesInFlight.load(), 0);

    juce::ReferenceCountedObjectPtr<VelkorinEditor::TimerThreadMessage> late (new VelkorinEditor::TimerThreadMessage (editor.get()));
    late->post();
    editor.reset();
    pumpFor (20);

    EXPECT_EQ (refreshes, 1);
    EXPECT_TRUE (late->handled.wait (0)) << "the clock is still told the tick was handled";
}

TEST_F (VelkorinEditorClock, AScaleChosenInOneEditorReachesAnotherWithinATick)
{
    auto p1 = makeProcessor();
    auto p2 = makeProcessor();
    ProbeEditor first (*p1);
    ProbeEditor second (*p2);
    pumpFor (100);

    first.setScale (1.25f);
    const auto ticksBefore = second.tickTimesMs.size();
    ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                          { return second.scale == 1.25f; },
                                          1000));

    // Counted in the other editor's ticks, not milliseconds: its next tick applies it.
    EXPECT_EQ (second.tickTimesMs.size() - ticksBefore, 1u);
    EXPECT_EQ (second.toolbarHeight, 35);
}

TEST_F (VelkorinEditorClock, AnIdleTickAllocatesNothingAndRepaintsNothing)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "needs a display";

    auto processor = makeProcessor();
    ProbeEditor editor (*processor);
    editor.stopClock();
    editor.setScale (1.0f);
    UiTestWindow window (editor);

    // Past the curtain, the settings and the first look at "global.conf".
    for (int i = 0; i < 60; ++i)
        editor.refresh();
    UiTestWindow::pump (100);

    auto& global = processor->getGlobalParams();
    global.lastCheckMs = juce::Time::currentTimeMillis();
    const auto lookedAt = global.lastCheckMs;
    editor.paints = 0;

    long allocations = 0, frees = 0;
    {
        HeapAllocationCounter::Watch watch;
        for (int i = 0; i < 20; ++i)
            editor.refresh();
        allocations = watch.allocations();
        frees = watch.frees();
    }
    UiTestWindow::pump (100);

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    EXPECT_EQ (editor.paints, 0);
    EXPECT_EQ (global.lastCheckMs, lookedAt) << "the file is examined at most once a second";
}
