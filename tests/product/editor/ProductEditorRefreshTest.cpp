// The compressor editor's tick: controls follow parameters, and the lights,
// level rings and key-filter curve follow the processor's published values.

#include "product/editor/EditorTestSupport.h"

#include "core/parameters/DataFolder.h"
#include "core/parameters/SettingsFile.h"
#include "localdata/LocalDataPackage.h"
#include "overlays/LocalDataTestSupport.h"

#include <cmath>

using namespace EditorTest;

using ProductEditorRefreshTest = EditorFixture;

TEST_F (ProductEditorRefreshTest, AReleaseLightFadesOutInEightTicks)
{
    auto& e = openEditor();
    // The first two arguments are the peak and RMS path gains; 3 dB of reduction on both paths
    // lights both lights fully within one tick.
    processor->scriptLevels (-3.0, -3.0);
    ticks (1);
    ASSERT_EQ (e.peakReleaseLed.brightness, 1.0f);
    ASSERT_EQ (e.rmsReleaseLed.brightness, 1.0f);

    // At 0 dB neither path reduces, so from here both lights only fade.
    processor->scriptLevels (0.0, 0.0);
    // Each step halves the one before: 1 becomes 0.5 on the first tick and 2^-7 = 0.0078125 on the
    // seventh. The eighth tick drops it to exactly 0, and the ninth checks that it stays there.
    const std::vector<float> expected { 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f, 0.0078125f, 0.0f, 0.0f };

    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE ("tick " + juce::String ((int) i + 1));
        ticks (1);
        // Exact equality holds because halving a power of two is exact in float.
        EXPECT_EQ (e.peakReleaseLed.brightness, expected[i]);
        EXPECT_EQ (e.rmsReleaseLed.brightness, expected[i]);
    }
}

TEST_F (ProductEditorRefreshTest, ReleaseLightsShowWhichPathReduces)
{
    // One tick from both lights full, with the path gains and crest given. A clear 1 dB lead, or a
    // crest at the other path's end, fades the other light to 0.5. A small difference leaves it
    // partly lit, like 0.6 or 0.2.
    struct Case
    {
        const char* name;
        double peakGain, rmsGain;
        double crest; // peak crest value in dB; -6 is the "Peak" end, 16 the "RMS" end
        float peakLight, rmsLight;
    };

    // Each case starts from both lights fully lit; "fades" shows as 0.5.
    const std::vector<Case> cases {
        { "peak path 0.1 dB more", -3.1, -3.0, 3.0, 1.0f, 0.6f },
        { "peak path 0.1 dB more, crest at Peak", -3.1, -3.0, -6.0, 1.0f, 0.5f },
        { "peak path 1 dB more", -4.0, -3.0, 3.0, 1.0f, 0.5f },
        { "equal reduction", -3.0, -3.0, 3.0, 1.0f, 1.0f },
        { "equal reduction, crest at RMS", -3.0, -3.0, 16.0, 0.5f, 1.0f },
        { "RMS path 0.2 dB more", -3.0, -3.2, 3.0, 0.2f, 1.0f },
        { "no reduction", -0.005, 0.0, 3.0, 0.5f, 0.5f },
    };

    auto& e = openEditor();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The crest is set before each case because it alone changes the result between the first
        // two cases, which have the same gains.
        setValue (Table::peakCrest, c.crest);
        // Both lights are put back to full so each case's result does not depend on the case run
        // before it.
        e.releaseLedLevel[0] = e.releaseLedLevel[1] = 1.0f;

        processor->scriptLevels (c.peakGain, c.rmsGain);
        ticks (1);
        // The tolerance is there because expected values such as 0.6 and 0.2 have no exact float
        // form.
        EXPECT_NEAR (e.peakReleaseLed.brightness, c.peakLight, 1.0e-5f);
        EXPECT_NEAR (e.rmsReleaseLed.brightness, c.rmsLight, 1.0e-5f);
    }
}

TEST_F (ProductEditorRefreshTest, ThresholdRingShowsTheDetectorLevel)
{
    // The first two arguments of scriptLevels are the gains and the last two are the detector
    // levels. The ring starts at the louder of the two levels, mapped from 0 dB down to -50 dB. So
    // -20 dB gives 20/50 = 0.4, and the RMS level of -10 dB gives 0.2. Levels past either end
    // clamp to 0 or 1.
    struct Case
    {
        const char* name;
        double peakLevel, rmsLevel;
        float start;
    };
    const std::vector<Case> cases {
        { "-20 dB", -20.0, -30.0, 0.4f },
        { "RMS louder", -40.0, -10.0, 0.2f },
        { "above 0 dB", 3.0, -1.0, 0.0f },
        { "below -50 dB", -60.0, -70.0, 1.0f },
    };

    auto& e = openEditor();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor->scriptLevels (0.0, 0.0, c.peakLevel, c.rmsLevel);
        ticks (1);
        EXPECT_NEAR (e.thresholdKnob.levelStart, c.start, 1.0e-6f);
        // The ring's far end stays at 1 whatever the level.
        EXPECT_EQ (e.thresholdKnob.levelEnd, 1.0f);
    }
}

// The ring spans from make-up minus the larger path reduction up to make-up. With 6 dB of make-up
// and a 4 dB peak reduction it spans 2 to 6 dB. With -50 dB and 20 dB of reduction, -70 dB clamps
// to -60 dB.
TEST_F (ProductEditorRefreshTest, MakeupRingSpansBackByTheReduction)
{
    auto& e = openEditor();
    auto& makeUp = param (Table::makeUp);

    struct Case
    {
        const char* name;
        double makeUpDb, peakGain, rmsGain, lowDb, highDb;
    };
    const std::vector<Case> cases {
        { "6 dB make-up, 4 dB reduction", 6.0, -4.0, -2.0, 2.0, 6.0 },
        { "reduction past the minimum", -50.0, -1.0, -20.0, -60.0, -50.0 },
        { "no reduction", 6.0, 0.0, 0.0, 6.0, 6.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setValue (Table::makeUp, c.makeUpDb);
        processor->scriptLevels (c.peakGain, c.rmsGain);
        ticks (1);
        // Both ends are compared through the parameter's own valueToNormalised, so the test keeps
        // to the knob's mapping from dB to position.
        EXPECT_FLOAT_EQ (e.makeupKnob.levelStart, makeUp.valueToNormalised (c.lowDb));
        EXPECT_FLOAT_EQ (e.makeupKnob.levelEnd, makeUp.valueToNormalised (c.highDb));
    }

    // Without reduction the two ends meet: no band.
    EXPECT_EQ (e.makeupKnob.levelStart, e.makeupKnob.levelEnd);
}

TEST_F (ProductEditorRefreshTest, KeyCurveArrivesInDecibels)
{
    auto& e = openEditor();
    // Magnitude 10^(-(89-k)/40) is 20·(-(89-k)/40) = -(89-k)/2 dB. For k = 79 that is 10^-0.25, or
    // -5 dB.
    std::vector<double> magnitudes (90);
    for (size_t k = 0; k < magnitudes.size(); ++k)
        magnitudes[k] = std::pow (10.0, -(double) (89 - k) / 40.0); // -44.5 dB up to 0 dB

    processor->scriptLevels (0.0, 0.0);
    // curveOf packs the magnitudes as the value the processor publishes under keyFilterCurve; the
    // editor converts it on the next tick.
    processor->script[DisplayValueId::keyFilterCurve] = ScriptedProcessor::curveOf (magnitudes);
    ticks (1);

    auto& layer = e.lowRelaxDisplay.layer;
    // held is false once a curve has been taken in.
    ASSERT_FALSE (layer.held);
    ASSERT_EQ (layer.pointY.size(), magnitudes.size());
    for (size_t k = 0; k < magnitudes.size(); ++k)
    {
        EXPECT_NEAR (e.keyCurveDb[k], -0.5 * (double) (89 - k), 1.0e-9);
        // The display layer's points are the editor's dB values, unchanged.
        EXPECT_NEAR (layer.pointY[k], e.keyCurveDb[k], 1.0e-12);
    }

    // A zero magnitude (minus infinity in dB) leaves the previous curve.
    const auto previous = layer.pointY;
    auto withZero = magnitudes;
    withZero[0] = 0.0;
    // Point 50 is changed as well (0.5 is about -6 dB). Because the old curve still matches at
    // that point, the whole curve is refused, not just the zero point.
    withZero[50] = 0.5;
    processor->script[DisplayValueId::keyFilterCurve] = ScriptedProcessor::curveOf (withZero);
    ticks (1);
    EXPECT_EQ (layer.pointY, previous);

    // Something that is no curve changes nothing either.
    processor->script[DisplayValueId::keyFilterCurve] = juce::var ("no curve");
    ticks (1);
    EXPECT_EQ (layer.pointY, previous);
}

TEST_F (ProductEditorRefreshTest, AfterAScaleChangeTheCurveIsAskedForUntilItArrives)
{
    // Two ticks with level values let the display settle before the scale change.
    auto& e = openEditor();
    processor->scriptLevels (0.0, 0.0);
    ticks (2);

    // A scale change marks the key-filter layout as pending until a fresh curve arrives.
    e.setScale (1.25f);
    ASSERT_TRUE (e.lowRelaxDisplay.layoutPending);
    const int before = processor->curveRequests;

    ticks (3);
    // The editor makes exactly one request per tick while the curve is missing.
    EXPECT_EQ (processor->curveRequests, before + 3);
    EXPECT_TRUE (e.lowRelaxDisplay.layoutPending);

    processor->script[DisplayValueId::keyFilterCurve] = ScriptedProcessor::curveOf (std::vector<double> (90, 0.5));
    ticks (1);
    // After this the script holds no curve, so the later ticks see nothing new. The unchanged
    // count then shows that the requests stopped because the layout was no longer pending.
    processor->script[DisplayValueId::keyFilterCurve] = juce::var();
    EXPECT_FALSE (e.lowRelaxDisplay.layoutPending);

    const int afterArrival = processor->curveRequests;
    ticks (3);
    EXPECT_EQ (processor->curveRequests, afterArrival);
}

TEST_F (ProductEditorRefreshTest, TheMixModeSwapsKnobAndCaptionInOneTick)
{
    auto& e = openEditor();
    ControlLabel* dryMixCaption = nullptr;
    ControlLabel* dryWetCaption = nullptr;
    // Each caption is found through its owner pointer, wherever it sits in the label list.
    for (auto* label : e.labels)
    {
        if (label->owner == &e.dryMixKnob) dryMixCaption = label;
        if (label->owner == &e.dryWetKnob) dryWetCaption = label;
    }
    ASSERT_NE (dryMixCaption, nullptr);
    ASSERT_NE (dryWetCaption, nullptr);

    // Going 1, 0, 1 checks the swap in both directions and back again.
    for (int mode : { 1, 0, 1 })
    {
        SCOPED_TRACE (mode);
        setValue (Table::dryMixMode, mode);
        ticks (1);
        EXPECT_EQ (e.dryWetKnob.isVisible(), mode == 1);
        EXPECT_EQ (e.dryMixKnob.isVisible(), mode == 0);
        EXPECT_EQ (dryWetCaption->isVisible(), mode == 1);
        EXPECT_EQ (dryMixCaption->isVisible(), mode == 0);
    }
}

TEST_F (ProductEditorRefreshTest, ControlsFollowTheirParameters)
{
    auto& e = openEditor();

    // The first tick (run by the constructor) already shows every parameter.
    EXPECT_EQ (e.qualityButton.getButtonText(), param (Table::quality).getText());
    EXPECT_NE (e.qualityButton.getButtonText(), juce::String ("Quality"));

    // Every value is set before a single tick, so that one tick must bring every control up to
    // date.
    setValue (Table::threshold, -25.0);
    setValue (Table::quality, 0);
    setValue (Table::mode, 3);
    setValue (Table::keyHPSlope, 3);
    setValue (Table::keyHPFrequency, 200.0);
    setValue (Table::keyStereoDiff, 30.0);
    setValue (Table::delta, 1);
    setValue (Table::bypass, 1);
    setValue (Table::grDispScale, 4);
    setValue (Table::grDispMode, 1);
    ticks (1);

    EXPECT_FLOAT_EQ ((float) e.thresholdKnob.getValue(), param (Table::threshold).getNormalisedValue());
    // Here quality 0 reads "Eco", mode 3 reads "Diff" and slope 3 reads "12dB/Oct".
    EXPECT_EQ (e.qualityButton.getButtonText(), juce::String ("Eco"));
    EXPECT_EQ (e.modeBox.getText(), juce::String ("Diff"));
    EXPECT_EQ (e.slopeBox.getText(), juce::String ("12dB/Oct"));
    EXPECT_FLOAT_EQ ((float) e.keyFrequencyBox.getValue(), param (Table::keyHPFrequency).getNormalisedValue());
    // On the low-relax display, x follows the key frequency and y follows the slope, both as
    // normalised values.
    EXPECT_FLOAT_EQ ((float) e.lowRelaxDisplay.valueX, param (Table::keyHPFrequency).getNormalisedValue());
    EXPECT_FLOAT_EQ ((float) e.lowRelaxDisplay.valueY, param (Table::keyHPSlope).getNormalisedValue());
    EXPECT_FLOAT_EQ ((float) e.stereoDisplay.valueY, param (Table::keyStereoDiff).getNormalisedValue());
    // The stereo display takes only its y value from a parameter; x stays at the middle.
    EXPECT_EQ (e.stereoDisplay.valueX, 0.5);
    EXPECT_TRUE (e.deltaButton.getToggleState());
    EXPECT_TRUE (e.bypassButton.getToggleState());
    // The meter takes the raw choice index and mode, not normalised values.
    EXPECT_EQ (e.meterDisplay.rangeIndex, 4);
    EXPECT_EQ (e.meterDisplay.mode, 1);
}

// A local-data import with the editor open (what "Import Zip" does once the
// package is chosen): the editor follows the imported settings, and every
// imported file stays exactly as packaged until the user changes something.
// The hidden moments file the package carries (another machine's clock) is
// not taken, and none is written meanwhile.
TEST_F (ProductEditorRefreshTest, ImportedFilesStayAsPackagedUntilTheUserChangesSomething)
{
    auto& e = openEditor();
    UiTestWindow window (e);
    // 734 pixels is the width at scale 1, so the later 1101 is 734 × 1.5 once the imported scale
    // of 1.50 is applied.
    ASSERT_EQ (e.getWidth(), 734);

    const auto data = juce::File (getDataFolderFile ({}));
    const std::map<std::string, std::string> packaged {
        { "global.conf", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Velkorin>\r\n  <sliderMode>1</sliderMode>\r\n"
                         "  <mouseSensitivity>140</mouseSensitivity>\r\n</Velkorin>\r\n" },
        { "VLK Brisemont.conf", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Velkorin>\r\n<presets>\r\n"
                                "<preset _No_=\"1000\" _Name_=\"Imported\" thresholdParam=\"-12.0\"/>\r\n</presets>\r\n"
                                "<ui_scale scale=\"1.50\"/>\r\n<refreshRate fps=\"25\"/>\r\n</Velkorin>\r\n" },
        { "presets/mine.conf", "mine" },
    };
    const std::string moments = "<moments><entry key=\"setting&#10;ui_scale&#10;scale\" asked=\"253402300799000000.1\" hash=\"1\"/></moments>";

    std::vector<LocalDataTest::RawEntry> entries;
    for (const auto& [name, bytes] : packaged)
        entries.push_back ({ name, bytes });
    // The dot-named moments file travels in the package next to the settings file it belongs to.
    entries.push_back ({ ".VLK Brisemont.conf.moments", moments });

    const auto package = home.getFolder().getChildFile ("package.zip");
    ASSERT_TRUE (LocalDataTest::writeBytes (package, LocalDataTest::makeZip (entries)));
    const auto outcome = LocalDataPackage::importPackage (package, data);
    ASSERT_TRUE (outcome.succeeded) << outcome.message;

    // The editor shows the imported scale; past a few more ticks nothing is written.
    ASSERT_TRUE (UiTestWindow::pumpUntil ([&] { return e.getWidth() == 1101 && e.getHeight() == 462; }));
    // The extra pumping gives any queued tick or save the chance to rewrite a file;
    // waitForQueuedSaves then finishes them before the bytes are compared.
    UiTestWindow::pump (400);
    SettingsFile::waitForQueuedSaves();

    for (const auto& [name, bytes] : packaged)
        EXPECT_EQ (data.getChildFile (name).loadFileAsString().toStdString(), bytes) << name;

    const auto momentsFile = SettingsFile::getMomentsFile (data.getChildFile ("VLK Brisemont.conf"));
    EXPECT_FALSE (momentsFile.exists()) << momentsFile.loadFileAsString();

    // Nothing else appeared beside them (the lock files saves take aside).
    int files = 0;
    // The search is recursive, so presets/mine.conf counts; the total must be exactly the three
    // packaged files.
    for (const auto& f : data.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        files += f.getFileName().endsWith (".lock") ? 0 : 1;
    EXPECT_EQ (files, (int) packaged.size());

    // The user's own change goes in.
    e.setScale (1.25f);
    SettingsFile::waitForQueuedSaves();
    EXPECT_TRUE (data.getChildFile ("VLK Brisemont.conf").loadFileAsString().contains ("scale=\"1.25\""));
}
