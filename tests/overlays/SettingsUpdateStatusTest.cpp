/*
 * Tests how the settings overlay turns a stored last update check, the editor's update flag and an
 * error text into the status text and the enabled state of the check and download buttons. The
 * first test calls refreshUpdateStatus directly under an injected clock. The other three open the
 * settings dialog in a real window and skip when no display is available. The clock hook is static
 * state shared by every overlay, so the fixture puts the real clock back after each test. The
 * manual check test serves replies from a loopback HTTP server, or points at a closed port, and
 * pumps the message loop until "Searching..." is replaced.
 */
#include "SettingsTestSupport.h"

#include "platform/LoopbackHttpServer.h"

namespace
{
    class SettingsUpdateStatus : public EditorTest::EditorFixture
    {
    protected:
        // Restores the static clock hook before the base teardown; tests here set it to a fixed
        // value, and that value would otherwise stay in place for every later test in the process.
        void TearDown() override
        {
            SettingsOverlay::clockMs = []
            { return juce::Time::currentTimeMillis(); };
            EditorTest::EditorFixture::TearDown();
        }
    };

    // Each stored time in the table is built as an offset back from this value.
    constexpr juce::int64 now = 1800000000000; // the injected wall clock
    // Milliseconds in a day: 24 × 60 × 60 × 1000 = 86400000.
    constexpr juce::int64 day = 86400000;
}

TEST_F (SettingsUpdateStatus, TextAndButtonsFollowTheStoredCheck)
{
    // One row holds the stored check (version and time), the editor's update flag, the error text
    // passed to refreshUpdateStatus, and the expected text and button states.
    struct Case
    {
        const char* name;
        const char* version; // null: absent
        // A String rather than a char pointer, so that the values built by ago() and the literal
        // texts fit the same field.
        juce::String time;   // "-": absent
        bool updateAvailable;
        const char* error;
        const char* text;
        bool checkEnabled, downloadEnabled;
    };

    // Turns an age into the stored time text: ago (90000) gives 1800000000000 − 90000 =
    // 1799999910000. A negative age gives a time after now, as in the "future" row.
    const auto ago = [] (juce::int64 ms)
    { return juce::String (now - ms); };

    // Before each case both buttons are off, so "keeps" shows as off.
    const std::vector<Case> cases {
        { "90 s", "1.6.6", ago (90000), false, "", "Product is up to date.\nSearched for updates 1 minute(s) ago.", true, false },
        { "59.6 s", "1.6.6", ago (59600), false, "", "Product is up to date.\nSearched for updates 60 second(s) ago.", true, false },
        { "0.3 s", "1.6.6", ago (300), false, "", "Product is up to date.\nSearched for updates just a moment ago.", true, false },
        { "one day", "1.6.6", ago (day), false, "", "Product is up to date.\nSearched for updates 1 day(s) ago.", true, false },
        { "a day short", "1.6.6", ago (day - 3), false, "", "Product is up to date.\nSearched for updates 1 day(s) ago.", true, false },
        { "3 days 5 hours", "1.6.6", ago (3 * day + 5 * 3600000), false, "", "Product is up to date.\nSearched for updates 3 day(s) ago.", true, false },
        { "45 days", "1.6.6", ago (45 * day), false, "", "Product is up to date.\nSearched for updates 45 day(s) ago.", true, false },
        { "2 hours", "1.6.6", ago (7200000 + 5000), false, "", "Product is up to date.\nSearched for updates 2 hour(s) ago.", true, false },
        { "future", "1.6.6", ago (-3600000), false, "", "Product is up to date.\nSearched for updates just a moment ago.", true, false },
        { "no version", nullptr, ago (90000), false, "", "Haven't searched for updates yet", true, false },
        { "nothing stored", nullptr, "-", false, "", "Haven't searched for updates yet", true, false },
        { "no time", "1.6.6", "-", false, "", "Haven't searched for updates yet", true, false },
        { "garbage time", "1.6.6", "abc", false, "", "Haven't searched for updates yet", true, false },
        { "zero time", "1.6.6", "0", false, "", "Haven't searched for updates yet", true, false },
        { "negative time", "1.6.6", "-5", false, "", "Haven't searched for updates yet", true, false },
        { "update", "1.7.0", ago (90000), true, "", "A product update is available!\nPlease download version 1.7.0", true, true },
        { "HTTP 404", "1.6.6", ago (90000), false, "http error status: 404", "Can't check update, http error status: 404\n", true, true },
    };

    // Every row starts from a fresh home folder and a new processor, so settings stored by one row
    // cannot reach the next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        freshHome();

        // The product file already met this version: nothing is reset.
        std::vector<EditorTest::SettingValue> stored { { "current_version", "version", "1.6.6" } };
        // A null version or a "-" time leaves that key out entirely. Time texts that are stored
        // but unusable ("abc", "0", "-5") must read as "never searched" too.
        if (c.version != nullptr)
            stored.push_back ({ "last_update_check", "version", c.version });
        if (c.time != "-")
            stored.push_back ({ "last_update_check", "time", c.time.toRawUTF8() });
        auto processor = makeProcessor (stored);

        // The clock is fixed before the overlay is built. Ages are therefore measured against now:
        // 59600 ms reads as "60 second(s)", while 90000 ms reads as "1 minute(s)".
        SettingsOverlay::clockMs = []
        { return now; };
        VelkorinTemplateAudioProcessorEditor editor (*processor);
        SettingsOverlay d ("SETTINGS", juce::AudioProcessor::wrapperType_VST3, &processor->getStateManager(), &editor);
        editor.updateAvailable = c.updateAvailable;
        // A placeholder text and both buttons off, so each expectation shows only what
        // refreshUpdateStatus set.
        d.updateStatusText.setText ("old text", false);
        d.checkForUpdatesButton.setEnabled (false);
        d.downloadButton.setEnabled (false);

        // The error is empty in all rows but one. When it is set, the error text replaces the
        // stored-check text and the download button is enabled, as the 404 row expects.
        d.refreshUpdateStatus (c.error);

        EXPECT_EQ (d.updateStatusText.getText(), c.text);
        EXPECT_EQ (d.checkForUpdatesButton.isEnabled(), c.checkEnabled);
        EXPECT_EQ (d.downloadButton.isEnabled(), c.downloadEnabled);
    }
}

TEST_F (SettingsUpdateStatus, APageWithoutAnyCheckSaysSoAndOffersNoDownload)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    // A product file that met this version but never stored a check.
    auto processor = makeProcessor ({ { "current_version", "version", "1.6.6" }, { "ui_scale", "scale", "1.0" } });
    SettingsTest::EditorHost host (*processor);
    auto* d = host.openSettings();
    ASSERT_NE (d, nullptr);
    // The status text shows only on the updates page, so that page is clicked before checking
    // isShowing.
    host.clickInDialog (d->pageButtons[SettingsOverlay::updates]);
    ASSERT_TRUE (d->updateStatusText.isShowing());

    EXPECT_EQ (d->updateStatusText.getText(), "Haven't searched for updates yet");
    EXPECT_TRUE (d->checkForUpdatesButton.isEnabled());
    EXPECT_FALSE (d->downloadButton.isEnabled());
}

TEST_F (SettingsUpdateStatus, ManualCheckAgainstAServerNeverEndsOnSearching)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    // status and body are what the loopback server answers with. serverUp false sends the request
    // to a closed port instead. textStart is only a prefix, because the error detail after "Can't
    // check update, " varies.
    struct Case
    {
        const char* name;
        int status;
        const char* body;
        bool serverUp;
        const char* textStart;
        bool download;
    };
    const std::vector<Case> cases {
        { "same version", 200, "1.6.6", true, "Product is up to date.\nSearched for updates just a moment ago.", false },
        { "newer version", 200, "1.7.0", true, "A product update is available!\nPlease download version 1.7.0", true },
        { "not found", 404, "", true, "Can't check update, http error status: 404\n", true },
        { "unknown", 200, "Unknown product", true, "Can't check update, ", true },
        { "garbage", 200, "<html>", true, "Can't check update, ", true },
        { "no server", 0, "", false, "Can't check update, ", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        freshHome();

        // The server is started and must listen in every row, including "no server"; only the
        // origin's port decides whether it is reached.
        LoopbackHttpServer server (LoopbackHttpServer::answering (c.status, c.body));
        ASSERT_TRUE (server.isListening());
        const auto origin = "http://127.0.0.1:" + juce::String (c.serverUp ? server.port() : LoopbackHttpServer::closedPort());

        auto processor = makeProcessor();
        SettingsTest::EditorHost host (*processor, { 40, 40 }, origin);
        auto* d = host.openSettings();
        ASSERT_NE (d, nullptr);
        host.clickInDialog (d->pageButtons[SettingsOverlay::updates]);
        // A fresh home has no stored check, so the badge starts hidden.
        EXPECT_FALSE (d->updateMarker.isVisible());

        host.clickInDialog (d->checkForUpdatesButton);
        // "Searching..." appears as soon as the button is clicked, before any reply arrives.
        EXPECT_EQ (d->updateStatusText.getText(), "Searching...");

        // Pumps the message loop for up to 8000 ms until the text changes. A false result means
        // the dialog stayed on "Searching...".
        EXPECT_TRUE (UiTestWindow::pumpUntil ([d]
                                              { return d->updateStatusText.getText() != "Searching..."; },
                                              8000));
        EXPECT_TRUE (d->updateStatusText.getText().startsWith (c.textStart)) << d->updateStatusText.getText();
        EXPECT_TRUE (d->checkForUpdatesButton.isEnabled());
        // Download is enabled for a newer version and for every failure, but not when up to date.
        EXPECT_EQ (d->downloadButton.isEnabled(), c.download);
        // The badge tells what was known when the dialog opened.
        EXPECT_FALSE (d->updateMarker.isVisible());
    }
}

TEST_F (SettingsUpdateStatus, BadgeShowsAnUpdateKnownWhenTheDialogOpens)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    struct Case
    {
        const char* stored;
        bool badge;
    };
    // A stored version above, equal to and below the current "1.6.6"; only the newer one shows the
    // badge.
    const std::vector<Case> cases { { "1.7.0", true }, { "1.6.6", false }, { "1.5.9", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        freshHome();
        auto processor = makeProcessor ({ { "current_version", "version", "1.6.6" },
                                          { "last_update_check", "version", c.stored },
                                          { "last_update_check", "time", "1700000000000" } });
        SettingsTest::EditorHost host (*processor);
        auto* d = host.openSettings();
        ASSERT_NE (d, nullptr);
        EXPECT_EQ (d->updateMarker.isVisible(), c.badge);
        // The badge's bounds are checked in every row, whether it is shown or hidden, so its place
        // does not depend on visibility.
        EXPECT_EQ (d->updateMarker.getBounds(), juce::Rectangle<int> (66, 113, 10, 10));
    }
}
