/*
 * Checks how the framework editor drives the knobs registered with it, using a fixture that gives
 * a probe editor two rotary BetterSliders bound to parameters 0 and 13. Each test calls one editor
 * method (applySliderSettings, setScale, refresh, makeSliderTextBoxesReadOnly,
 * getControlParameterIndex or the slider listener callbacks) and reads the result back from the
 * knobs or from the processor's state manager. Sliders the editor never registered, or that are
 * bound to no parameter, serve as the cases it must leave alone.
 */
#include "editor/VelkorinEditor.h"
#include "widgets/BetterSlider.h"

#include "EditorTestSupport.h"

using namespace EditorTest;

namespace
{
    // A framework editor with two registered knobs of its own.
    class VelkorinEditorSliders : public EditorFixture
    {
    protected:
        void SetUp() override
        {
            EditorFixture::SetUp();
            processor = makeProcessor();
            editor = std::make_unique<ProbeEditor> (*processor);
            editor->stopClock();

            // Each knob is bound to the parameter of the same index, added as a visible child of
            // the editor, reports to it as a listener and sits in its registeredSliders; indices 0
            // and 13 are what getControlParameterIndex must give back.
            for (int index : { 0, 13 })
            {
                auto* knob = knobs.add (new BetterSlider ("knob"));
                knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
                knob->bindParameter (processor->getParamManager().getParameter (index), index);
                knob->addListener (editor.get());
                editor->addAndMakeVisible (knob);
                editor->registeredSliders.add (knob);
            }
        }

        void TearDown() override
        {
            // Order matters: registeredSliders is emptied before the OwnedArray deletes the knobs,
            // so it never points at a deleted knob, and the editor goes before the processor it
            // was built on.
            editor->registeredSliders.clear();
            knobs.clear();
            editor.reset();
            processor.reset();
            EditorFixture::TearDown();
        }

        std::unique_ptr<VelkorinTemplateAudioProcessor> processor;
        std::unique_ptr<ProbeEditor> editor;
        juce::OwnedArray<BetterSlider> knobs;
    };
}

TEST_F (VelkorinEditorSliders, SliderSettingsSetDragDistanceVelocityAndTickMode)
{
    struct Case
    {
        int sliderMode, sensitivity, incrementMode;
        int pixels;
        // Velocity values are written as a float cast to double, so the expectation is the double
        // nearest 1.35f rather than 1.35; the two differ by far more than EXPECT_DOUBLE_EQ's 4
        // ULPs.
        double velocity; // 0: not checked
        bool velocityMode, tickMode;
    };

    // Drag distances fit 950 − 4 × sensitivity: 100% gives 550, 50% gives 750, 1% gives 946 and
    // 200% gives 150. Velocity mode is on only with slider mode 0 and increment mode 0 or 2;
    // increment mode 1 turns on tick mode instead.
    const std::vector<Case> cases {
        { 0, 100, 0, 550, (double) 1.35f, true, false },
        { 0, 50, 0, 750, (double) 0.975f, true, false },
        { 0, 1, 0, 946, 0.0, true, false },
        { 0, 200, 0, 150, 0.0, true, false },
        { 1, 100, 0, 550, 0.0, false, false },
        { 0, 100, 1, 550, 0.0, false, true },
        { 1, 100, 1, 550, 0.0, false, true },
        { 0, 100, 2, 550, 0.0, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sliderMode) + " " + juce::String (c.sensitivity) + "% " + juce::String (c.incrementMode));
        editor->applySliderSettings (c.sliderMode, c.sensitivity, c.incrementMode);

        for (auto* knob : knobs)
        {
            EXPECT_EQ (knob->getMouseDragSensitivity(), c.pixels);
            EXPECT_EQ (knob->getVelocityBasedMode(), c.velocityMode);
            EXPECT_EQ (knob->tickMode, c.tickMode);
            EXPECT_EQ (knob->getVelocityThreshold(), 1);
            EXPECT_DOUBLE_EQ (knob->getVelocityOffset(), 0.02);
            EXPECT_FALSE (knob->getVelocityModeIsSwappable());
            if (c.velocity > 0.0)
            {
                EXPECT_DOUBLE_EQ (knob->getVelocitySensitivity(), c.velocity);
            }
        }
    }
}

TEST_F (VelkorinEditorSliders, ScaleReachesKnobsAndRulersThatDifferOnly)
{
    editor->setScale (1.25f);
    for (auto* knob : knobs)
    {
        EXPECT_EQ (knob->scale, 1.25f);
        EXPECT_EQ (knob->ruler.scale, 1.25f);
    }

    // A knob already at the scale is left alone, its ruler too.
    knobs[1]->ruler.scale = 3.0f;
    editor->setScale (1.25f);
    EXPECT_EQ (knobs[1]->ruler.scale, 3.0f);

    // A new scale reaches the ruler again, overwriting the 3.0 set by hand.
    editor->setScale (1.5f);
    EXPECT_EQ (knobs[1]->scale, 1.5f);
    EXPECT_EQ (knobs[1]->ruler.scale, 1.5f);
}

TEST_F (VelkorinEditorSliders, AKnobIsBoundAgainWhenItsParameterGetsANewDefault)
{
    auto& threshold = *processor->getParamManager().getParameter (0);
    editor->refresh();

    threshold.setVisibleRange (1, -30.0, 0.0, -10.0);
    threshold.setChanged (ParameterChanges::DefaultChanged);
    editor->refresh();

    // The refresh clears the flag and rebinds the knob, whose double-click value becomes the new
    // default -10 in normalised form.
    EXPECT_FALSE (threshold.isChanged (ParameterChanges::DefaultChanged));
    EXPECT_DOUBLE_EQ (knobs[0]->getDoubleClickReturnValue(), (double) threshold.valueToNormalised (-10.0));
}

TEST_F (VelkorinEditorSliders, ReadOnlyTextBoxesKeepTheirPlaceAndSize)
{
    // The box starts editable (the second argument is read-only = false), with a set position and
    // size.
    knobs[0]->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 56, 21);
    editor->makeSliderTextBoxesReadOnly();

    EXPECT_FALSE (knobs[0]->isTextBoxEditable());
    EXPECT_EQ (knobs[0]->getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_EQ (knobs[0]->getTextBoxWidth(), 56);
    EXPECT_EQ (knobs[0]->getTextBoxHeight(), 21);
}

TEST_F (VelkorinEditorSliders, HostLearnsTheParameterOfABoundKnobOnly)
{
    juce::Component plain;
    BetterSlider unbound ("unbound");

    EXPECT_EQ (editor->getControlParameterIndex (*knobs[0]), 0);
    EXPECT_EQ (editor->getControlParameterIndex (*knobs[1]), 13);
    EXPECT_EQ (editor->getControlParameterIndex (unbound), -1);
    EXPECT_EQ (editor->getControlParameterIndex (plain), -1);
}

TEST_F (VelkorinEditorSliders, OtherSlidersAndUnboundKnobsChangeNothing)
{
    juce::Slider plain;
    BetterSlider unbound ("unbound");
    // The cast gives both pointers one type, as the braced list needs.
    for (auto* s : { &plain, (juce::Slider*) &unbound })
    {
        s->addListener (editor.get());
        s->setRange (0.0, 1.0);
        s->setValue (0.7);
        editor->sliderDragStarted (s);
        editor->sliderValueChanged (s);
        editor->sliderDragEnded (s);
    }

    EXPECT_FALSE (processor->getStateManager().canUndo());
}
