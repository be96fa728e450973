/*
 * Tests AsyncUrl against local files and against a LoopbackHttpServer whose replies come from
 * routes. Each fetch runs on the fetcher's own thread. waitUntilIdle pumps the message loop until
 * that thread stops, then a little longer so the listener callback gets its chance to run.
 * Recorder turns every callback into one string, so a case can compare a whole event list. The
 * cases cover status and body outcomes, redirects, size and time limits, ignored restarts,
 * cancelling by deletion, listeners removing themselves, and image decoding.
 */
#include "platform/AsyncUrl.h"

#include "LoopbackHttpServer.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
    // Notes every result callback as "loaded:<text>", "failed:<status>" or
    // "image:<w>x<h>" / "image:null"; it may run an action after each call.
    struct Recorder : AsyncUrl::Listener
    {
        // The name prefixes every event, so several recorders on one fetcher can be told apart.
        explicit Recorder (juce::String n = {}) :
            name (std::move (n)) {}

        void asyncUrlTextLoaded (AsyncUrl* u, const juce::String& text) override { note (u, name + "loaded:" + text); }
        void asyncUrlFailed (AsyncUrl* u, const juce::String& status) override { note (u, name + "failed:" + status); }
        void asyncUrlImageLoaded (AsyncUrl* u, const juce::Image& image) override
        {
            note (u, name + (image.isNull() ? juce::String ("image:null") : "image:" + juce::String (image.getWidth()) + "x" + juce::String (image.getHeight())));
        }

        // Stores whether the calling thread held the message manager lock, then the event, then
        // runs the optional action. The action gets the fetcher, so it may change the listener
        // list.
        void note (AsyncUrl* u, const juce::String& what)
        {
            // Overwritten on each call, so it reflects the most recent callback.
            onMessageThreadLocked = juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager();
            events.add (what);
            if (after)
                after (u);
        }

        juce::String name;
        juce::StringArray events;
        bool onMessageThreadLocked = false;
        std::function<void (AsyncUrl*)> after;
    };

    void pump (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    // Pumps the message loop until the fetch has ended and its callback had
    // its chance to run.
    bool waitUntilIdle (AsyncUrl& fetcher, int timeoutMs = 10000)
    {
        // The loop returns false once the millisecond counter passes this deadline while the
        // thread still runs.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (fetcher.isThreadRunning())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            pump (10);
        }
        pump (20);
        return true;
    }

    // Maps a request line to a reply. The path is the text between the first two spaces: "GET
    // /loop3 HTTP/1.1" gives "/loop3".
    LoopbackHttpServer::Reply routes (const juce::String& line)
    {
        using Reply = LoopbackHttpServer::Reply;
        const auto answer = [] (int status, juce::String body, juce::String headers = {})
        {
            Reply r;
            r.status = status;
            r.body = body.toStdString();
            r.extraHeaders = std::move (headers);
            return r;
        };
        const auto path = line.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);

        if (path == "/text") return answer (200, "hello there");
        if (path == "/empty") return answer (200, "");
        if (path == "/missing") return answer (404, "<html>Not Found</html>");
        if (path == "/moved") return answer (302, "", "Location: /text\r\n");
        // Each /loopN redirects to /loop(N+1), so the server-side chain has no end and only the
        // fetcher's redirect limit stops it.
        if (path.startsWith ("/loop")) return answer (302, "", "Location: /loop" + juce::String (path.getTrailingIntValue() + 1) + "\r\n");
        if (path == "/slow")
        {
            // Delays the answer by 400 ms, so a second start arrives while this fetch still runs.
            auto r = answer (200, "first");
            r.delayMs = 400;
            return r;
        }
        if (path == "/second") return answer (200, "second");
        if (path == "/silent")
        {
            // Holds the connection without answering, so only a time limit or a cancel ends the
            // fetch.
            Reply r;
            r.hold = true;
            return r;
        }
        // One byte over 64 KiB; together with /exact at exactly 64 KiB, this brackets the body cap
        // from both sides.
        if (path == "/big") return answer (200, juce::String::repeatedString ("x", 64 * 1024 + 1));
        if (path == "/bigchunked")
        {
            auto r = answer (200, juce::String::repeatedString ("x", 64 * 1024 + 1));
            // Sent with no Content-Length, so the size is not known up front; the case still
            // expects the same failure.
            r.contentLength = false;
            return r;
        }
        if (path == "/exact") return answer (200, juce::String::repeatedString ("y", 64 * 1024));
        if (path == "/trickle")
        {
            auto r = answer (200, juce::String::repeatedString ("z", 4000));
            // Spreads the body over time, so the whole transfer outlasts a one-second total limit.
            r.dripMs = 20;
            return r;
        }
        return answer (404, "no route");
    }
}

//==============================================================================
TEST (AsyncUrl, TextFetchesReportTheServersAnswer)
{
    // Each case runs its URLs in order on one fetcher, but checks only the last fetch's events and
    // status. "refused after a success" shows that a failure brings the status from 200 back to 0.
    LoopbackHttpServer server (routes);
    ASSERT_TRUE (server.isListening());
    // A port with nothing listening on it, so the connection fails outright.
    const auto refused = "http://127.0.0.1:" + juce::String (LoopbackHttpServer::closedPort()) + "/text";

    struct Case
    {
        const char* what;
        std::vector<juce::String> urls; // fetched one after the other
        AsyncUrl::Limits limits;
        juce::StringArray expected; // events of the last fetch
        int lastStatus;
    };

    // fast shortens the connect timeout for the silent server. noCurlLimit sets the connect
    // timeout to 0 and leaves the 1 s total timeout to end the trickling fetch.
    AsyncUrl::Limits fast;
    fast.connectTimeoutMs = 1000;
    AsyncUrl::Limits noCurlLimit;
    noCurlLimit.connectTimeoutMs = 0;
    noCurlLimit.totalTimeoutMs = 1000;

    // An empty body or a non-2xx reply fails with its HTTP status. A refused connection, a
    // redirect loop or a timeout fails with 0.
    const std::vector<Case> cases {
        { "200 with a body", { server.url ("/text") }, {}, { "loaded:hello there" }, 200 },
        { "200 without a body", { server.url ("/empty") }, {}, { "failed:200" }, 200 },
        { "404 with an error page", { server.url ("/missing") }, {}, { "failed:404" }, 404 },
        { "connection refused", { refused }, {}, { "failed:0" }, 0 },
        { "refused after a success", { server.url ("/text"), refused }, {}, { "failed:0" }, 0 },
        { "a redirect is followed", { server.url ("/moved") }, {}, { "loaded:hello there" }, 200 },
        { "more than five redirects", { server.url ("/loop0") }, {}, { "failed:0" }, 0 },
        { "a server that never answers", { server.url ("/silent") }, fast, { "failed:0" }, 0 },
        { "a body within the cap", { server.url ("/exact") }, {}, { "loaded:" + juce::String::repeatedString ("y", 64 * 1024) }, 200 },
        { "a body past the cap", { server.url ("/big") }, {}, { "failed:200" }, 200 },
        { "past the cap, length untold", { server.url ("/bigchunked") }, {}, { "failed:200" }, 200 },
        { "a fetch past its time limit", { server.url ("/trickle") }, noCurlLimit, { "failed:0" }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        AsyncUrl fetcher;
        fetcher.setLimits (c.limits);
        Recorder recorder;
        fetcher.addListener (&recorder);
        // Added twice; the single expected events show that a duplicate listener is called only
        // once.
        fetcher.addListener (&recorder);

        for (const auto& u : c.urls)
        {
            recorder.events.clear();
            fetcher.startTextFetch (juce::URL (u));
            ASSERT_TRUE (waitUntilIdle (fetcher));
        }

        EXPECT_EQ (recorder.events, c.expected);
        EXPECT_TRUE (recorder.onMessageThreadLocked);
        EXPECT_EQ (fetcher.getStatusCode(), c.lastStatus);
        // A status-0 failure must also leave no text, including text left over from an earlier
        // successful fetch.
        if (c.expected[0].startsWith ("failed:0"))
        {
            EXPECT_TRUE (fetcher.getText().isEmpty());
        }
    }
}

// Starting while /slow is still being served does nothing, and the server sees just one request.
// Once the fetcher is idle, a new start runs.
TEST (AsyncUrl, AStartWhileOneRunsIsIgnored)
{
    LoopbackHttpServer server (routes);
    AsyncUrl fetcher;
    Recorder recorder;
    fetcher.addListener (&recorder);

    fetcher.startTextFetch (juce::URL (server.url ("/slow")));
    fetcher.startTextFetch (juce::URL (server.url ("/second")));
    ASSERT_TRUE (waitUntilIdle (fetcher));

    EXPECT_EQ (recorder.events, juce::StringArray ("loaded:first"));
    EXPECT_EQ (server.requests(), juce::StringArray ("GET /slow HTTP/1.1"));

    // Idle again: the next start runs.
    fetcher.startTextFetch (juce::URL (server.url ("/second")));
    ASSERT_TRUE (waitUntilIdle (fetcher));
    EXPECT_EQ (recorder.events, juce::StringArray ("loaded:first", "loaded:second"));
}

// Deleting the fetcher mid-transfer must return within 5 s and call no listener. The cases cover a
// silent server and a trickling one, a stop early or late, and a connect timeout of 0.
TEST (AsyncUrl, StoppingMidFetchCallsNoListenerAndReturnsPromptly)
{
    struct Case
    {
        const char* what;
        const char* path;
        int connectTimeoutMs;
        int waitBeforeStopMs;
    };
    const std::vector<Case> cases {
        { "server silent", "/silent", 10000, 100 },
        { "server silent, stopped later", "/silent", 10000, 650 },
        { "server silent, no transfer limits", "/silent", 0, 400 },
        { "server trickling", "/trickle", 10000, 100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LoopbackHttpServer server (routes);
        Recorder recorder;
        auto fetcher = std::make_unique<AsyncUrl>();
        AsyncUrl::Limits limits;
        limits.connectTimeoutMs = c.connectTimeoutMs;
        fetcher->setLimits (limits);
        fetcher->addListener (&recorder);
        fetcher->startTextFetch (juce::URL (server.url (c.path)));

        const auto seen = juce::Time::getMillisecondCounter() + 5000;
        // Waits until the server holds the request, so the stop hits a fetch already in progress.
        while (server.requests().isEmpty() && juce::Time::getMillisecondCounter() < seen)
            pump (10);
        ASSERT_EQ (server.requests().size(), 1);
        pump (c.waitBeforeStopMs);

        const auto before = juce::Time::getMillisecondCounter();
        fetcher.reset();
        const auto tookMs = juce::Time::getMillisecondCounter() - before;

        // The transfer notices the cancel at its next wait step (kept short in
        // the JUCE we build), so closing never holds a host up: milliseconds on
        // an idle machine, while waiting for the server would take the fetch's
        // time limits (10 and 20 s) or for ever. 5 s is a bound no busy
        // machine comes near.
        EXPECT_LT (tookMs, 5000u);
        // Pumps after the deletion, so any callback still waiting to run would show up in the
        // events.
        pump (100);
        EXPECT_TRUE (recorder.events.isEmpty());
    }
}

TEST (AsyncUrl, AListenerMayRemoveItselfDuringItsCallback)
{
    LoopbackHttpServer server (routes);
    AsyncUrl fetcher;
    Recorder first ("first "), second ("second "), third ("third ");
    fetcher.addListener (&first);
    fetcher.addListener (&second);
    fetcher.addListener (&third);

    // Called last to first: third goes, second is still called.
    third.after = [&] (AsyncUrl* u)
    { u->removeListener (&third); };
    // second also takes third's neighbour away: first is still called once.
    second.after = [&] (AsyncUrl* u)
    { u->removeListener (&second); };

    fetcher.startTextFetch (juce::URL (server.url ("/text")));
    ASSERT_TRUE (waitUntilIdle (fetcher));

    EXPECT_EQ (third.events, juce::StringArray ("third loaded:hello there"));
    EXPECT_EQ (second.events, juce::StringArray ("second loaded:hello there"));
    EXPECT_EQ (first.events, juce::StringArray ("first loaded:hello there"));

    // Only first is still registered, so only its event count grows on the second fetch.
    fetcher.startTextFetch (juce::URL (server.url ("/text")));
    ASSERT_TRUE (waitUntilIdle (fetcher));
    EXPECT_EQ (third.events.size(), 1);
    EXPECT_EQ (second.events.size(), 1);
    EXPECT_EQ (first.events.size(), 2);
}

// Image fetches that cannot read or decode their file report a null image rather than a failure,
// while a missing file fetched as text fails with status 0.
TEST (AsyncUrl, ImageFetchesDecodeOrGiveANullImage)
{
    juce::TemporaryFile png (".png"), tiny (".png"), junk (".png"), text (".txt");

    {
        // A cleared 7x5 image, encoded as PNG so the decoded size can be checked.
        juce::Image picture (juce::Image::ARGB, 7, 5, true);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (picture, out);
        ASSERT_TRUE (png.getFile().replaceWithData (out.getData(), out.getDataSize()));
    }
    // Holds only the first four bytes of the PNG signature and no image data.
    ASSERT_TRUE (tiny.getFile().replaceWithData ("\x89PNG", 4));
    ASSERT_TRUE (junk.getFile().replaceWithText (juce::String::repeatedString ("no picture ", 20)));
    ASSERT_TRUE (text.getFile().replaceWithText ("local words"));

    struct Case
    {
        const char* what;
        juce::File file;
        bool image;
        juce::String expected;
    };
    const std::vector<Case> cases {
        { "a PNG file", png.getFile(), true, "image:7x5" },
        { "a 4-byte file", tiny.getFile(), true, "image:null" },
        { "a file that is no image", junk.getFile(), true, "image:null" },
        { "a missing file", png.getFile().getSiblingFile ("absent.png"), true, "image:null" },
        { "a text file as text", text.getFile(), false, "loaded:local words" },
        { "a missing file as text", text.getFile().getSiblingFile ("absent.txt"), false, "failed:0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AsyncUrl fetcher;
        Recorder recorder;
        fetcher.addListener (&recorder);

        if (c.image)
            fetcher.startImageFetch (juce::URL (c.file));
        else
            fetcher.startTextFetch (juce::URL (c.file));

        ASSERT_TRUE (waitUntilIdle (fetcher));
        EXPECT_EQ (recorder.events, juce::StringArray (c.expected));
    }
}
