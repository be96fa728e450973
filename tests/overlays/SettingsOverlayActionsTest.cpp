/*
 * Clicks through the settings overlay's pages in a hosted window. It checks which action strings
 * each control broadcasts, what paired and radio toggles show afterwards, and what lands in the
 * processor's stored settings. SettingsTest::DialogFixture supplies open, clickPage, click,
 * takeActions and setting. takeActions is called after page changes and preset states so each
 * expectation covers only the control under test. Links are checked through a fake launcher that
 * records its arguments, and the legacy ID flag through the alert it raises. The last test drives
 * a full editor to see scale and frame rate take effect there.
 */
#include "SettingsTestSupport.h"

#include "core/parameters/DataFolder.h"
#include "platform/FakeXdgOpen.h"
#include "overlays/AlertTestSupport.h"
#include "support/Pictures.h"

namespace
{
    using Actions = std::vector<juce::String>;

    class SettingsActions : public SettingsTest::DialogFixture
    {
    };

    // Includes child components and renders at scale 1.0, so two pictures of the same component
    // compare pixel for pixel.
    juce::Image pictureOf (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    using OverlayTest::alertText;
}

TEST_F (SettingsActions, MouseButtonTogglesStayOppositeWithOneActionPerClick)
{
    open();
    // Starts with the mouse toggle on, so the first click on it turns it off.
    dialog->mouseButtonsToggle.setToggleState (true, juce::dontSendNotification);
    clickPage (SettingsOverlay::sliders);
    takeActions();

    struct Step
    {
        const char* what;
        bool clickMouse;
        bool mouseOnAfter;
    };
    // Clicking either control flips both: the invert box always ends opposite the mouse toggle,
    // and each click sends exactly one sliderIncrementMode action.
    const std::vector<Step> steps {
        { "mouse picture", true, false },
        { "mouse picture again", true, true },
        { "invert box", false, false },
        { "invert box again", false, true },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const auto before = pictureOf (dialog->mouseButtonsToggle);

        click (step.clickMouse ? static_cast<juce::Component&> (dialog->mouseButtonsToggle) : dialog->invertMouseButtonsToggle);

        EXPECT_EQ (takeActions(), Actions { "changeSettings_sliderIncrementMode" });
        EXPECT_EQ (dialog->mouseButtonsToggle.getToggleState(), step.mouseOnAfter);
        EXPECT_EQ (dialog->invertMouseButtonsToggle.getToggleState(), ! step.mouseOnAfter);
        // The captions swapped places.
        EXPECT_FALSE (Pictures::samePixels (before, pictureOf (dialog->mouseButtonsToggle)));
    }
}

TEST_F (SettingsActions, RadioGroupsKeepOneButtonOn)
{
    open();
    // Set without notification, so the clicks below start from known radio groups without extra
    // actions.
    dialog->scale100Button.setToggleState (true, juce::dontSendNotification);
    dialog->velocityDragButton.setToggleState (true, juce::dontSendNotification);

    clickPage (SettingsOverlay::graphics);
    takeActions();

    // The old button's switch-off is a click of its own.
    click (dialog->scale125Button);
    EXPECT_EQ (takeActions(), (Actions { "changeSettings_scale", "changeSettings_scale" }));
    EXPECT_FALSE (dialog->scale100Button.getToggleState());
    EXPECT_TRUE (dialog->scale125Button.getToggleState());
    EXPECT_FALSE (dialog->scale150Button.getToggleState());

    // Clicking the button that is already on keeps it on and still reports once.
    click (dialog->scale125Button);
    EXPECT_EQ (takeActions(), Actions { "changeSettings_scale" });
    EXPECT_TRUE (dialog->scale125Button.getToggleState());

    clickPage (SettingsOverlay::sliders);
    takeActions();
    click (dialog->linearDragButton);
    click (dialog->linearDragButton);
    // Two clicks give three actions: the first switches velocity off and linear on, each reported,
    // and the second reports once with no change of which is on.
    EXPECT_EQ (takeActions(), (Actions { "changeSettings_sliderMode", "changeSettings_sliderMode", "changeSettings_sliderMode" }));
    EXPECT_TRUE (dialog->linearDragButton.getToggleState());
    EXPECT_FALSE (dialog->velocityDragButton.getToggleState());
}

TEST_F (SettingsActions, TickBoxesReport)
{
    open();

    struct Case
    {
        int page;
        // A reference into the dialog, valid as long as the fixture keeps the dialog open.
        juce::ToggleButton& box;
        const char* action;
    };
    const std::vector<Case> cases {
        { SettingsOverlay::processing, dialog->highestQualityToggle, "changeSettings_useHighestQualityRendering" },
        { SettingsOverlay::updates, dialog->dailyCheckToggle, "changeSettings_checkForUpdate" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.action);
        clickPage (c.page);
        takeActions();
        const bool before = c.box.getToggleState();
        click (c.box);
        EXPECT_EQ (c.box.getToggleState(), ! before);
        EXPECT_EQ (takeActions(), Actions { c.action });
    }
}

TEST_F (SettingsActions, CheckForUpdatesSaysSearchingAtOnce)
{
    open();
    clickPage (SettingsOverlay::updates);
    takeActions();

    // Press and release are sent directly, with no message pumping between them and the checks.
    window->press (SettingsTest::centreOf (*dialog, dialog->checkForUpdatesButton));
    window->release (SettingsTest::centreOf (*dialog, dialog->checkForUpdatesButton));
    // Before any message is handled.
    EXPECT_EQ (dialog->updateStatusText.getText(), "Searching...");
    // The action is queued for the owner rather than answered inside the dialog.
    EXPECT_EQ (takeActions(), Actions { "infoOverlay_checkForUpdate" });
}

TEST_F (SettingsActions, DoubleClicksReturnSlidersToTheirDefaults)
{
    open();

    struct Case
    {
        int page;
        juce::Slider& slider;
        double start, reset;
        const char* action;
        const char* storedFps;
    };
    // Each start is away from the default so the double-click has something to undo: 150 back to
    // 100, 60 back to 25; only the frame rate is checked in the stored settings.
    const std::vector<Case> cases {
        { SettingsOverlay::sliders, dialog->dragSensitivitySlider, 150.0, 100.0, "changeSettings_mouseSensitivity", nullptr },
        { SettingsOverlay::graphics, dialog->framerateSlider, 60.0, 25.0, "changeSettings_framerate", "25" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.action);
        clickPage (c.page);
        c.slider.setValue (c.start, juce::dontSendNotification);
        takeActions();

        window->doubleClick (SettingsTest::centreOf (*dialog, c.slider));
        EXPECT_EQ (c.slider.getValue(), c.reset);
        const auto actions = takeActions();
        ASSERT_FALSE (actions.empty());
        // Only the last action is pinned, so extra actions sent earlier by the double-click do not
        // fail the case.
        EXPECT_EQ (actions.back(), c.action);
        if (c.storedFps != nullptr)
        {
            EXPECT_EQ (setting (*processor, "refreshRate", "fps"), c.storedFps);
        }
    }
}

TEST_F (SettingsActions, DraggingTheFrameRateStoresEveryValueOnTheWay)
{
    open();
    clickPage (SettingsOverlay::graphics);
    dialog->framerateSlider.setValue (25.0, juce::dontSendNotification);
    takeActions();

    // What each change stored, as it happens.
    std::vector<juce::String> stored;
    // The stored value before the drag, so only changes are collected.
    auto last = setting (*processor, "refreshRate", "fps");
    const auto start = SettingsTest::centreOf (*dialog, dialog->framerateSlider);
    window->press (start);
    // Upwards raises the rate; a few pixels per frame.
    for (int dy = 1; dy <= 60; ++dy)
    {
        // One pixel up per step with pumping in between, so each intermediate rate gets its chance
        // to be stored; the loop stops once the slider reaches 27.
        window->dragTo (start - juce::Point<int> (0, dy));
        UiTestWindow::pump (5);
        const auto now = setting (*processor, "refreshRate", "fps");
        if (now != last)
            stored.push_back (last = now);
        if (dialog->framerateSlider.getValue() >= 27.0)
            break;
    }
    window->release (start - juce::Point<int> (0, 60));

    EXPECT_EQ (dialog->framerateSlider.getValue(), 27.0);
    // From 25 the drag must store 26 and then 27, with no value skipped or repeated, and broadcast
    // one framerate action per change.
    EXPECT_EQ (stored, (std::vector<juce::String> { "26", "27" }));
    EXPECT_EQ (takeActions(), (Actions { "changeSettings_framerate", "changeSettings_framerate" }));
}

TEST_F (SettingsActions, LinksOpenThroughTheLauncherWithOneArgument)
{
    // Records each launch instead of opening anything; forget clears the previous record so each
    // click is read on its own.
    FakeXdgOpen fake;
    ASSERT_TRUE (fake.isInstalled());
    open();

    struct Case
    {
        int page;
        juce::Button& button;
        juce::String url;
    };
    const std::vector<Case> cases {
        { SettingsOverlay::updates, dialog->downloadButton, SettingsOverlay::productPageUrl },
        { SettingsOverlay::help, dialog->manualButton, SettingsOverlay::manualUrl },
        { SettingsOverlay::help, dialog->videoTutorialButton, SettingsOverlay::videoTutorialUrl },
        { SettingsOverlay::help, dialog->reportBugButton, SettingsOverlay::bugReportUrl },
        { SettingsOverlay::help, dialog->supportButton, "mailto:support@velkorin.example?subject=Technical%20support%20for%20VLK%20Brisemont" },
        { SettingsOverlay::about, dialog->websiteButton, SettingsOverlay::productPageUrl },
        { SettingsOverlay::about, dialog->facebookButton, SettingsOverlay::facebookUrl },
        { SettingsOverlay::about, dialog->twitterButton, SettingsOverlay::twitterUrl },
    };

    // Enabled here so that its click reaches the launcher.
    dialog->downloadButton.setEnabled (true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.url);
        clickPage (c.page);
        fake.forget();
        click (c.button);

        juce::String count, argument;
        ASSERT_TRUE (fake.waitForRecord (count, argument));
        // count is the number of arguments the launcher received: the whole address must arrive as
        // one argument, query string included.
        EXPECT_EQ (count, "1");
        EXPECT_EQ (argument, c.url);
    }

    // The address constants are checked by shape only: scheme, path ending, and the subject of the
    // support mail.
    EXPECT_TRUE (SettingsOverlay::supportMailUrl().endsWith ("?subject=Technical%20support%20for%20VLK%20Brisemont"));
    for (auto* url : { SettingsOverlay::productPageUrl, SettingsOverlay::manualUrl, SettingsOverlay::bugReportUrl })
        EXPECT_TRUE (juce::String (url).startsWith ("https://"));
    EXPECT_TRUE (juce::String (SettingsOverlay::productPageUrl).endsWith ("/vlk-brisemont"));
    EXPECT_TRUE (juce::String (SettingsOverlay::manualUrl).endsWith ("/brisemont-manual/"));
    EXPECT_TRUE (juce::String (SettingsOverlay::bugReportUrl).endsWith ("/fill-a-bug-report/"));
    EXPECT_TRUE (juce::String (SettingsOverlay::videoTutorialUrl).contains ("watch?v="));
}

TEST_F (SettingsActions, LegacyIdFlagIsStoredAndItsBoxTellsTheTruth)
{
    // Opened under the AAX wrapper type, which the aaxConfig page and its flag belong to.
    open (juce::AudioProcessor::wrapperType_AAX);
    clickPage (SettingsOverlay::aaxConfig);
    takeActions();

    struct Case
    {
        const char* stored;
        const char* says;
    };
    // Two clicks from the starting state: the first stores 1 and reports active, the second stores
    // 0 and reports inactive.
    const std::vector<Case> cases { { "1", "is now active" }, { "0", "is now inactive" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        click (dialog->legacyPluginIdToggle);
        EXPECT_EQ (setting (*processor, "on_load", "AAX_useLegacyPluginID"), c.stored);
        // The flag is written to the stored settings directly and broadcasts no action.
        EXPECT_TRUE (takeActions().empty());

        auto* box = OverlayTest::waitForAlert();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getName(), "Flag updated");
        EXPECT_TRUE (alertText (*box).contains (c.says));
        // The alert is modal; ending it before the next click keeps the loop from stacking boxes.
        box->exitModalState (0);
        UiTestWindow::pump (60);
    }
}

TEST_F (SettingsActions, LegacyIdFlagThatCannotBeStoredIsNotReportedAsActive)
{
    open (juce::AudioProcessor::wrapperType_AAX);
    clickPage (SettingsOverlay::aaxConfig);

    // A folder where the product file was: no write can succeed, not even
    // one made with a superuser's rights.
    const auto productFile = juce::File (getDataFolderFile ("VLK Brisemont.conf"));
    ASSERT_TRUE (productFile.existsAsFile());
    ASSERT_TRUE (productFile.deleteFile());
    // The directory takes the file's path until the alert has appeared.
    ASSERT_TRUE (productFile.createDirectory());

    click (dialog->legacyPluginIdToggle);

    auto* box = OverlayTest::waitForAlert();

    // Removed before any assertion can return early, so later tests find the path free.
    productFile.deleteRecursively();

    ASSERT_NE (box, nullptr);
    EXPECT_FALSE (alertText (*box).contains ("is now active"));
    EXPECT_TRUE (alertText (*box).contains ("could not be saved"));
    box->exitModalState (0);
    UiTestWindow::pump (60);
}

TEST_F (SettingsActions, EditorAppliesWhatTheDialogShows)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    // A fresh processor and a full editor host rather than the fixture's dialog, so the editor
    // itself reacts to the settings.
    auto p = makeProcessor();
    SettingsTest::EditorHost host (*p);
    auto* d = host.openSettings();
    ASSERT_NE (d, nullptr);
    host.clickInDialog (d->pageButtons[SettingsOverlay::graphics]);

    struct Case
    {
        juce::ToggleButton& button;
        float scale;
        int width;
    };
    // Widths are 460 times the scale: 460 at 1.0, 575 at 1.25, 690 at 1.5.
    const std::vector<Case> cases { { d->scale125Button, 1.25f, 575 }, { d->scale150Button, 1.5f, 690 }, { d->scale100Button, 1.0f, 460 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        host.clickInDialog (c.button);
        // The resize reaches the dialog through messages, so its width is polled until it matches.
        EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return d->getWidth() == c.width; }));
        EXPECT_EQ (host.editor->scale, c.scale);
        // The same dialog stays open across rescales rather than being replaced.
        EXPECT_EQ (host.editor->dialogOverlay, d);
        // Exactly one of the three scale buttons may be on after each click.
        EXPECT_EQ ((d->scale100Button.getToggleState() ? 1 : 0) + (d->scale125Button.getToggleState() ? 1 : 0)
                       + (d->scale150Button.getToggleState() ? 1 : 0),
                   1);
        EXPECT_TRUE (c.button.getToggleState());
    }

    // A drag on the frame rate reaches the editor's clock.
    const auto start = SettingsTest::centreOf (*host.editor->dialog, d->framerateSlider);
    // Eight one-pixel steps up must end at 28 and reach the slider, the editor's framesPerSecond
    // and the stored setting alike.
    host.dialogWindow->press (start);
    for (int dy = 1; dy <= 8; ++dy)
        host.dialogWindow->dragTo (start - juce::Point<int> (0, dy));
    host.dialogWindow->release (start - juce::Point<int> (0, 8));
    UiTestWindow::pump (100);
    EXPECT_EQ (d->framerateSlider.getValue(), 28.0);
    EXPECT_EQ (host.editor->framesPerSecond, 28);
    EXPECT_EQ (setting (*p, "refreshRate", "fps"), "28");
}
