/*
 * Tests the URL launcher against a fake xdg-open placed first on PATH, which writes the number of
 * arguments it received and its first argument into a file beside itself. Each test gets its own
 * temporary folder and script, prepended to PATH, and TearDown restores PATH and deletes the
 * folder. The accepting tests launch, wait for the record file to appear and compare count and
 * argument, then check that no child process is left. The refusing test expects false from both
 * isAcceptedUrl and openUrl and that the script never ran.
 */
#include "editor/UrlLauncher.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>

namespace
{
    // A recording xdg-open first on PATH: it writes its argument count and its
    // first argument to a file next to itself.
    class FakeXdgOpen : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A name not yet taken in the temp directory, so the folder belongs to this test alone
            // and deleting it in TearDown removes only what SetUp made.
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getNonexistentChildFile ("vlk-xdg-open", {}, false);
            ASSERT_TRUE (folder.createDirectory());

            auto script = folder.getChildFile ("xdg-open");
            // The script writes to a .tmp file and then renames it. waitForRecord only polls for
            // the file's existence, so the rename keeps it from reading a half-written record. The
            // printf format puts the count on the first line and the argument after it, with no
            // trailing newline, so the argument can be compared exactly.
            ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\n"
                                                 "printf '%s\\n%s' \"$#\" \"$1\" > '" + record().getFullPathName() + ".tmp'\n"
                                                 "mv '" + record().getFullPathName() + ".tmp' '" + record().getFullPathName() + "'\n",
                                                 false, false, "\n"));
            // Without the execute bit, the PATH lookup would not run the script.
            ASSERT_TRUE (script.setExecutePermission (true));

            // If PATH is unset, previousPath stays empty. The new PATH is then the folder followed
            // by an empty entry, and TearDown sets PATH to an empty string.
            if (const char* p = std::getenv ("PATH"))
                previousPath = p;

            ::setenv ("PATH", (folder.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
        }

        void TearDown() override
        {
            ::setenv ("PATH", previousPath.toRawUTF8(), 1);
            folder.deleteRecursively();
        }

        juce::File record() const { return folder.getChildFile ("received"); }

        // The fake's argument count and first argument, once it has run.
        bool waitForRecord (juce::String& count, juce::String& argument, int timeoutMs = 5000) const
        {
            // Polls every 10 ms and gives up once the waited time passes timeoutMs, so the default
            // allows about 5 seconds.
            for (int waited = 0; ! record().existsAsFile(); waited += 10)
            {
                if (waited > timeoutMs)
                    return false;
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }

            const auto text = record().loadFileAsString();
            // Splits at the first newline only, so any later newlines would stay in the argument.
            count = text.upToFirstOccurrenceOf ("\n", false, false);
            argument = text.fromFirstOccurrenceOf ("\n", false, false);
            return true;
        }

        bool neverStarted() const
        {
            // If the record is still missing after a fixed 300 ms, the script is taken never to
            // have run.
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
            return ! record().existsAsFile();
        }

        // No child of this process remains, running or unreaped.
        static bool noChildrenLeft()
        {
            int status = 0;
            // With WNOHANG, waitpid returns -1 with ECHILD only when the process has no children
            // at all. A running child returns 0 and an exited, unreaped child returns its pid, so
            // both fail this check.
            return ::waitpid (-1, &status, WNOHANG) == -1 && errno == ECHILD;
        }

        juce::File folder;
        juce::String previousPath;
    };
}

TEST_F (FakeXdgOpen, HandsAnAcceptedUrlOverAsItsOneArgument)
{
    const juce::String urls[] = {
        "https://example.com/vlk-brisemont-kx/",
        "HTTPS://example.com",
        "mailto:?subject=VLK%20Brisemont%20Preset&body=This%20e-mail%0A%0A%3CVLKBrisemont%2F%3E",
        // Shell syntax is nothing special without a shell.
        "https://example.com/a';touch x;'$(id)`id`\"b\"&c=|d",
    };

    for (const auto& url : urls)
    {
        SCOPED_TRACE (url);
        // Removed before each launch, so waitForRecord sees only this URL's record.
        record().deleteFile();

        ASSERT_TRUE (UrlLauncher::openUrl (url));

        juce::String count, argument;
        ASSERT_TRUE (waitForRecord (count, argument));
        EXPECT_EQ (count, "1");
        EXPECT_EQ (argument, url);
        EXPECT_TRUE (noChildrenLeft());
    }
}

TEST_F (FakeXdgOpen, RefusesEverythingElseWithoutStartingIt)
{
    const juce::String urls[] = {
        "",
        "http://example.com/",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.com/",
        "https://",
        "https:///path",
        "https://?q=1",
        " https://example.com/",
        "--help",
        "/tmp",
        "https://exa\nmple.com/",
        "https://example.com/\ttab",
        "mailto:a@example.com?subject=x\r\nBcc: b@example.com",
        juce::String ("https://example.com/") + juce::String::charToString (0x85),
    };

    for (const auto& url : urls)
    {
        SCOPED_TRACE (url.quoted());
        EXPECT_FALSE (UrlLauncher::isAcceptedUrl (url));
        EXPECT_FALSE (UrlLauncher::openUrl (url));
    }

    EXPECT_FALSE (UrlLauncher::openFolder (folder.getChildFile ("missing")));
    EXPECT_FALSE (UrlLauncher::openFolder (folder.getChildFile ("xdg-open")));   // a file, not a folder
    EXPECT_FALSE (UrlLauncher::openFolder (juce::File()));

    EXPECT_TRUE (neverStarted());
}

TEST_F (FakeXdgOpen, OpensAnExistingFolderByItsFullPath)
{
    // A folder name with a quote, a semicolon, a $() form and double quotes; its full path must
    // still arrive unchanged as one argument.
    const auto odd = folder.getChildFile ("it's a; $(folder) \"x\"");
    ASSERT_TRUE (odd.createDirectory());

    for (const auto& f : { folder, odd })
    {
        SCOPED_TRACE (f.getFullPathName());
        record().deleteFile();

        ASSERT_TRUE (UrlLauncher::openFolder (f));

        juce::String count, argument;
        ASSERT_TRUE (waitForRecord (count, argument));
        EXPECT_EQ (count, "1");
        EXPECT_EQ (argument, f.getFullPathName());
        EXPECT_TRUE (noChildrenLeft());
    }
}
