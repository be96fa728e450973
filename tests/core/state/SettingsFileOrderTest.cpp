/*
 * Drives SettingsFile's cross-process saving with real child processes. Holder keeps the lock
 * through flock(1), runWriter and Writer run the separate settings-writer program and read what it
 * prints, and helpers read presets, settings and global.conf back from disk. Each scenario is a
 * member function. Two TEST_F bodies run groups of them in turn, wiping the data folder, the
 * settings cache and pending notices before each and waiting for queued saves after each. Two
 * further tests cover a waiting global save and the pruning of the moments file.
 */
#include "StateManagerTestSupport.h"

#include "core/parameters/DataFolder.h"
#include "core/parameters/DiscreteParameter.h"
#include "core/parameters/ParamList.h"
#include "core/parameters/SettingsFile.h"
#include "core/state/ProductFile.h"
#include "core/state/ProductSettings.h"

#include <csignal>
#include <functional>
#include <set>
#include <utility>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace StateTest;

// Saves that wait for another process (flock(1) holds the product file's lock)
// and saves kept when a process ended (the settings-writer process): the last
// change asked ends in the file, a waiting or kept save never undoes a newer
// change another process made, a kept file is made once and checked as a live
// save is, and nothing short or unreadable is left without a word.
namespace
{
    // Builds on StateManagerFixture for home, dataFolder, productFile, fileName and the manager
    // factories.
    class SettingsFileOrderTest : public StateManagerFixture
    {
    protected:
        // Another process holding the product file (or file) until release().
        class Holder
        {
        public:
            // alsoFolder: the folder is held too, so a lock file deleted
            // meanwhile, which the next try makes anew, lets nobody in.
            explicit Holder (SettingsFileOrderTest& t, bool alsoFolder = false, const juce::File& file = {}) :
                flag (t.home.getFolder().getChildFile ("keep-holding"))
            {
                // The flag file keeps the holder alive: the shell loop below runs while the flag
                // exists, so deleting it lets flock exit and drop the lock.
                EXPECT_TRUE (flag.create().wasOk());
                // Locks the lock file that SettingsFile::getLockFile names for the target, not the
                // target itself. A default file argument means the product file.
                juce::StringArray command {
                    "flock", SettingsFile::getLockFile (file == juce::File() ? t.productFile() : file).getFullPathName()
                };

                // A second flock nested inside the first, so the shell runs only once both the
                // lock file and the folder are held.
                if (alsoFolder)
                    command.addArray ({ "flock", t.dataFolder().getFullPathName() });

                // The shell prints "held" once all locks are taken, then checks the flag every 20
                // ms. The flag's path reaches the script as $0.
                command.addArray ({ "sh", "-c", "echo held; while [ -e \"$0\" ]; do sleep 0.02; done", flag.getFullPathName() });
                EXPECT_TRUE (process.start (command));
                char buffer[8] = {};
                // Waits for the four bytes of "held", so the constructor returns only once the
                // lock is really taken.
                EXPECT_EQ (process.readProcessOutput (buffer, 4), 4);
            }

            ~Holder() { release(); }

            void release()
            {
                // Only the first call finds a flag to delete, so the destructor after an explicit
                // release does nothing more. Waiting for the exit ensures the lock is gone before
                // the test goes on.
                if (flag.deleteFile() && process.isRunning())
                {
                    EXPECT_TRUE (process.waitForProcessToFinish (60000));
                }
            }

        private:
            juce::File flag;
            juce::ChildProcess process;
        };

        // Runs the settings-writer process with args; what it printed.
        // clock, when given, shifts its clock as libfaketime reads it ("+1d",
        // "-1d", "@9999-06-01 00:00:00"); limit keeps every file it writes
        // below that many bytes.
        static juce::String runWriter (const juce::StringArray& args, const juce::String& clock = {}, int limit = 0)
        {
            // Runs through env so that the environment settings below apply only to this writer.
            juce::ChildProcess writer;
            juce::StringArray command { "env" };

            // Passed into the writer's environment; the writer applies the limit itself.
            if (limit > 0)
                command.add ("VLK_TEST_FILE_LIMIT=" + juce::String (limit));

            // libfaketime is preloaded ahead of everything, and the
            // AddressSanitizer runtime of a sanitized build refuses to start
            // behind it unless told it may: the clock calls still reach
            // libfaketime, the rest the sanitizer. Other builds ignore it.
            if (clock.isNotEmpty())
                command.addArray ({ "ASAN_OPTIONS=" + juce::SystemStats::getEnvironmentVariable ("ASAN_OPTIONS", {})
                                        + ":verify_asan_link_order=0",
                                    "FAKETIME_DONT_FAKE_MONOTONIC=1", "faketime", "-f", clock });

            // Path of the settings-writer program, supplied by the build as VLK_SETTINGS_WRITER.
            command.add (VLK_SETTINGS_WRITER);
            command.addArray (args);
            EXPECT_TRUE (writer.start (command));
            // Reads all output before waiting, so a writer that prints much cannot stall on a full
            // pipe while the test waits for it.
            const auto said = writer.readAllProcessOutput();
            EXPECT_TRUE (writer.waitForProcessToFinish (60000));
            return said;
        }

        static bool waitUntil (const std::function<bool()>& condition)
        {
            // Only a guard against a hang.
            for (const auto end = juce::Time::getMillisecondCounter() + 60000; juce::Time::getMillisecondCounter() < end;)
            {
                // Polled every millisecond; false is returned only after 60 s without success.
                if (condition())
                    return true;

                juce::Thread::sleep (1);
            }

            return false;
        }

        juce::Array<juce::File> keptFiles() const
        {
            // Matches files and directories alike, so a kept name taken by a directory, FIFO or
            // link is still counted.
            return dataFolder().findChildFiles (juce::File::findFilesAndDirectories, false, ".VLK Brisemont.conf.kept-*");
        }

        void writeKept (const juce::String& saves) const
        {
            // Wraps the given save elements in the keptSaves root a take-in reads, under one fixed
            // kept-file name, as if a process had ended with those saves waiting.
            ASSERT_TRUE (dataFolder().getChildFile (".VLK Brisemont.conf.kept-5eed").replaceWithText ("<keptSaves>" + saves + "</keptSaves>"));
        }

        // The entry of a preset number in the product file (its name, or
        // "none"), and a setting's value.
        juce::String presetName (int number) const
        {
            // Looks a preset up by its _No_ attribute, not its position. A missing document, list
            // or entry each yield "none".
            const auto document = readProductFile();
            const auto* presets = document != nullptr ? document->getChildByName ("presets") : nullptr;
            const auto* preset = presets != nullptr ? presets->getChildByAttribute ("_No_", juce::String (number)) : nullptr;
            return preset != nullptr ? preset->getStringAttribute ("_Name_") : "none";
        }

        juce::String presetAttribute (int number, const char* attribute) const
        {
            // Same lookup as presetName; returns any attribute, or "none" when the entry is
            // absent.
            const auto document = readProductFile();
            const auto* presets = document != nullptr ? document->getChildByName ("presets") : nullptr;
            const auto* preset = presets != nullptr ? presets->getChildByAttribute ("_No_", juce::String (number)) : nullptr;
            return preset != nullptr ? preset->getStringAttribute (attribute) : "none";
        }

        SettingsFile::Outcome savePreset (int number, const juce::String& name, const juce::String& threshold = "-1.0") const
        {
            // Builds a preset entry with a number, a name and one threshold value, and hands it to
            // SettingsFile::save. The outcome shows whether it was saved at once or queued.
            auto entry = std::make_shared<juce::XmlElement> (ProductFile::presetTag);
            entry->setAttribute (ProductFile::numberAttribute, number);
            entry->setAttribute (ProductFile::nameAttribute, name);
            entry->setAttribute ("thresholdParam", threshold);
            // The last argument is the notice prefix reported if the save fails.
            return SettingsFile::save (ProductFile::makePresetEntrySave (ProductFile::getFile (fileName), entry, "The preset could not be saved"));
        }

        void emptyProductFile() const
        {
            // A CRLF-separated starting file with an empty presets list and one ui element, used
            // by most cases.
            writeProductFile ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Velkorin>\r\n<presets/>\r\n<ui scale=\"1\"/>\r\n</Velkorin>\r\n");
        }

        // A settings-writer process whose lines are read as it prints them.
        class Writer
        {
        public:
            explicit Writer (const juce::StringArray& args)
            {
                // Started directly, not through env or faketime, so the writer runs on the real
                // clock with no size limit.
                juce::StringArray command { VLK_SETTINGS_WRITER };
                command.addArray (args);
                EXPECT_TRUE (process.start (command));
            }

            // The next line it prints; empty once it has ended.
            juce::String readLine()
            {
                juce::MemoryOutputStream line;
                char c = 0;

                // Reads one byte at a time up to a newline or the end of output; a last line
                // without a newline is returned as it stands.
                while (process.readProcessOutput (&c, 1) == 1 && c != '\n')
                    line.writeByte (c);

                return line.toString();
            }

            // Everything it prints from here to its end.
            juce::String rest()
            {
                // Reads to the end before waiting, for the same pipe reason as runWriter.
                const auto said = process.readAllProcessOutput();
                EXPECT_TRUE (process.waitForProcessToFinish (60000));
                return said;
            }

        private:
            juce::ChildProcess process;
        };

        static void expectNoNotice (const juce::String& said)
        {
            // Any output containing "could not" counts as a notice; the output is printed with the
            // failure.
            EXPECT_FALSE (said.contains ("could not")) << said;
        }

        // Two writers ask while a holder keeps the file (heldFile, or the
        // product file when empty); the earlier one is stopped until the
        // later one has saved. What each said, earlier first.
        std::pair<juce::String, juce::String> earlierStoppedUntilLaterSaved (const juce::StringArray& earlierArgs,
                                                                             const juce::StringArray& laterArgs,
                                                                             const juce::File& heldFile = {})
        {
            std::unique_ptr<Writer> earlier, later;
            int earlierPid = 0;

            {
                Holder holder (*this, false, heldFile);
                earlier = std::make_unique<Writer> (earlierArgs);
                // The writer's first line is "pid N"; N is parsed so the writer can be signalled
                // later.
                earlierPid = earlier->readLine().fromFirstOccurrenceOf ("pid ", false, false).getIntValue();
                EXPECT_EQ (earlier->readLine(), "asked");

                later = std::make_unique<Writer> (laterArgs);
                EXPECT_TRUE (later->readLine().startsWith ("pid "));
                EXPECT_EQ (later->readLine(), "asked");

                EXPECT_GT (earlierPid, 0);
                // SIGSTOP while the holder still holds the lock freezes the earlier writer as it
                // waits. When the holder goes, only the later one can take the lock.
                if (earlierPid <= 0 || ::kill (earlierPid, SIGSTOP) != 0)
                {
                    ADD_FAILURE() << "the earlier writer could not be stopped";
                    // Returns two empty strings after recording the failure; callers check
                    // HasFailure before reading them.
                    return {};
                }
            }

            // Reads the later writer to its end, so it has saved and exited before the earlier one
            // is resumed.
            const auto laterSaid = later->rest();
            // Resumes the earlier writer, which now finds the later writer's change already in the
            // file.
            EXPECT_EQ (::kill (earlierPid, SIGCONT), 0);
            return { earlier->rest(), laterSaid };
        }

    public:
        // The six cases.
        void theLastOfTwoSavesOfOneEntryEndsInTheFile();
        void newPresetsMadeWhileTheFileIsHeldGetSlotsOfTheirOwn();
        void aNewPresetWhoseWaitingSavesAllFailLeavesTheList();
        void aKeptSaveNeverUndoesANewerChange();
        void aKeptFileIsMadeOnce();
        void keptSavesAreCheckedAsLiveSavesAre();
        void shortWritesFailAndLeftoversAreToldOrRemoved();

        // Where processes meet.
        void aNewPresetNeverReplacesOneStoredJustBefore();
        void newPresetsOfProcessesWaitingTogetherGetSlotsOfTheirOwn();
        void theChangeAskedLastWinsInWhicheverOrderTheSavesRun();
        void aKeptSaveNeverUndoesAChangeThatWentBackToItsOldValue();
        void aTakeInThatCannotWriteKeepsItsSaves();
        void aTakeInCutShortIsRepeatedInSilence();
        void aNewPresetKeptAtAProcesssEndTakesAFreeSlot();
        void aChangeBackToTheFilesValueStillComesAfterAnEarlierOne();
        void aGlobalEntrySetBackToTheFilesValueStillComesAfterAnEarlierOne();
        void aChangeAskedAfterAnotherWasWrittenComesAfterItWhateverTheClocks();
        void aMomentsFileThatCannotBeUsedStopsNoSave();
        void aChangeMadeWithoutAMomentKeepsOutASaveAskedBeforeIt();
        void aGlobalEntryChangedAfterTheLoadIsNoChangeOfALaterSave();

        // Reads an attribute of a product-file element; "none" when the file, element or attribute
        // is absent.
        juce::String settingValue (const char* element, const char* attribute) const
        {
            const auto document = readProductFile();
            const auto* setting = document != nullptr ? document->getChildByName (element) : nullptr;
            return setting != nullptr ? setting->getStringAttribute (attribute, "none") : "none";
        }

        // global.conf keeps each entry as the text of a child element, not as an attribute.
        juce::String globalEntry (const char* entry) const
        {
            const auto document = juce::XmlDocument::parse (dataFolder().getChildFile ("global.conf"));
            return document != nullptr ? document->getChildElementAllSubText (entry, "none") : "none";
        }
        void aNewPresetsLaterSavesFollowItToTheNumberItEndedIn();
        void anEditorOpenedAgainShowsAndKeepsANewerScale();
    };
}

void SettingsFileOrderTest::theLastOfTwoSavesOfOneEntryEndsInTheFile()
{
    // emptyProductFile runs first, so the product file already exists when the holder locks it.
    emptyProductFile();
    auto manager = makeManager();
    ProductSettings settings (fileName, *manager);

    {
        // alsoFolder holds the folder too, so a lock file made anew after a deletion still lets no
        // writer in.
        Holder holder (*this, true);
        const auto lockFile = SettingsFile::getLockFile (productFile());

        // Asked one after another, each after the background writer found the
        // file busy with the ones before it: every try opens the lock file,
        // so one deleted is back once the next try has begun.
        for (int take = 1; take <= 5; ++take)
        {
            // Each save is queued, because the holder keeps the file.
            EXPECT_EQ (savePreset (1000, "Take " + juce::String (take)), SettingsFile::Outcome::queued);
            // Scale is 75 + 25 * take: take 1 gives 100 and take 5 gives 200, the value expected
            // at the end.
            EXPECT_TRUE (settings.setSetting ("ui_scale", "scale", juce::String (75 + 25 * take)));
            // The lock file is deleted while held. waitUntil then sees it reappear, which shows
            // the background writer has made a further try since these saves were asked.
            ASSERT_TRUE (lockFile.deleteFile());
            ASSERT_TRUE (waitUntil ([&lockFile] { return lockFile.exists(); }));
        }
    }

    // The holder is gone by now, so every queued save can run.
    SettingsFile::waitForQueuedSaves();
    // Five saves of preset 1000 were queued; only the last name may remain.
    EXPECT_EQ (presetName (1000), "Take 5");

    const auto document = readProductFile();
    ASSERT_NE (document, nullptr);
    ASSERT_NE (document->getChildByName ("ui_scale"), nullptr);
    EXPECT_EQ (document->getChildByName ("ui_scale")->getStringAttribute ("scale"), "200");
}

void SettingsFileOrderTest::newPresetsMadeWhileTheFileIsHeldGetSlotsOfTheirOwn()
{
    emptyProductFile();
    auto sm = makeStateManager();
    const juce::StringArray names { "Kick", "Snare", "Hat" };
    std::vector<int> slots;

    {
        Holder holder (*this);

        // As the editor's create action does it.
        for (const auto& name : names)
        {
            int slot = -1;

            {
                // fileLock is held only while the free slot is found, as the editor's create
                // action does. The store below runs after it is released.
                const juce::ScopedLock fileScope (StateManager::fileLock);
                slot = sm->getParamManager()->findFreeUserPresetSlot (fileName);
            }

            slots.push_back (slot);
            sm->storePreset (slot, name);
        }
    }

    SettingsFile::waitForQueuedSaves();
    // Each store is still waiting, yet each search skips the slots already given, so the slots
    // come out as user0, user1, user2 in turn.
    EXPECT_EQ (slots, (std::vector<int> { user0, user1, user2 }));

    for (int i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE (names[i].toStdString());
        // Slot user0 + i is expected as preset 1000 + i in the file.
        EXPECT_EQ (presetName (1000 + i), names[i]);
        EXPECT_EQ (sm->getPresetName (user0 + i), names[i]);
    }
}

// Its save and a later one of it wait for another process, then the disk
// takes neither: the preset goes once the last has failed, not before.
void SettingsFileOrderTest::aNewPresetWhoseWaitingSavesAllFailLeavesTheList()
{
    emptyProductFile();
    auto sm = makeStateManager();
    const auto& pm = *sm->getParamManager();
    // Starts from punchSlot with threshold at -12, so the test can check both are restored when
    // the new preset is removed.
    sm->selectPreset (punchSlot);
    sm->setParameter (threshold, pm.getParameter (threshold)->valueToNormalised (-12.0));

    {
        Holder holder (*this);
        // The new preset's first save; it waits because the file is held.
        EXPECT_TRUE (sm->storePreset (user1, "Waited"));
        // A second save of the same preset, which also waits.
        EXPECT_TRUE (sm->saveCurrentPresetToFile());
        EXPECT_TRUE (pm.presets[user1].used);
        EXPECT_EQ (pm.currentPreset, user1);

        // Failing writes start before the holder is released, so both waiting saves fail when they
        // run.
        FailingFileWrites failing;
        holder.release();
        SettingsFile::waitForQueuedSaves();
    }

    EXPECT_EQ (presetName (1001), "none");
    EXPECT_FALSE (pm.presets[user1].used);
    // After removal, the slot is back to unused with its default name.
    EXPECT_EQ (pm.presets[user1].name, "USER002");
    EXPECT_EQ (pm.currentPreset, punchSlot);
    EXPECT_NEAR (pm.getParameter (threshold)->getValue(), -12.0, 1.0e-4);
    // The parameters still differ from the preset now selected, so the state counts as modified.
    EXPECT_TRUE (sm->presetModified.load());
    EXPECT_TRUE (SettingsFile::takeNotices().joinIntoString ("\n").contains ("The preset \"Waited\" could not be saved"));
    // A save that failed in its own process is told, not kept for a later start.
    EXPECT_TRUE (keptFiles().isEmpty());

    // The slot takes a new preset again.
    EXPECT_TRUE (sm->storePreset (user1, "Again"));
    SettingsFile::waitForQueuedSaves();
    EXPECT_EQ (presetName (1001), "Again");
    EXPECT_EQ (pm.currentPreset, user1);
}

void SettingsFileOrderTest::aKeptSaveNeverUndoesANewerChange()
{
    emptyProductFile();

    {
        Holder holder (*this);
        // store-and-exit ends the writer while its save still waits. The save goes into a kept
        // file that a later take-in reads.
        EXPECT_TRUE (runWriter ({ "store-and-exit", "Old take" }).contains ("queued"));
    }

    ASSERT_EQ (keptFiles().size(), 1);

    // Another process stores the same preset after the kept save was asked.
    EXPECT_EQ (savePreset (1000, "New take", "-7.0"), SettingsFile::Outcome::saved);

    // take-in reads the kept files. This one must yield to the newer save made after it was asked.
    const auto said = runWriter ({ "take-in" });
    EXPECT_EQ (presetName (1000), "New take");
    EXPECT_EQ (presetAttribute (1000, "thresholdParam"), "-7.0");
    // The take-in reports the conflict and writes nothing of its own.
    EXPECT_TRUE (said.contains ("preset 1000 was changed there by another program")) << said;
    EXPECT_FALSE (said.contains ("has been written into it now")) << said;
    EXPECT_EQ (keptFiles().size(), 0);
}

void SettingsFileOrderTest::aKeptFileIsMadeOnce()
{
    emptyProductFile();
    // Two kept saves. One is of a kind this version does not know (futureChange); it is reported
    // and skipped. The other is a preset save with its base key.
    writeKept (R"(<save failure="A change from a newer version could not be saved"><futureChange what="1"/></save>)"
               R"(<save failure="The preset could not be saved"><preset _No_="1000" _Name_="Kept from crash"/><base key="preset 1000"/></save>)");

    auto said = runWriter ({ "take-in" });
    EXPECT_EQ (presetName (1000), "Kept from crash");
    // The unknown kind is reported, while the preset save is written.
    EXPECT_TRUE (said.contains ("of a kind this version does not know")) << said;

    // A newer edit after the take-in. Later starts must not bring the kept preset back.
    EXPECT_EQ (savePreset (1000, "User edit"), SettingsFile::Outcome::saved);

    // Every later start finds nothing more to make.
    for (int start = 0; start < 2; ++start)
    {
        said = runWriter ({ "take-in" });
        EXPECT_EQ (presetName (1000), "User edit");
        // Nothing is left to take in, so the writer prints nothing and the user's edit stays.
        EXPECT_TRUE (said.trim().isEmpty()) << said;
        EXPECT_EQ (keptFiles().size(), 0);
    }
}

void SettingsFileOrderTest::keptSavesAreCheckedAsLiveSavesAre()
{
    emptyProductFile();
    const auto before = productFile().loadFileAsString();
    // A name of 10000 characters, used in the fourth kept save.
    const auto longName = juce::String::repeatedString ("n", 10000);

    // Seven kept saves, each refused by a check a live save also makes: names XML cannot hold in
    // elements or attributes, an overlong name, a control character in a name, preset number 5000,
    // and a deletion of preset 42. Each failure attribute is just its number, so each refusal can
    // be found in the output.
    writeKept (R"(<save failure="1"><setting element="bad name" attribute="x" value="1"/><base key="setting&#10;bad name&#10;x"/></save>)"
               R"(<save failure="2"><setting element="ui" attribute="a b=&quot;c" value="1"/><base key="setting&#10;ui&#10;a b=&quot;c"/></save>)"
               R"(<save failure="3"><setting element="x&gt;&lt;y" attribute="z" value="1"/><base key="setting&#10;x&gt;&lt;y&#10;z"/></save>)"
               R"(<save failure="4"><preset _No_="1000" _Name_=")" + longName + R"("/><base key="preset 1000"/></save>)"
               R"(<save failure="5"><preset _No_="1000" _Name_="Bell&#7;"/><base key="preset 1000"/></save>)"
               R"(<save failure="6"><preset _No_="5000" _Name_="Far"/><base key="preset 5000"/></save>)"
               R"(<save failure="7"><presetDeleted _No_="42"/><base key="preset 42"/></save>)");

    const auto said = runWriter ({ "take-in" });

    // Every save is refused, so the file stays the same byte for byte and still parses.
    EXPECT_EQ (productFile().loadFileAsString(), before);
    EXPECT_NE (readProductFile(), nullptr);

    for (int failure = 1; failure <= 7; ++failure)
        EXPECT_TRUE (said.contains (juce::String (failure) + " in \"")) << "refusal " << failure << " not told: " << said;

    const juce::String refused ("so it was not written");
    // Length minus length with the phrase removed, divided by the phrase's length, counts how
    // often the phrase occurs. Seven refusals told once each give 7.
    EXPECT_EQ ((said.length() - said.replace (refused, "").length()) / refused.length(), 7) << "each refusal is told once: " << said;
    // Refused kept saves are not kept again.
    EXPECT_EQ (keptFiles().size(), 0);
}

void SettingsFileOrderTest::shortWritesFailAndLeftoversAreToldOrRemoved()
{
    // A full disk: the process may write only 4 KiB per file.
    {
        const auto target = dataFolder().getChildFile ("global.conf");
        ASSERT_TRUE (dataFolder().createDirectory().wasOk());
        ASSERT_TRUE (target.replaceWithText ("old contents"));
        juce::XmlElement large ("Velkorin");

        // 2000 entries produce far more than 4096 bytes, so the write must exceed the limit.
        for (int i = 0; i < 2000; ++i)
            large.createNewChildElement ("entry" + juce::String (i))->addTextElement ("some text");

        // The size limit is set in a forked child, so only the child is limited.
        const pid_t child = ::fork();
        ASSERT_GE (child, 0);

        if (child == 0)
        {
            // With SIGXFSZ ignored, going past RLIMIT_FSIZE makes the write return an error
            // instead of killing the child.
            std::signal (SIGXFSZ, SIG_IGN);
            struct rlimit limit
            {
                4096, 4096
            };
            // ok holds only if the limit was set and writeXmlFileAtomically reported failure; exit
            // code 0 carries that back.
            const bool ok = ::setrlimit (RLIMIT_FSIZE, &limit) == 0 && ! writeXmlFileAtomically (large, target);
            ::_exit (ok ? 0 : 1);
        }

        int status = 0;
        ASSERT_EQ (::waitpid (child, &status, 0), child);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "a short write was reported as written";
        // The old contents stay, and no partial temporary is left beside the file.
        EXPECT_EQ (target.loadFileAsString(), "old contents");
        EXPECT_EQ (dataFolder().findChildFiles (juce::File::findFiles, false, ".global_temp*").size(), 0);
    }

    // Kept files that cannot be read: moved aside, told once.
    emptyProductFile();
    const auto kept = [this] (const char* name) { return dataFolder().getChildFile (juce::String (".VLK Brisemont.conf.kept-") + name); };
    // An empty file, truncated XML, a directory, a symbolic link to a system file, and a FIFO, all
    // under kept-file names.
    ASSERT_TRUE (kept ("e0").create().wasOk());
    ASSERT_TRUE (kept ("ba0").replaceWithText ("<keptSaves><save>"));
    ASSERT_TRUE (kept ("d0").createDirectory().wasOk());
    ASSERT_TRUE (juce::File ("/etc/passwd").createSymbolicLink (kept ("11"), true));
    ASSERT_EQ (::mkfifo (kept ("f0").getFullPathName().toRawUTF8(), 0644), 0);

    auto said = runWriter ({ "take-in" });

    for (const auto* name : { "e0", "ba0", "d0", "11", "f0" })
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (kept (name).exists() || kept (name).isSymbolicLink());
        // Each is renamed with ".unreadable" appended. The check accepts a renamed link too, since
        // exists() follows the link.
        EXPECT_TRUE (dataFolder().getChildFile (kept (name).getFileName() + ".unreadable").exists()
                     || dataFolder().getChildFile (kept (name).getFileName() + ".unreadable").isSymbolicLink());
        // Each is named once in the output, quoted and followed by its reason in parentheses.
        EXPECT_TRUE (said.contains (kept (name).getFileName() + "\" (")) << said;
    }

    // The renamed files no longer match the kept pattern, so a second start says nothing.
    said = runWriter ({ "take-in" });
    EXPECT_TRUE (said.trim().isEmpty()) << said;

    // A kept file's temporary that a kill left behind goes with the next save.
    const auto leftover = dataFolder().getChildFile ("..VLK Brisemont.conf_temp1a2b.kept-00ff");
    // Named like a kept file's temporary; the next save must remove it.
    ASSERT_TRUE (leftover.replaceWithText ("<keptSaves>"));
    EXPECT_EQ (savePreset (1000, "Later"), SettingsFile::Outcome::saved);
    EXPECT_FALSE (leftover.exists());

    // A read-only folder without a lock file: the first cause is given.
    const auto folder = dataFolder().getChildFile ("locked");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    // Makes every folder above reachable, so the user who drops privileges below can reach the
    // locked folder.
    for (const auto& above : { home.getFolder(), home.getConfigFolder(), dataFolder() })
        ASSERT_EQ (::chmod (above.getFullPathName().toRawUTF8(), 0755), 0);

    const auto file = folder.getChildFile ("global.conf");
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        // Numeric id of the nobody user on common Linux systems.
        constexpr uid_t nobody = 65534;
        bool ok = ::chmod (folder.getFullPathName().toRawUTF8(), 0555) == 0;

        // Root ignores permission bits, so a child running as root drops to nobody first.
        if (::geteuid() == 0)
            ok = ok && ::setgid (nobody) == 0 && ::setuid (nobody) == 0;

        // Takes the lock directly without a lock file present, so making one in the read-only
        // folder fails.
        const SettingsFile::ScopedLock lock (file, 0);
        ::_exit (ok && ! lock.isHeld() && lock.getReason().contains ("Permission denied") ? 0 : 1);
    }

    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    // Succeeds only if the lock was not held and its reason names the permission error.
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the lock's reason does not give the first cause";
}

void SettingsFileOrderTest::aNewPresetNeverReplacesOneStoredJustBefore()
{
    emptyProductFile();
    const auto go = home.getFolder().getChildFile ("go");

    // The editor's create sequence, paused between finding the slot and the store.
    Writer late ({ "create", "Late", go.getFullPathName() });
    // The late writer has found slot 1000 free and waits for the go file before storing.
    EXPECT_EQ (late.readLine(), "slot 1000");

    // Another process makes its new preset in the same slot meanwhile.
    Writer early ({ "create", "Early" });
    EXPECT_EQ (early.readLine(), "slot 1000");
    EXPECT_EQ (early.readLine(), "asked");
    // The early writer stores into 1000 and reports where the preset ended.
    EXPECT_EQ (early.readLine(), "ended 1000");
    expectNoNotice (early.rest());

    // Creating the go file lets the late writer store.
    ASSERT_TRUE (go.create().wasOk());
    EXPECT_EQ (late.readLine(), "asked");
    // The slot it found is taken by now, so its preset moves to 1001.
    EXPECT_EQ (late.readLine(), "ended 1001");
    expectNoNotice (late.rest());

    EXPECT_EQ (presetName (1000), "Early");
    EXPECT_EQ (presetName (1001), "Late");
}

void SettingsFileOrderTest::newPresetsOfProcessesWaitingTogetherGetSlotsOfTheirOwn()
{
    emptyProductFile();
    std::vector<std::unique_ptr<Writer>> writers;

    {
        Holder holder (*this);

        for (const auto* name : { "First", "Second" })
        {
            writers.push_back (std::make_unique<Writer> (juce::StringArray { "create", name }));
            // Both writers find 1000 free, since neither save has run while the file is held.
            EXPECT_EQ (writers.back()->readLine(), "slot 1000");
            EXPECT_EQ (writers.back()->readLine(), "asked");
        }
    }

    std::set<juce::String> numbers;

    for (size_t i = 0; i < writers.size(); ++i)
    {
        const auto ended = writers[i]->readLine();
        const auto number = ended.fromFirstOccurrenceOf ("ended ", false, false);
        expectNoNotice (writers[i]->rest());
        // Either writer may end in either slot, but the two must differ and each name must sit
        // under its own number.
        EXPECT_TRUE (number == "1000" || number == "1001") << ended;
        EXPECT_EQ (presetName (number.getIntValue()), i == 0 ? "First" : "Second");
        numbers.insert (number);
    }

    EXPECT_EQ (numbers.size(), 2u);
}

void SettingsFileOrderTest::theChangeAskedLastWinsInWhicheverOrderTheSavesRun()
{
    // Which of the two waiting saves runs first: the one asked first or last.
    for (const bool earlierRunsFirst : { true, false })
    {
        SCOPED_TRACE (earlierRunsFirst ? "asked earlier, run first" : "asked earlier, run last");
        emptyProductFile();
        std::unique_ptr<Writer> earlier, later;
        int earlierPid = 0, laterPid = 0;

        {
            Holder holder (*this);
            earlier = std::make_unique<Writer> (juce::StringArray { "set", "ui_scale", "scale", "100" });
            earlierPid = earlier->readLine().fromFirstOccurrenceOf ("pid ", false, false).getIntValue();
            EXPECT_EQ (earlier->readLine(), "asked");

            later = std::make_unique<Writer> (juce::StringArray { "set", "ui_scale", "scale", "150" });
            laterPid = later->readLine().fromFirstOccurrenceOf ("pid ", false, false).getIntValue();
            EXPECT_EQ (later->readLine(), "asked");

            // The other one waits, stopped, until the first has saved.
            ASSERT_EQ (::kill (earlierRunsFirst ? laterPid : earlierPid, SIGSTOP), 0);
        }

        // first is the writer left running, second the one stopped, whichever was asked first.
        auto& first = earlierRunsFirst ? *earlier : *later;
        auto& second = earlierRunsFirst ? *later : *earlier;
        const auto firstSaid = first.rest();
        // Resumes the stopped writer only after the first has run to its end.
        ASSERT_EQ (::kill (earlierRunsFirst ? laterPid : earlierPid, SIGCONT), 0);
        const auto secondSaid = second.rest();

        const auto document = readProductFile();
        ASSERT_NE (document, nullptr);
        ASSERT_NE (document->getChildByName ("ui_scale"), nullptr);
        // The value asked later, 150, must win in both orders.
        EXPECT_EQ (document->getChildByName ("ui_scale")->getStringAttribute ("scale"), "150");

        // Only the earlier change is left out, and told as the earlier one.
        const auto& laterSaid = earlierRunsFirst ? secondSaid : firstSaid;
        const auto& earlierSaid = earlierRunsFirst ? firstSaid : secondSaid;
        expectNoNotice (laterSaid);

        if (earlierRunsFirst)
            expectNoNotice (earlierSaid);
        else
            EXPECT_TRUE (earlierSaid.contains ("asked for later than this change, so that later change was kept")) << earlierSaid;
    }
}

void SettingsFileOrderTest::aKeptSaveNeverUndoesAChangeThatWentBackToItsOldValue()
{
    emptyProductFile();
    // The preset already holds "Mine" before the kept save is asked.
    EXPECT_EQ (savePreset (1000, "Mine"), SettingsFile::Outcome::saved);

    {
        Holder holder (*this);
        // The kept save's name comes from the writer, which is asked to store "Kept".
        EXPECT_TRUE (runWriter ({ "store-and-exit", "Kept" }).contains ("queued"));
    }

    ASSERT_EQ (keptFiles().size(), 1);

    // The user changes the preset and changes it back, both saved.
    EXPECT_EQ (savePreset (1000, "Other"), SettingsFile::Outcome::saved);
    EXPECT_EQ (savePreset (1000, "Mine"), SettingsFile::Outcome::saved);

    const auto said = runWriter ({ "take-in" });
    EXPECT_EQ (presetName (1000), "Mine");
    EXPECT_TRUE (said.contains ("preset 1000 was changed there by another program, asked for later than this change")) << said;
    EXPECT_FALSE (said.contains ("has been written into it now")) << said;
    EXPECT_EQ (keptFiles().size(), 0);
}

void SettingsFileOrderTest::aTakeInThatCannotWriteKeepsItsSaves()
{
    emptyProductFile();

    {
        Holder holder (*this);
        EXPECT_TRUE (runWriter ({ "store-and-exit", "Kept through a full disk" }).contains ("queued"));
    }

    ASSERT_EQ (keptFiles().size(), 1);
    // The kept file's text is copied, to check it survives the failing take-in unchanged.
    const auto kept = keptFiles()[0].loadFileAsString();

    // No file can grow: the save fails, is told, and stays kept as it was.
    auto said = runWriter ({ "take-in-failing" });
    EXPECT_TRUE (said.contains ("could not be saved")) << said;
    EXPECT_EQ (presetName (1000), "none");
    ASSERT_EQ (keptFiles().size(), 1);
    // The kept file is unchanged, so the next take-in can still make the save.
    EXPECT_EQ (keptFiles()[0].loadFileAsString(), kept);

    // Once there is room, the next start makes it.
    said = runWriter ({ "take-in" });
    EXPECT_EQ (presetName (1000), "Kept through a full disk");
    EXPECT_TRUE (said.contains ("has been written into it now")) << said;
    EXPECT_EQ (keptFiles().size(), 0);
}

void SettingsFileOrderTest::aTakeInCutShortIsRepeatedInSilence()
{
    emptyProductFile();

    {
        Holder holder (*this);
        // In this order: a start takes in what it finds.
        EXPECT_TRUE (runWriter ({ "set-and-exit", "ui_scale", "scale", "125" }).contains ("asked"));
        // The second writer's save is kept beside the first one's.
        EXPECT_TRUE (runWriter ({ "store-and-exit", "Made once" }).contains ("queued"));
    }

    const auto kept = keptFiles();
    // Two processes ended with saves waiting, so there are two kept files.
    ASSERT_EQ (kept.size(), 2);
    std::vector<juce::String> texts;

    for (const auto& file : kept)
        texts.push_back (file.loadFileAsString());

    auto said = runWriter ({ "take-in" });
    EXPECT_EQ (presetName (1000), "Made once");
    EXPECT_EQ (keptFiles().size(), 0);

    // As if that take-in had been killed after writing the file, before it
    // removed the kept files.
    for (int i = 0; i < kept.size(); ++i)
        ASSERT_TRUE (kept[i].replaceWithText (texts[(size_t) i]));

    // The file after the first take-in; a repeated take-in must leave it exactly so.
    const auto before = productFile().loadFileAsString();
    said = runWriter ({ "take-in" });
    // The kept saves are recognised as already written, so nothing is said and nothing is written.
    EXPECT_TRUE (said.trim().isEmpty()) << said;
    EXPECT_EQ (productFile().loadFileAsString(), before);
    EXPECT_EQ (keptFiles().size(), 0);
}

void SettingsFileOrderTest::aNewPresetKeptAtAProcesssEndTakesAFreeSlot()
{
    emptyProductFile();

    {
        Holder holder (*this);
        // create-and-exit ends while the new preset's save waits for slot 1000.
        EXPECT_TRUE (runWriter ({ "create-and-exit", "Kept new" }).contains ("asked"));
    }

    ASSERT_EQ (keptFiles().size(), 1);

    // Another process makes its preset in that slot before the next start.
    EXPECT_EQ (savePreset (1000, "Took it"), SettingsFile::Outcome::saved);

    const auto said = runWriter ({ "take-in" });
    EXPECT_EQ (presetName (1000), "Took it");
    // The kept new preset goes to the next free slot instead of replacing "Took it".
    EXPECT_EQ (presetName (1001), "Kept new");
    EXPECT_TRUE (said.contains ("has been written into it now")) << said;
    EXPECT_EQ (keptFiles().size(), 0);
}

void SettingsFileOrderTest::aChangeBackToTheFilesValueStillComesAfterAnEarlierOne()
{
    emptyProductFile();

    // The file holds 100 and every default a start writes, so the later
    // process's cache holds 100 and it has nothing else to write.
    expectNoNotice (runWriter ({ "set", "ui_scale", "scale", "100" }));
    // The earlier one waits, stopped, until the later one has saved.
    const auto [earlierSaid, laterSaid] = earlierStoppedUntilLaterSaved ({ "set", "ui_scale", "scale", "150" },
                                                                         { "set", "ui_scale", "scale", "100" });
    // Stops here if the writer could not be stopped, since then both strings are empty.
    ASSERT_FALSE (HasFailure());

    const auto document = readProductFile();
    ASSERT_NE (document, nullptr);
    ASSERT_NE (document->getChildByName ("ui_scale"), nullptr);
    EXPECT_EQ (document->getChildByName ("ui_scale")->getStringAttribute ("scale"), "100");
    expectNoNotice (laterSaid);
    // The earlier writer is told its change was passed over for the later one.
    EXPECT_TRUE (earlierSaid.contains ("asked for later than this change, so that later change was kept")) << earlierSaid;
}

void SettingsFileOrderTest::aGlobalEntrySetBackToTheFilesValueStillComesAfterAnEarlierOne()
{
    // The file holds 100, so the later process's list holds it from its start.
    const auto global = dataFolder().getChildFile ("global.conf");
    expectNoNotice (runWriter ({ "global-set", "mouseSensitivity", "100" }));
    // The earlier one waits, stopped, until the later one has saved.
    const auto [earlierSaid, laterSaid] = earlierStoppedUntilLaterSaved ({ "global-set", "mouseSensitivity", "150" },
                                                                         { "global-set", "mouseSensitivity", "100" }, global);
    // Stops here if the writer could not be stopped, since then both strings are empty.
    ASSERT_FALSE (HasFailure());

    const auto document = juce::XmlDocument::parse (global);
    ASSERT_NE (document, nullptr);
    // 100 was asked last, so it stays, even though it equals the value the file held before.
    EXPECT_EQ (document->getChildElementAllSubText ("mouseSensitivity", {}), "100");
    expectNoNotice (laterSaid);
    EXPECT_TRUE (earlierSaid.contains ("asked for later than this change, so that later change was kept")) << earlierSaid;
}

void SettingsFileOrderTest::aChangeAskedAfterAnotherWasWrittenComesAfterItWhateverTheClocks()
{
    emptyProductFile();

    struct Row
    {
        const char* earlierClock;
        const char* laterClock;
    };

    // A clock a day ahead (a dual-boot machine's local-time clock), a day
    // behind, and one of year 9999: each change is asked once the one
    // before it is written.
    for (const auto& row : { Row { "+1d", "" }, Row { "", "-1d" }, Row { "@9999-06-01 00:00:00", "" } })
    {
        SCOPED_TRACE (juce::String (row.earlierClock) + " then " + row.laterClock);

        // Each row runs one writer on the shifted clock and the other on the real clock, in order,
        // waiting for each to finish.
        expectNoNotice (runWriter ({ "set", "ui_scale", "scale", "150" }, row.earlierClock));
        EXPECT_EQ (settingValue ("ui_scale", "scale"), "150");
        expectNoNotice (runWriter ({ "set", "ui_scale", "scale", "100" }, row.laterClock));
        EXPECT_EQ (settingValue ("ui_scale", "scale"), "100");

        // "not queued": nothing holds the file, so each store runs at once.
        EXPECT_TRUE (runWriter ({ "store-and-exit", "Earlier" }, row.earlierClock).contains ("not queued"));
        EXPECT_TRUE (runWriter ({ "store-and-exit", "Later" }, row.laterClock).contains ("not queued"));
        // The store that ran second wins, whatever its clock said.
        EXPECT_EQ (presetName (1000), "Later");

        expectNoNotice (runWriter ({ "global-set", "mouseSensitivity", "150" }, row.earlierClock));
        expectNoNotice (runWriter ({ "global-set", "mouseSensitivity", "100" }, row.laterClock));
        EXPECT_EQ (globalEntry ("mouseSensitivity"), "100");
    }
}

void SettingsFileOrderTest::aMomentsFileThatCannotBeUsedStopsNoSave()
{
    struct Row
    {
        const char* kind;
        std::function<bool (const juce::File&)> make;
    };

    // Four kinds of thing put in place of the moments file: a directory, a FIFO, a dangling link,
    // and a link to a device that only yields zeros.
    const std::vector<Row> rows {
        { "a folder", [] (const juce::File& f) { return f.createDirectory().wasOk(); } },
        { "a pipe", [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0644) == 0; } },
        { "a broken link", [] (const juce::File& f) { return f.getSiblingFile ("gone").createSymbolicLink (f, true); } },
        { "a link to /dev/zero", [] (const juce::File& f) { return juce::File ("/dev/zero").createSymbolicLink (f, true); } },
    };

    // The hidden moments file is an aid: whatever stands in its place, the
    // change goes in, and the failure told names that file.
    for (const auto& row : rows)
    {
        for (const bool global : { false, true })
        {
            SCOPED_TRACE (juce::String (row.kind) + (global ? " beside global.conf" : " beside the product file"));
            // The folder is wiped between rows, so each row starts without a moments file.
            ASSERT_TRUE (dataFolder().deleteRecursively());
            emptyProductFile();
            const auto moments = dataFolder().getChildFile (global ? ".global.conf.moments" : ".VLK Brisemont.conf.moments");
            // Made after emptyProductFile, which created the data folder.
            ASSERT_TRUE (row.make (moments));

            const auto said = global ? runWriter ({ "global-set", "mouseSensitivity", "150" })
                                     : runWriter ({ "set", "ui_scale", "scale", "150" });
            EXPECT_EQ (global ? globalEntry ("mouseSensitivity") : settingValue ("ui_scale", "scale"), "150");
            EXPECT_FALSE (said.contains ("could not be saved")) << said;
            // The failure names the moments file and says the changes were still saved.
            EXPECT_TRUE (said.contains ("could not be kept in \"" + moments.getFullPathName() + "\"")) << said;
            EXPECT_TRUE (said.contains ("The changes themselves were saved.")) << said;
        }
    }

    // A file size limit that the moments file passes and the product file does not.
    ASSERT_TRUE (dataFolder().deleteRecursively());
    emptyProductFile();
    expectNoNotice (runWriter ({ "set", "ui_scale", "scale", "100" }));
    const auto moments = dataFolder().getChildFile (".VLK Brisemont.conf.moments");
    ASSERT_GT (moments.getSize(), productFile().getSize());
    // A limit midway between the two sizes. For example, a moments file of 900 bytes and a product
    // file of 300 give 600, which the product file fits under and the moments file exceeds.
    const auto limit = (int) (moments.getSize() + productFile().getSize()) / 2;

    const auto said = runWriter ({ "set", "ui_scale", "scale", "150" }, {}, limit);
    EXPECT_EQ (settingValue ("ui_scale", "scale"), "150");
    EXPECT_FALSE (said.contains ("could not be saved")) << said;
    // Only the moments file fails, with the operating system's reason in parentheses.
    EXPECT_TRUE (said.contains ("could not be kept in \"" + moments.getFullPathName() + "\": it could not be written (File too large)")) << said;
}

void SettingsFileOrderTest::aChangeMadeWithoutAMomentKeepsOutASaveAskedBeforeIt()
{
    const auto handEdit = [this]
    {
        // Edits the text directly, without SettingsFile, so no moment is recorded for the change
        // to 100.
        const auto text = productFile().loadFileAsString();
        ASSERT_TRUE (text.contains ("scale=\"125\""));
        ASSERT_TRUE (productFile().replaceWithText (text.replace ("scale=\"125\"", "scale=\"100\"")));
    };

    // A save kept when its process ended.
    emptyProductFile();
    // Sets 125 first, the value the hand edit looks for.
    expectNoNotice (runWriter ({ "set", "ui_scale", "scale", "125" }));

    {
        Holder holder (*this);
        // The writer exits while its save of 150 waits, so the save is kept.
        EXPECT_TRUE (runWriter ({ "set-and-exit", "ui_scale", "scale", "150" }).contains ("asked"));
    }

    ASSERT_EQ (keptFiles().size(), 1);
    handEdit();

    auto said = runWriter ({ "take-in" });
    // The hand edit came after the kept save was asked, so 100 stays.
    EXPECT_EQ (settingValue ("ui_scale", "scale"), "100");
    EXPECT_TRUE (said.contains ("was changed there by another program after this change was asked for, so that newer version was kept")) << said;
    EXPECT_FALSE (said.contains ("has been written into it now")) << said;
    EXPECT_EQ (keptFiles().size(), 0);

    // A save waiting for another process's lock.
    expectNoNotice (runWriter ({ "set", "ui_scale", "scale", "125" }));
    std::unique_ptr<Writer> waiting;

    {
        Holder holder (*this);
        // This writer does not exit; its save waits for the lock while the file is hand-edited.
        waiting = std::make_unique<Writer> (juce::StringArray { "set", "ui_scale", "scale", "150" });
        EXPECT_TRUE (waiting->readLine().startsWith ("pid "));
        EXPECT_EQ (waiting->readLine(), "asked");
        // The edit happens while the holder still has the lock, after the save was asked.
        handEdit();
    }

    said = waiting->rest();
    EXPECT_EQ (settingValue ("ui_scale", "scale"), "100");
    EXPECT_TRUE (said.contains ("was changed there by another program after this change was asked for, so that newer version was kept")) << said;
}

void SettingsFileOrderTest::aGlobalEntryChangedAfterTheLoadIsNoChangeOfALaterSave()
{
    expectNoNotice (runWriter ({ "global-set", "mouseSensitivity", "100" }));
    const auto go = home.getFolder().getChildFile ("go-after-load");
    // Makes sure no go file is left over; deleteFile also returns true when there was none.
    ASSERT_TRUE (go.deleteFile());

    // It loads the file, then another process changes an entry it never set.
    Writer loaded ({ "global-set", "sliderMode", "1", go.getFullPathName() });
    EXPECT_TRUE (loaded.readLine().startsWith ("pid "));
    // The writer has loaded global.conf and now waits for the go file.
    EXPECT_EQ (loaded.readLine(), "loaded");

    // Another process changes mouseSensitivity after the load; the waiting writer never set that
    // entry.
    expectNoNotice (runWriter ({ "global-set", "mouseSensitivity", "150" }));
    ASSERT_TRUE (go.create().wasOk());
    EXPECT_EQ (loaded.readLine(), "asked");
    expectNoNotice (loaded.rest());

    EXPECT_EQ (globalEntry ("mouseSensitivity"), "150");
    // Both changes end in the file: the other process's 150, and the loaded writer's sliderMode.
    EXPECT_EQ (globalEntry ("sliderMode"), "linear");
}

void SettingsFileOrderTest::aNewPresetsLaterSavesFollowItToTheNumberItEndedIn()
{
    struct Then
    {
        const char* action;
        bool exits;               // ends while the saves wait: they are kept and taken in by the next start
        const char* ended;        // where the instance shows the preset
        const char* in1001;       // the name under 1001 in the file
        const char* deleted1001;  // its deletion mark
    };

    // Three rows where the first writer keeps running, and two where it exits while its saves
    // wait.
    for (const auto& then : { Then { "rename", false, "ended 1001", "Alpha2", "" },
                              Then { "store", false, "ended 1001", "Alpha2", "" },
                              Then { "delete", false, "ended none", "Alpha", "1" },
                              Then { "rename", true, "", "Alpha2", "" },
                              Then { "delete", true, "", "Alpha", "1" } })
    {
        SCOPED_TRACE (juce::String (then.action) + (then.exits ? ", ended at once" : ""));
        ASSERT_TRUE (dataFolder().deleteRecursively());
        emptyProductFile();
        // A separate go file for each row, so a go file left over from one row cannot release the
        // next.
        const auto go = home.getFolder().getChildFile (juce::String ("go-") + then.action + (then.exits ? "-exit" : ""));

        // Finds 1000 free, and waits.
        juce::StringArray args { "create-then", "Alpha", go.getFullPathName(), then.action, "Alpha2" };
        // With "exit" the writer ends at once, leaving its saves to a kept file.
        if (then.exits)
            args.add ("exit");
        Writer a (args);
        // The first writer finds 1000 free and waits.
        EXPECT_EQ (a.readLine(), "slot 1000");

        // Another program makes its new preset in 1000 meanwhile.
        Writer b ({ "create", "Beta" });
        EXPECT_EQ (b.readLine(), "slot 1000");
        EXPECT_EQ (b.readLine(), "asked");
        EXPECT_EQ (b.readLine(), "ended 1000");
        expectNoNotice (b.rest());

        // A third holds the file while the first stores its preset and at
        // once renames, stores again or deletes it: both saves wait.
        {
            Holder holder (*this);
            // The go file lets the first writer store its preset and follow it with the next
            // action. Both saves wait behind the holder.
            ASSERT_TRUE (go.create().wasOk());
            EXPECT_EQ (a.readLine(), "asked");

            if (then.exits)
                expectNoNotice (a.rest());
        }

        if (then.exits)
        {
            // The exiting writer leaves one kept file holding both saves.
            ASSERT_EQ (keptFiles().size(), 1);
            const auto said = runWriter ({ "take-in" });
            // The take-in reports both changes written, with no conflict, nothing taken and
            // nothing refused.
            EXPECT_TRUE (said.contains ("2 changes saved just before a program closed") && said.contains ("have been written into it now"))
                << said;
            EXPECT_FALSE (said.contains ("was changed there") || said.contains ("taken") || said.contains ("not written")) << said;
            EXPECT_EQ (keptFiles().size(), 0);
        }
        else
        {
            EXPECT_EQ (a.readLine(), then.ended);
            expectNoNotice (a.rest());
        }

        // Beta keeps 1000 and has no deletion mark.
        EXPECT_EQ (presetName (1000), "Beta");
        EXPECT_EQ (presetAttribute (1000, "_Deleted_"), "");
        EXPECT_EQ (presetName (1001), then.in1001);
        // For the delete rows the entry keeps its old name, with _Deleted_ set to 1.
        EXPECT_EQ (presetAttribute (1001, "_Deleted_"), then.deleted1001);
        // The follow-up save lands on the new preset's number and makes no third entry.
        EXPECT_EQ (presetName (1002), "none");

        // The links between the saves stay out of the file.
        EXPECT_FALSE (productFile().loadFileAsString().contains ("_NewSave_"));
        EXPECT_FALSE (productFile().loadFileAsString().contains ("_Follows_"));
    }
}

void SettingsFileOrderTest::anEditorOpenedAgainShowsAndKeepsANewerScale()
{
    // A host's instance opens its editor once (at 100 %) and closes it.
    const auto go = home.getFolder().getChildFile ("go-editor");
    Writer host ({ "editor-twice", go.getFullPathName() });
    // The editor's size at 100 %.
    EXPECT_EQ (host.readLine(), "opened 734x308");

    // Another process chooses 150 %.
    expectNoNotice (runWriter ({ "set", "ui_scale", "scale", "1.50" }));
    const auto settings = productFile().loadFileAsString();
    // The moments file is read too, so the check can show the reopened editor wrote neither file.
    const auto moments = SettingsFile::getMomentsFile (productFile()).loadFileAsString();
    ASSERT_TRUE (settings.contains ("scale=\"1.50\""));

    // The editor opened again shows the file's scale and writes nothing.
    ASSERT_TRUE (go.create().wasOk());
    // 1101x462 is 1.5 times 734x308, the scale the other process chose.
    EXPECT_EQ (host.readLine(), "opened 1101x462");
    expectNoNotice (host.rest());
    EXPECT_EQ (productFile().loadFileAsString(), settings);
    EXPECT_EQ (SettingsFile::getMomentsFile (productFile()).loadFileAsString(), moments);
}

TEST_F (SettingsFileOrderTest, ProcessesThatMeetKeepTheChangeAskedLastAndEveryNewPreset)
{
    // Each case pairs a trace name with the scenario member function it runs.
    struct Case
    {
        const char* name;
        void (SettingsFileOrderTest::*run)();
    };

    const std::vector<Case> cases = {
        { "a new preset never replaces one stored just before", &SettingsFileOrderTest::aNewPresetNeverReplacesOneStoredJustBefore },
        { "new presets of processes waiting together get slots of their own",
          &SettingsFileOrderTest::newPresetsOfProcessesWaitingTogetherGetSlotsOfTheirOwn },
        { "the change asked last wins in whichever order the saves run",
          &SettingsFileOrderTest::theChangeAskedLastWinsInWhicheverOrderTheSavesRun },
        { "a kept save never undoes a change that went back to its old value",
          &SettingsFileOrderTest::aKeptSaveNeverUndoesAChangeThatWentBackToItsOldValue },
        { "a take-in that cannot write keeps its saves", &SettingsFileOrderTest::aTakeInThatCannotWriteKeepsItsSaves },
        { "a take-in cut short is repeated in silence", &SettingsFileOrderTest::aTakeInCutShortIsRepeatedInSilence },
        { "a new preset kept at a process's end takes a free slot", &SettingsFileOrderTest::aNewPresetKeptAtAProcesssEndTakesAFreeSlot },
        { "a change back to the file's value still comes after an earlier one",
          &SettingsFileOrderTest::aChangeBackToTheFilesValueStillComesAfterAnEarlierOne },
        { "a global entry set back to the file's value still comes after an earlier one",
          &SettingsFileOrderTest::aGlobalEntrySetBackToTheFilesValueStillComesAfterAnEarlierOne },
        { "a change asked after another was written comes after it, whatever the clocks",
          &SettingsFileOrderTest::aChangeAskedAfterAnotherWasWrittenComesAfterItWhateverTheClocks },
        { "a moments file that cannot be used stops no save", &SettingsFileOrderTest::aMomentsFileThatCannotBeUsedStopsNoSave },
        { "a change made without a moment keeps out a save asked before it",
          &SettingsFileOrderTest::aChangeMadeWithoutAMomentKeepsOutASaveAskedBeforeIt },
        { "a global entry changed after the load is no change of a later save",
          &SettingsFileOrderTest::aGlobalEntryChangedAfterTheLoadIsNoChangeOfALaterSave },
        { "a new preset's later saves follow it to the number it ended in",
          &SettingsFileOrderTest::aNewPresetsLaterSavesFollowItToTheNumberItEndedIn },
        { "an editor opened again shows and keeps a newer scale", &SettingsFileOrderTest::anEditorOpenedAgainShowsAndKeepsANewerScale },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts without a data folder, a cache or notices left from the case before.
        ASSERT_TRUE (dataFolder().deleteRecursively());
        ProductSettings::destroySettingsCache();
        // Clears notices left over, so a case checks only its own.
        SettingsFile::takeNotices();
        (this->*c.run)();
        // Waits for queued saves, so none runs into the next case.
        SettingsFile::waitForQueuedSaves();
    }
}

TEST_F (SettingsFileOrderTest, WaitingAndKeptSavesKeepTheNewestChangeAndLeaveNothingBehind)
{
    struct Case
    {
        const char* name;
        void (SettingsFileOrderTest::*run)();
    };

    // Each case pairs a trace name with the scenario member function it runs.
    const std::vector<Case> cases = {
        { "the last of two saves of one entry ends in the file", &SettingsFileOrderTest::theLastOfTwoSavesOfOneEntryEndsInTheFile },
        { "new presets made while the file is held get slots of their own",
          &SettingsFileOrderTest::newPresetsMadeWhileTheFileIsHeldGetSlotsOfTheirOwn },
        { "a new preset whose waiting saves all fail leaves the list",
          &SettingsFileOrderTest::aNewPresetWhoseWaitingSavesAllFailLeavesTheList },
        { "a kept save never undoes a newer change", &SettingsFileOrderTest::aKeptSaveNeverUndoesANewerChange },
        { "a kept file is made once", &SettingsFileOrderTest::aKeptFileIsMadeOnce },
        { "kept saves are checked as live saves are", &SettingsFileOrderTest::keptSavesAreCheckedAsLiveSavesAre },
        { "short writes fail, leftovers are told or removed", &SettingsFileOrderTest::shortWritesFailAndLeftoversAreToldOrRemoved },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts without a data folder, a cache or notices left from the case before.
        ASSERT_TRUE (dataFolder().deleteRecursively());
        ProductSettings::destroySettingsCache();
        SettingsFile::takeNotices();
        (this->*c.run)();
        SettingsFile::waitForQueuedSaves();
    }
}

// A global save writes every entry of its list, most as they were: while it
// waits, another process changes one of the others. Its change stays, the
// waiting save's own change goes in beside it, and nothing is told.
TEST_F (SettingsFileOrderTest, AWaitingGlobalSaveLeavesAnotherProcesssNewerEntryWithoutAWord)
{
    const auto global = dataFolder().getChildFile ("global.conf");
    ASSERT_TRUE (dataFolder().createDirectory().wasOk());
    // The file starts with sliderMode velocity and mouseSensitivity 100.
    ASSERT_TRUE (global.replaceWithText ("<Velkorin><sliderMode>velocity</sliderMode><mouseSensitivity>100</mouseSensitivity></Velkorin>"));
    const auto changed = home.getFolder().getChildFile ("changed.conf");
    // The replacement another program will put in place: sliderMode changed to linear.
    ASSERT_TRUE (changed.replaceWithText ("<Velkorin><sliderMode>linear</sliderMode><mouseSensitivity>100</mouseSensitivity></Velkorin>"));

    // Holds the file, replaces it (as another program's save) when told to, and holds on.
    const auto flag = home.getFolder().getChildFile ("keep-holding");
    const auto go = home.getFolder().getChildFile ("go");
    ASSERT_TRUE (flag.create().wasOk());
    juce::ChildProcess other;
    // Under the lock, the script waits for go ($1), copies changed.conf ($2) over global.conf ($3)
    // by rename, prints "changed", then holds the lock until the flag ($0) is deleted.
    ASSERT_TRUE (other.start (juce::StringArray { "flock", SettingsFile::getLockFile (global).getFullPathName(), "sh", "-c",
                                                  "echo held; while [ ! -e \"$1\" ]; do sleep 0.02; done; cp \"$2\" \"$3.new\"; "
                                                  "mv \"$3.new\" \"$3\"; echo changed; while [ -e \"$0\" ]; do sleep 0.02; done",
                                                  flag.getFullPathName(), go.getFullPathName(), changed.getFullPathName(),
                                                  global.getFullPathName() }));
    char buffer[16] = {};
    // Waits for the five bytes of "held" plus newline, so the lock is taken before the save is
    // asked.
    ASSERT_EQ (other.readProcessOutput (buffer, 5), 5);

    ParamList list (2);
    list.setParameter (0, new DiscreteParameter ("sliderMode", {}, {}, 0, 1, 0, "velocity|linear", 0));
    // The list's own change is mouseSensitivity at 150; sliderMode stays velocity, the file's old
    // value.
    list.setParameter (1, new DiscreteParameter ("mouseSensitivity", {}, {}, 1, 200, 150, {}, 0));
    // Queued, because the other process holds the lock.
    EXPECT_EQ (list.saveInBackgroundIfBusy ("global.conf", "The setting could not be saved"), SettingsFile::Outcome::queued);

    ASSERT_TRUE (go.create().wasOk());
    // Waits for "changed" plus newline, so the file is replaced before the waiting save runs.
    ASSERT_EQ (other.readProcessOutput (buffer, 8), 8);
    ASSERT_TRUE (flag.deleteFile());
    ASSERT_TRUE (other.waitForProcessToFinish (60000));
    // Waits until the queued save has run after the lock was dropped.
    SettingsFile::waitForQueuedSaves();

    const auto document = juce::XmlDocument::parse (global);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getChildElementAllSubText ("sliderMode", {}), "linear");
    EXPECT_EQ (document->getChildElementAllSubText ("mouseSensitivity", {}), "150");
    // The other entry was taken silently, with no notice.
    EXPECT_TRUE (SettingsFile::takeNotices().isEmpty());
}

// Keys another process churned through, or a settings file deleted: the
// moments of entries the file no longer holds go with the next save.
TEST_F (SettingsFileOrderTest, TheMomentsOfEntriesGoneFromTheFileGoWithTheNextSave)
{
    emptyProductFile();
    ASSERT_EQ (savePreset (1000, "Kept"), SettingsFile::Outcome::saved);
    const auto moments = dataFolder().getChildFile (".VLK Brisemont.conf.moments");
    auto document = juce::XmlDocument::parse (moments);
    ASSERT_NE (document, nullptr);
    // One save has been made, so the moments file holds one entry.
    ASSERT_EQ (document->getNumChildElements(), 1);

    // Three made-up entries whose keys name nothing the file holds, in the moments file's own
    // format.
    for (const auto* key : { "preset 1009", "setting\nchurned\nx", "no entry's key" })
    {
        auto* entry = document->createNewChildElement ("entry");
        entry->setAttribute ("key", key);
        entry->setAttribute ("asked", "1700000000000000.1");
        entry->setAttribute ("hash", "0123456789abcdef");
    }

    // Writes the padded moments file back, so the next save has to prune it.
    ASSERT_TRUE (document->writeTo (moments));
    ASSERT_EQ (savePreset (1001, "Other"), SettingsFile::Outcome::saved);

    document = juce::XmlDocument::parse (moments);
    ASSERT_NE (document, nullptr);
    juce::StringArray keys;

    for (const auto* entry : document->getChildIterator())
        keys.add (entry->getStringAttribute ("key"));

    keys.sort (false);
    // Only the two presets really in the file keep their moments after the next save.
    EXPECT_EQ (keys.joinIntoString ("|"), "preset 1000|preset 1001");

    // The file deleted: only what the next save writes has a moment.
    ASSERT_TRUE (productFile().deleteFile());
    // The product file was deleted, so this save makes it anew.
    ASSERT_EQ (savePreset (1002, "Alone"), SettingsFile::Outcome::saved);
    document = juce::XmlDocument::parse (moments);
    ASSERT_NE (document, nullptr);
    // Only the key of the save just written is left.
    ASSERT_EQ (document->getNumChildElements(), 1);
    EXPECT_EQ (document->getChildElement (0)->getStringAttribute ("key"), "preset 1002");
}
