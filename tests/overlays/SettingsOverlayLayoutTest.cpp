/*
 * Drives the settings dialog, either opened by a real click on the editor's gear or built
 * directly, and checks which page shows and where its buttons, pages and controls land. showsPage
 * and pageButtonsOn read the dialog's viewport and button toggles, so each test can confirm that
 * one page is mounted and one button is on. SettingsOverlay::lastShownPage is static and shared by
 * every dialog in the process, so the tests that depend on the starting page skip or loosen those
 * checks once another dialog has recorded a page. The tests that open a window skip when no
 * display is available.
 */
#include "support/TextFit.h"
#include "SettingsTestSupport.h"

using SettingsTest::EditorHost;

namespace
{
    class SettingsLayout : public EditorTest::EditorFixture
    {
    };

    juce::Rectangle<int> r (int x, int y, int w, int h) { return { x, y, w, h }; }

    // True only when the viewport holds a single child, that child is the requested page, and the
    // page is visible; a page left mounted beside another one, or a hidden page, fails.
    bool showsPage (SettingsOverlay& d, int page)
    {
        return d.pageViewport.getNumChildComponents() == 1
               && d.pageViewport.getChildComponent (0) == &d.pages[(size_t) page]
               && d.pages[(size_t) page].isVisible();
    }

    // Counts the page buttons that are toggled on; the tests expect exactly 1, so a click must
    // also switch the previous button off.
    int pageButtonsOn (SettingsOverlay& d)
    {
        int on = 0;
        for (auto& b : d.pageButtons)
            on += b.getToggleState() ? 1 : 0;
        return on;
    }
}

TEST_F (SettingsLayout, GearOpensTheDialogOverTheEditorAndClicksSwitchPages)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    // Read before the dialog opens: 0 means no dialog in this process has recorded a page yet, and
    // only then is the sliders page a certain start.
    const bool firstDialogOfProcess = SettingsOverlay::lastShownPage == 0;

    auto processor = makeProcessor();
    EditorHost host (*processor);
    auto* d = host.openSettings();
    ASSERT_NE (d, nullptr);
    EXPECT_TRUE (host.editor->dialog->isShowing());
    EXPECT_EQ (host.editor->dialog->getName(), "SETTINGS");
    if (firstDialogOfProcess)
    {
        EXPECT_TRUE (showsPage (*d, SettingsOverlay::sliders));
    }

    // No AAX here: its button has no size and "Local Data" takes its row.
    EXPECT_TRUE (d->pageButtons[SettingsOverlay::aaxConfig].getBounds().isEmpty());
    // With the AAX button at zero size, Local Data sits one pixel below Processing's bottom, so
    // rows step by the button height plus 1 (22 + 1 = 23 at scale 1).
    EXPECT_EQ (d->pageButtons[SettingsOverlay::localData].getY(), d->pageButtons[SettingsOverlay::processing].getBottom() + 1);

    // Updates appears twice and the list ends on sliders, so both revisiting a page and going back
    // to the first one are covered, and sliders is left shown for the check below.
    const std::vector<int> order { SettingsOverlay::help, SettingsOverlay::localData, SettingsOverlay::about,
                                   SettingsOverlay::processing, SettingsOverlay::updates, SettingsOverlay::graphics,
                                   SettingsOverlay::updates, SettingsOverlay::sliders };
    for (int page : order)
    {
        SCOPED_TRACE (SettingsOverlay::pageNames[(size_t) page]);
        // A real click at the button's centre in the dialog window, followed by a short message
        // pump.
        host.clickInDialog (d->pageButtons[(size_t) page]);
        EXPECT_TRUE (showsPage (*d, page));
        EXPECT_EQ (pageButtonsOn (*d), 1);
        EXPECT_TRUE (d->pageButtons[(size_t) page].getToggleState());
    }

    // The page of the page already shown stays on after its own click.
    host.clickInDialog (d->pageButtons[SettingsOverlay::sliders]);
    // Clicking the button of the page already shown must not toggle it off, so the count stays at
    // 1.
    EXPECT_TRUE (d->pageButtons[SettingsOverlay::sliders].getToggleState());
    EXPECT_EQ (pageButtonsOn (*d), 1);
}

TEST_F (SettingsLayout, FirstDialogOfAProcessOpensOnSliders)
{
    // Once any test in the process has clicked a page, lastShownPage is non-zero and the start
    // page is no longer sliders, so the test skips.
    if (SettingsOverlay::lastShownPage != 0)
        GTEST_SKIP() << "another dialog of this process chose a page before";

    auto processor = makeProcessor();
    // Built directly, outside any window, so only the constructor can have picked the start page.
    SettingsOverlay d ("SETTINGS", juce::AudioProcessor::wrapperType_VST3, &processor->getStateManager(), nullptr);
    EXPECT_TRUE (showsPage (d, SettingsOverlay::sliders));
    EXPECT_TRUE (d.pageButtons[SettingsOverlay::sliders].getToggleState());
}

TEST_F (SettingsLayout, ChosenPageOutlivesTheDialogAndReachesAnotherInstance)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    auto first = makeProcessor();
    auto second = makeProcessor();
    EditorHost hostA (*first, { 40, 40 });

    auto* d = hostA.openSettings();
    ASSERT_NE (d, nullptr);
    hostA.clickInDialog (d->pageButtons[SettingsOverlay::help]);
    // Closing must destroy the dialog, so the next openSettings builds a new one that can only
    // know the page through state that outlives it.
    hostA.closeSettings();
    ASSERT_EQ (hostA.editor->dialog, nullptr);

    d = hostA.openSettings();
    ASSERT_NE (d, nullptr);
    EXPECT_TRUE (showsPage (*d, SettingsOverlay::help));
    hostA.clickInDialog (d->pageButtons[SettingsOverlay::updates]);
    hostA.closeSettings();

    // A second processor and editor at another screen spot: the Updates page seen here can come
    // only from state shared across instances.
    EditorHost hostB (*second, { 300, 200 });
    d = hostB.openSettings();
    ASSERT_NE (d, nullptr);
    EXPECT_TRUE (showsPage (*d, SettingsOverlay::updates));
    EXPECT_TRUE (d->pageButtons[SettingsOverlay::updates].getToggleState());
}

TEST_F (SettingsLayout, DialogAndPageAreaFollowTheScale)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    // Expected dialog size, viewport bounds, and the page-button column's x, width, height and row
    // step.
    struct Case
    {
        float scale;
        int w, h;
        juce::Rectangle<int> pageArea;
        int buttonX, buttonW, buttonH, step;
    };
    // At 1.25, 460 and 360 scale to 575 and 450, and the viewport starts at x 150 (120 × 1.25)
    // with width 575 − 169 = 406; the step exceeds the button height by 1 at 1.0 and 1.25 but by 2
    // at 1.5 (35 vs 33).
    const std::vector<Case> cases {
        { 1.0f, 460, 360, r (120, 15, 325, 340), 15, 100, 22, 23 },
        { 1.25f, 575, 450, r (150, 19, 575 - 169, 450 - 25), 19, 125, 28, 29 },
        { 1.5f, 690, 540, r (180, 23, 487, 510), 23, 150, 33, 35 },
    };

    auto processor = makeProcessor();
    EditorHost host (*processor);
    auto* d = host.openSettings();
    ASSERT_NE (d, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        // The pump lets the resize and relayout triggered by the new scale run before anything is
        // measured.
        host.editor->setScale (c.scale);
        UiTestWindow::pump (60);

        // The editor may have rebuilt nothing: the same dialog, rescaled.
        ASSERT_EQ (host.editor->dialogOverlay, d);
        EXPECT_EQ (d->getWidth(), c.w);
        EXPECT_EQ (d->getHeight(), c.h);
        EXPECT_EQ (d->pageViewport.getBounds(), c.pageArea);
        // The sliders page fills the viewport from its origin.
        EXPECT_EQ (d->pages[SettingsOverlay::sliders].getBounds(), r (0, 0, c.pageArea.getWidth(), c.pageArea.getHeight()));

        // The column without the AAX button has no gap.
        std::vector<int> shown { 0, 1, 2, 4, 5, 6, 7 };
        // Truncated: 15 at 1.0, 19 at 1.25 (19.375), 23 at 1.5 (23.25).
        const int top = (int) (15.5f * c.scale);
        // Rows count only shown buttons, so page 4 lands in row 3: at scale 1 its y is 15 + 3 × 23
        // = 84.
        for (size_t row = 0; row < shown.size(); ++row)
            EXPECT_EQ (d->pageButtons[(size_t) shown[row]].getBounds(), r (c.buttonX, top + (int) row * c.step, c.buttonW, c.buttonH)) << row;

        // At 1.25 the marker is at x (int) 83.125 = 83, 8 below the Updates button, and 13 × 13 in
        // size.
        EXPECT_EQ (d->updateMarker.getBounds(),
                   r ((int) (66.5f * c.scale), d->pageButtons[SettingsOverlay::updates].getY() + (int) (6.5f * c.scale),
                      (int) (10.5f * c.scale), (int) (10.5f * c.scale)));
    }
}

// No display check: the bounds are read from a dialog that was only constructed, and each
// control's rectangle is relative to its own page.
TEST_F (SettingsLayout, EveryPageRowAtScaleOne)
{
    auto processor = makeProcessor();
    SettingsOverlay d ("SETTINGS", juce::AudioProcessor::wrapperType_VST3, &processor->getStateManager(), nullptr);

    EXPECT_EQ (d.getBounds().getWidth(), 460);
    // Updates is row 4 at scale 1, so y = 15 + 4 × 23 + 6 = 113, and 66.5 and 10.5 truncate to 66
    // and 10.
    EXPECT_EQ (d.updateMarker.getBounds(), r (66, 113, 10, 10));

    // The reference reads the control's bounds at check time, and the name is streamed into any
    // failure.
    struct Row
    {
        const char* name;
        juce::Component& c;
        juce::Rectangle<int> bounds;
    };
    // Rows are grouped by page; under a VST3 host the four AAX controls expect empty rectangles.
    const std::vector<Row> rows {
        { "continuousDragLabel", d.continuousDragLabel, r (0, 0, 325, 22) },
        { "velocityDragButton", d.velocityDragButton, r (0, 34, 110, 22) },
        { "linearDragButton", d.linearDragButton, r (110, 34, 64, 22) },
        { "dragSensitivityLabel", d.dragSensitivityLabel, r (0, 68, 325, 22) },
        { "dragSensitivitySlider", d.dragSensitivitySlider, r (0, 102, 60, 18) },
        { "mouseConfigurationLabel", d.mouseConfigurationLabel, r (0, 136, 325, 22) },
        { "invertMouseButtonsToggle", d.invertMouseButtonsToggle, r (0, 170, 325, 22) },
        { "mouseButtonsToggle", d.mouseButtonsToggle, r (0, 204, 192, 56) },

        { "uiScaleLabel", d.uiScaleLabel, r (0, 0, 325, 22) },
        { "scale100Button", d.scale100Button, r (0, 34, 325, 22) },
        { "scale125Button", d.scale125Button, r (0, 62, 325, 22) },
        { "scale150Button", d.scale150Button, r (0, 90, 325, 22) },
        { "framerateLabel", d.framerateLabel, r (0, 134, 325, 22) },
        { "framerateSlider", d.framerateSlider, r (0, 168, 60, 22) },

        { "processingLabel", d.processingLabel, r (0, 0, 325, 22) },
        { "processingText", d.processingText, r (0, 34, 325, 45) },
        { "highestQualityToggle", d.highestQualityToggle, r (0, 89, 325, 22) },

        { "aaxLabel", d.aaxLabel, {} },
        { "aaxIntroText", d.aaxIntroText, {} },
        { "pluginIdText", d.pluginIdText, {} },
        { "legacyPluginIdToggle", d.legacyPluginIdToggle, {} },

        { "deleteLocalDataButton", d.deleteLocalDataButton, r (269, 0, 26, 22) },
        { "revealLocalDataButton", d.revealLocalDataButton, r (297, 0, 26, 22) },
        { "localDataLabel", d.localDataLabel, r (0, 0, 325, 22) },
        { "localDataText", d.localDataText, r (0, 34, 325, 85) },
        { "exportLabel", d.exportLabel, r (0, 132, 240, 22) },
        { "exportText", d.exportText, r (0, 156, 325, 30) },
        { "exportButton", d.exportButton, r (0, 191, 325, 22) },
        { "importLabel", d.importLabel, r (0, 225, 325, 22) },
        { "importText", d.importText, r (0, 249, 325, 30) },
        { "importButton", d.importButton, r (0, 284, 325, 22) },

        { "updatesLabel", d.updatesLabel, r (0, 0, 325, 22) },
        { "updateStatusText", d.updateStatusText, r (0, 34, 325, 35) },
        { "checkForUpdatesButton", d.checkForUpdatesButton, r (0, 79, 325, 22) },
        { "downloadButton", d.downloadButton, r (0, 103, 325, 22) },
        { "automaticLookupsLabel", d.automaticLookupsLabel, r (0, 137, 325, 22) },
        { "dailyCheckToggle", d.dailyCheckToggle, r (0, 161, 325, 22) },

        { "helpLabel", d.helpLabel, r (0, 0, 325, 22) },
        { "manualButton", d.manualButton, r (0, 34, 325, 22) },
        { "videoTutorialButton", d.videoTutorialButton, r (0, 58, 325, 22) },
        { "reportBugButton", d.reportBugButton, r (0, 92, 325, 22) },
        { "supportButton", d.supportButton, r (0, 116, 325, 22) },

        { "logoButton", d.logoButton, r (0, 0, 26, 25) },
        { "productNameLabel", d.productNameLabel, r (32, 1, 241, 22) },
        { "websiteButton", d.websiteButton, r (241, 0, 26, 22) },
        { "facebookButton", d.facebookButton, r (269, 0, 26, 22) },
        { "twitterButton", d.twitterButton, r (297, 0, 26, 22) },
        { "aboutText", d.aboutText, r (0, 34, 325, 311) },
    };

    for (const auto& row : rows)
        EXPECT_EQ (row.c.getBounds(), row.bounds) << row.name;
}

// Under an AAX host all eight buttons show with no gap, and the AAX page controls get real bounds.
TEST_F (SettingsLayout, AaxHostGivesTheAaxPageItsPlace)
{
    auto processor = makeProcessor();
    SettingsOverlay d ("SETTINGS", juce::AudioProcessor::wrapperType_AAX, &processor->getStateManager(), nullptr);

    // 15 + i × 23 for i = 0 to 7.
    const std::vector<int> ys { 15, 38, 61, 84, 107, 130, 153, 176 };
    for (int i = 0; i < SettingsOverlay::numPages; ++i)
        EXPECT_EQ (d.pageButtons[(size_t) i].getBounds(), r (15, ys[(size_t) i], 100, 22)) << i;

    EXPECT_EQ (d.aaxIntroText.getBounds(), r (0, 34, 325, 35));
    EXPECT_EQ (d.pluginIdText.getBounds(), r (0, 92, 325, 35));
    EXPECT_EQ (d.legacyPluginIdToggle.getBounds(), r (0, 126, 325, 22));
}

TEST_F (SettingsLayout, ScreenshotsOfEveryPageAtEveryScale)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    // A stored check, so the Updates page shows what it is for.
    const auto twoHoursAgo = juce::String (juce::Time::currentTimeMillis() - 2 * 3600000 - 60000);
    // The stored check time, in milliseconds, is two hours and one minute before now.
    auto processor = makeProcessor ({ { "current_version", "version", "1.6.6" },
                                      { "last_update_check", "version", "1.6.6" },
                                      { "last_update_check", "time", twoHoursAgo.toRawUTF8() } });
    // The same latency and rate as in the text tests, so the Processing page shows 184 samples
    // (4.172 ms).
    processor->setLatencySamples (184);
    processor->setRateAndBufferSizeDetails (44100.0, 512);
    EditorHost host (*processor);
    auto* d = host.openSettings();
    ASSERT_NE (d, nullptr);

    const std::vector<std::pair<float, const char*>> scales { { 1.0f, "100" }, { 1.25f, "125" }, { 1.5f, "150" } };
    for (const auto& [scale, label] : scales)
    {
        host.editor->setScale (scale);
        UiTestWindow::pump (60);

        for (int page = 0; page < SettingsOverlay::numPages; ++page)
        {
            // The AAX button has no size under this host, so there is nothing to click.
            if (page == SettingsOverlay::aaxConfig)
                continue;

            host.clickInDialog (d->pageButtons[(size_t) page]);
            ASSERT_TRUE (showsPage (*d, page));
            // Every snapshot is taken with the dialog window at the same screen spot.
            host.dialogWindow->move ({ 2, 2 });

            // For example, page 4 at 1.25 is written as screenshots/settings/125/4-LocalData.png.
            const auto name = "screenshots/settings/" + juce::String (label) + "/"
                              + juce::String (page) + "-" + SettingsOverlay::pageNames[(size_t) page].replace (" ", "") + ".png";
            // Every label, button and sentence of the page shows whole,
            // inside its box and over no other text.
            SCOPED_TRACE (SettingsOverlay::pageNames[(size_t) page] + " at " + label + " %");
            const auto shot = host.dialogWindow->snapshot();
            EXPECT_GE (shot.getWidth(), d->getWidth());
            EXPECT_FALSE (TextFit::isBlank (shot));
            // Joining an empty fault list gives an empty string, so any reported fault fails here
            // with its text shown.
            EXPECT_EQ (TextFit::joined (TextFit::faults (*host.editor->dialog)), "");
            EXPECT_TRUE (UiTestWindow::writePng (shot, UiTestWindow::buildFolderFile (name)));
        }
    }
}

TEST_F (SettingsLayout, LocalDataButtonsMatchAndTheProductNameStaysOnOneLine)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    auto processor = makeProcessor();
    EditorHost host (*processor);
    auto* d = host.openSettings();
    ASSERT_NE (d, nullptr);
    host.clickInDialog (d->pageButtons[SettingsOverlay::localData]);
    ASSERT_TRUE (showsPage (*d, SettingsOverlay::localData));

    for (const float scale : { 1.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (scale);
        host.editor->setScale (scale);
        UiTestWindow::pump (60);

        const int W = d->pageViewport.getWidth();
        // withY (0) drops the vertical position, so only x, width and height are compared: both
        // buttons span the viewport and share one height.
        EXPECT_EQ (d->exportButton.getBounds().withY (0), r (0, 0, W, d->importButton.getHeight()));
        EXPECT_EQ (d->importButton.getBounds().withY (0), r (0, 0, W, d->importButton.getHeight()));

        // The description ends with the product name, which wraps as a whole.
        const auto text = d->localDataText.getText();
        // Starts four characters before the name's last word, which the next assertion confirms is
        // the start of the product name.
        const auto name = text.lastIndexOf ("Brisemont") - 4;
        // The name is joined by a non-breaking space (0xa0), swapped for a plain space here only
        // so it can be compared.
        ASSERT_EQ (text.substring (name).replaceCharacter ((juce::juce_wchar) 0xa0, ' '), "VLK Brisemont");
        // One rectangle over the name's range means it sits on one line, and containment means no
        // part of it is clipped.
        const auto lines = d->localDataText.getTextBounds ({ name, text.length() });
        EXPECT_EQ (lines.getNumRectangles(), 1) << lines.getBounds().toString();
        EXPECT_TRUE (d->localDataText.getLocalBounds().contains (lines.getBounds())) << lines.getBounds().toString();
    }
}
