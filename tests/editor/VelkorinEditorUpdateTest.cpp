/*
 * Runs the product editor's update check against an HTTP server the test starts on the loopback
 * interface, or calls its fetch callbacks directly. CheckingEditor points the check at that server
 * and records the error text of every update-page refresh, so each test can tell whether a check
 * ended and how. The fixture's processor ticks at 100 per second with checking and banner on, and
 * tickThroughTheCheckTo drives ticks by hand when the clock is stopped. The tests read the
 * editor's updateAvailable, latestVersion and banner and the stored last_update_check settings.
 */
#include "EditorTestSupport.h"
#include "platform/FakeXdgOpen.h"
#include "platform/LoopbackHttpServer.h"

#include "product/editor/VelkorinTemplateAudioProcessorEditor.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

// The update check in the real product editor, against a server the test
// starts on the loopback interface.

namespace
{
    class CheckingEditor : public VelkorinTemplateAudioProcessorEditor
    {
    public:
        CheckingEditor (VelkorinTemplateAudioProcessor& p, juce::String origin) :
            VelkorinTemplateAudioProcessorEditor (p), serverOrigin (std::move (origin))
        {
            // Only the connect timeout changes; the other limits, including the total timeout the
            // closing test measures against, keep their values.
            auto limits = updateFetcher.getLimits();
            limits.connectTimeoutMs = 2000;
            updateFetcher.setLimits (limits);
        }

        void refreshUpdatePage (const juce::String& errorText) override
        {
            // Recorded before the base refresh runs, one entry per ended check: an empty string
            // after a good reply, the error text otherwise.
            pageRefreshes.add (errorText);
            VelkorinTemplateAudioProcessorEditor::refreshUpdatePage (errorText);
        }

        juce::String updateServerOrigin() const override { return serverOrigin; }

        juce::String serverOrigin;
        juce::StringArray pageRefreshes;
    };

    // The names of this process's threads.
    juce::StringArray threadNames()
    {
        juce::StringArray names;
        // Linux only: each directory under /proc/self/task is a thread, and its comm file holds
        // the thread's name with a line break that trim removes.
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            names.add (task.getChildFile ("comm").loadFileAsString().trim());
        return names;
    }

    class VelkorinEditorUpdate : public EditorTest::EditorFixture
    {
    protected:
        // A processor whose daily check and banner are on, ticking fast.
        std::unique_ptr<VelkorinTemplateAudioProcessor> makeCheckingProcessor (bool checking = true, const char* scale = "1.0")
        {
            // 100 ticks a second, and the ui_scale setting the banner test varies.
            auto p = makeProcessor ({ { "refreshRate", "fps", "100" }, { "ui_scale", "scale", scale } });
            if (checking)
            {
                auto& globals = p->getGlobalParams();
                // Set and saved here, before any editor is built on this processor.
                globals.getParameter (GlobalParamList::checkForUpdate)->setValue (true, 1.0);
                globals.getParameter (GlobalParamList::showUpdateNotifications)->setValue (true, 1.0);
                globals.save();
            }
            return p;
        }

        static bool waitForCheck (CheckingEditor& editor)
        {
            // Waits, up to the 10000 given, until a page refresh has been recorded and no check is
            // still running.
            return UiTestWindow::pumpUntil ([&]
                                            { return editor.pageRefreshes.size() > 0 && ! editor.isUpdateCheckRunning(); },
                                            10000);
        }

        // Runs the editor's ticks here, its clock stopped: the check starts
        // at its tick (30) and has ended before the banner's (100) however
        // slowly a busy machine answers, which a running clock cannot promise
        // (at 100 ticks a second the check has 0.7 s). Stop the clock before
        // the editor's window shows, so no tick of its own has run.
        static bool tickThroughTheCheckTo (CheckingEditor& editor, int phase)
        {
            // At most 60 hand ticks, stopping as soon as the check is running or has already
            // ended; if it never starts, waitForCheck below gives false.
            for (int i = 0; i < 60 && editor.pageRefreshes.isEmpty() && ! editor.isUpdateCheckRunning(); ++i)
                editor.refresh();

            if (! waitForCheck (editor))
                return false;

            // Then tick on until the banner phase reaches the one asked for: 31 just after the
            // check, 101 past the banner's tick.
            while (editor.bannerPhase < phase)
                editor.refresh();
            return true;
        }

        static bool waitForTick (CheckingEditor& editor, int tick)
        {
            return UiTestWindow::pumpUntil ([&]
                                            { return editor.bannerPhase >= tick; },
                                            10000);
        }
    };

}

TEST_F (VelkorinEditorUpdate, RepliesDecideWhatIsStoredAndWhetherTheBannerShows)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "needs a display";

    struct Case
    {
        const char* what;
        int status;
        std::string reply;
        bool available;
        juce::String latest;
        juce::String storedVersion; // "<absent>" never: bookkeeping writes 1.6.6
        bool timeStored;
        juce::String error;
        bool banner;
    };

    // Every reply the check rejects as malformed ends with this one text, whether too long,
    // markup, five fields, a ten-digit field or a NUL inside.
    const auto invalid = juce::String ("invalid reply from the update server");
    // A 200 reply that parses is stored even when older than 1.6.6, with a time; any failure
    // stores no time and leaves 1.6.6 as version and latest. Four fields parse but five do not,
    // and 1.6.10 beats 1.6.6 because fields compare as numbers.
    const std::vector<Case> cases {
        { "the same version", 200, "1.6.6", false, "1.6.6", "1.6.6", true, {}, false },
        { "a newer minor version", 200, "1.7.0", true, "1.7.0", "1.7.0", true, {}, true },
        { "fields compare as numbers", 200, "1.6.10", true, "1.6.10", "1.6.10", true, {}, true },
        { "shorter but equal", 200, "1.6", false, "1.6.6", "1.6", true, {}, false },
        { "a fourth field", 200, "1.6.6.1", true, "1.6.6.1", "1.6.6.1", true, {}, true },
        { "an older version", 200, "1.5.9", false, "1.5.9", "1.5.9", true, {}, false },
        { "an unknown product", 200, "Unknown product", false, "1.6.6", "1.6.6", false, "the update server knows no version of this product", false },
        { "a trailing line break", 200, "1.7.0\n", true, "1.7.0", "1.7.0", true, {}, true },
        { "a reply past 256 bytes", 200, std::string (300, '1'), false, "1.6.6", "1.6.6", false, invalid, false },
        { "a portal's page", 200, "<html><body>Please log in</body></html>", false, "1.6.6", "1.6.6", false, invalid, false },
        { "five fields", 200, "1.6.6.1.1", false, "1.6.6", "1.6.6", false, invalid, false },
        { "a field of ten digits", 200, "1.6.1234567890", false, "1.6.6", "1.6.6", false, invalid, false },
        // The whole reply counts, not the text before a NUL.
        { "a NUL and more", 200, std::string ("2.0\0evil", 8), false, "1.6.6", "1.6.6", false, invalid, false },
        { "a NUL at the end", 200, std::string ("2.0\0", 4), false, "1.6.6", "1.6.6", false, invalid, false },
        { "no such page", 404, "Not Found", false, "1.6.6", "1.6.6", false, "http error status: 404", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        freshHome();

        LoopbackHttpServer server (LoopbackHttpServer::answering (c.status, c.reply));
        ASSERT_TRUE (server.isListening());

        auto processor = makeCheckingProcessor();
        CheckingEditor editor (*processor, server.url ({}));
        editor.timerThread.stopThread (5000);
        UiTestWindow window (editor);

        ASSERT_TRUE (tickThroughTheCheckTo (editor, 31));
        // Exactly one GET per check, with the product name's space escaped as %20.
        EXPECT_EQ (server.requests(), juce::StringArray ("GET /api/version.php?p=VLK%20Brisemont HTTP/1.1"));
        // A one-entry array: the check ended once, with an empty text on success.
        EXPECT_EQ (editor.pageRefreshes, juce::StringArray (c.error));
        EXPECT_EQ (editor.updateAvailable, c.available);
        EXPECT_EQ (editor.latestVersion, c.latest);
        EXPECT_EQ (setting (*processor, "last_update_check", "version"), c.storedVersion);
        EXPECT_EQ (setting (*processor, "last_update_check", "time") != "<absent>", c.timeStored);

        ASSERT_TRUE (tickThroughTheCheckTo (editor, 101));
        // The banner shows only for a newer version; once it is up, updateAvailable reads false
        // again.
        ASSERT_EQ (editor.banner != nullptr, c.banner);
        if (c.banner)
        {
            EXPECT_EQ (editor.banner->text, "Version " + c.latest + " now available! Click here to open the product page.");
            EXPECT_FALSE (editor.updateAvailable);
        }
    }
}

TEST_F (VelkorinEditorUpdate, WithCheckingOffNoRequestIsMade)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "needs a display";

    LoopbackHttpServer server (LoopbackHttpServer::answering (200, "1.7.0"));
    auto processor = makeCheckingProcessor (false);
    CheckingEditor editor (*processor, server.url ({}));
    UiTestWindow window (editor);

    // This editor's clock runs: tick 60 is well past the tick where a check would start, and the
    // extra 200 ms of pumping leaves time for a late request to arrive.
    ASSERT_TRUE (waitForTick (editor, 60));
    UiTestWindow::pump (200);
    EXPECT_TRUE (server.requests().isEmpty());
    EXPECT_TRUE (editor.pageRefreshes.isEmpty());
}

TEST_F (VelkorinEditorUpdate, TheBannerOpensTheProductPageAndStays)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "needs a display";

    // FakeXdgOpen records each call made to xdg-open, which waitForRecord reads back as a call
    // count and the argument; forget clears it between cases.
    FakeXdgOpen xdgOpen;
    ASSERT_TRUE (xdgOpen.isInstalled());

    for (const char* scale : { "1.0", "1.25", "1.5" })
    {
        SCOPED_TRACE (scale);
        freshHome();
        xdgOpen.forget();

        LoopbackHttpServer server (LoopbackHttpServer::answering (200, "1.7.0"));
        auto processor = makeCheckingProcessor (true, scale);
        CheckingEditor editor (*processor, server.url ({}));
        editor.timerThread.stopThread (5000);
        UiTestWindow window (editor);

        ASSERT_TRUE (tickThroughTheCheckTo (editor, 101));
        ASSERT_NE (editor.banner, nullptr);
        editor.timerThread.start (&editor, 100); // from here on, time passes as it does for a user

        // For scale 1.25 this gives 125, so the snapshot goes to
        // screenshots/update-banner-125.png.
        const auto percent = juce::String (juce::roundToInt (juce::String (scale).getFloatValue() * 100.0f));
        UiTestWindow::writePng (window.snapshot(), UiTestWindow::buildFolderFile ("screenshots/update-banner-" + percent + ".png"));

        auto* shown = editor.banner.get();
        // A point a third across and halfway down, computed from the banner's own size.
        window.click ({ shown->getWidth() / 3, shown->getHeight() / 2 });

        juce::String count, argument;
        ASSERT_TRUE (xdgOpen.waitForRecord (count, argument));
        EXPECT_EQ (count, "1");
        EXPECT_EQ (argument, "https://velkorin.example/vlk-brisemont");

        UiTestWindow::pump (100);
        // A click opens the page but leaves the same banner object in place.
        EXPECT_EQ (editor.banner.get(), shown);
    }
}

TEST_F (VelkorinEditorUpdate, ClosingTheEditorDuringACheckReturnsAndLeavesNoThread)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "needs a display";

    // A server that holds every connection open without replying, so the fetch is still waiting
    // when the editor closes.
    LoopbackHttpServer server ([] (const juce::String&)
                               { LoopbackHttpServer::Reply r; r.hold = true; return r; });
    auto processor = makeCheckingProcessor();
    auto editor = std::make_unique<CheckingEditor> (*processor, server.url ({}));
    // The clock is left running, so the editor's own ticks start the check.
    auto window = std::make_unique<UiTestWindow> (*editor);

    ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                          { return server.connectionsHeld() == 1; },
                                          10000));
    // A thread named url exists while the fetch waits; the test expects it gone after the close.
    ASSERT_TRUE (threadNames().contains ("url"));

    const auto fetchLimitMs = (juce::uint32) editor->updateFetcher.getLimits().totalTimeoutMs;
    const auto before = juce::Time::getMillisecondCounter();
    // The window goes first, since it was built on the editor; the time measured covers only the
    // two resets.
    window.reset();
    editor.reset();
    const auto tookMs = juce::Time::getMillisecondCounter() - before;

    // The fetch notices the cancel at its next short wait step (milliseconds
    // on an idle machine); waiting for the held reply would take the fetch's
    // whole time limit. Half of it is a bound no busy machine comes near.
    EXPECT_LT (tookMs, fetchLimitMs / 2);
    EXPECT_FALSE (threadNames().contains ("url"));
}

TEST_F (VelkorinEditorUpdate, AFailedCheckKeepsWhatTheLastGoodOneFound)
{
    // Notes what the update page is told at the end of each check.
    struct PageProbe : EditorTest::ProbeEditor
    {
        using ProbeEditor::ProbeEditor;

        void refreshUpdatePage (const juce::String& errorText) override
        {
            pageRefreshes.add (errorText);
            ProbeEditor::refreshUpdatePage (errorText);
        }

        juce::StringArray pageRefreshes;
    };

    // Here the fetch callbacks are called directly, with no server: a first good reply of 1.7.0
    // sets what each failure below must keep.
    auto processor = makeProcessor();
    PageProbe editor (*processor);
    editor.stopClock();

    editor.asyncUrlTextLoaded (&editor.updateFetcher, "1.7.0");
    ASSERT_TRUE (editor.updateAvailable);
    const auto storedTime = setting (*processor, "last_update_check", "time");

    struct Case
    {
        const char* what;
        std::function<void()> end;
        juce::String error;
    };
    // asyncUrlFailed with 0 gives the no-connection text and with 503 the http error; replies that
    // do not parse, including an empty field, give the invalid-reply text.
    const std::vector<Case> cases {
        { "no connection", [&]
          { editor.asyncUrlFailed (&editor.updateFetcher, "0"); },
          "no connection to the update server" },
        { "a server error", [&]
          { editor.asyncUrlFailed (&editor.updateFetcher, "503"); },
          "http error status: 503" },
        { "a portal's page", [&]
          { editor.asyncUrlTextLoaded (&editor.updateFetcher, "<html>login</html>"); },
          "invalid reply from the update server" },
        { "an empty version field", [&]
          { editor.asyncUrlTextLoaded (&editor.updateFetcher, "1..7"); },
          "invalid reply from the update server" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Emptied per case, so exactly one entry shows each failure ended the check once.
        editor.pageRefreshes.clear();
        c.end();
        EXPECT_EQ (editor.pageRefreshes, juce::StringArray (c.error));
        EXPECT_TRUE (editor.updateAvailable);
        EXPECT_EQ (editor.latestVersion, "1.7.0");
        EXPECT_EQ (setting (*processor, "last_update_check", "version"), "1.7.0");
        EXPECT_EQ (setting (*processor, "last_update_check", "time"), storedTime);
    }
}

TEST_F (VelkorinEditorUpdate, StoredVersionsCompareFieldByFieldAsNumbers)
{
    auto processor = makeProcessor();
    EditorTest::ProbeEditor editor (*processor);
    editor.stopClock();

    struct Case
    {
        const char* stored;
        bool available;
        const char* latest;
    };
    const std::vector<Case> cases {
        { "1.6.6", false, "1.6.6" },
        { "", false, "1.6.6" },
        { "2", true, "2" },
        { "1.6.6.0", false, "1.6.6" },
        { "1.6.6.1", true, "1.6.6.1" },
        { "1.x.7", false, "1.x.7" },    // a field that is no number counts as 0
        { "1.7beta", true, "1.7beta" }, // leading digits count
        { "1.6.99999999999", true, "1.6.99999999999" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        // Each case writes the setting, then compares again on the same editor.
        processor->getStateManager().setSetting ("last_update_check", "version", c.stored);
        editor.compareVersions();
        EXPECT_EQ (editor.updateAvailable, c.available);
        EXPECT_EQ (editor.latestVersion, c.latest);
    }
}
