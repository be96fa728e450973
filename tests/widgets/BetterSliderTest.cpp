/*
 * Checks the knob widget without a window: how it turns values into text and back, what binding a
 * parameter copies onto it, where a held drag snaps, and where its ruler sits. Most tests run a
 * table of cases, build a fresh knob for each one, and name the case with SCOPED_TRACE so a
 * failure shows which case it was. Snapping is tested by calling snapValue directly after setting
 * tickMode, mouseHeld and lastModifiers by hand, so no mouse events are needed.
 */
#include "KnobTestSupport.h"

#include "core/parameters/BooleanParameter.h"
#include "product/ProductParameterTable.h"

#include <gtest/gtest.h>

using namespace KnobTestSupport;

TEST (BetterSlider, UnboundKnobShowsTwoDecimalsAndKeepsItsValueForAnyText)
{
    BetterSlider knob ("knob");
    knob.setValue (0.5, juce::dontSendNotification);

    EXPECT_EQ (knob.getTextFromValue (0.25), "0.25");
    EXPECT_EQ (knob.getTextFromValue (1.0 / 3.0), "0.33");
    EXPECT_EQ (knob.getTextFromValue (0.0), "0.00");
    EXPECT_EQ (knob.parameterIndex, -1);
    // 0.05 is the unbound wheel step. The window tests rely on it when one notch takes the knob
    // from 0.5 to 0.55.
    EXPECT_DOUBLE_EQ (knob.wheelStep, 0.05);

    // With no parameter, any text, even a valid number, gives back the current value of 0.5.
    // Typing into an unbound box therefore never moves the knob.
    for (auto text : { "0.75", "1", "abc", "" })
    {
        SCOPED_TRACE (text);
        EXPECT_DOUBLE_EQ (knob.getValueFromText (text), 0.5);
    }
}

TEST (BetterSlider, BindingSetsRangeStepEditabilityAndResetFromTheParameter)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<Parameter>()> make;
        bool editableBefore;
        double start, end, interval;
        bool editableAfter;
    };

    // A 0..100 parameter whose visible range is 20..80 gives the knob a normalised range of
    // 0.2..0.8. The inverted case expects the same range, so inversion does not flip the slider's
    // bounds.
    auto visible = [] (int flags)
    {
        auto p = std::make_unique<Parameter> ("gainParam", "Gain", "dB", 1, "", 0.0, 100.0, 50.0, flags);
        p->setVisibleRange (1, 20.0, 80.0, 30.0);
        return p;
    };

    // Five steps over 0..1 leave four gaps, so the interval is 0.25. A boolean has interval 1.
    // Binding makes the box editable only for the continuous cases; a stepped parameter keeps
    // whatever editability the box had before, and the boolean's box stays read-only.
    const std::vector<Case> cases {
        { "continuous, full range", []
          { return std::make_unique<PlainParameter>(); },
          false, 0.0, 1.0, 0.0, true },
        { "continuous, visible 20..80", [&]
          { return visible (0); },
          false, 0.2, 0.8, 0.0, true },
        { "inverted, visible 20..80", [&]
          { return visible (ParameterFlags::Inverted); },
          false, 0.2, 0.8, 0.0, true },
        { "five steps, read-only box", []
          { return fiveSteps(); },
          false, 0.0, 1.0, 0.25, false },
        { "five steps, editable box", []
          { return fiveSteps(); },
          true, 0.0, 1.0, 0.25, true },
        { "boolean", []
          { return std::make_unique<BooleanParameter> ("onParam", "On", "Off|On", 0); },
          false, 0.0, 1.0, 1.0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = c.make();
        BetterSlider knob ("knob");
        // The second argument is "read-only", hence the negation of editableBefore.
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, ! c.editableBefore, 60, 20);
        // The recorder is attached before binding so that it would catch any gesture or value
        // change that binding sends.
        GestureRecorder heard;
        knob.addListener (&heard);

        knob.bindParameter (p.get(), 7);

        EXPECT_EQ (knob.parameter, p.get());
        EXPECT_EQ (knob.parameterIndex, 7);
        EXPECT_NEAR (knob.getMinimum(), c.start, 1e-6);
        EXPECT_NEAR (knob.getMaximum(), c.end, 1e-6);
        EXPECT_NEAR (knob.getInterval(), c.interval, 1e-12);
        EXPECT_FLOAT_EQ (knob.ruler.rangeStart, (float) c.start);
        EXPECT_FLOAT_EQ (knob.ruler.rangeEnd, (float) c.end);
        EXPECT_EQ (knob.isTextBoxEditable(), c.editableAfter);
        EXPECT_DOUBLE_EQ (knob.getValue(), (double) p->getNormalisedValue());
        EXPECT_TRUE (knob.isDoubleClickReturnEnabled());
        // The double-click value is the parameter's reset value in normalised form, not the knob's
        // value at the time of binding.
        EXPECT_DOUBLE_EQ (knob.getDoubleClickReturnValue(), (double) p->valueToNormalised (p->getResetValue()));
        EXPECT_DOUBLE_EQ (knob.wheelStep, (double) p->getNormalisedInterval (true));
        EXPECT_EQ (heard.text(), "") << "binding moves the knob silently";
        EXPECT_EQ (knob.getTextFromValue (knob.getValue()), p->normalisedToTextWithUnit ((float) knob.getValue()));
    }
}

TEST (BetterSlider, SnapsToTheNearestTickOnlyWhileAButtonIsHeldAndTheModeSaysSo)
{
    // Ticks sit at 0.25 and 0.5. The cases show that the range ends, 0 and 1, are snap targets as
    // well.
    PlainParameter p ({ 0.25, 0.5 });

    struct Case
    {
        const char* name;
        bool tickMode, held;
        int modifiers;
        double in, out;
    };

    const int ctrl = juce::ModifierKeys::ctrlModifier;
    const int left = juce::ModifierKeys::leftButtonModifier;
    const int right = juce::ModifierKeys::rightButtonModifier;

    // Worked ties: 0.125 is 0.125 from both 0 and 0.25, and the earlier one, 0, wins. 0.875 is
    // 0.375 from 0.5 but only 0.125 from 1, so it goes to 1. Ctrl or the right button swaps the
    // mode: they free a drag in tick mode and snap one in free mode. With no button held, nothing
    // snaps.
    const std::vector<Case> cases {
        { "tie between 0 and the first tick keeps 0", true, true, left, 0.125, 0.0 },
        { "tie between two ticks takes the earlier", true, true, left, 0.375, 0.25 },
        { "above the last tick goes to the end", true, true, left, 0.875, 1.0 },
        { "exactly on a tick", true, true, left, 0.5, 0.5 },
        { "nearer the second tick", true, true, left, 0.4, 0.5 },
        { "tick mode, ctrl frees the drag", true, true, left | ctrl, 0.375, 0.375 },
        { "tick mode, right button frees the drag", true, true, right, 0.375, 0.375 },
        { "free mode, plain drag stays free", false, true, left, 0.375, 0.375 },
        { "free mode, ctrl snaps", false, true, left | ctrl, 0.375, 0.25 },
        { "free mode, right button snaps", false, true, right, 0.875, 1.0 },
        { "no button held (wheel, typing, refresh)", true, false, 0, 0.375, 0.375 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BetterSlider knob ("knob");
        knob.bindParameter (&p, 0);
        knob.tickMode = c.tickMode;
        knob.mouseHeld = c.held;
        knob.lastModifiers = c.modifiers;

        EXPECT_DOUBLE_EQ (knob.snapValue (c.in, juce::Slider::absoluteDrag), c.out);
    }
}

TEST (BetterSlider, NothingSnapsWithoutAParameterOrWithoutTicks)
{
    PlainParameter noTicks;

    // Every snap condition is set, yet both an unbound knob and a parameter without ticks return
    // 0.375 unchanged.
    for (Parameter* p : { (Parameter*) nullptr, (Parameter*) &noTicks })
    {
        SCOPED_TRACE (p == nullptr ? "unbound" : "no ticks");
        BetterSlider knob ("knob");

        if (p != nullptr)
            knob.bindParameter (p, 0);

        knob.tickMode = true;
        knob.mouseHeld = true;
        knob.lastModifiers = juce::ModifierKeys::leftButtonModifier;
        EXPECT_DOUBLE_EQ (knob.snapValue (0.375, juce::Slider::absoluteDrag), 0.375);
    }
}

TEST (BetterSlider, ProductParametersConvertTextsBothWays)
{
    auto threshold = ProductParameterTable::createParameter (ProductParameterTable::threshold);
    BetterSlider knob ("knob");
    knob.bindParameter (threshold.get(), ProductParameterTable::threshold);

    // The normalised position of -12 dB, worked out by the parameter itself so the test does not
    // depend on its curve.
    const float minus12 = threshold->valueToNormalised (-12.0);

    struct Case
    {
        const char* text;
        double expected;
    };
    const double current = knob.getValue();
    // The unit may be missing, separated by a space, or written straight after the number. Text
    // that cannot be parsed gives back the knob's current value.
    const std::vector<Case> cases {
        { "-12", (double) minus12 },
        { "-12 dB", (double) minus12 },
        { "-12dB", (double) minus12 },
        { "loud", current },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_DOUBLE_EQ (knob.getValueFromText (c.text), c.expected);
    }

    EXPECT_EQ (knob.getTextFromValue ((double) minus12), threshold->normalisedToTextWithUnit (minus12));
}

TEST (BetterSlider, LaysTheRulerOutAboveTheTextBox)
{
    struct Case
    {
        const char* name;
        juce::Slider::TextEntryBoxPosition box;
        int w, h, boxH;
        juce::Rectangle<int> ruler;
    };

    // Box below: 91 - 21 = 70, so the ruler is 70 x 70. Box taller than the knob: 10 - 20 would be
    // negative, so the ruler's height clamps to 0.
    const std::vector<Case> cases {
        { "box below", juce::Slider::TextBoxBelow, 70, 91, 21, { 0, 0, 70, 70 } },
        { "no box", juce::Slider::NoTextBox, 60, 60, 20, { 0, 0, 60, 60 } },
        { "box taller than knob", juce::Slider::TextBoxBelow, 40, 10, 20, { 0, 0, 40, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BetterSlider knob ("knob");
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (c.box, true, c.w, c.boxH);
        // The ruler is added by hand, as KnobPanel does for rotary knobs.
        knob.addAndMakeVisible (knob.ruler);
        knob.setVisible (true);
        knob.setSize (c.w, c.h);

        EXPECT_EQ (knob.ruler.getBounds(), c.ruler);
        // The top-centre point lies on the ruler, yet the hit test returns the knob itself, so the
        // ruler never catches clicks.
        EXPECT_EQ (knob.getComponentAt (c.w / 2, 2), &knob) << "clicks pass through the ruler";
    }
}
