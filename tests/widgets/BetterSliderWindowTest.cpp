/*
 * Drives the knob in a real window on the display: UiTestWindow sends wheel, pointer, click and
 * key events, and each test then checks the knob's value and what a GestureRecorder heard. Each
 * case builds a KnobPanel, binds the knob and sets its value, and only then opens a window on it.
 * The events are pumped through the message loop before the results are read. Every test is
 * skipped when there is no display. A run of wheel notches ends its gesture only after a pause, so
 * the wheel tests wait for the recorder's final "end" before they check anything.
 */
#include "KnobTestSupport.h"

#include "lookandfeel/LookAndFeelCustom.h"
#include "product/ProductParameterTable.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

#include <functional>

using namespace KnobTestSupport;

namespace
{
    using Mods = juce::ModifierKeys;

    // A panel with one knob, 80 x 100 with a 20-pixel box below, at (10, 10).
    struct KnobPanel : juce::Component
    {
        // The knob fills (10, 10) to (90, 110): an 80 x 80 face above a 20-pixel box.
        explicit KnobPanel (juce::Slider::SliderStyle style, bool velocity = false, bool productLook = true)
        {
            setSize (200, 160);

            // The product's look: its value boxes are plain labels, which hand
            // the wheel on to the knob (the stock look's boxes swallow it).
            if (productLook)
                knob.setLookAndFeel (&look);

            knob.setSliderStyle (style);

            // Bar styles get a box 100 pixels high. It covers the whole knob, so every point on a
            // bar is over its box.
            if (style == juce::Slider::LinearBarVertical || style == juce::Slider::LinearBar)
                knob.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 80, 100);
            else
                knob.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 80, 20);

            // The drag cases show 200 pixels of vertical drag covering the whole 0..1 range: 75
            // pixels up from 0 gives 0.375.
            applyLinearDrag (knob, 200);
            knob.setVelocityBasedMode (velocity);
            knob.setBounds (10, 10, 80, 100);
            knob.addListener (&heard);
            addAndMakeVisible (knob);

            // Only rotary styles get the ruler, laid out above the box as in the layout test.
            if (knob.isRotary())
                knob.addAndMakeVisible (knob.ruler);
        }

        // heard is declared after knob, so it is destroyed first. Removing it here means the
        // gesture end sent by the dying knob cannot reach a recorder that no longer exists.
        ~KnobPanel() override
        {
            // A knob that goes in the middle of a wheel run ends its gesture.
            knob.removeListener (&heard);
            knob.setLookAndFeel (nullptr);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }

        // The face's centre is (10 + 40, 10 + 40). The box spans y 90..110, which puts its centre
        // at (50, 100). The corner point is 2 pixels inside the knob's top-left.
        juce::Point<int> face() const { return { 50, 50 }; }
        juce::Point<int> box() const { return { 50, 100 }; }
        juce::Point<int> corner() const { return { 12, 12 }; }

        LookAndFeelCustom look;
        BetterSlider knob { "knob" };
        GestureRecorder heard;
    };

// Each window test starts with this, so without an X display it is reported as skipped rather than
// failed.
#define REQUIRE_DISPLAY() \
    if (! UiTestWindow::displayAvailable()) GTEST_SKIP() << "no display"

    // The gesture of a run of wheel notches ends a moment after the last one,
    // when the wheel has paused.
    void waitForWheelRunEnd (const KnobPanel& panel)
    {
        // Pumps the message loop until the recorder's last event is "end".
        UiTestWindow::pumpUntil ([&panel]
                                 { return panel.heard.text().endsWith ("end"); });
    }
}

TEST (BetterSliderWindow, OneWheelNotchIsOneStepWhereverThePointerIs)
{
    REQUIRE_DISPLAY();

    struct Case
    {
        const char* name;
        juce::Slider::SliderStyle style;
        bool velocity;
        int where; // 0 face, 1 value box, 2 top-left corner
        double expected;
        bool productLook = true;
    };

    // Whatever the style, look or spot under the pointer, one notch up from 0.5 gives exactly one
    // 0.05 step, 0.55, in a single start/value/end gesture. The last case uses the stock look.
    const std::vector<Case> cases {
        { "vertical drag, face", juce::Slider::RotaryVerticalDrag, false, 0, 0.55 },
        { "vertical drag, value box", juce::Slider::RotaryVerticalDrag, false, 1, 0.55 },
        { "horizontal-vertical, corner", juce::Slider::RotaryHorizontalVerticalDrag, false, 2, 0.55 },
        { "horizontal-vertical, velocity", juce::Slider::RotaryHorizontalVerticalDrag, true, 2, 0.55 },
        { "vertical drag, velocity, box", juce::Slider::RotaryVerticalDrag, true, 1, 0.55 },
        { "angle-following rotary, corner", juce::Slider::Rotary, false, 2, 0.55 },
        { "linear horizontal, far left", juce::Slider::LinearHorizontal, false, 2, 0.55 },
        { "linear vertical, top", juce::Slider::LinearVertical, false, 2, 0.55 },
        { "vertical bar, over its box", juce::Slider::LinearBarVertical, false, 0, 0.55 },
        { "horizontal bar, over its box", juce::Slider::LinearBar, false, 2, 0.55 },
        { "vertical bar, stock look's box", juce::Slider::LinearBarVertical, false, 0, 0.55, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KnobPanel panel (c.style, c.velocity, c.productLook);
        panel.knob.setValue (0.5, juce::dontSendNotification);
        UiTestWindow window (panel);
        const auto at = c.where == 0 ? panel.face() : (c.where == 1 ? panel.box() : panel.corner());

        window.notch (at, +1);
        waitForWheelRunEnd (panel);

        EXPECT_NEAR (panel.knob.getValue(), c.expected, 1e-9);
        EXPECT_EQ (panel.heard.text(), "start, value 0.5500, end");
    }
}

TEST (BetterSliderWindow, WheelStepsByFractionStepOrTick)
{
    REQUIRE_DISPLAY();

    PlainParameter ticks ({ 0.25, 0.5 });
    PlainParameter plain;
    PlainParameter inverted ({}, ParameterFlags::Inverted);
    auto steps = fiveSteps();

    struct Case
    {
        const char* name;
        Parameter* parameter;
        bool tickMode;
        double start;
        float delta;
        bool smooth, reversed;
        Mods mods;
        double expected;
        const char* events;
    };

    // Shift makes the unbound step ten times finer, 0.005. Shift together with Ctrl is back to
    // 0.05. In tick mode Ctrl steps freely by the parameter's step: 0.375 + 0.02 = 0.395.
    const Mods none, shift (Mods::shiftModifier), ctrl (Mods::ctrlModifier), shiftCtrl (Mods::shiftModifier | Mods::ctrlModifier);
    // up is the delta these cases send for one notch. A smooth delta scales with its size instead:
    // 0.1 × 25.6 × 0.05 = 0.128, so 0.5 goes to 0.628.
    const float up = 50.0f / 256.0f, down = -up;

    // In tick mode the wheel moves between ticks. 0.375 goes to 0.5 up or 0.25 down; from 0.875
    // either direction lands on 0.5; and from the last tick it stays at 0.5 rather than going to
    // 1. When nothing moves, the recorder still hears "start, end".
    const std::vector<Case> cases {
        { "unbound, notch up", nullptr, false, 0.5, up, false, false, none, 0.55, "start, value 0.5500, end" },
        { "unbound, notch down", nullptr, false, 0.5, down, false, false, none, 0.45, "start, value 0.4500, end" },
        { "unbound, shift is fine", nullptr, false, 0.5, up, false, false, shift, 0.505, "start, value 0.5050, end" },
        { "unbound, shift with ctrl is coarse", nullptr, false, 0.5, up, false, false, shiftCtrl, 0.55, "start, value 0.5500, end" },
        { "unbound, reversed wheel", nullptr, false, 0.5, up, false, true, none, 0.45, "start, value 0.4500, end" },
        { "unbound, smooth scroll", nullptr, false, 0.5, 0.1f, true, false, none, 0.5 + 0.1f * 25.6 * 0.05, "start, value 0.6280, end" },
        { "bound, clamped at the top", &plain, false, 0.99, up, false, false, none, 1.0, "start, value 1.0000, end" },
        { "bound step of the parameter", &plain, false, 0.5, up, false, false, none, 0.52, "start, value 0.5200, end" },
        { "inverted in tick mode turns round", &inverted, true, 0.5, up, false, false, none, 0.48, "start, value 0.4800, end" },
        { "inverted in free mode keeps sense", &inverted, false, 0.5, up, false, false, none, 0.52, "start, value 0.5200, end" },
        { "five steps, notch up", steps.get(), false, 0.5, up, false, false, none, 0.75, "start, value 0.7500, end" },
        { "five steps, shift is no finer", steps.get(), false, 0.5, down, false, false, shift, 0.25, "start, value 0.2500, end" },
        { "five steps, smooth changes nothing", steps.get(), false, 0.5, 0.3f, true, false, none, 0.5, "start, end" },
        { "five steps, at the bottom", steps.get(), false, 0.0, down, false, false, none, 0.0, "start, end" },
        { "ticks, 0.375 up", &ticks, true, 0.375, up, false, false, none, 0.5, "start, value 0.5000, end" },
        { "ticks, 0.375 down", &ticks, true, 0.375, down, false, false, none, 0.25, "start, value 0.2500, end" },
        { "ticks, last tick up stays", &ticks, true, 0.5, up, false, false, none, 0.5, "start, end" },
        { "ticks, smooth jumps to nearest", &ticks, true, 0.375, 0.2f, true, false, none, 0.25, "start, value 0.2500, end" },
        { "ticks, 0.875 up", &ticks, true, 0.875, up, false, false, none, 0.5, "start, value 0.5000, end" },
        { "ticks, 0.875 down", &ticks, true, 0.875, down, false, false, none, 0.5, "start, value 0.5000, end" },
        { "ticks, reversed 0.375 up", &ticks, true, 0.375, up, false, true, none, 0.25, "start, value 0.2500, end" },
        { "free mode, ctrl steps by ticks", &ticks, false, 0.375, up, false, false, ctrl, 0.5, "start, value 0.5000, end" },
        { "tick mode, ctrl steps freely", &ticks, true, 0.375, up, false, false, ctrl, 0.395, "start, value 0.3950, end" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KnobPanel panel (juce::Slider::RotaryVerticalDrag);

        if (c.parameter != nullptr)
            panel.knob.bindParameter (c.parameter, 0);

        panel.knob.tickMode = c.tickMode;
        // The value is set after binding, because binding moves the knob to the parameter's own
        // value.
        panel.knob.setValue (c.start, juce::dontSendNotification);
        UiTestWindow window (panel);

        window.wheel (panel.face(), c.delta, c.smooth, c.reversed, c.mods);
        waitForWheelRunEnd (panel);

        EXPECT_NEAR (panel.knob.getValue(), c.expected, 1e-6);
        EXPECT_EQ (panel.heard.text(), c.events);
    }
}

// A host in Touch holds a knob where the person puts it only while the
// gesture is open: a turn of the wheel is one gesture, not one per notch, and
// it ends when the wheel pauses, the pointer leaves, a button goes down or
// the knob goes, never left open.
TEST (BetterSliderWindow, ARunOfWheelNotchesIsOneGestureEndedByPauseLeaveClickOrClose)
{
    REQUIRE_DISPLAY();

    struct Case
    {
        const char* name;
        std::function<void (UiTestWindow&, KnobPanel&)> thenEnd;
        const char* events;
    };
    const std::vector<Case> cases {
        { "the wheel pauses", [] (UiTestWindow&, KnobPanel& panel)
          { waitForWheelRunEnd (panel); },
          "start, value 0.5500, value 0.6000, value 0.6500, end" },
        { "the pointer leaves", [] (UiTestWindow& window, KnobPanel& panel)
          { window.move ({ panel.getWidth() - 2, panel.getHeight() - 2 }); },
          "start, value 0.5500, value 0.6000, value 0.6500, end" },
        { "a press on the knob", [] (UiTestWindow& window, KnobPanel& panel)
          { window.press (panel.face()); window.release (panel.face()); },
          "start, value 0.5500, value 0.6000, value 0.6500, end, start, end" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KnobPanel panel (juce::Slider::RotaryVerticalDrag);
        panel.knob.setValue (0.5, juce::dontSendNotification);
        UiTestWindow window (panel);

        // All three notches fall inside one gesture: 0.55, 0.60, 0.65.
        for (int i = 0; i < 3; ++i)
            window.notch (panel.face(), +1);
        // A press ends the wheel run, then opens and closes a gesture of its own, hence the
        // trailing "start, end".
        c.thenEnd (window, panel);

        EXPECT_EQ (panel.heard.text(), c.events);
    }

    SCOPED_TRACE ("the knob goes");
    auto panel = std::make_unique<KnobPanel> (juce::Slider::RotaryVerticalDrag);
    // This recorder lives outside the panel, so it can still hear the "end" sent while the knob is
    // destroyed.
    GestureRecorder outlives;
    panel->knob.addListener (&outlives);
    panel->knob.setValue (0.5, juce::dontSendNotification);
    {
        // The window closes at the end of this block, before the panel, while the wheel run is
        // still open.
        UiTestWindow window (*panel);
        window.notch (panel->face(), +1);
    }
    // Destroying the panel destroys the knob in the middle of its run; the gesture must end then,
    // not stay open.
    panel.reset();
    EXPECT_EQ (outlives.text(), "start, value 0.5500, end");
}

TEST (BetterSliderWindow, DisabledKnobIgnoresWheelAndDrag)
{
    REQUIRE_DISPLAY();

    for (const bool disableParent : { false, true })
    {
        SCOPED_TRACE (disableParent ? "disabled parent" : "disabled knob");
        // The window shows outer, so the panel itself can be disabled while it sits inside another
        // component.
        juce::Component outer;
        outer.setSize (220, 180);
        KnobPanel panel (juce::Slider::RotaryVerticalDrag);
        // At (0, 0) in outer, the panel's face and box points need no offset.
        panel.setTopLeftPosition (0, 0);
        outer.addAndMakeVisible (panel);
        panel.knob.setValue (0.5, juce::dontSendNotification);
        (disableParent ? static_cast<juce::Component&> (panel) : panel.knob).setEnabled (false);
        UiTestWindow window (outer);

        window.notch (panel.face(), +1);
        // If the knob were enabled, this 40-pixel drag would move it by 0.2.
        window.drag (panel.face(), panel.face() - juce::Point<int> (0, 40));

        EXPECT_DOUBLE_EQ (panel.knob.getValue(), 0.5);
        EXPECT_EQ (panel.heard.text(), "");
    }
}

TEST (BetterSliderWindow, DragMovesTheKnobAndSnapsToTicksByMode)
{
    REQUIRE_DISPLAY();

    PlainParameter ticks ({ 0.25, 0.5 });

    struct Case
    {
        const char* name;
        bool tickMode;
        Mods mods;
        int pixelsUp;
        double expected;
    };

    // ctrl is Ctrl held with the left button, so the drag still has a button down.
    const Mods left (Mods::leftButtonModifier), right (Mods::rightButtonModifier), ctrl (Mods::leftButtonModifier | Mods::ctrlModifier);

    // Worked: 75 pixels is 75 / 200 = 0.375, which tick mode snaps to 0.25. 25 pixels is 0.125,
    // which ties and keeps 0. 175 pixels is 0.875, which goes to 1. 300 pixels clamps at 1.
    const std::vector<Case> cases {
        { "free drag", false, left, 75, 0.375 },
        { "free drag to the top", false, left, 300, 1.0 },
        { "tick mode, 0.125 gives 0", true, left, 25, 0.0 },
        { "tick mode, 0.375 gives 0.25", true, left, 75, 0.25 },
        { "tick mode, 0.875 gives 1", true, left, 175, 1.0 },
        { "tick mode, ctrl frees", true, ctrl, 75, 0.375 },
        { "free mode, right button snaps", false, right, 75, 0.25 },
        { "free mode, ctrl snaps", false, ctrl, 175, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KnobPanel panel (juce::Slider::RotaryVerticalDrag);
        panel.knob.bindParameter (&ticks, 0);
        panel.knob.tickMode = c.tickMode;
        panel.knob.setValue (0.0, juce::dontSendNotification);
        UiTestWindow window (panel);

        window.drag (panel.face(), panel.face() - juce::Point<int> (0, c.pixelsUp), c.mods, 5);

        EXPECT_NEAR (panel.knob.getValue(), c.expected, 1e-6);
        // mouseHeld must clear on release, or later wheel steps and typed values would snap as if
        // a drag were still going.
        EXPECT_FALSE (panel.knob.mouseHeld);
        ASSERT_GE (panel.heard.events.size(), 2);
        EXPECT_EQ (panel.heard.events[0], "start");
        EXPECT_EQ (panel.heard.events[panel.heard.events.size() - 1], "end");
    }
}

TEST (BetterSliderWindow, VelocityDragMovesWithThePointer)
{
    REQUIRE_DISPLAY();

    KnobPanel panel (juce::Slider::RotaryVerticalDrag, true);
    // Velocity mode follows pointer speed, so only the direction of each move is checked, not an
    // amount.
    panel.knob.setVelocityModeParameters (1.35, 1, 0.02, false);
    panel.knob.setValue (0.5, juce::dontSendNotification);
    UiTestWindow window (panel);

    window.drag (panel.face(), panel.face() - juce::Point<int> (0, 30));
    const double afterUp = panel.knob.getValue();
    window.drag (panel.face(), panel.face() + juce::Point<int> (0, 60));

    EXPECT_GT (afterUp, 0.5);
    EXPECT_LT (panel.knob.getValue(), afterUp);
}

TEST (BetterSliderWindow, DoubleClickAndAltClickRestoreTheResetValue)
{
    REQUIRE_DISPLAY();

    // A reset of 25 on a 0..100 range is 0.25 normalised, well away from the starting value of
    // 0.8.
    Parameter gain ("gainParam", "Gain", "dB", 1, "", 0.0, 100.0, 50.0, 0);
    gain.setVisibleRange (1, 0.0, 100.0, 25.0);

    struct Case
    {
        const char* name;
        juce::Slider::SliderStyle style;
        bool alt;
    };

    const std::vector<Case> cases {
        { "double-click", juce::Slider::RotaryVerticalDrag, false },
        { "alt-click", juce::Slider::RotaryVerticalDrag, true },
        { "double-click, both axes", juce::Slider::RotaryHorizontalVerticalDrag, false },
        { "alt-click, vertical bar", juce::Slider::LinearBarVertical, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KnobPanel panel (c.style);
        panel.knob.bindParameter (&gain, 3);
        panel.knob.setValue (0.8, juce::dontSendNotification);
        UiTestWindow window (panel);

        if (c.alt)
            window.click (panel.face(), Mods (Mods::leftButtonModifier | Mods::altModifier));
        else
            window.doubleClick (panel.face());

        EXPECT_NEAR (panel.knob.getValue(), 0.25, 1e-6);
        // The double-click's first click can open a gesture of its own, so only the events from
        // the last reset onward are compared.
        const auto tail = panel.heard.events.joinIntoString (", ").fromLastOccurrenceOf ("start, value 0.2500", true, false);
        EXPECT_EQ (tail, "start, value 0.2500, end") << panel.heard.text();
    }
}

TEST (BetterSliderWindow, TypedValuesGoThroughTheParameter)
{
    REQUIRE_DISPLAY();

    auto threshold = ProductParameterTable::createParameter (ProductParameterTable::threshold);
    // With ticks loaded and tick mode on, the -12.3 case shows that a typed value is taken as
    // typed, not snapped to a tick.
    threshold->parseTicks (ProductParameterTable::getBuiltInTicks (ProductParameterTable::threshold));
    ASSERT_FALSE (threshold->getTicks().empty());

    struct Case
    {
        const char* name;
        bool bound;
        const char* text;
        double typedValue;
        bool accepted;
    };

    const std::vector<Case> cases {
        { "number without unit", true, "-12", -12.0, true },
        { "number with unit", true, "-12 dB", -12.0, true },
        { "between ticks, typed not snapped", true, "-12.3 dB", -12.3, true },
        { "rejected text", true, "loud", 0.0, false },
        { "unbound knob", false, "0.75", 0.0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KnobPanel panel (juce::Slider::RotaryVerticalDrag);
        panel.knob.setTextBoxIsEditable (true);

        if (c.bound)
            panel.knob.bindParameter (threshold.get(), 0);

        panel.knob.tickMode = true;

        UiTestWindow window (panel);

        // Other test windows on the same display may take the focus while we
        // type; an attempt whose editor lost it is started again from scratch.
        bool typed = false;

        // Up to ten attempts. Each one starts from a focused window, a value of 0.3 and an empty
        // recorder, so nothing left over from a failed attempt reaches the checks.
        for (int attempt = 0; attempt < 10 && ! typed; ++attempt)
        {
            // JUCE gives a component the keyboard focus only in a focused window.
            window.peer().grabFocus();
            UiTestWindow::pumpUntil ([&]
                                     { return window.peer().isFocused(); },
                                     1000);

            panel.knob.setValue (0.3, juce::dontSendNotification);
            panel.heard.events.clear();
            window.click (panel.box());

            auto editor = [&]
            { return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()); };

            // If no text editor inside the knob has the focus within a second, this attempt is
            // given up.
            if (! UiTestWindow::pumpUntil ([&]
                                           { return editor() != nullptr && panel.knob.isParentOf (editor()); },
                                           1000))
                continue;

            window.type (c.text);

            // If the editor lost the focus or caught only part of the text, the attempt is
            // retried.
            if (editor() == nullptr || editor()->getText() != c.text)
                continue;

            // Return commits the text. typed is true only if the key was delivered.
            typed = window.key (juce::KeyPress (juce::KeyPress::returnKey));
        }

        ASSERT_TRUE (typed);

        if (c.accepted)
        {
            const double expected = threshold->valueToNormalised (c.typedValue);
            EXPECT_NEAR (panel.knob.getValue(), expected, 1e-6);
            // Four decimals match the recorder's own format, as in "value 0.5500".
            EXPECT_EQ (panel.heard.text(), "start, value " + juce::String (expected, 4) + ", end");
        }
        else
        {
            // Rejected text, or any text in an unbound knob, leaves 0.3 in place and sends no
            // gesture at all.
            EXPECT_DOUBLE_EQ (panel.knob.getValue(), 0.3);
            EXPECT_EQ (panel.heard.text(), "");
        }
    }
}
