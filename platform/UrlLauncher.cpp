#include "platform/UrlLauncher.h"

namespace
{
    bool hasControlCharacters (const juce::String& text)
    {
        for (auto c : text)
            if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
                return true;

        return false;
    }

    // util-linux's setsid, which every Linux desktop has.
    juce::File findSetsid()
    {
        for (auto* path : { "/usr/bin/setsid", "/bin/setsid" })
            if (juce::File (path).existsAsFile())
                return juce::File (path);

        return {};
    }
}

bool UrlLauncher::isAcceptedUrl (const juce::String& url)
{
    if (hasControlCharacters (url))
        return false;

    if (url.startsWithIgnoreCase ("https://"))
    {
        const auto host = url.substring (8).upToFirstOccurrenceOf ("/", false, false);
        return host.isNotEmpty() && ! host.startsWithChar ('?') && ! host.startsWithChar ('#');
    }

    return url.startsWithIgnoreCase ("mailto:");
}

bool UrlLauncher::openUrl (const juce::String& url)
{
    return isAcceptedUrl (url) && launch (url);
}

bool UrlLauncher::openFolder (const juce::File& folder)
{
    // A full path starts with "/", so xdg-open cannot take it for an option.
    return folder.isDirectory() && launch (folder.getFullPathName());
}

bool UrlLauncher::launch (const juce::String& argument)
{
    // Without a desktop session xdg-open stays until the browser it started
    // closes. setsid --fork runs it in a child of its own and returns at once,
    // so the process we start ends in milliseconds and is reaped here, and
    // xdg-open belongs to init: no zombie, and no wait on the browser.
    const auto setsid = findSetsid();

    if (setsid == juce::File())
        return false;

    juce::ChildProcess child;

    if (! child.start (juce::StringArray { setsid.getFullPathName(), "--fork", "xdg-open", argument }, 0))
        return false;

    if (child.waitForProcessToFinish (5000))
        return child.getExitCode() == 0;

    // Not expected, since setsid only forks; xdg-open may still have started.
    return true;
}
