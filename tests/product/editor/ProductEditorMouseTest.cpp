/*
 * Runs the product editor in a real window with its timer thread stopped, so each test advances
 * the editor clock by hand through `ticks` and then reads pixels, clicks and drags through the
 * window. The fixture builds the processor with a 5 fps refresh setting, then the editor, then the
 * window, and `TearDown` destroys them in reverse order. The tests cover three things. First, the
 * startup curtain: fully black for two ticks, half-black and still blocking input on the third,
 * gone on the fourth. Second, which popup clicks raise the context menu. Third, how knob drags and
 * wheel notches become host gestures around at most one undo step.
 */
#include "ProductEditorTestSupport.h"

using namespace ProductEditorTest;

namespace
{
    // The product editor in a real window, its clock stopped so the test runs
    // the ticks; a slow frame rate keeps the clock from ticking before that.
    class ProductEditorWindow : public ProductEditorFixture
    {
    protected:
        // The test is skipped when no display exists. The timer thread is stopped before the
        // window is created, so painting and input start on a clock that only the test moves.
        void SetUp() override
        {
            ProductEditorFixture::SetUp();
            if (! UiTestWindow::displayAvailable())
                GTEST_SKIP() << "needs a display";

            processor = makeProcessor ({ { "refreshRate", "fps", "5" } });
            editor = std::make_unique<WatchedEditor> (*processor);
            // Waits up to 5000 ms for the clock thread to finish before the test takes over
            // ticking.
            editor->timerThread.stopThread (5000);
            editor->dropClockTicks = true;
            window = std::make_unique<UiTestWindow> (*editor);
        }

        // The window shows the editor, and the editor was built on the processor, so each is
        // released before the one it depends on.
        void TearDown() override
        {
            window.reset();
            editor.reset();
            processor.reset();
            ProductEditorFixture::TearDown();
        }

        // Pumping after the ticks lets the window catch up before a test takes a snapshot or sends
        // input.
        void ticks (int n)
        {
            for (int i = 0; i < n; ++i)
                editor->tick();
            UiTestWindow::pump (20);
        }

        // Past the curtain, with linear drags so a drag back to its start
        // returns the value exactly.
        void openCurtainWithLinearDrags()
        {
            // `tickCount` is already 1 from construction, so four more ticks go past the fourth
            // tick, where the curtain is removed from the editor.
            processor->getGlobalParams().getParameter (GlobalParamList::sliderMode)->setValue (true, 1.0);
            ticks (4);
            ASSERT_EQ (editor->curtain.getParentComponent(), nullptr);
        }

        juce::Point<int> knobCentre (int index) const
        {
            auto* knob = findKnob (*editor, index);
            // Keeps the knob's horizontal centre but takes the middle of the area above its text
            // box. For example, y 100, height 90 and a 20 px text box give 100 + 35 = 135.
            return knob->getBounds().getCentre().withY (knob->getY() + (knob->getHeight() - knob->getTextBoxHeight()) / 2);
        }

        juce::Colour pixelAt (juce::Point<int> p)
        {
            // Renders a fresh snapshot on every call, so each read shows the latest ticks.
            return window->snapshot().getPixelAt (p.x, p.y);
        }

        std::unique_ptr<VelkorinTemplateAudioProcessor> processor;
        std::unique_ptr<WatchedEditor> editor;
        std::unique_ptr<UiTestWindow> window;
    };
}

TEST_F (ProductEditorWindow, TheCurtainHidesAndBlocksEverythingUntilTheFourthTick)
{
    // The constructor runs the first tick itself; what the clock posted before
    // the fixture stopped it is dropped.
    ASSERT_EQ (editor->tickCount, 1);

    const auto knob = knobCentre (3);
    const auto panel = juce::Point<int> (editor->getWidth() / 2, editor->toolbarHeight + 2);
    const double before = findKnob (*editor, 3)->getValue();

    // On the first pass no tick is run, because construction already counted tick 1.
    for (int tick : { 1, 2 })
    {
        SCOPED_TRACE (tick);
        if (editor->tickCount < tick)
            ticks (1);
        // Two pixels below the toolbar lies the panel. Both it and the undo button in the toolbar
        // must be fully black while covered.
        EXPECT_EQ (pixelAt (panel), juce::Colour (0xff000000));
        EXPECT_EQ (pixelAt (editor->undoButton.getBounds().getCentre()), juce::Colour (0xff000000));

        // Nothing under the curtain reacts to a real click or drag.
        window->drag (knob, knob - juce::Point<int> (0, 40));
        window->click (panel, juce::ModifierKeys::rightButtonModifier);
        window->click (panel, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
        EXPECT_EQ (findKnob (*editor, 3)->getValue(), before);
        EXPECT_EQ (editor->contextMenus, 0);
        // Nothing reached the StateManager, so there is still no undo step.
        EXPECT_FALSE (processor->getStateManager().canUndo());
    }

    // The third tick half-covers the panel, yet the drag after it must still leave the knob
    // unchanged.
    ticks (1);
    const auto halfCovered = pixelAt (panel);
    window->drag (knob, knob - juce::Point<int> (0, 40));
    EXPECT_EQ (findKnob (*editor, 3)->getValue(), before);

    ticks (1);
    const auto uncovered = pixelAt (panel);
    EXPECT_NE (uncovered, juce::Colour (0xff000000));
    // Black at half alpha over the panel.
    EXPECT_NEAR (halfCovered.getRed(), uncovered.getRed() / 2, 2);
    EXPECT_NEAR (halfCovered.getGreen(), uncovered.getGreen() / 2, 2);
    EXPECT_NEAR (halfCovered.getBlue(), uncovered.getBlue() / 2, 2);
    window->drag (knob, knob - juce::Point<int> (0, 40));
    // After the fourth tick the same upward drag raises the value, and a right click now opens
    // exactly one menu.
    EXPECT_GT (findKnob (*editor, 3)->getValue(), before);
    window->click (panel, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (editor->contextMenus, 1);
}

TEST_F (ProductEditorWindow, PopupClicksOnTheBackgroundAskForTheContextMenu)
{
    openCurtainWithLinearDrags();
    const auto panel = juce::Point<int> (editor->getWidth() / 2, editor->toolbarHeight + 2);

    struct Case
    {
        const char* name;
        juce::ModifierKeys mods;
        bool enabled;
        int menus;
    };
    // The disabled case expects no menu even for a right click. The editor is re-enabled after the
    // loop, so later code sees the normal state.
    const std::vector<Case> cases {
        { "right button", juce::ModifierKeys::rightButtonModifier, true, 1 },
        { "ctrl + left button", juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier, true, 1 },
        { "left button", juce::ModifierKeys::leftButtonModifier, true, 0 },
        { "right button on a disabled editor", juce::ModifierKeys::rightButtonModifier, false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor->setEnabled (c.enabled);
        // The counter is reset for each case, so a case counts only its own menus.
        editor->contextMenus = 0;
        window->click (panel, c.mods);
        EXPECT_EQ (editor->contextMenus, c.menus);
    }
    editor->setEnabled (true);
}

TEST_F (ProductEditorWindow, KnobDragsAndWheelNotchesAreHostGesturesAroundOneUndoStep)
{
    openCurtainWithLinearDrags();
    HostRecorder host (*processor);
    auto& undo = processor->getStateManager().getUndoHistory();

    struct Case
    {
        const char* name;
        int knob;
        std::function<void (juce::Point<int>)> gesture;
        int undoEntriesAdded;
    };

    // Dragging back to the start returns the exact value under linear drags. The gesture still
    // reaches the host, but it adds no undo entry.
    const std::vector<Case> cases {
        { "drag up", 0, [this] (juce::Point<int> p)
          { window->drag (p, p - juce::Point<int> (0, 60)); },
          1 },
        { "drag back to its start", 3, [this] (juce::Point<int> p)
          {
              window->press (p);
              window->dragInSteps (p, p - juce::Point<int> (0, 50));
              window->dragInSteps (p - juce::Point<int> (0, 50), p);
              window->release (p);
              UiTestWindow::pump (10);
          },
          0 },
        { "wheel notch up", 4, [this] (juce::Point<int> p)
          { window->notch (p, 1); },
          1 },
        { "wheel notch down", 2, [this] (juce::Point<int> p)
          { window->notch (p, -1); },
          1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host.events.clear();
        const int entriesBefore = undo.getNumEntries();
        const float positionBefore = processor->getParamManager().getParameter (c.knob)->getNormalisedValue();

        c.gesture (knobCentre (c.knob));
        // A wheel run's gesture ends once the wheel has paused.
        UiTestWindow::pumpUntil ([&]
                                 { return host.shape().endsWithChar ('e'); });

        ASSERT_FALSE (host.events.empty());
        EXPECT_EQ (host.shape(), "bve");
        for (const auto& e : host.events)
            EXPECT_EQ (e.index, processor->getStateManager().getHostIndex (c.knob));

        // The host gesture opens before the StateManager records its step
        // and closes after the StateManager dropped or kept it.
        EXPECT_EQ (host.events.front().undoEntries, entriesBefore);
        EXPECT_EQ (host.events.back().undoEntries, entriesBefore + c.undoEntriesAdded);
        EXPECT_EQ (undo.getNumEntries(), entriesBefore + c.undoEntriesAdded);

        const float positionAfter = processor->getParamManager().getParameter (c.knob)->getNormalisedValue();
        // The value moved exactly when an undo entry was added, and the knob shows the new
        // position within 1e-6.
        EXPECT_EQ (positionAfter != positionBefore, c.undoEntriesAdded > 0);
        EXPECT_NEAR (findKnob (*editor, c.knob)->getValue(), positionAfter, 1.0e-6);
    }
}
