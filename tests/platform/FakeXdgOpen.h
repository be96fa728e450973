#pragma once

#include "support/UniqueTempFolder.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>

// A recording xdg-open first on PATH for the lifetime of the object: it writes
// its argument count and its first argument to a file next to itself.
class FakeXdgOpen
{
public:
    FakeXdgOpen()
    {
        folder = makeUniqueTempFolder ("vlk-xdg-open");

        const auto rec = record().getFullPathName();
        auto script = folder.getChildFile ("xdg-open");
        installed = script.replaceWithText ("#!/bin/sh\n"
                                            "printf '%s\\n%s' \"$#\" \"$1\" > '"
                                                + rec + ".tmp'\n"
                                                        "mv '"
                                                + rec + ".tmp' '" + rec + "'\n",
                                            false, false, "\n")
                    && script.setExecutePermission (true);

        if (const char* p = std::getenv ("PATH"))
            previousPath = p;

        ::setenv ("PATH", (folder.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
    }

    ~FakeXdgOpen()
    {
        ::setenv ("PATH", previousPath.toRawUTF8(), 1);

        if (folder.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)))
            folder.deleteRecursively();
    }

    bool isInstalled() const { return installed; }
    juce::File getFolder() const { return folder; }
    juce::File record() const { return folder.getChildFile ("received"); }
    void forget() const { record().deleteFile(); }

    // The fake's argument count and first argument, once it has run. The
    // limit only guards against a hang: a starved machine can take seconds
    // to start a shell.
    bool waitForRecord (juce::String& count, juce::String& argument, int timeoutMs = 60000) const
    {
        for (int waited = 0; ! record().existsAsFile(); waited += 10)
        {
            if (waited > timeoutMs)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        const auto text = record().loadFileAsString();
        count = text.upToFirstOccurrenceOf ("\n", false, false);
        argument = text.fromFirstOccurrenceOf ("\n", false, false);
        return true;
    }

    bool neverStarted() const
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        return ! record().existsAsFile();
    }

    // No child of this process remains, running or unreaped. Only looks:
    // a child that ended is left for its launcher to reap (WNOWAIT), so a
    // launcher that never reaps is still caught.
    static bool noChildrenLeft()
    {
        siginfo_t info {};
        return ::waitid (P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
    }

    // The launcher reaps its child once that has ended, which may be a little
    // after the record appeared (the fake's own child wrote it, and a launch
    // from the editor runs beside the test): waits for that, up to the limit.
    static bool waitForNoChildrenLeft (int timeoutMs = 10000)
    {
        for (int waited = 0; ! noChildrenLeft(); waited += 10)
        {
            if (waited > timeoutMs)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return true;
    }

private:
    juce::File folder;
    juce::String previousPath;
    bool installed = false;

    JUCE_DECLARE_NON_COPYABLE (FakeXdgOpen)
};
