// The built VST3's editor opened and closed again and again in a window, as a
// DAW does when a person clicks a plug-in's slot: every editor must take its
// threads and its memory with it.

#include "host/HostedPlugin.h"
#include "support/TempHome.h"
#include "support/UiTestWindow.h"
#include "support/X11Probe.h"
#include "tools/host/HostXErrors.h"

#include <gtest/gtest.h>

#include <malloc.h>

using namespace vlk::test;

namespace
{
    // This process's threads. A thread is counted, not matched by name: it
    // names itself a moment after it starts, and editors end and start
    // threads of the same names, so only the count says whether one stayed.
    // The names make a failure readable.
    struct Threads
    {
        juce::StringArray names;

        bool operator== (const Threads& other) const { return names.size() == other.names.size(); }
        bool operator!= (const Threads& other) const { return ! (*this == other); }
        juce::String describe() const { return "[" + names.joinIntoString (", ") + "]"; }
    };

    Threads threads()
    {
        Threads t;
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            t.names.add (task.getChildFile ("comm").loadFileAsString().trim());
        t.names.sort (false);
        return t;
    }

    // Bytes the allocator has handed out and not got back, in this process
    // and in the plug-in it loaded.
    size_t heapInUse()
    {
        return mallinfo2().uordblks;
    }

    struct Cycle
    {
        int editorsOpened = 0;
        bool sizeAsStored = true;
        juce::String sizesSeen;
        int curtainsStuck = 0;
        juce::String threadsLeft;
        size_t editorHeap = 0;
    };

    // Loads the plug-in, opens and closes its editor a few times with ticks in
    // between, then unloads it. The editor opens at the stored scale (1.0 in a
    // fresh home): 734 x 308.
    Cycle runCycle()
    {
        Cycle c;
        auto plugin = loadBuiltPlugin (Format::vst3);
        if (plugin == nullptr)
            return c;

        plugin->prepareToPlay (44100.0, 512);

        Threads threadsAfterFirstEditor;

        for (int i = 0; i < 4; ++i)
        {
            const size_t heapBefore = heapInUse();
            auto* editor = plugin->createEditorIfNeeded();
            if (editor == nullptr)
                return c;

            auto window = showInHostWindow (editor);

            // A starved machine may apply the stored size a little later.
            UiTestWindow::pumpUntil ([&]
                                     { return editor->getWidth() == 734 && editor->getHeight() == 308; });
            // The clock has ticked past the start-up curtain: the editor is
            // whole, with what its ticks start.
            if (! X11Probe::waitForStillPicture (editor->getScreenBounds(), []
                                                 { UiTestWindow::pump (100); }))
                ++c.curtainsStuck;
            ++c.editorsOpened;
            if (editor->getWidth() != 734 || editor->getHeight() != 308)
            {
                c.sizeAsStored = false;
                c.sizesSeen << editor->getBounds().toString() << " in a window of " << window->getBounds().toString() << "\n";
            }
            c.editorHeap = juce::jmax (c.editorHeap, heapInUse() - juce::jmin (heapInUse(), heapBefore));

            window.reset();
            UiTestWindow::pump (50);

            // The first editor starts what lives as long as the plug-in's
            // JUCE (its timer thread); later editors add nothing that stays.
            // A starved machine may take a while to end the editor's threads.
            if (i == 0)
            {
                threadsAfterFirstEditor = threads();
            }
            else
            {
                UiTestWindow::pumpUntil ([&]
                                         { return threads() == threadsAfterFirstEditor; });

                if (const auto after = threads(); after != threadsAfterFirstEditor)
                    c.threadsLeft << after.describe() << " after, " << threadsAfterFirstEditor.describe() << " before\n";
            }
        }

        plugin->releaseResources();
        plugin.reset();
        UiTestWindow::pump (50);
        return c;
    }
}

TEST (HostedEditor, OpensAndClosesRepeatedlyWithoutLeavingThreadsOrMemory)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());
    vlk::tolerateXErrors();

    // The first cycle loads the module and starts what lives as long as it
    // (both JUCE copies' singletons and caches): compare from there on.
    const auto first = runCycle();
    ASSERT_EQ (first.editorsOpened, 4) << "the built plug-in or its editor did not load";

    const auto threadsAfterFirst = threads();
    const size_t heapAfterFirst = heapInUse();

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        const auto c = runCycle();
        ASSERT_EQ (c.editorsOpened, 4);
        EXPECT_TRUE (c.sizeAsStored) << c.sizesSeen;
        EXPECT_EQ (c.curtainsStuck, 0) << "editors that never showed past their opening curtain";
        EXPECT_EQ (c.threadsLeft, juce::String()) << "closing the editor left a thread running";
    }

    const auto atEnd = threads();
    EXPECT_TRUE (atEnd == threadsAfterFirst) << "unloading the plug-in left a thread running: " << atEnd.describe() << " at the end, "
                                             << threadsAfterFirst.describe() << " after the first cycle";

    // Sixteen editors came and went: had each kept even part of its memory,
    // the heap would have grown by more than one editor's worth.
    const size_t growth = heapInUse() - juce::jmin (heapInUse(), heapAfterFirst);
    EXPECT_LT (growth, first.editorHeap) << "heap grew by " << growth << " bytes; one editor takes " << first.editorHeap;
}

// A DAW keeps the instance and opens its editor again long after it was
// closed: meanwhile another program (another host's instance) chose 150 %.
// The editor opens at that scale and leaves the settings files alone.
TEST (HostedEditor, OpenedAgainItShowsTheScaleAnotherProcessChoseAndWritesNothing)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());
    vlk::tolerateXErrors();

    auto plugin = loadBuiltPlugin (Format::vst3);
    ASSERT_NE (plugin, nullptr) << "the built plug-in did not load";
    plugin->prepareToPlay (44100.0, 512);

    // Opens the editor in a window, as a DAW does, and closes it once it has
    // the size given (or the wait ran out); the size it had.
    const auto openEditor = [&plugin] (int width, int height)
    {
        auto* editor = plugin->createEditorIfNeeded();
        if (editor == nullptr)
            return juce::Rectangle<int>();

        auto window = showInHostWindow (editor);
        UiTestWindow::pumpUntil ([&] { return editor->getWidth() == width && editor->getHeight() == height; });
        // Past the start-up curtain: the ticks that follow settings changed
        // elsewhere have run.
        EXPECT_TRUE (X11Probe::waitForStillPicture (editor->getScreenBounds(), []
                                                    { UiTestWindow::pump (100); }))
            << "the editor never showed past its opening curtain";
        const auto size = editor->getLocalBounds();
        window.reset();
        UiTestWindow::pump (50);
        return size;
    };

    EXPECT_EQ (openEditor (734, 308), juce::Rectangle<int> (734, 308));

    juce::ChildProcess other;
    ASSERT_TRUE (other.start (juce::StringArray { VLK_SETTINGS_WRITER, "set", "ui_scale", "scale", "1.50" }));
    const auto said = other.readAllProcessOutput();
    ASSERT_TRUE (other.waitForProcessToFinish (60000));
    ASSERT_FALSE (said.contains ("could not")) << said;

    const auto folder = home.getConfigFolder().getChildFile ("Velkorin");
    const auto settings = folder.getChildFile ("VLK Brisemont.conf");
    const auto moments = folder.getChildFile (".VLK Brisemont.conf.moments");
    const auto settingsBefore = settings.loadFileAsString();
    const auto momentsBefore = moments.loadFileAsString();
    ASSERT_TRUE (settingsBefore.contains ("scale=\"1.50\"")) << settingsBefore;

    EXPECT_EQ (openEditor (1101, 462), juce::Rectangle<int> (1101, 462));
    EXPECT_EQ (settings.loadFileAsString(), settingsBefore);
    EXPECT_EQ (moments.loadFileAsString(), momentsBefore);

    plugin->releaseResources();
    plugin.reset();
    UiTestWindow::pump (50);
}
