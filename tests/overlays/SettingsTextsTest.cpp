/*
 * Checks the texts the settings dialog shows: the processing summary built from latency and sample
 * rate, the about text for each wrapper type, and the values the dialog takes from stored
 * settings, processor parameters and the stored frame rate when it is opened from the editor's
 * gear. The text builders are called directly; the other tests open a real editor through
 * SettingsTest::EditorHost and skip without a display. The loops that build processors call
 * freshHome at the start of each case.
 */
#include "SettingsTestSupport.h"

#include "core/parameters/DataFolder.h"

namespace
{
    class SettingsTexts : public EditorTest::EditorFixture
    {
    };
}

TEST_F (SettingsTexts, ProcessingTextGivesLatencyAndRate)
{
    struct Case
    {
        int latency;
        double rate;
        const char* text;
    };
    // ms = latency / rate × 1000 to three places: 184 / 44100 gives 4.172 and 10 / 22050.5 gives
    // 0.454. Whole rates print without decimals, and a zero rate drops the ms and prints unknown.
    const std::vector<Case> cases {
        { 184, 44100.0, "Plugin Latency: 184 samples (4.172 ms)\n\nI/O Sample-Rate: 44100 Hz" },
        { 64, 44100.0, "Plugin Latency: 64 samples (1.451 ms)\n\nI/O Sample-Rate: 44100 Hz" },
        { 0, 48000.0, "Plugin Latency: 0 samples (0.000 ms)\n\nI/O Sample-Rate: 48000 Hz" },
        { 96, 96000.0, "Plugin Latency: 96 samples (1.000 ms)\n\nI/O Sample-Rate: 96000 Hz" },
        { 10, 22050.5, "Plugin Latency: 10 samples (0.454 ms)\n\nI/O Sample-Rate: 22050.5 Hz" },
        { 184, 0.0, "Plugin Latency: 184 samples\n\nI/O Sample-Rate: unknown" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SettingsOverlay::makeProcessingText (c.latency, c.rate), c.text) << c.latency << " at " << c.rate;
}

TEST_F (SettingsTexts, AboutTextNamesTheLoadedFormat)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType type;
        const char* line;
    };
    // Undefined leaves the format name out but keeps the two spaces after the colon.
    const std::vector<Case> cases {
        { juce::AudioProcessor::wrapperType_VST3, "Format:  VST3 64bit (" },
        { juce::AudioProcessor::wrapperType_LV2, "Format:  LV2 64bit (" },
        { juce::AudioProcessor::wrapperType_Standalone, "Format:  Standalone 64bit (" },
        { juce::AudioProcessor::wrapperType_Undefined, "Format:  64bit (" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        const auto lines = juce::StringArray::fromLines (VelkorinEditor::makeAboutText (c.type));
        ASSERT_GE (lines.size(), 5);
        EXPECT_EQ (lines[0], "Version: 1.6.6");
        EXPECT_TRUE (lines[1].startsWith ("Build date: "));
        // "Mar 28 2023, 20:51:48": month, day, year, comma, 24-hour time.
        EXPECT_TRUE (lines[1].substring (12).matchesWildcard ("??? * ????, ??:??:??", false)) << lines[1];
        // No double space, so a single-digit day must not be padded with a space.
        EXPECT_FALSE (lines[1].contains ("  "));
        EXPECT_TRUE (lines[2].startsWith (c.line)) << lines[2];
        EXPECT_FALSE (lines[2].contains ("Intel"));
        EXPECT_EQ (lines[3], "");
    }
}

TEST_F (SettingsTexts, GearFillsTheDialogFromTheSettingsAndTheProcessor)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    // Stored before the processor is made, so it reads them when created; the AAX flag still sets
    // its toggle under the VST3 default.
    auto processor = makeProcessor ({ { "sliderIncrement", "mode", "1" },
                                      { "on_load", "AAX_useLegacyPluginID", "1" } });
    auto& globals = processor->getGlobalParams();
    globals.getParameter (GlobalParamList::sliderMode)->setValue (true, 1.0);
    globals.getParameter (GlobalParamList::mouseSensitivity)->setValue (true, 150.0);
    processor->alwaysHighestQuality = true;
    processor->setLatencySamples (184);
    processor->setRateAndBufferSizeDetails (44100.0, 512);

    SettingsTest::EditorHost host (*processor);
    // The scale is set before the gear is clicked, so the dialog opens at 1.25: width 575 with the
    // 125 button on.
    host.editor->setScale (1.25f);
    auto* d = host.openSettings();
    ASSERT_NE (d, nullptr);

    EXPECT_TRUE (d->linearDragButton.getToggleState());
    EXPECT_FALSE (d->velocityDragButton.getToggleState());
    EXPECT_EQ (d->dragSensitivitySlider.getValue(), 150.0);
    EXPECT_FALSE (d->mouseButtonsToggle.getToggleState());
    EXPECT_TRUE (d->invertMouseButtonsToggle.getToggleState());
    EXPECT_FALSE (d->scale100Button.getToggleState());
    EXPECT_TRUE (d->scale125Button.getToggleState());
    EXPECT_FALSE (d->scale150Button.getToggleState());
    EXPECT_TRUE (d->highestQualityToggle.getToggleState());
    EXPECT_TRUE (d->legacyPluginIdToggle.getToggleState());
    EXPECT_EQ (d->latencySamples, 184);
    EXPECT_EQ (d->sampleRate, 44100.0);
    EXPECT_EQ (d->processingText.getText(), "Plugin Latency: 184 samples (4.172 ms)\n\nI/O Sample-Rate: 44100 Hz");
    EXPECT_TRUE (d->aboutText.getText().startsWith ("Version: 1.6.6\n"));
    EXPECT_EQ (d->getWidth(), 575);
}

TEST_F (SettingsTexts, FrameRateSliderShowsTheRateTheEditorRuns)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    struct Case
    {
        const char* stored;
        int fps;
    };
    // Absent gives 25; empty, zero or non-numeric gives 5; 250 and -3 both give 100; in-range
    // values are kept.
    const std::vector<Case> cases {
        { nullptr, 25 },
        { "", 5 },
        { "0", 5 },
        { "abc", 5 },
        { "250", 100 },
        { "-3", 100 },
        { "60", 60 },
        { "10", 10 },
        { "40", 40 },
        { "100", 100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored == nullptr ? "absent" : c.stored);
        // Each case starts from a fresh home, so the file written below is the only stored frame
        // rate.
        freshHome();

        // Written into the product file before anything of the plug-in runs.
        juce::String file ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Velkorin>\n"
                           "  <current_version version=\"1.6.6\"/>\n  <ui_scale scale=\"1.0\"/>\n");
        if (c.stored != nullptr)
            file << "  <refreshRate fps=\"" << c.stored << "\"/>\n";
        file << "</Velkorin>\n";
        // Written before makeProcessor, so the processor and editor find it when they start.
        const juce::File productFile (getDataFolderFile ("VLK Brisemont.conf"));
        ASSERT_TRUE (productFile.getParentDirectory().createDirectory());
        ASSERT_TRUE (productFile.replaceWithText (file));
        auto processor = makeProcessor();

        SettingsTest::EditorHost host (*processor);
        auto* d = host.openSettings();
        ASSERT_NE (d, nullptr);
        host.clickInDialog (d->pageButtons[SettingsOverlay::graphics]);
        ASSERT_TRUE (d->framerateSlider.isShowing());

        // What the user reads: the bar's own text.
        auto* valueText = dynamic_cast<juce::Label*> (d->framerateSlider.getChildComponent (0));
        ASSERT_NE (valueText, nullptr);
        EXPECT_EQ (valueText->getText(), juce::String (c.fps) + " FPS");
        EXPECT_EQ (d->framerateSlider.getValue(), (double) c.fps);

        // The clock runs at that rate: its period, and the ticks counted over
        // a while. A starved machine only slows a clock down, so the count has
        // a ceiling there but no floor; the ticks must keep coming.
        EXPECT_EQ (host.editor->framesPerSecond, c.fps);
        // Integer division: 25 fps gives 40 ms and 60 fps gives 16 ms.
        EXPECT_EQ (host.editor->timerThread.intervalMs, 1000 / c.fps);
        const int before = host.editor->refreshes;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return host.editor->refreshes >= before + 3; },
                                              10000));
        const double elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
        // Ceiling only: at 40 ms, 200 ms elapsed allows at most 5 + 2 = 7 ticks.
        EXPECT_LE (host.editor->refreshes - before, (int) (elapsedMs / host.editor->timerThread.intervalMs) + 2)
            << "ticks in " << elapsedMs << " ms";
        host.closeSettings();
    }
}

// The plug-in's entry point, used to build the processor the way a format wrapper does.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

TEST_F (SettingsTexts, AboutPageNamesTheFormatThePluginWasCreatedFor)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    // Each format wrapper announces its type, then asks for the processor.
    struct Case
    {
        juce::AudioProcessor::WrapperType type;
        const char* line;
    };
    const std::vector<Case> cases {
        { juce::AudioProcessor::wrapperType_VST3, "Format:  VST3 64bit (" },
        { juce::AudioProcessor::wrapperType_LV2, "Format:  LV2 64bit (" },
        { juce::AudioProcessor::wrapperType_Standalone, "Format:  Standalone 64bit (" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        freshHome();
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.type);
        std::unique_ptr<VelkorinTemplateAudioProcessor> processor (dynamic_cast<VelkorinTemplateAudioProcessor*> (createPluginFilter()));
        // Reset at once, so processors made later in the process aren't tagged with this case's
        // type.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_NE (processor, nullptr);

        SettingsTest::EditorHost host (*processor);
        auto* d = host.openSettings();
        ASSERT_NE (d, nullptr);
        // The dialog's wrapper type is the one set before the processor was made, not one passed
        // in by the test.
        EXPECT_EQ (d->wrapperType, (int) c.type);
        EXPECT_TRUE (juce::StringArray::fromLines (d->aboutText.getText())[2].startsWith (c.line)) << d->aboutText.getText();
    }
}
