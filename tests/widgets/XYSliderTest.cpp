/*
 * Drives XYSlider in a real window with synthetic mouse presses, drags and clicks sent through
 * UiTestWindow, then checks the resulting values, the listener notifications and the pointer
 * state. CountingSlider counts the setter calls a drag makes, Recorder appends one line per
 * listener callback to the fixture's shared log, and Panel places one slider at fixed bounds so
 * every gesture can start at pressPoint. Each test gets a fresh panel and window, but table-driven
 * tests reuse that one slider across their cases, so each case first resets whatever state it
 * depends on.
 */
#include "widgets/XYSlider.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
    // Counts the value writes the drag makes, as a display that repaints its
    // own way would see them.
    struct CountingSlider : XYSlider
    {
        void setValueX (float v) override
        {
            // Counted before the base setter runs, so a write counts even when it leaves the value
            // unchanged, such as a clamp at 0 or 1.
            ++xWrites;
            XYSlider::setValueX (v);
        }
        void setValueY (float v) override
        {
            ++yWrites;
            XYSlider::setValueY (v);
        }

        // Compared with zero only, so the tests check whether an axis was written, not how often.
        int xWrites = 0, yWrites = 0;
    };

    // One line per notification: who heard what, and the values then.
    struct Recorder : XYSlider::Listener
    {
        Recorder (juce::String nameToUse, juce::StringArray& logToUse) :
            name (std::move (nameToUse)), log (logToUse) {}

        // Logs first and runs the hook afterwards, so a hook that deletes the control or removes
        // listeners still leaves this listener's line in the log.
        void xySliderValueChanged (XYSlider* s) override
        {
            note ("changed", s);
            if (onChanged) onChanged();
        }
        void xySliderDragStarted (XYSlider* s) override
        {
            note ("started", s);
            if (onStarted) onStarted();
        }
        void xySliderDragEnded (XYSlider* s) override { note ("ended", s); }

        void note (const char* what, XYSlider* s)
        {
            // Values are printed with two decimals, which is the format the expected log strings
            // in the tests are written in.
            log.add (name + " " + what + " " + juce::String (s->valueX, 2) + " " + juce::String (s->valueY, 2));
        }

        juce::String name;
        juce::StringArray& log;
        // Optional hooks that let a case act from inside a notification, for example to delete the
        // slider or clear the listener list in the middle of a walk.
        std::function<void()> onChanged, onStarted;
    };

    // A panel in a real window with the control on it.
    struct Panel : juce::Component
    {
        Panel()
        {
            setSize (420, 320);
            slider = std::make_unique<CountingSlider>();
            slider->setBounds (controlBounds);
            addAndMakeVisible (*slider);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }

        // pressPoint lies inside these bounds, 30 pixels right of and 30 pixels below their
        // top-left corner.
        const juce::Rectangle<int> controlBounds { 20, 200, 100, 60 };
        std::unique_ptr<CountingSlider> slider;
    };

    const juce::Point<int> pressPoint { 50, 230 };
    // Alt together with the left button, so the events still count as a left-button press.
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);

    class XYSliderInWindow : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The tests need a real window, so they skip instead of failing on machines without a
            // display.
            if (! UiTestWindow::displayAvailable())
                GTEST_SKIP() << "needs an X display";

            panel = std::make_unique<Panel>();
            window = std::make_unique<UiTestWindow> (*panel);
        }

        void TearDown() override
        {
            // The window was built from the panel, so it is destroyed first, while the panel still
            // exists.
            window.reset();
            panel.reset();
        }

        CountingSlider& slider() { return *panel->slider; }

        std::unique_ptr<Panel> panel;
        std::unique_ptr<UiTestWindow> window;
        juce::StringArray log;
    };
}

TEST_F (XYSliderInWindow, DragMovesBothValuesRelativeToThePress)
{
    struct Case
    {
        const char* name;
        double startX, startY;
        juce::Point<int> movement;
        bool xEnabled, yEnabled;
        int dragPixels;
        double expectedX, expectedY;
    };

    // dragPixels is the movement that spans the whole 0 to 1 range, and up raises y. For the first
    // case, 100 right at 200 pixels gives 0.3 + 0.5 = 0.8, and 50 up gives 0.4 + 0.25 = 0.65. In
    // the last case, 30 right and 20 up at 100 pixels each add 0.3 and 0.2, so both values end at
    // 0.6.
    const Case cases[] = {
        { "100 right, 50 up", 0.3, 0.4, { 100, -50 }, true, true, 200, 0.8, 0.65 },
        { "200 right clamps at 1", 0.3, 0.4, { 200, 0 }, true, true, 200, 1.0, 0.4 },
        { "far left clamps at 0", 0.3, 0.4, { -150, 0 }, true, true, 200, 0.0, 0.4 },
        { "down lowers y to 0", 0.3, 0.4, { 0, 100 }, true, true, 200, 0.3, 0.0 },
        { "x axis off", 0.3, 0.4, { 100, -50 }, false, true, 200, 0.3, 0.65 },
        { "y axis off", 0.3, 0.4, { 100, -50 }, true, false, 200, 0.8, 0.4 },
        { "100 pixels for the range", 0.3, 0.4, { 30, -20 }, true, true, 100, 0.6, 0.6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& s = slider();
        // The same slider carries over from case to case, so every setting the case relies on is
        // set again here, including the counters.
        s.valueX = c.startX;
        s.valueY = c.startY;
        s.xEnabled = c.xEnabled;
        s.yEnabled = c.yEnabled;
        s.dragPixels = c.dragPixels;
        s.xWrites = s.yWrites = 0;

        window->drag (pressPoint, pressPoint + c.movement);

        EXPECT_NEAR (s.valueX, c.expectedX, 1.0e-6);
        EXPECT_NEAR (s.valueY, c.expectedY, 1.0e-6);
        // A switched-off axis is never written.
        EXPECT_EQ (s.xWrites > 0, c.xEnabled);
        EXPECT_EQ (s.yWrites > 0, c.yEnabled);
    }
}

TEST_F (XYSliderInWindow, DragTellsStartedThenChangesThenEnded)
{
    Recorder a ("A", log);
    slider().listeners.add (&a);
    slider().valueX = 0.5;
    slider().valueY = 0.5;

    // The 40-pixel drag arrives as two moves of 20 pixels. The expected steps of 0.1 mean a fresh
    // slider spans its range over 200 pixels.
    window->drag (pressPoint, pressPoint + juce::Point<int> (40, 0), juce::ModifierKeys::leftButtonModifier, 2);

    EXPECT_EQ (log.joinIntoString (" | "), "A started 0.50 0.50 | A changed 0.60 0.50 | A changed 0.70 0.50 | A ended 0.70 0.50");
}

TEST_F (XYSliderInWindow, ResetsToTheDefaultsOnAltClickAndDoubleClick)
{
    struct Case
    {
        const char* name;
        bool doubleClick;
        bool xEnabled;
        const char* expectedLog;
    };

    // The double-click arrives after the second click's own press and release.
    const Case cases[] = {
        { "alt-click", false, true, "A changed 0.25 0.75 | A started 0.25 0.75 | A ended 0.25 0.75" },
        { "alt-click with x off", false, false, "A changed 0.25 0.75 | A started 0.25 0.75 | A ended 0.25 0.75" },
        { "double-click", true, true, "A started 0.90 0.10 | A ended 0.90 0.10 | A started 0.90 0.10 | A ended 0.90 0.10 | A changed 0.25 0.75" },
        { "double-click with x off", true, false, "A started 0.90 0.10 | A ended 0.90 0.10 | A started 0.90 0.10 | A ended 0.90 0.10 | A changed 0.25 0.75" },
    };

    Recorder a ("A", log);
    slider().listeners.add (&a);
    slider().defaultX = 0.25;
    slider().defaultY = 0.75;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        slider().xEnabled = c.xEnabled;
        slider().valueX = 0.9;
        slider().valueY = 0.1;
        log.clear();

        // Far enough from the last click that no click counts as its second.
        UiTestWindow::pump (juce::MouseEvent::getDoubleClickTimeout() + 50);

        if (c.doubleClick)
            window->doubleClick (pressPoint);
        else
            window->click (pressPoint, alt);

        // Values are set to 0.9 and 0.1 before each click, so these checks show that the reset
        // happened in every case, not that values survived from the previous case.
        EXPECT_EQ (log.joinIntoString (" | "), c.expectedLog);
        EXPECT_NEAR (slider().valueX, 0.25, 1.0e-6);
        EXPECT_NEAR (slider().valueY, 0.75, 1.0e-6);
    }
}

TEST_F (XYSliderInWindow, DragAfterAnAltPressStartsFromTheDefaults)
{
    slider().defaultX = 0.25;
    slider().defaultY = 0.75;
    slider().valueX = 0.9;
    slider().valueY = 0.1;

    // The alt press first resets the values to 0.25 and 0.75. Then 20 right adds 0.1 and 10 down
    // subtracts 0.05, at the fresh slider's 200 pixels per range.
    window->drag (pressPoint, pressPoint + juce::Point<int> (20, 10), alt);

    EXPECT_NEAR (slider().valueX, 0.35, 1.0e-6);
    EXPECT_NEAR (slider().valueY, 0.70, 1.0e-6);
}

TEST_F (XYSliderInWindow, LastAddedListenerHearsFirst)
{
    Recorder a ("A", log), b ("B", log);
    slider().listeners.add (&a);
    slider().listeners.add (&b);
    slider().defaultX = 0.5;
    slider().defaultY = 0.5;

    // B was added last and hears each notification first, and it does so for all three
    // notifications of the alt-click.
    window->click (pressPoint, alt);

    EXPECT_EQ (log.joinIntoString (" | "),
               "B changed 0.50 0.50 | A changed 0.50 0.50 | B started 0.50 0.50 | A started 0.50 0.50 | "
               "B ended 0.50 0.50 | A ended 0.50 0.50");
}

TEST_F (XYSliderInWindow, ListenerThatDeletesTheControlEndsTheWalk)
{
    struct Case
    {
        const char* name;
        juce::ModifierKeys mods;
        bool deleteOnChange;
        const char* expectedLog;
    };

    const Case cases[] = {
        { "on drag start", juce::ModifierKeys::leftButtonModifier, false, "B started 0.00 0.00" },
        { "on the alt-click's reset", alt, true, "B changed 0.00 0.00" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        log.clear();
        // Each case builds a new slider, because the previous case deleted it from inside a
        // listener.
        panel->slider = std::make_unique<CountingSlider>();
        panel->slider->setBounds (panel->controlBounds);
        panel->addAndMakeVisible (*panel->slider);

        // B hears first and deletes the slider, so A's missing lines show that the walk stopped at
        // the deletion. The fresh slider's values are all zero, which explains the 0.00 in the
        // expected logs.
        Recorder a ("A", log), b ("B", log);
        (c.deleteOnChange ? b.onChanged : b.onStarted) = [this]
        { panel->slider.reset(); };
        slider().listeners.add (&a);
        slider().listeners.add (&b);

        window->drag (pressPoint, pressPoint + juce::Point<int> (30, 0), c.mods);

        EXPECT_EQ (panel->slider, nullptr);
        EXPECT_EQ (log.joinIntoString (" | "), c.expectedLog);
    }
}

TEST_F (XYSliderInWindow, ListenerRemovedDuringTheWalkIsNotCalled)
{
    struct Case
    {
        const char* name;
        bool removeOthers;
        const char* expectedLog;
    };

    // B hears first; taking itself out still lets A hear, taking both out
    // ends the walk.
    const Case cases[] = {
        { "B removes itself", false, "B started 0.00 0.00 | A started 0.00 0.00" },
        { "B removes everyone", true, "B started 0.00 0.00" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        log.clear();
        slider().listeners.clear();

        Recorder a ("A", log), b ("B", log);
        b.onStarted = [&]
        {
            if (c.removeOthers)
                slider().listeners.clear();
            else
                slider().listeners.removeFirstMatchingValue (&b);
        };
        slider().listeners.add (&a);
        slider().listeners.add (&b);

        window->press (pressPoint);
        // Listeners are cleared before the release, so neither case logs an "ended" line.
        slider().listeners.clear();
        window->release (pressPoint);
        // Waits out the double-click timeout so that the next case's press does not count as a
        // second click.
        UiTestWindow::pump (juce::MouseEvent::getDoubleClickTimeout() + 50);

        EXPECT_EQ (log.joinIntoString (" | "), c.expectedLog);
    }
}

TEST_F (XYSliderInWindow, DisabledControlDoesNotChange)
{
    struct Case
    {
        const char* name;
        bool disableParent;
    };

    const Case cases[] = {
        { "control disabled", false },
        { "parent disabled", true },
    };

    Recorder a ("A", log);
    slider().listeners.add (&a);
    slider().defaultX = 0.25;
    slider().defaultY = 0.75;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        slider().valueX = 0.5;
        slider().valueY = 0.5;
        log.clear();
        (c.disableParent ? static_cast<juce::Component&> (*panel) : slider()).setEnabled (false);

        // A drag, an alt-click and a double-click are all tried, separated by waits, so that none
        // of them is taken as part of another gesture.
        window->drag (pressPoint, pressPoint + juce::Point<int> (50, -50));
        UiTestWindow::pump (juce::MouseEvent::getDoubleClickTimeout() + 50);
        window->click (pressPoint, alt);
        UiTestWindow::pump (juce::MouseEvent::getDoubleClickTimeout() + 50);
        window->doubleClick (pressPoint);

        EXPECT_EQ (slider().valueX, 0.5);
        EXPECT_EQ (slider().valueY, 0.5);
        EXPECT_EQ (log.joinIntoString (" | "), "");

        // Both are enabled again, whichever one the case switched off, so the next case starts
        // enabled.
        panel->setEnabled (true);
        slider().setEnabled (true);
        UiTestWindow::pump (juce::MouseEvent::getDoubleClickTimeout() + 50);
    }
}

TEST_F (XYSliderInWindow, DisabledDuringADragStillEndsTheGesture)
{
    Recorder a ("A", log);
    slider().listeners.add (&a);

    window->press (pressPoint);
    window->dragTo (pressPoint + juce::Point<int> (20, 0));
    // The move to 60 made after disabling does not change the value, which stays at 0.1 from the
    // first 20 pixels, yet the release still reports "ended".
    slider().setEnabled (false);
    window->dragTo (pressPoint + juce::Point<int> (60, 0));
    window->release (pressPoint + juce::Point<int> (60, 0));

    EXPECT_EQ (log.joinIntoString (" | "), "A started 0.00 0.00 | A changed 0.10 0.00 | A ended 0.10 0.00");
}

TEST_F (XYSliderInWindow, HiddenPointerDragReturnsThePointerToTheCentre)
{
    struct Case
    {
        const char* name;
        bool hidePointer;
    };

    const Case cases[] = {
        { "hidden-pointer drag", true },
        { "ordinary drag", false },
    };

    // Read once, in screen coordinates, before any case moves the pointer.
    const auto centre = slider().getScreenBounds().toFloat().getCentre();
    const juce::Point<float> parked { 300.0f, 100.0f };

    Recorder a ("A", log);
    slider().listeners.add (&a);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        // The pointer is parked away from the control, so a return to the centre is
        // distinguishable from staying where it was.
        source.setScreenPosition (parked);
        UiTestWindow::pump (50);
        const auto before = juce::Desktop::getMousePosition().toFloat();

        // Unbounded movement is switched on from inside the drag-start notification, which is
        // where the control gets the chance to see it during the gesture.
        a.onStarted = [&]
        {
            if (c.hidePointer)
                juce::Desktop::getInstance().getMainMouseSource().enableUnboundedMouseMovement (true);
        };

        // Released outside the control, where the toolkit alone would leave it.
        const auto end = pressPoint + juce::Point<int> (150, -20);
        window->press (pressPoint);
        window->dragInSteps (pressPoint, end);
        EXPECT_EQ (source.isUnboundedMouseMovementEnabled(), c.hidePointer);
        window->release (end);
        UiTestWindow::pump (50);

        // In both cases the release leaves unbounded movement off. Only the hidden-pointer drag
        // expects the pointer back at the control's centre.
        EXPECT_FALSE (source.isUnboundedMouseMovementEnabled());
        const auto expected = c.hidePointer ? centre : before;
        EXPECT_NEAR (juce::Desktop::getMousePosition().toFloat().x, expected.x, 1.0f);
        EXPECT_NEAR (juce::Desktop::getMousePosition().toFloat().y, expected.y, 1.0f);
        // Waits out the double-click timeout so the next case's press starts a new gesture.
        UiTestWindow::pump (juce::MouseEvent::getDoubleClickTimeout() + 50);
    }
}
