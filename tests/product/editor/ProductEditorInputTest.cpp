// The compressor editor driven as a person drives it: real mouse and key
// events through the editor window's peer, checked on the processor (values,
// what the host heard, undo) and on the panel (dimming).

#include "product/editor/EditorTestSupport.h"

#include "support/GestureFaults.h"
#include "widgets/MenuProbe.h"
#include "product/editor/ProductPanelLayout.h"

using namespace EditorTest;

namespace
{
    using Mods = juce::ModifierKeys;

    juce::Point<int> centreOf (const juce::Component& c)
    {
        // The centre of the component's bounds, in its parent's coordinates.
        return c.getBounds().getCentre();
    }
}

// An editor in a real window, past its start-up cover, recorded by a host.
class ProductEditorInputTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the processor exists before the host recorder is added.
        EditorFixture::SetUp();

        if (! UiTestWindow::displayAvailable())
            GTEST_SKIP() << "no display";

        processor->addListener (&host);
    }

    void TearDown() override
    {
        // Any open menu goes first. The window goes next, since it was built around the editor
        // that the base TearDown destroys.
        menuprobe::dismiss();
        window.reset();
        // The processor is null if the base SetUp stopped at its home-folder assert.
        if (processor != nullptr)
            processor->removeListener (&host);
        EditorFixture::TearDown();
    }

    Editor& show (float scale = 1.0f)
    {
        // The editor is scaled before the window takes it, so the window opens at that size.
        auto& e = openEditor();
        e.setScale (scale);
        window = std::make_unique<UiTestWindow> (e);
        // The editor is shown once its start-up cover leaves the component tree. EXPECT rather
        // than ASSERT lets the test go on and report its own faults if that never happens.
        EXPECT_TRUE (UiTestWindow::pumpUntil ([&e]
                                              { return e.curtain.getParentComponent() == nullptr; }));
        // Whatever the host heard while opening is dropped, so checks see only what the test does.
        host.events.clear();
        return e;
    }

    float hostValue (int index) const
    {
        // The value the host reads, compared with what the recorder last heard for the same index.
        return processor->getParameters()[index]->getValue();
    }

    HostRecorder host;
    std::unique_ptr<UiTestWindow> window;
};

TEST_F (ProductEditorInputTest, AltClickOnBypassResetsTheAudioPathAndKeepsTheBypass)
{
    auto& e = show();
    const std::vector<std::pair<int, double>> edited {
        { Table::threshold, -20.0 },
        { Table::makeUp, 6.0 },
        { Table::dryMix, -12.0 },
        { Table::dryWet, 40.0 },
        { Table::outGain, -3.0 },
    };
    for (auto [index, value] : edited)
        setValue (index, value);
    // The ratio is set apart from the five as a control: the reset must leave it alone.
    setValue (Table::ratio, 4.0);
    ticks (1);
    // Ticks let the editor take in the new values before the events are cleared.
    host.events.clear();

    window->click (centreOf (e.bypassButton), Mods (Mods::altModifier | Mods::leftButtonModifier));

    EXPECT_FALSE (e.bypassButton.getToggleState());
    EXPECT_FALSE (param (Table::bypass).getBoolValue());
    // Pending host values may be re-sent, but the bypass the host hears stays off.
    EXPECT_FALSE (host.heardValue (Table::bypass) && host.lastValue (Table::bypass) != 0.0f);
    EXPECT_EQ (param (Table::ratio).getValue(), 4.0);

    for (auto [index, value] : edited)
    {
        auto& p = param (index);
        SCOPED_TRACE (p.getName());
        // Each of the five lands on its default value.
        EXPECT_DOUBLE_EQ (p.getValue(), p.getDefaultValue());
        ASSERT_TRUE (host.heardValue (index));
        // The last value the host heard matches the current one.
        EXPECT_FLOAT_EQ (host.lastValue (index), hostValue (index));
    }

    // One undo step brings the five back.
    ASSERT_TRUE (processor->getStateManager().undo());
    for (auto [index, value] : edited)
        EXPECT_NEAR (param (index).getValue(), value, 0.05) << param (index).getName();
}

TEST_F (ProductEditorInputTest, APlainClickTogglesBypassAndDelta)
{
    auto& e = show();

    // Each button is clicked on, then off, checked on the parameter and on what the host last
    // heard.
    for (auto [button, index] : { std::pair<juce::Button*, int> { &e.bypassButton, Table::bypass }, { &e.deltaButton, Table::delta } })
    {
        SCOPED_TRACE (button->getButtonText());

        window->click (centreOf (*button));
        EXPECT_TRUE (param (index).getBoolValue());
        EXPECT_EQ (host.lastValue (index), 1.0f);

        window->click (centreOf (*button));
        EXPECT_FALSE (param (index).getBoolValue());
        EXPECT_EQ (host.lastValue (index), 0.0f);
    }
}

TEST_F (ProductEditorInputTest, DoubleClickOnTheDryMixCaptionSwapsTheMixKnob)
{
    struct Case
    {
        const char* name;
        float x, y;
        bool swaps;
    };
    // Design coordinates at scale 1.0; the switch area is (674, 46) to (696, 66).
    const std::vector<Case> cases {
        { "inside", 680.0f, 50.0f, true },
        { "just left", 673.0f, 50.0f, false },
        { "just below", 680.0f, 66.0f, false },
        { "last pixel inside", 695.0f, 65.0f, true },
    };

    for (float s : { 1.0f, 1.5f })
    {
        auto& e = show (s);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (s));
            const int before = param (Table::dryMixMode).getIntValue();
            // Design coordinates are converted to window pixels at scale s.
            window->doubleClick ({ ProductPanelLayout::r (c.x, s), ProductPanelLayout::r (c.y, s) });
            // The tick lets the editor switch the knobs' visibility to the new mode.
            ticks (1);

            const int after = param (Table::dryMixMode).getIntValue();
            EXPECT_EQ (after != before, c.swaps);
            // Mode 1 shows the dry/wet knob, mode 0 the dry-mix knob, and never both.
            EXPECT_EQ (e.dryWetKnob.isVisible(), after == 1);
            EXPECT_EQ (e.dryMixKnob.isVisible(), after == 0);
            // 500 ms apart, so each case's double-click stands alone.
            UiTestWindow::pump (500); // the next press starts a new double-click
        }

        // The window goes before the next show() replaces the editor it holds.
        window.reset();
    }
}

TEST_F (ProductEditorInputTest, QualityMenuSetsTheQualityOrDoesNothing)
{
    struct Case
    {
        const char* name;
        const char* item;
        int startQuality;
        int expected;
    };
    const std::vector<Case> cases {
        { "Eco", "Eco", 1, 0 },
        { "Precise", "Precise", 0, 1 },
        { "dismissed", nullptr, 0, 0 },
    };

    auto& e = show();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setValue (Table::quality, c.startQuality);
        ticks (1);

        window->click (centreOf (e.qualityButton));
        ASSERT_TRUE (UiTestWindow::pumpUntil (menuprobe::menuIsOpen));
        // The quality button is not left toggled while its menu is open.
        EXPECT_FALSE (e.qualityButton.getToggleState());

        const auto rows = menuprobe::rows (*menuprobe::openMenuWindow());
        ASSERT_FALSE (rows.empty());
        // The first row is the menu's "Quality" header.
        EXPECT_EQ (rows.front().text, juce::String ("Quality"));

        if (c.item != nullptr)
            ASSERT_TRUE (menuprobe::clickItem (c.item));
        else
            ASSERT_TRUE (menuprobe::dismiss());

        // Waits for the menu to close, then 50 ms for the pick to reach the parameter.
        UiTestWindow::pumpUntil ([]
                                 { return ! menuprobe::menuIsOpen(); });
        UiTestWindow::pump (50);
        EXPECT_EQ (param (Table::quality).getIntValue(), c.expected);
        EXPECT_FALSE (e.qualityButton.getToggleState());
        ticks (1);
        // After a tick the button's text is the parameter's current text.
        EXPECT_EQ (e.qualityButton.getButtonText(), param (Table::quality).getText());
    }
}

TEST_F (ProductEditorInputTest, QualityForAllInstancesReachesInstancesWithoutAnEditor)
{
    // Two instances without editors, both at quality 1, while the edited one is set to 0.
    auto other = std::make_unique<VelkorinTemplateAudioProcessor>();
    auto third = std::make_unique<VelkorinTemplateAudioProcessor>();
    for (auto* p : { other.get(), third.get() })
        p->getParamManager().getParameter (Table::quality)->setValue (false, 1.0);

    auto& e = show();
    setValue (Table::quality, 0);
    ticks (1);

    window->click (centreOf (e.qualityButton));
    ASSERT_TRUE (UiTestWindow::pumpUntil (menuprobe::menuIsOpen));
    ASSERT_TRUE (menuprobe::clickItem ("Set quality for all instances"));
    // The menu's result arrives through the message loop.
    UiTestWindow::pumpUntil ([&]
                             { return other->getParamManager().getParameter (Table::quality)->getIntValue() == 0; });

    EXPECT_EQ (param (Table::quality).getIntValue(), 0);
    for (auto* p : { other.get(), third.get() })
        EXPECT_EQ (p->getParamManager().getParameter (Table::quality)->getIntValue(), 0);
}

TEST_F (ProductEditorInputTest, BoxesWriteTheirParameters)
{
    auto& e = show();
    setValue (Table::mode, 1);
    setValue (Table::keyHPSlope, 1);
    ticks (1);

    // The mode box's list, as a person picks from it.
    window->click (centreOf (e.modeBox));
    ASSERT_TRUE (UiTestWindow::pumpUntil (menuprobe::menuIsOpen));
    ASSERT_TRUE (menuprobe::clickItem ("Sum"));
    UiTestWindow::pump (50);
    // The "Sum" pick writes mode 2.
    EXPECT_EQ (param (Table::mode).getIntValue(), 2);
    EXPECT_TRUE (host.heardValue (Table::mode));

    // The slope box steps one item per 51 px of downward drag.
    const auto from = centreOf (e.slopeBox);
    // 52 px is just over one 51 px step, so the slope goes from 1 to 2.
    window->drag (from, from + juce::Point<int> (0, 52));
    UiTestWindow::pump (50);
    EXPECT_EQ (param (Table::keyHPSlope).getIntValue(), 2);
    // A drag on the slope box does not open its list.
    EXPECT_FALSE (menuprobe::menuIsOpen());
}

TEST_F (ProductEditorInputTest, KeyFilterDisplayDragsBothParametersInOneHostGesture)
{
    auto& e = show();
    setValue (Table::keyHPFrequency, 90.0);
    setValue (Table::keyHPSlope, 1);
    ticks (1);
    const float frequencyBefore = param (Table::keyHPFrequency).getNormalisedValue();
    const float slopeBefore = param (Table::keyHPSlope).getNormalisedValue();

    const auto from = centreOf (e.lowRelaxDisplay);
    // Right 40 px and up 70 px, so both the frequency and the slope rise.
    window->drag (from, from + juce::Point<int> (40, -70));

    EXPECT_GT (param (Table::keyHPFrequency).getNormalisedValue(), frequencyBefore);
    EXPECT_GT (param (Table::keyHPSlope).getIntValue(), 1);

    for (int index : { (int) Table::keyHPFrequency, (int) Table::keyHPSlope })
    {
        // Each parameter gets exactly one begin and one end for the whole drag.
        EXPECT_EQ (host.count (HostRecorder::Event::begin, index), 1);
        EXPECT_EQ (host.count (HostRecorder::Event::end, index), 1);
        EXPECT_TRUE (host.heardValue (index));
    }

    // Begins before the first value, ends after the last.
    ASSERT_FALSE (host.events.empty());
    EXPECT_EQ (host.events.front().kind, HostRecorder::Event::begin);
    EXPECT_EQ (host.events.back().kind, HostRecorder::Event::end);

    auto& state = processor->getStateManager();
    // Undoes every step on record. Both values must end where they stood before the drag.
    while (state.undo())
    {
    }
    EXPECT_FLOAT_EQ (param (Table::keyHPFrequency).getNormalisedValue(), frequencyBefore);
    EXPECT_FLOAT_EQ (param (Table::keyHPSlope).getNormalisedValue(), slopeBefore);
}

TEST_F (ProductEditorInputTest, DoubleClickPutsTheKeyFilterDisplayOnTheResetValues)
{
    auto& e = show();
    setValue (Table::keyHPFrequency, 400.0);
    setValue (Table::keyHPSlope, 3);
    ticks (1);

    window->doubleClick (centreOf (e.lowRelaxDisplay));

    for (int index : { (int) Table::keyHPFrequency, (int) Table::keyHPSlope })
    {
        auto& p = param (index);
        SCOPED_TRACE (p.getName());
        // The reset value, which is not the default value, is compared in normalised form.
        EXPECT_FLOAT_EQ (p.getNormalisedValue(), p.valueToNormalised (p.getResetValue()));
        EXPECT_FLOAT_EQ (host.lastValue (index), hostValue (index));
    }
}

TEST_F (ProductEditorInputTest, StereoDisplayMovesOnlyVertically)
{
    auto& e = show();
    setValue (Table::keyStereoDiff, 50.0);
    ticks (1);

    const auto from = centreOf (e.stereoDisplay);
    // A purely horizontal drag must leave both the parameter and the X value unchanged.
    window->drag (from, from + juce::Point<int> (60, 0));
    EXPECT_DOUBLE_EQ (param (Table::keyStereoDiff).getValue(), 50.0);
    EXPECT_EQ (e.stereoDisplay.valueX, 0.5);

    window->drag (from, from + juce::Point<int> (0, -40));
    // 40 px up raises the value by about 20.
    EXPECT_NEAR (param (Table::keyStereoDiff).getValue(), 70.0, 1.0);
    // Two drags give two begin/end pairs, so even the horizontal drag that changed nothing opens
    // and closes a gesture.
    EXPECT_EQ (host.count (HostRecorder::Event::begin, Table::keyStereoDiff), 2);
    EXPECT_EQ (host.count (HostRecorder::Event::end, Table::keyStereoDiff), 2);
}

namespace
{
    // What the meter panel saw and said, in order: presses and the mode and
    // range at each change it announced. A failure prints it.
    struct MeterLog : juce::MouseListener,
                      juce::ActionListener
    {
        explicit MeterLog (ReductionMeterDisplay& d) :
            display (d)
        {
            // Passing true also delivers presses on the panel's children, such as the meter bar.
            display.addMouseListener (this, true);
            display.addActionListener (this);
        }

        ~MeterLog() override
        {
            // Both listeners are removed when the log goes, so the panel never calls a destroyed
            // log.
            display.removeMouseListener (this);
            display.removeActionListener (this);
        }

        void mouseDown (const juce::MouseEvent& e) override
        {
            const auto p = e.getEventRelativeTo (&display).getPosition();
            // Logs the position relative to the panel, the component pressed and the click count.
            text << "press at " << p.toString() << " in " << e.eventComponent->getName() << " (" << e.getNumberOfClicks() << " clicks); ";
        }

        void actionListenerCallback (const juce::String&) override
        {
            // Logs the panel's mode and range each time it sends an action message.
            text << "change: mode " << display.mode << ", range " << display.rangeIndex << "; ";
        }

        ReductionMeterDisplay& display;
        juce::String text;
    };
}

namespace
{
    // Where the meter panel is clicked: its bar's lower half (a coarser
    // range) and its caption (the other mode).
    juce::Point<int> meterLowerHalf (const Editor& e)
    {
        const auto& meter = e.meterDisplay.meter;
        // A quarter of the meter's height below its centre, the middle of its lower half, moved
        // into editor coordinates; for a 100 px meter that is 75 px down.
        return e.meterDisplay.getPosition() + meter.getBounds().getCentre() + juce::Point<int> (0, meter.getHeight() / 4);
    }

    juce::Point<int> meterCaption (const Editor& e)
    {
        // Centred across the panel, 10 px below its top.
        return e.meterDisplay.getPosition() + juce::Point<int> (e.meterDisplay.getWidth() / 2, 10);
    }
}

TEST_F (ProductEditorInputTest, MeterClicksWriteRangeAndMode)
{
    auto& e = show();
    MeterLog log (e.meterDisplay);
    setValue (Table::grDispScale, 0);
    setValue (Table::grDispMode, 0);
    ticks (1);

    // The click writes range 1, coming from 0.
    EXPECT_TRUE (window->click (meterLowerHalf (e))) << "the pointer left the meter";
    // The meter reports through an action message, delivered by the message loop.
    UiTestWindow::pumpUntil ([&]
                             { return param (Table::grDispScale).getIntValue() == 1; });
    EXPECT_EQ (param (Table::grDispScale).getIntValue(), 1);
    EXPECT_TRUE (host.heardValue (Table::grDispScale));

    // The caption above the meter switches the mode.
    EXPECT_TRUE (window->click (meterCaption (e))) << "the pointer left the caption";
    UiTestWindow::pumpUntil ([&]
                             { return param (Table::grDispMode).getIntValue() == 1; });
    EXPECT_EQ (param (Table::grDispMode).getIntValue(), 1) << "the panel's mode is " << e.meterDisplay.mode << "; it saw: " << log.text;
    // Switching the mode leaves the range from the first click in place.
    EXPECT_EQ (param (Table::grDispScale).getIntValue(), 1);
}

// The caption's press switches the panel at once and tells the editor by a
// message; a refresh tick may come before that message. The tick must not
// put back what the previous click wrote.
TEST_F (ProductEditorInputTest, ATickBeforeTheMeterMessageKeepsTheNewerClick)
{
    auto& e = show();
    // Waits up to 5000 ms for the thread to stop.
    e.timerThread.stopThread (5000); // ticks come only when the test runs them
    setValue (Table::grDispScale, 0);
    setValue (Table::grDispMode, 0);
    ticks (1);

    ASSERT_TRUE (window->click (meterLowerHalf (e))) << "the pointer left the meter";
    ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                          { return param (Table::grDispScale).getIntValue() == 1; }));

    const auto caption = meterCaption (e);
    // Pointing, pressing and releasing are separate steps, so a tick can run between press and
    // release.
    ASSERT_TRUE (window->pointerTo (caption)) << "the pointer left the caption";
    window->press (caption);
    // The press alone has already switched the panel's mode.
    ASSERT_EQ (e.meterDisplay.mode, 1);
    ticks (1);
    window->release (caption);

    UiTestWindow::pumpUntil ([&]
                             { return param (Table::grDispMode).getIntValue() == 1; });
    EXPECT_EQ (param (Table::grDispMode).getIntValue(), 1);
    EXPECT_EQ (e.meterDisplay.mode, 1);
    // The range written by the first click survives the tick that came before the mode message.
    EXPECT_EQ (param (Table::grDispScale).getIntValue(), 1);
}

TEST_F (ProductEditorInputTest, DeltaDimsTheOutputStageWithItsCaptions)
{
    auto& e = show();
    // Delta goes on, then a tick applies the dimming.
    window->click (centreOf (e.deltaButton));
    ticks (1);

    for (auto* label : e.labels)
    {
        SCOPED_TRACE (label->getText());
        // The captions of these three knobs must be at 178 with them; every caption matches its
        // owner's transparency.
        if (label->owner == &e.makeupKnob || label->owner == &e.dryMixKnob || label->owner == &e.outGainKnob)
        {
            EXPECT_EQ (transparencyOf (*label->owner), 178);
        }
        EXPECT_EQ (transparencyOf (*label), transparencyOf (*label->owner));
    }

    EXPECT_EQ (transparencyOf (e.makeupKnob), 178);
    // Controls outside the output stage, and the delta button itself, stay opaque.
    EXPECT_EQ (transparencyOf (e.thresholdKnob), 0);
    EXPECT_EQ (transparencyOf (e.deltaButton), 0);
}

//==============================================================================
// Dimming follows the state within one tick; no window needed.
using ProductEditorDimmingTest = EditorFixture;

TEST_F (ProductEditorDimmingTest, ControlsWithoutEffectAreDimmed)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, double>> values;
        bool monoBus, hostBypass;
        std::vector<const char*> dimmed; // component names below
    };

    const std::vector<Case> cases {
        { "default", {}, false, false, {} },
        { "crest at the Peak end", { { Table::peakCrest, -6.0 } }, false, false, { "releaseRms" } },
        { "crest at the RMS end", { { Table::peakCrest, 16.0 } }, false, false, { "releasePeak" } },
        { "slope Flat", { { Table::keyHPSlope, 0 } }, false, false, { "frequency" } },
        { "mode Mono", { { Table::mode, 0 } }, false, false, { "stereo", "diff" } },
        { "mode Sum", { { Table::mode, 2 } }, false, false, { "stereo", "diff" } },
        { "mono bus", {}, true, false, { "stereo", "diff", "mode" } },
        { "delta", { { Table::delta, 1 } }, false, false, { "makeup", "dryMix", "dryWet", "outGain" } },
        { "bypass", { { Table::bypass, 1 } }, false, false, { "threshold", "ratio", "knee", "attack", "slope", "crest", "lowRelax", "meter", "meterScale", "peakLed", "rmsLed", "makeup", "dryMix", "dryWet", "outGain", "frequency", "stereo", "diff", "releasePeak", "releaseRms" } },
        { "host bypass on a mono bus", {}, true, true, { "threshold", "ratio", "knee", "attack", "slope", "crest", "lowRelax", "meter", "meterScale", "peakLed", "rmsLed", "makeup", "dryMix", "dryWet", "outGain", "frequency", "stereo", "diff", "releasePeak", "releaseRms", "mode" } },
    };

    auto& e = openEditor();
    const std::vector<std::pair<const char*, juce::Component*>> components {
        { "threshold", &e.thresholdKnob },
        { "ratio", &e.ratioKnob },
        { "knee", &e.kneeKnob },
        { "attack", &e.attackKnob },
        { "slope", &e.slopeBox },
        { "crest", &e.peakCrestKnob },
        { "lowRelax", &e.lowRelaxDisplay },
        { "meter", &e.meterDisplay.meter },
        { "meterScale", &e.meterDisplay.meterScale },
        { "peakLed", &e.peakReleaseLed },
        { "rmsLed", &e.rmsReleaseLed },
        { "delta", &e.deltaButton },
        { "releaseRms", &e.releaseRmsKnob },
        { "releasePeak", &e.releasePeakKnob },
        { "makeup", &e.makeupKnob },
        { "dryMix", &e.dryMixKnob },
        { "dryWet", &e.dryWetKnob },
        { "outGain", &e.outGainKnob },
        { "frequency", &e.keyFrequencyBox },
        { "stereo", &e.stereoDisplay },
        { "diff", &e.stereoDiffBox },
        { "mode", &e.modeBox },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Back to a state with nothing dimmed, then the case.
        for (auto [index, value] : std::vector<std::pair<int, double>> { { Table::peakCrest, 3.0 }, { Table::keyHPSlope, 1 }, { Table::mode, 1 }, { Table::delta, 0 }, { Table::bypass, 0 } })
            setValue (index, value);
        for (auto [index, value] : c.values)
            setValue (index, value);

        // Sets both flags false and all levels to 0 dB; the next two lines then give the case's
        // flags.
        processor->scriptLevels (0.0, 0.0);
        processor->script[DisplayValueId::monoBus] = c.monoBus;
        processor->script[DisplayValueId::hostBypass] = c.hostBypass;
        ticks (1);

        for (auto [name, component] : components)
        {
            // The names are compared as juce::String, so matching text counts, not matching
            // pointers.
            const bool expected = std::find_if (c.dimmed.begin(), c.dimmed.end(),
                                                [n = juce::String (name)] (const char* d)
                                                { return n == d; })
                                  != c.dimmed.end();
            // 178 if the name is in the case's list, 0 otherwise.
            EXPECT_EQ (transparencyOf (*component), expected ? 178 : 0) << name;
        }

        for (auto* label : e.labels)
            EXPECT_EQ (transparencyOf (*label), transparencyOf (*label->owner)) << label->getText();
    }
}

// A host records a person's change in Touch or Latch only between the
// gesture's begin and end: every kind of change on the panel must come so,
// each value inside one gesture and none begun twice.
TEST_F (ProductEditorInputTest, EveryKindOfChangeReachesTheHostInsideGestures)
{
    auto& e = show();
    const auto alt = Mods (Mods::altModifier | Mods::leftButtonModifier);
    // An assert inside the lambda returns only from the lambda, so the case goes on and fails at
    // the host check.
    const auto pickFromMenu = [this] (const juce::Component& opener, const char* item)
    {
        window->click (centreOf (opener));
        ASSERT_TRUE (UiTestWindow::pumpUntil (menuprobe::menuIsOpen));
        ASSERT_TRUE (menuprobe::clickItem (item));
        UiTestWindow::pumpUntil ([]
                                 { return ! menuprobe::menuIsOpen(); });
    };

    struct Case
    {
        const char* name;
        std::vector<int> changed; // the parameters whose values the host must hear
        // before sets the values the act will change; act is the person's gesture.
        std::function<void()> before, act;
    };
    const std::vector<Case> cases {
        { "click on BYPASS", { Table::bypass }, [] {}, [&]
          { window->click (centreOf (e.bypassButton)); } },
        { "click on DELTA", { Table::delta }, [] {}, [&]
          { window->click (centreOf (e.deltaButton)); } },
        { "Alt+click on BYPASS", { Table::threshold, Table::outGain }, [&]
          { setValue (Table::threshold, -20.0); setValue (Table::outGain, -3.0); },
          [&]
          { window->click (centreOf (e.bypassButton), alt); } },
        { "a pick in the mode box's list", { Table::mode }, [&]
          { setValue (Table::mode, 1); },
          [&]
          { pickFromMenu (e.modeBox, "Sum"); } },
        { "a pick in the quality menu", { Table::quality }, [&]
          { setValue (Table::quality, 0); },
          [&]
          { pickFromMenu (e.qualityButton, "Precise"); } },
        { "a wheel notch on the slope box", { Table::keyHPSlope }, [&]
          { setValue (Table::keyHPSlope, 1); },
          [&]
          { window->notch (centreOf (e.slopeBox), -1); } },
        { "a drag on the slope box", { Table::keyHPSlope }, [&]
          { setValue (Table::keyHPSlope, 1); },
          [&]
          {
              const auto from = centreOf (e.slopeBox);
              window->drag (from, from + juce::Point<int> (0, 52));
          } },
        { "a click on the meter", { Table::grDispScale }, [&]
          { setValue (Table::grDispScale, 0); },
          [&]
          { window->click (meterLowerHalf (e)); } },
        { "a double-click on the dry-mix caption", { Table::dryMixMode }, [] {}, [&]
          { window->doubleClick ({ 680, 50 }); } },
        { "Alt+click on the key filter's display", { Table::keyHPFrequency }, [&]
          { setValue (Table::keyHPFrequency, 300.0); },
          [&]
          { window->click (centreOf (e.lowRelaxDisplay), alt); } },
        { "a double-click on the stereo display", { Table::keyStereoDiff }, [&]
          { setValue (Table::keyStereoDiff, param (Table::keyStereoDiff).getMaximum()); },
          [&]
          { window->doubleClick (centreOf (e.stereoDisplay)); } },
        { "a double-click on THRESHOLD", { Table::threshold }, [&]
          { setValue (Table::threshold, -20.0); },
          [&]
          { window->doubleClick (e.thresholdKnob.getBounds().getCentre().withY (e.thresholdKnob.getY() + 30)); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.before();
        ticks (1);
        // Keeps this case's first click from pairing with the last case's.
        window->letDoubleClickTimeLapse();
        host.events.clear();

        c.act();
        // Lists and the meter report through the message loop.
        UiTestWindow::pumpUntil ([&]
                                 {
            for (const int index : c.changed)
                if (! host.heardValue (processor->getStateManager().getHostIndex (index)))
                    return false;
            return true; });
        // A further 50 ms lets ending events that follow the last value arrive.
        UiTestWindow::pump (50);

        for (const int index : c.changed)
        {
            const int hostIndex = processor->getStateManager().getHostIndex (index);
            juce::StringArray heard;
            // The kinds heard on this host index, in order, become words for GestureFaults.
            for (const auto& event : host.events)
                if (event.index == hostIndex)
                    heard.add (event.kind == HostRecorder::Event::value ? "value" : event.kind == HostRecorder::Event::begin ? "begin" : "end");
            // GestureFaults must report nothing; on failure the full sequence heard is printed.
            EXPECT_EQ (GestureFaults::of (heard), juce::String()) << param (index).getName() << " heard [" << heard.joinIntoString (" ") << "]";
        }
    }
}
