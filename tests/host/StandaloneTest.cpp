// The built Standalone program, started as a person starts it: it opens the
// panel at the scale stored in the product file, and its window has JUCE's own
// title bar, as the X server shows it.

#include "host/SpawnedProcess.h"
#include "host/X11Windows.h"
#include "support/TempHome.h"
#include "support/UiTestWindow.h"
#include "support/X11Probe.h"

#include <gtest/gtest.h>

namespace
{
    // The product file with nothing but a stored scale.
    bool storeScale (const TempHome& home, const char* scale)
    {
        juce::XmlElement document ("Velkorin");
        document.createNewChildElement ("ui_scale")->setAttribute ("scale", scale);
        const auto file = home.getConfigFolder().getChildFile ("Velkorin").getChildFile ("VLK Brisemont.conf");
        return file.getParentDirectory().createDirectory() && document.writeTo (file);
    }

    // The program's main window once it shows and its size has settled (a new
    // window may show at X's default size before the program sizes it).
    X11Windows::Size waitForWindow (SpawnedProcess& process, int timeoutMs)
    {
        X11Windows::Size largest;
        auto settledSince = juce::Time::getMillisecondCounter();
        UiTestWindow::pumpUntil ([&]
                                 {
            for (auto s : X11Windows::viewableWindowsOf (process.getPid()))
            {
                if (s.width * s.height > largest.width * largest.height)
                {
                    largest = s;
                    settledSince = juce::Time::getMillisecondCounter();
                }
            }
            const bool settled = largest.width > 0 && juce::Time::getMillisecondCounter() - settledSince > 500;
            return settled || ! process.isRunning(); },
                                 timeoutMs);
        return largest;
    }

    // The program's largest viewable window, as the X server has it.
    X11Probe::WindowId mainWindowOf (SpawnedProcess& process)
    {
        X11Probe::WindowId found = 0;
        int area = 0;
        for (auto id : X11Probe::windowsOfProcess ((long) process.getPid()))
            if (const auto shown = X11Probe::placementOf (id); shown.viewable && shown.screenBounds.getWidth() * shown.screenBounds.getHeight() > area)
            {
                found = id;
                area = shown.screenBounds.getWidth() * shown.screenBounds.getHeight();
            }
        return found;
    }

    bool differs (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) > 40 || std::abs (a.getGreen() - b.getGreen()) > 40
               || std::abs (a.getBlue() - b.getBlue()) > 40;
    }

    // What JUCE draws on a window's own title bar, read from the screen: the
    // bar's height and, from left to right, the stretches of columns where
    // something stands out of the bar's colour. Gaps narrower than a space
    // between two words are bridged, so a line of text is one stretch.
    struct TitleBar
    {
        int height = 0;
        std::vector<juce::Range<int>> marks;

        juce::String describe() const
        {
            juce::String s;
            s << "bar " << height << " high, marks at";
            for (auto m : marks)
                s << " [" << m.getStart() << ", " << m.getEnd() << ")";
            return s;
        }
    };

    TitleBar readTitleBar (const juce::Image& window)
    {
        TitleBar bar;
        const int w = window.getWidth();
        // Inside the window's one-pixel border, left of anything drawn on the bar.
        const auto barColour = window.getPixelAt (2, 2);

        while (2 + bar.height < window.getHeight() && ! differs (window.getPixelAt (2, 2 + bar.height), barColour))
            ++bar.height;

        const int gapBridged = juce::jmax (4, bar.height / 4);
        int lastMarked = -1000;

        for (int x = 1; x < w - 1; ++x)
        {
            bool marked = false;
            for (int y = 2; y < 1 + bar.height && ! marked; ++y)
                marked = differs (window.getPixelAt (x, y), barColour);

            if (! marked)
                continue;

            if (! bar.marks.empty() && x - lastMarked <= gapBridged)
                bar.marks.back().setEnd (x + 1);
            else
                bar.marks.push_back ({ x, x + 1 });
            lastMarked = x;
        }

        return bar;
    }
}

TEST (Standalone, OpensThePanelAtTheStoredScale)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    struct Case
    {
        const char* stored;
        int editorWidth, editorHeight;
    };
    const Case cases[] = {
        { "1.25", 918, 385 },
        { "1.5", 1101, 462 },
    };

    // JUCE's Standalone window adds its own title bar ("Options") and maybe a
    // notice that the input is muted around the editor: the same at every scale.
    int chromeWidth = -1, chromeHeight = -1;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        TempHome home;
        ASSERT_TRUE (home.redirectsApplicationData());
        ASSERT_TRUE (storeScale (home, c.stored));

        const auto log = home.getFolder().getChildFile ("standalone.log");
        SpawnedProcess program ({ VLK_BUILT_STANDALONE }, log.getFullPathName().toStdString());
        ASSERT_TRUE (program.started());

        const auto window = waitForWindow (program, 30000);
        ASSERT_TRUE (program.isRunning()) << "the Standalone ended early:\n"
                                          << log.loadFileAsString();
        ASSERT_GT (window.width, 0) << "no window appeared";

        EXPECT_GE (window.width, c.editorWidth);
        EXPECT_GE (window.height, c.editorHeight);
        EXPECT_LE (window.width - c.editorWidth, 8);
        EXPECT_LE (window.height - c.editorHeight, 80);

        if (chromeWidth < 0)
        {
            chromeWidth = window.width - c.editorWidth;
            chromeHeight = window.height - c.editorHeight;
        }
        EXPECT_EQ (window.width - c.editorWidth, chromeWidth);
        EXPECT_EQ (window.height - c.editorHeight, chromeHeight);

        // Ended by its own process id: other programs may share its name.
        EXPECT_NE (program.terminate (10000), -1) << "the Standalone did not end";
    }
}

// JUCE's Standalone window draws its own title bar: its "Options" button at the
// left, the title in the middle, minimise and close at the right, in JUCE's
// own look. The panel's dialogs have a look of their own, which must not reach
// that bar (it drew the title under the "Options" button, with a close
// button only).
TEST (Standalone, TheTitleBarShowsTheWholeTitleWithMinimiseAndClose)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());
    const auto log = home.getFolder().getChildFile ("standalone.log");
    SpawnedProcess program ({ VLK_BUILT_STANDALONE }, log.getFullPathName().toStdString());
    ASSERT_TRUE (program.started());

    const auto size = waitForWindow (program, 30000);
    ASSERT_TRUE (program.isRunning()) << "the Standalone ended early:\n"
                                      << log.loadFileAsString();
    ASSERT_GT (size.width, 0) << "no window appeared";
    const auto window = mainWindowOf (program);
    ASSERT_NE (window, 0u);

    // Away from the bar, whose buttons light up under the pointer.
    X11Probe::movePointer ({ 0, 0 });

    // The picture once the window is drawn and holds still.
    juce::Image picture;
    TitleBar bar;
    ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                          {
        const auto area = X11Probe::placementOf (window).screenBounds;
        auto shot = X11Probe::screenshot (area);
        const bool same = shot.isValid() && picture.isValid() && shot.getBounds() == picture.getBounds()
                          && [&]
        {
            for (int y = 0; y < shot.getHeight(); ++y)
                for (int x = 0; x < shot.getWidth(); ++x)
                    if (shot.getPixelAt (x, y) != picture.getPixelAt (x, y))
                        return false;
            return true;
        }();
        picture = shot;
        bar = picture.isValid() ? readTitleBar (picture) : TitleBar {};
        return same && bar.height > 0 && ! bar.marks.empty(); },
                                          6000));
    UiTestWindow::writePng (picture, UiTestWindow::buildFolderFile ("screenshots/standalone-window.png"));

    // "Options", the title, minimise and close, each apart from the others.
    ASSERT_EQ (bar.marks.size(), 4u) << bar.describe();
    const auto options = bar.marks[0], title = bar.marks[1], minimise = bar.marks[2], close = bar.marks[3];
    EXPECT_LT (options.getStart(), picture.getWidth() / 10) << bar.describe();

    // JUCE centres a title only when all of it fits: a centred title clear
    // of the button is shown whole.
    EXPECT_NEAR ((title.getStart() + title.getEnd()) / 2, picture.getWidth() / 2, bar.height / 2) << bar.describe();
    EXPECT_GT (title.getStart() - options.getEnd(), bar.height) << bar.describe();
    EXPECT_GT (minimise.getStart(), title.getEnd()) << bar.describe();

    // Where the window is now: the manager may put it back elsewhere.
    const auto onBar = [&] (juce::Range<int> mark)
    {
        return X11Probe::placementOf (window).screenBounds.getPosition()
               + juce::Point<int> ((mark.getStart() + mark.getEnd()) / 2, 1 + bar.height / 2);
    };

    // Minimise hides the window; the task bar brings it back.
    X11Probe::click (onBar (minimise));
    EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                          { return ! X11Probe::placementOf (window).viewable; },
                                          6000))
        << "minimise did not hide the window";
    X11Probe::activate (window);
    ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                          { return X11Probe::placementOf (window).viewable; },
                                          6000));

    // Close ends the program, as JUCE's Standalone does.
    X11Probe::movePointer ({ 0, 0 });
    X11Probe::click (onBar (close));
    EXPECT_EQ (program.waitForExit (60000), 0) << "close did not end the program:\n"
                                                << log.loadFileAsString();
}

// Started where no X display can be reached (an SSH session without X
// forwarding, a service), the Standalone says why in one line and ends with a
// failure status, before it writes anything into the home folder (JUCE's
// Standalone crashed making its window).
TEST (Standalone, WithoutADisplaySaysWhyAndWritesNothing)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> environment; // for env(1), before the program
    };
    const Case cases[] = {
        { "DISPLAY not set", { "-u", "DISPLAY" } },
        // No X server listens on display 4711 (its socket would be X4711).
        { "DISPLAY naming no server", { "DISPLAY=:4711" } },
    };

    // Every file and folder below the folder, with its size and time.
    const auto snapshot = [] (const juce::File& folder)
    {
        juce::StringArray entries;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            entries.add (entry.getFile().getRelativePathFrom (folder) + " " + juce::String (entry.getFileSize()) + " "
                         + juce::String (entry.getModificationTime().toMilliseconds()));
        entries.sort (false);
        return entries.joinIntoString ("\n");
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempHome home;
        ASSERT_TRUE (home.redirectsApplicationData());
        // A home the Standalone already used: its data folder and settings.
        ASSERT_TRUE (storeScale (home, "1.25"));
        ASSERT_TRUE (home.getFolder().getChildFile (".config").getChildFile ("VLK Brisemont.settings").replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES/>\n"));
        const auto before = snapshot (home.getFolder());

        const juce::TemporaryFile log ("standalone.log");
        std::vector<std::string> arguments { "/usr/bin/env" };
        arguments.insert (arguments.end(), c.environment.begin(), c.environment.end());
        arguments.push_back (VLK_BUILT_STANDALONE);
        SpawnedProcess program (arguments, log.getFile().getFullPathName().toStdString());
        ASSERT_TRUE (program.started());

        const auto status = program.waitForExit (60000);
        const auto output = log.getFile().loadFileAsString();
        EXPECT_GT (status, 0) << "ended with " << status << " (-1: still running, -2: by a signal):\n"
                              << output;

        const auto lines = juce::StringArray::fromLines (output.trimEnd());
        EXPECT_EQ (lines.size(), 1) << output;
        EXPECT_TRUE (lines[0].contains ("DISPLAY") && lines[0].containsIgnoreCase ("X display")) << output;

        EXPECT_EQ (snapshot (home.getFolder()), before);
    }
}
