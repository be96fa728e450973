#pragma once

#include <juce_core/juce_core.h>

// Opens web pages, e-mail drafts and folders with the desktop's default
// handler. Every link and folder the editor and its dialogs open goes through
// here.
//
// JUCE's URL::launchInDefaultBrowser and Process::openDocument hand the text to
// /bin/sh -c on Linux, where a quote or a semicolon in it becomes a command.
// Here xdg-open is started directly with the target as its one argument, and
// only targets that cannot be read as anything else are accepted.
class UrlLauncher
{
public:
    // An "https://" URL with a host, or a "mailto:" URL, without control
    // characters.
    static bool isAcceptedUrl (const juce::String& url);

    // Starts xdg-open with the URL; false (nothing started) when the URL is
    // not accepted or the program could not be started.
    static bool openUrl (const juce::String& url);

    // Starts xdg-open with the folder's absolute path; false (nothing started)
    // when it is not an existing folder or the program could not be started.
    static bool openFolder (const juce::File& folder);

private:
    static bool launch (const juce::String& argument);
};
