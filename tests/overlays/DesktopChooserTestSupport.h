#pragma once

// The two file choosers a user can meet: the desktop's own (zenity, driven
// through its window with real X events from xdotool) and JUCE's browser,
// which only a process whose PATH has neither zenity nor kdialog gets. JUCE
// decides once per process, so each test chooses before its first chooser.

#include "support/ScopedEnvironment.h"
#include "support/UiTestWindow.h"
#include "support/UniqueTempFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <optional>

namespace DesktopChooserTest
{
    // Runs a program with an argument list and returns its standard output.
    inline juce::String run (const juce::StringArray& command)
    {
        juce::ChildProcess child;
        if (! child.start (command, juce::ChildProcess::wantStdOut))
            return {};
        auto out = child.readAllProcessOutput();
        child.waitForProcessToFinish (10000);
        return out;
    }

    // Every program of the current PATH except zenity and kdialog, linked
    // into one folder that is the whole PATH while the object lives.
    class PathWithoutDesktopChooser
    {
    public:
        PathWithoutDesktopChooser()
        {
            folder = makeUniqueTempFolder ("vlk-path");

            juce::String previousPath;
            if (const char* p = std::getenv ("PATH"))
                previousPath = p;

            for (const auto& dir : juce::StringArray::fromTokens (previousPath, ":", {}))
                for (const auto& entry : juce::RangedDirectoryIterator (juce::File (dir), false, "*", juce::File::findFiles))
                {
                    const auto name = entry.getFile().getFileName();
                    auto link = folder.getChildFile (name);
                    if (name != "zenity" && name != "kdialog" && ! link.exists())
                        entry.getFile().createSymbolicLink (link, false);
                }

            path.emplace ("PATH", folder.getFullPathName());
        }

        ~PathWithoutDesktopChooser()
        {
            folder.deleteRecursively (false);
        }

    private:
        juce::File folder;
        std::optional<ScopedEnvironment> path; // set once the folder is filled

        JUCE_DECLARE_NON_COPYABLE (PathWithoutDesktopChooser)
    };

    //==============================================================================
    // Puts a stand-in for zenity first on the PATH while the object lives: it
    // runs the real zenity with the same arguments and hands back its output
    // and exit status, and writes down each run (arguments, output, errors, status)
    // so a failing test can say what the chooser really answered.
    class RecordedZenity
    {
    public:
        // JUCE ends a chooser it gives up on with SIGKILL, which only the
        // stand-in gets: the real zenity is told to go with it.
        RecordedZenity()
        {
            juce::String previousPath;
            if (const char* p = std::getenv ("PATH"))
                previousPath = p;

            juce::File real;
            for (const auto& dir : juce::StringArray::fromTokens (previousPath, ":", {}))
                if (auto candidate = juce::File (dir).getChildFile ("zenity"); candidate.existsAsFile())
                {
                    real = candidate;
                    break;
                }

            folder = makeUniqueTempFolder ("vlk-zenity");
            log = folder.getChildFile ("runs.log");

            if (real == juce::File())
                return;

            const auto script = folder.getChildFile ("zenity");
            script.replaceWithText ("#!/bin/sh\n"
                                    "log="
                                        + quoted (log.getFullPathName()) + "\n"
                                                                           "out=\"$log.$$\"\n"
                                                                           "printf 'at %s, arguments:' \"$(date +%T.%N)\" >> \"$log\"\n"
                                                                           "for a in \"$@\"; do printf ' [%s]' \"$a\" >> \"$log\"; done\n"
                                                                           "printf '\\n' >> \"$log\"\n"
                                                                           "setpriv --pdeathsig KILL "
                                        + quoted (real.getFullPathName()) + " \"$@\" > \"$out\" 2>> \"$log\"\n"
                                                                            "status=$?\n"
                                                                            "printf 'output: [%s]\\nexit status: %s at %s\\n' \"$(cat \"$out\")\" \"$status\" \"$(date +%T.%N)\" >> \"$log\"\n"
                                                                            "cat \"$out\"\n"
                                                                            "rm -f \"$out\"\n"
                                                                            "exit $status\n",
                                    false, false, "\n");
            script.setExecutePermission (true);
            path.emplace ("PATH", folder.getFullPathName() + ":" + previousPath);
        }

        ~RecordedZenity()
        {
            path.reset();
            folder.deleteRecursively (false);
        }

        // How many choosers were started so far.
        int starts() const
        {
            int n = 0;
            for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
                n += line.startsWith ("at ") && line.contains (", arguments:") ? 1 : 0;
            return n;
        }

        // Every run so far, for a failure message.
        juce::String runs() const
        {
            // A chooser whose window went while its process stayed shows here.
            return "zenity runs:\n" + log.loadFileAsString() + "zenity processes now:\n"
                   + run ({ "ps", "-o", "pid,stat,etime,wchan:20,args", "-C", "zenity" });
        }

    private:
        static juce::String quoted (const juce::String& s)
        {
            return "'" + s.replace ("'", "'\\''") + "'";
        }

        juce::File folder, log;
        std::optional<ScopedEnvironment> path;

        JUCE_DECLARE_NON_COPYABLE (RecordedZenity)
    };

    //==============================================================================
    // What a test that drives the desktop chooser needs around it.
    struct ZenitySession
    {
        // Without a session bus GTK would try to start one for its settings
        // and its accessibility bridge, slowly and in vain, at every chooser.
        ScopedEnvironment settingsBackend { "GSETTINGS_BACKEND", "memory" };
        ScopedEnvironment noAccessibilityBus { "NO_AT_BRIDGE", "1" };
        RecordedZenity zenity;
    };

    //==============================================================================
    // The shown window with that title ("" when there is none).
    inline juce::String shownWindowTitled (const juce::String& title)
    {
        for (auto id : X11Probe::windowsTitled (title))
            if (X11Probe::placementOf (id).viewable)
                return juce::String ((juce::uint64) id);
        return {};
    }

    // The desktop chooser's window with that title, once it is mapped ("" when
    // none came); the message loop runs meanwhile.
    inline juce::String waitForZenity (const juce::String& title, int timeoutMs = 20000)
    {
        juce::String id;
        UiTestWindow::pumpUntil ([&]
                                 {
            id = shownWindowTitled (title);
            return id.isNotEmpty(); },
                                 timeoutMs);
        return id;
    }

    // Every window of that title, shown or not, as the X server has it: for
    // a failure message when a chooser's window went but its process stayed.
    inline juce::String describeZenityWindows (const juce::String& title)
    {
        juce::String text;
        for (auto id : X11Probe::windowsTitled (title))
        {
            const auto shown = X11Probe::placementOf (id);
            text << title << " window " << juce::String ((juce::uint64) id) << ": " << (shown.viewable ? "viewable" : "not viewable") << ", "
                 << (shown.managed ? "managed" : "not managed") << ", " << shown.screenBounds.toString() << "\n";
        }
        return text.isEmpty() ? "no " + title + " window\n" : text;
    }

    inline bool zenityIsGone (const juce::String& title, int timeoutMs)
    {
        return UiTestWindow::pumpUntil ([&]
                                        { return shownWindowTitled (title).isEmpty(); },
                                        timeoutMs);
    }

    // Whether the window is the active one and holds the X keyboard focus,
    // once the manager has acted on every request sent before (a late
    // activation of the window that opened the chooser would take it back).
    inline bool holdsFocus (const juce::String& id)
    {
        UiTestWindow::settleManager();
        return run ({ "xdotool", "getactivewindow" }).trim() == id
               && X11Probe::hasInputFocus ((X11Probe::WindowId) id.getLargeIntValue());
    }

    // Gives the window the keyboard focus and waits until it holds it.
    inline bool activate (const juce::String& id)
    {
        return UiTestWindow::pumpUntil ([&]
                                        {
            run ({ "xdotool", "windowactivate", id });
            return holdsFocus (id); },
                                        10000);
    }

    // Types a path (a full one, or a name in the chooser's folder) into the
    // chooser's location field and confirms it, as a user does. Return goes
    // only to the chooser: were the focus taken while typing, the keys went
    // elsewhere (Return would press the focused button that opened the
    // chooser), so the path is typed again. Again too while the window stays
    // (keys sent before GTK had its field ready are lost).
    inline bool chooseInZenity (const juce::String& title, const juce::String& path, bool openDialog)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            const auto id = waitForZenity (title, attempt == 0 ? 20000 : 2000);
            if (id.isEmpty())
                return attempt > 0;

            bool typed = false;
            for (int tries = 0; tries < 5 && ! typed; ++tries)
            {
                if (! activate (id))
                    continue;

                // The open dialog shows its location field on Ctrl+L; the save
                // dialog's name field has the focus already.
                if (openDialog)
                    run ({ "xdotool", "key", "ctrl+l" });
                run ({ "xdotool", "key", "ctrl+a" });
                run ({ "xdotool", "type", "--delay", "15", path });
                typed = holdsFocus (id);
            }

            if (! typed)
                continue;

            // GTK's location field takes a Return that comes while its
            // completion is still busy for the completion itself: press again
            // while the chooser is still there and holds the focus.
            for (int presses = 0; presses < 10; ++presses)
            {
                if (! holdsFocus (id))
                    break;

                run ({ "xdotool", "key", "Return" });

                if (zenityIsGone (title, 2000))
                    return true;
            }

            if (zenityIsGone (title, 5000))
                return true;
        }
        return false;
    }

    inline bool chooseInZenity (const juce::String& title, const juce::File& file, bool openDialog)
    {
        return chooseInZenity (title, file.getFullPathName(), openDialog);
    }

    // Presses a key in the chooser once it holds the focus.
    inline bool pressInZenity (const juce::String& title, const juce::String& key)
    {
        const auto id = waitForZenity (title);
        if (id.isEmpty() || ! activate (id))
            return false;
        run ({ "xdotool", "key", key });
        return true;
    }

    inline bool cancelZenity (const juce::String& title)
    {
        const auto id = waitForZenity (title);
        if (id.isEmpty() || ! activate (id))
            return false;
        run ({ "xdotool", "key", "Escape" });
        return zenityIsGone (title, 10000);
    }
}
