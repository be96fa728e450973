/*
 * Tests GlobalParamList and ParamList inside a temporary home: the data folder's paths, a first
 * start's defaults and random id, entries read ignoring case and clamped, unknown XML and hand
 * edits kept on save, unreadable files set aside with one notice, the stored modification time,
 * the hidden moments file, concurrent saves, parameter ownership and a linked file. The fixture
 * redirects the application data folder, and every file the tests touch lies below it. takeNotices
 * is a static call, so a test drains it before it counts notices.
 */
#include "core/parameters/DataFolder.h"
#include "core/parameters/GlobalParamList.h"
#include "core/parameters/SettingsFile.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    // Child tags in the order a fresh file holds them; the first six line up with the defaults
    // array below, and "id" comes last.
    const char* const entryKeys[] = { "sliderMode", "mouseSensitivity", "useOpenGL", "checkForUpdate",
                                      "showUpdateNotifications", "cacheAnalyzedAudioFiles", "id" };

    class GlobalParamListTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A fatal failure in SetUp keeps the test body from running, so no test writes while
            // the real folder is in use.
            ASSERT_TRUE (home.redirectsApplicationData()) << "refusing to touch the real home folder";
        }

        // Every expected path is built from this folder, "Velkorin" under the redirected config
        // folder.
        juce::File dataFolder() const { return home.getConfigFolder().getChildFile ("Velkorin"); }
        juce::File globalFile() const { return dataFolder().getChildFile ("global.conf"); }

        // ASSERT in a void helper returns only from the helper, so the calling test goes on after
        // a failed write.
        void writeGlobalFile (const juce::String& text) const
        {
            ASSERT_TRUE (dataFolder().createDirectory().wasOk());
            ASSERT_TRUE (globalFile().replaceWithText (text));
        }

        std::unique_ptr<juce::XmlElement> readGlobalFile() const
        {
            // Yields nullptr for an empty or broken file; callers check it before use.
            return juce::XmlDocument::parse (globalFile().loadFileAsString());
        }

        // Matches the tag ignoring case, as the loader reads it; "<missing>" is not a value any
        // test expects, so an absent entry fails its comparison.
        static juce::String textOf (const juce::XmlElement& root, const juce::String& key)
        {
            for (auto* child : root.getChildIterator())
                if (child->getTagName().equalsIgnoreCase (key))
                    return child->getAllSubText();

            return "<missing>";
        }

        TempHome home;
    };
}

TEST_F (GlobalParamListTest, DataFolderPathsFollowTheApplicationDataFolder)
{
    // An empty name gives the data folder itself.
    EXPECT_EQ (getDataFolderFile ({}), dataFolder().getFullPathName());
    EXPECT_EQ (getDataFolderFile ("global.conf"), globalFile().getFullPathName());
    EXPECT_FALSE (dataFolder().exists()); // pure path arithmetic
}

TEST_F (GlobalParamListTest, FirstStartWritesTheDefaultsAndARandomId)
{
    // Nothing exists yet, so initialise must create the folders as well as the file.
    ASSERT_FALSE (home.getConfigFolder().exists());

    GlobalParamList list;
    list.initialise();

    ASSERT_TRUE (globalFile().existsAsFile());
    EXPECT_EQ (list.fileName, "global.conf");
    EXPECT_EQ (list.filePath, globalFile().getFullPathName());

    const auto text = globalFile().loadFileAsString();
    // The file starts with the XML declaration and uses CRLF line ends.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_TRUE (text.contains ("\r\n<Velkorin>\r\n")) << text;

    const auto root = readGlobalFile();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Velkorin");
    // Six settings plus the id.
    ASSERT_EQ (root->getNumChildElements(), 7);

    // Lines up with entryKeys[0..5]: "velocity" for sliderMode, "100" for mouseSensitivity and
    // "no" for the four yes/no entries.
    const char* const defaults[] = { "velocity", "100", "no", "no", "no", "no" };

    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (entryKeys[i]);
        EXPECT_EQ (root->getChildElement (i)->getTagName(), entryKeys[i]);
        EXPECT_EQ (root->getChildElement (i)->getAllSubText(), defaults[i]);
    }

    const auto idText = textOf (*root, "id");
    EXPECT_TRUE (idText.containsOnly ("0123456789")) << idText;
    EXPECT_GE (idText.getLargeIntValue(), 0);
    // The id is a decimal number below 100000000, so at most eight digits.
    EXPECT_LT (idText.getLargeIntValue(), 100000000);
    // The id written is the same number the parameter holds.
    EXPECT_EQ (idText, juce::String (list.getParameter (GlobalParamList::id)->getIntValue()));

    // Milliseconds of the file's status; JUCE's own time agrees to the second.
    EXPECT_GT (list.lastModifiedMs, 0);
    EXPECT_EQ (list.lastModifiedMs / 1000, globalFile().getLastModificationTime().toMilliseconds() / 1000);
    // Exact to the millisecond when compared with the static helper.
    EXPECT_EQ (list.lastModifiedMs, GlobalParamList::getFileModificationMs (list.filePath));
}

TEST_F (GlobalParamListTest, SecondStartReadsTheSameIdBack)
{
    GlobalParamList first;
    first.initialise();
    const auto id = first.getParameter (GlobalParamList::id)->getText();

    // Each later start reads the stored id instead of drawing a new one.
    for (int start = 0; start < 5; ++start)
    {
        GlobalParamList next;
        next.initialise();
        EXPECT_EQ (next.getParameter (GlobalParamList::id)->getText(), id);
    }
}

TEST_F (GlobalParamListTest, EntriesAreReadIgnoringCaseAndClamped)
{
    // A tag and value in other case, an out-of-range 500, a non-boolean "abc", "Yes", and no
    // showUpdateNotifications or cacheAnalyzedAudioFiles entry.
    writeGlobalFile ("<Velkorin><SLIDERMODE>LINEAR</SLIDERMODE><mouseSensitivity>500</mouseSensitivity>"
                     "<useOpenGL>abc</useOpenGL><checkForUpdate>Yes</checkForUpdate><id>87654321</id></Velkorin>");

    GlobalParamList list;
    list.initialise();

    // "LINEAR" is read as the second choice, 1, after "velocity".
    EXPECT_EQ (list.getParameter (GlobalParamList::sliderMode)->getIntValue(), 1);
    // 500 is clamped to 200, the top of the range.
    EXPECT_EQ (list.getParameter (GlobalParamList::mouseSensitivity)->getIntValue(), 200);
    // "abc" is no yes/no value and leaves 0.
    EXPECT_EQ (list.getParameter (GlobalParamList::useOpenGL)->getIntValue(), 0);
    // "Yes" counts as yes whatever its case.
    EXPECT_EQ (list.getParameter (GlobalParamList::checkForUpdate)->getIntValue(), 1);
    // A missing entry keeps its default, 0.
    EXPECT_EQ (list.getParameter (GlobalParamList::showUpdateNotifications)->getIntValue(), 0);
    EXPECT_EQ (list.getParameter (GlobalParamList::id)->getText(), "87654321");

    // Loading tells the consumers, like any other write.
    EXPECT_TRUE (list.getParameter (GlobalParamList::sliderMode)->isChanged (ParameterChanges::PendingEditor));

    // A file lacking entries gets them only at the next save.
    EXPECT_EQ (readGlobalFile()->getNumChildElements(), 5);
}

TEST_F (GlobalParamListTest, SavingKeepsUnknownChildrenAndHandEdits)
{
    // A lowercase root with a version attribute, a SliderMode with an attribute and a child
    // element, an unknown element, and no XML encoding.
    writeGlobalFile ("<?xml version=\"1.0\"?>\n"
                     "<velkorin version=\"7\">\n"
                     "  <SliderMode note=\"mine\">linear<sub>kept</sub></SliderMode>\n"
                     "  <custom a=\"1\">text of my own</custom>\n"
                     "  <mouseSensitivity>150</mouseSensitivity>\n"
                     "</velkorin>\n");

    GlobalParamList list;
    list.initialise();
    EXPECT_EQ (list.getParameter (GlobalParamList::mouseSensitivity)->getIntValue(), 150);

    list.getParameter (GlobalParamList::useOpenGL)->setValue (true, 1.0);
    list.getParameter (GlobalParamList::sliderMode)->setValue (true, 0.0);
    ASSERT_TRUE (list.save());

    const auto root = readGlobalFile();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "velkorin");
    EXPECT_EQ (root->getStringAttribute ("version"), "7");
    // The appended five are the keys the file lacked, in entryKeys order: useOpenGL,
    // checkForUpdate, showUpdateNotifications, cacheAnalyzedAudioFiles and id.
    ASSERT_EQ (root->getNumChildElements(), 8); // 3 existing, 5 appended

    auto* slider = root->getChildElement (0);
    EXPECT_EQ (slider->getTagName(), "SliderMode"); // updated in place, not duplicated
    EXPECT_EQ (slider->getStringAttribute ("note"), "mine");
    ASSERT_NE (slider->getChildByName ("sub"), nullptr);
    EXPECT_EQ (slider->getChildByName ("sub")->getAllSubText(), "kept");
    // The old text "linear" is replaced and "velocity" follows the kept child element, so the
    // joined text reads "keptvelocity".
    EXPECT_EQ (slider->getAllSubText(), "keptvelocity");

    auto* custom = root->getChildElement (1);
    EXPECT_EQ (custom->getTagName(), "custom");
    EXPECT_EQ (custom->getStringAttribute ("a"), "1");
    EXPECT_EQ (custom->getAllSubText(), "text of my own");

    // mouseSensitivity was not changed and keeps the hand-written 150.
    EXPECT_EQ (root->getChildElement (2)->getAllSubText(), "150");
    EXPECT_EQ (root->getChildElement (3)->getTagName(), "useOpenGL");
    // Yes/no entries are written as "yes" and "no".
    EXPECT_EQ (root->getChildElement (3)->getAllSubText(), "yes");
    EXPECT_EQ (root->getChildElement (7)->getTagName(), "id");
}

TEST_F (GlobalParamListTest, ForeignOrBrokenFilesAreIgnoredOnLoadAndKeptAsideOnSave)
{
    struct Case
    {
        const char* name;
        const char* content;
    };
    // Three files the loader cannot use: XML under another root, text that is not XML, and an
    // empty file.
    const Case cases[] = {
        { "another root", "<Other><sliderMode>linear</sliderMode><keep/></Other>" },
        { "not XML", "sliderMode = linear <<<" },
        { "empty", "" },
    };

    // Drains notices left by earlier tests in this process, so the counts below are this test's
    // own.
    SettingsFile::takeNotices();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeGlobalFile (c.content);

        GlobalParamList list;
        list.initialise();
        // Nothing is taken from these files: sliderMode stays 0, the velocity default.
        EXPECT_EQ (list.getParameter (GlobalParamList::sliderMode)->getIntValue(), 0);
        // Loading neither rewrites nor sets aside the file; that waits for a save.
        EXPECT_EQ (globalFile().loadFileAsString(), c.content); // left as it is
        EXPECT_TRUE (SettingsFile::takeNotices().isEmpty());

        list.getParameter (GlobalParamList::mouseSensitivity)->setValue (true, 150.0);
        ASSERT_TRUE (list.save());
        const auto root = readGlobalFile();
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getTagName(), "Velkorin");
        // The save writes a fresh Velkorin document with all seven entries; the foreign root and
        // its keep child are not carried over.
        EXPECT_EQ (root->getNumChildElements(), 7);
        EXPECT_EQ (textOf (*root, "sliderMode"), "velocity");
        EXPECT_EQ (textOf (*root, "mouseSensitivity"), "150");

        // What the user had is kept under a dated name, and the user is told once.
        const auto kept = dataFolder().findChildFiles (juce::File::findFiles, false, "global.conf.*.unreadable");
        // The * stands for the date part of the name; one copy per case, since the previous case's
        // copy is deleted at the end of the loop.
        ASSERT_EQ (kept.size(), 1);
        EXPECT_EQ (kept[0].loadFileAsString(), c.content);
        const auto notices = SettingsFile::takeNotices();
        ASSERT_EQ (notices.size(), 1);
        EXPECT_TRUE (notices[0].contains (kept[0].getFileName()));

        // A later save of the mended file keeps nothing more and says nothing.
        ASSERT_TRUE (list.save());
        EXPECT_EQ (dataFolder().findChildFiles (juce::File::findFiles, false, "global.conf.*.unreadable").size(), 1);
        EXPECT_TRUE (SettingsFile::takeNotices().isEmpty());
        // Removed so that the next case again finds exactly one copy.
        ASSERT_TRUE (kept[0].deleteFile());
    }
}

TEST_F (GlobalParamListTest, SaveFailsWithoutADataFolderAndKeepsTheOldTime)
{
    GlobalParamList list;
    list.initialise();
    const auto before = list.lastModifiedMs;

    // A file where the data folder should be: the folder cannot be created.
    ASSERT_TRUE (dataFolder().deleteRecursively());
    ASSERT_TRUE (dataFolder().replaceWithText ("in the way"));

    // The data folder's path is a file, so the save fails, the stored time stays as it was and the
    // file in the way is left untouched.
    EXPECT_FALSE (list.save());
    EXPECT_EQ (list.lastModifiedMs, before);
    EXPECT_EQ (dataFolder().loadFileAsString(), "in the way");
}

TEST_F (GlobalParamListTest, SaveUpdatesTheModificationTime)
{
    GlobalParamList list;
    list.initialise();

    // Pretend the file is older, then save again.
    ASSERT_TRUE (globalFile().setLastModificationTime (juce::Time (2001, 0, 1, 0, 0)));
    // The stored time is reread after backdating, so the save must move it forward.
    list.lastModifiedMs = GlobalParamList::getFileModificationMs (list.filePath);
    const auto old = list.lastModifiedMs;

    ASSERT_TRUE (list.save());
    EXPECT_GT (list.lastModifiedMs, old);
    EXPECT_EQ (list.lastModifiedMs, GlobalParamList::getFileModificationMs (list.filePath));
    // A path with no file gives 0 rather than an error.
    EXPECT_EQ (GlobalParamList::getFileModificationMs (home.getFolder().getChildFile ("none").getFullPathName()), 0);
}

// An entry set back to the value the file holds is still a change of the
// save (it must come after any change asked before it), yet the file has
// nothing new: only the moment is written, and only that entry's.
TEST_F (GlobalParamListTest, AnEntrySetToTheFilesValueWritesOnlyItsMoment)
{
    GlobalParamList list;
    list.initialise();
    ASSERT_TRUE (globalFile().setLastModificationTime (juce::Time (2001, 0, 1, 0, 0)));
    const auto old = GlobalParamList::getFileModificationMs (list.filePath);
    const auto bytes = globalFile().loadFileAsString();

    // 100 is the value the first start wrote, so the file's content does not change.
    list.getParameter (GlobalParamList::mouseSensitivity)->setValue (true, 100.0);
    ASSERT_TRUE (list.save());

    // Neither the file's time nor its bytes move.
    EXPECT_EQ (GlobalParamList::getFileModificationMs (list.filePath), old);
    EXPECT_EQ (globalFile().loadFileAsString(), bytes);

    // The moments are kept in a hidden XML file beside the settings, one child per entry with a
    // "key" attribute; only mouseSensitivity's is there.
    const auto moments = juce::XmlDocument::parse (dataFolder().getChildFile (".global.conf.moments"));
    ASSERT_NE (moments, nullptr);
    ASSERT_EQ (moments->getNumChildElements(), 1);
    EXPECT_TRUE (moments->getChildElement (0)->getStringAttribute ("key").equalsIgnoreCase ("mouseSensitivity"));
}

// Several instances and products write "global.conf" without a lock between
// them; a reader must only ever see a whole document.
TEST_F (GlobalParamListTest, ConcurrentSavesNeverShowAHalfWrittenFile)
{
    // Two lists stand for two instances writing the same file.
    GlobalParamList a, b;
    a.initialise();
    b.initialise();

    std::atomic<bool> writing { true };
    std::atomic<int> badReads { 0 };
    std::atomic<int> reads { 0 };

    std::thread reader ([&]
                        {
        while (writing.load())
        {
            const auto root = juce::XmlDocument::parse (globalFile().loadFileAsString());

            // A read that does not parse, has another root or lacks an entry counts as bad.
            if (root == nullptr || root->getTagName() != "Velkorin" || root->getNumChildElements() != 7)
                ++badReads;

            ++reads;
        } });

    auto writer = [] (GlobalParamList& list, int rounds)
    {
        for (int i = 0; i < rounds; ++i)
        {
            // 1 + i % 200 steps through 1 to 200, so each save carries a value that differs from
            // the last.
            list.getParameter (GlobalParamList::mouseSensitivity)->setValue (true, 1.0 + (i % 200));
            list.save();
        }
    };

    std::thread writerA (writer, std::ref (a), 150);
    std::thread writerB (writer, std::ref (b), 150);
    writerA.join();
    writerB.join();
    SettingsFile::waitForQueuedSaves(); // saves that found the other writer's lock held
    // The reader stops only after the queued saves have ended, so their writes are read too.
    writing = false;
    reader.join();

    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (badReads.load(), 0);

    // No temporary file is left behind: only the file, its hidden lock file
    // and the hidden moments of its entries.
    EXPECT_EQ (dataFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // One visible file, three in all with the two hidden ones.
    EXPECT_EQ (dataFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 3);
    EXPECT_TRUE (dataFolder().getChildFile (".global.conf.moments").existsAsFile());
}

//==============================================================================
namespace
{
    // Logs its name when destroyed, so a test can check which parameters the list deleted and in
    // what order; a null log records nothing. Its range is 0 to 10 with default 3.
    struct CountedParameter : Parameter
    {
        CountedParameter (const juce::String& key, int flags, std::vector<juce::String>* destroyed) :
            Parameter (key, {}, {}, 0, {}, 0.0, 10.0, 3.0, flags), log (destroyed) {}

        ~CountedParameter() override
        {
            if (log != nullptr)
                log->push_back (getName());
        }

        std::vector<juce::String>* log;
    };
}

TEST (ParamList, OwnsItsParametersAndDeletesThemLastFirst)
{
    std::vector<juce::String> destroyed;

    {
        ParamList list (3);
        EXPECT_EQ (list.getCount(), 3);
        // An unset or out-of-range slot gives the shared Parameter::invalid, not nullptr.
        EXPECT_EQ (list.getParameter (1), &Parameter::invalid); // empty slot

        list.setParameter (0, new CountedParameter ("a", 0, &destroyed));
        list.setParameter (1, new CountedParameter ("b", 0, &destroyed));
        list.setParameter (2, new CountedParameter ("c", 0, &destroyed));

        auto* b = list.getParameter (1);
        // Storing the pointer already in the slot must not delete it.
        list.setParameter (1, b); // storing it again keeps it alive
        EXPECT_TRUE (destroyed.empty());
        EXPECT_EQ (list.getParameter (1)->getName(), "b");

        // Replacing a parameter deletes the old one at once.
        list.setParameter (1, new CountedParameter ("b2", 0, &destroyed));
        ASSERT_EQ (destroyed.size(), 1u);
        EXPECT_EQ (destroyed[0], "b");

        CountedParameter outside ("outside", 0, nullptr);
        // Out-of-range indices are ignored, so the stack object outside is never owned or deleted.
        list.setParameter (3, &outside);  // ignored
        list.setParameter (-1, &outside); // ignored

        for (int index : { -1, 3, 1000 })
            EXPECT_EQ (list.getParameter (index), &Parameter::invalid);
    }

    // "b" went when replaced; the rest go when the list ends, from the last slot to the first:
    // "c", "b2", "a".
    const std::vector<juce::String> expected { "b", "c", "b2", "a" };
    EXPECT_EQ (destroyed, expected);
}

// The fixture supplies only the redirected folder; this is a plain ParamList.
TEST_F (GlobalParamListTest, NotSavedParametersAreLeftOutButStillRead)
{
    ParamList list (2);
    list.setParameter (0, new CountedParameter ("hidden", ParameterFlags::NotSaved, nullptr));
    list.setParameter (1, new CountedParameter ("shown", 0, nullptr));

    ASSERT_TRUE (list.saveToFile ("list.conf"));
    auto root = juce::XmlDocument::parse (dataFolder().getChildFile ("list.conf").loadFileAsString());
    ASSERT_NE (root, nullptr);
    // Only "shown" is written, with its default 3.
    EXPECT_EQ (root->getNumChildElements(), 1);
    EXPECT_EQ (textOf (*root, "shown"), "3");

    ASSERT_TRUE (dataFolder().getChildFile ("list.conf").replaceWithText ("<Velkorin><hidden>7</hidden><shown>8</shown></Velkorin>"));
    list.loadFromFile ("list.conf");
    // NotSaved keeps a parameter out of the file but not from loading: the file's 7 is read.
    EXPECT_NEAR (list.getParameter (0)->getValue(), 7.0, 1e-5); // through a float slider position
    EXPECT_NEAR (list.getParameter (1)->getValue(), 8.0, 1e-5);

    // An empty file name makes the save fail.
    EXPECT_FALSE (list.saveToFile ({}));
}

// Users keep "global.conf" in a synced folder and link it. When the file it
// names cannot be read, a copy is kept beside that file and the new settings
// go through the link, which stays a link.
TEST_F (GlobalParamListTest, AnUnreadableFileBehindALinkIsCopiedAsideAndTheLinkKept)
{
    // The real file lies in a folder outside the data folder; the data folder's global.conf is a
    // link to it.
    const auto synced = home.getFolder().getChildFile ("synced");
    const auto target = synced.getChildFile ("global.conf");
    ASSERT_TRUE (synced.createDirectory().wasOk());
    ASSERT_TRUE (target.replaceWithText ("not a settings file <<<"));
    ASSERT_TRUE (dataFolder().createDirectory().wasOk());
    ASSERT_TRUE (target.createSymbolicLink (globalFile(), false));
    SettingsFile::takeNotices();

    GlobalParamList list;
    list.initialise();
    list.getParameter (GlobalParamList::mouseSensitivity)->setValue (true, 120.0);
    ASSERT_TRUE (list.save());

    EXPECT_TRUE (globalFile().isSymbolicLink());
    // The link still names the same file in the synced folder.
    EXPECT_EQ (globalFile().getLinkedTarget(), target);
    const auto root = readGlobalFile();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (textOf (*root, "mouseSensitivity"), "120");

    // The copy lies beside the link's target, not in the data folder.
    const auto kept = synced.findChildFiles (juce::File::findFiles, false, "global.conf.*.unreadable");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_EQ (kept[0].loadFileAsString(), "not a settings file <<<");
    // One notice for the one copy kept.
    EXPECT_EQ (SettingsFile::takeNotices().size(), 1);

    // Later saves go through the same link without a word.
    ASSERT_TRUE (list.save());
    EXPECT_TRUE (globalFile().isSymbolicLink());
    EXPECT_TRUE (SettingsFile::takeNotices().isEmpty());
}
