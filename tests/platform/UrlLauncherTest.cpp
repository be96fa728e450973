/*
 * Checks that UrlLauncher passes accepted https and mailto URLs, and existing folders, to a fake
 * xdg-open as a single unchanged argument, and that it refuses everything else without starting
 * that program. Each test installs a FakeXdgOpen, then for every case clears its record with
 * forget(), calls UrlLauncher, and reads back the recorded argument count and argument with
 * waitForRecord(). The order matters: forget() must come before each call so the record read
 * afterwards belongs to that call alone. noChildrenLeft() confirms that no launched process is
 * still running after each launch.
 */
#include "FakeXdgOpen.h"

#include "platform/UrlLauncher.h"

#include <gtest/gtest.h>

TEST (UrlLauncher, HandsAnAcceptedUrlToXdgOpenAsItsOneArgument)
{
    FakeXdgOpen fake;
    ASSERT_TRUE (fake.isInstalled());

    // The uppercase scheme is expected to be accepted, and the last entry is expected to arrive
    // byte for byte, quotes and all.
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
        fake.forget();

        ASSERT_TRUE (UrlLauncher::openUrl (url));

        juce::String count, argument;
        ASSERT_TRUE (fake.waitForRecord (count, argument));
        // A count of "1" means the whole URL reached the program as one argument, even the entry
        // full of quotes, semicolons and backticks.
        EXPECT_EQ (count, "1");
        EXPECT_EQ (argument, url);
        EXPECT_TRUE (FakeXdgOpen::noChildrenLeft());
    }
}

TEST (UrlLauncher, RefusesEverythingElseWithoutStartingXdgOpen)
{
    FakeXdgOpen fake;
    ASSERT_TRUE (fake.isInstalled());

    // Expected refusals include plain http, other schemes, an https URL with no host, a leading
    // space, an option-like "--help", a bare path, and URLs carrying control characters such as a
    // newline, a tab or CRLF.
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
        // Both the check and the launch are tested, so a URL the check rejects can't still be
        // launched some other way.
        EXPECT_FALSE (UrlLauncher::isAcceptedUrl (url));
        EXPECT_FALSE (UrlLauncher::openUrl (url));
    }

    EXPECT_FALSE (UrlLauncher::openFolder (fake.getFolder().getChildFile ("missing")));
    EXPECT_FALSE (UrlLauncher::openFolder (fake.getFolder().getChildFile ("xdg-open"))); // a file, not a folder
    // A default-constructed File has an empty path.
    EXPECT_FALSE (UrlLauncher::openFolder (juce::File()));

    // Checked once after every refusal, so a single start in any case above fails the test.
    EXPECT_TRUE (fake.neverStarted());
}

TEST (UrlLauncher, OpensAnExistingFolderByItsFullPath)
{
    FakeXdgOpen fake;
    ASSERT_TRUE (fake.isInstalled());

    // The folder name mixes quotes, a semicolon, $( ) and spaces, so the full path must reach the
    // program intact as one argument.
    const auto odd = fake.getFolder().getChildFile ("it's a; $(folder) \"x\"");
    ASSERT_TRUE (odd.createDirectory());

    for (const auto& f : { fake.getFolder(), odd })
    {
        SCOPED_TRACE (f.getFullPathName());
        fake.forget();

        ASSERT_TRUE (UrlLauncher::openFolder (f));

        juce::String count, argument;
        ASSERT_TRUE (fake.waitForRecord (count, argument));
        EXPECT_EQ (count, "1");
        EXPECT_EQ (argument, f.getFullPathName());
        EXPECT_TRUE (FakeXdgOpen::noChildrenLeft());
    }
}
