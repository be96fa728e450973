// The built Standalone program, started as a person starts it, opens the
// panel at the scale stored in the product file.

#include "host/SpawnedProcess.h"
#include "host/X11Windows.h"
#include "support/TempHome.h"
#include "support/UiTestWindow.h"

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
