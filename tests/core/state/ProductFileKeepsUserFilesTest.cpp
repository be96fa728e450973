#include "StateTestSupport.h"

#include "core/parameters/SettingsFile.h"
#include "core/parameters/SettingsFileReader.h"
#include "core/state/StateManager.h"

#include <unistd.h>

#include <memory>
#include <string>

using namespace StateTest;

// What an instance does to the user's product file: nothing when nothing in
// it changes, and otherwise only the change, through a link to the file it
// names; a path that is no file is left alone and the user is told once.
namespace
{
    class ProductFileKeepsUserFilesTest : public ProductFileFixture
    {
    protected:
        void SetUp() override
        {
            ProductFileFixture::SetUp();
            SettingsFile::takeNotices();
        }

        // What constructing a processor does with the file: presets read,
        // default settings ensured, tick lists installed and stored.
        std::unique_ptr<StateManager> instantiate() const
        {
            auto manager = std::make_unique<StateManager> (makeSetUpManager().release(), fileName);
            juce::String value;

            if (! manager->getSetting ("rendering", "always_highest_quality", {}, value))
                manager->setSetting ("rendering", "always_highest_quality", "no");

            manager->setParameterTicks (threshold, "-40,-20,0", true);
            manager->saveParameterTicks();
            return manager;
        }

        // The last instance going releases the cache; the reader's memory stays.
        std::unique_ptr<StateManager> instantiateAfresh() const
        {
            ProductSettings::destroySettingsCache();
            return instantiate();
        }

        static std::string bytesOf (const juce::File& file)
        {
            juce::MemoryBlock block;
            file.loadFileAsData (block);
            return { static_cast<const char*> (block.getData()), block.getSize() };
        }

        static bool makeLink (const juce::File& link, const juce::String& target)
        {
            return ::symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
        }

        bool saveUserPreset (StateManager& manager, int slot, const juce::String& name) const
        {
            return manager.storePreset (slot, name);
        }
    };
}

TEST_F (ProductFileKeepsUserFilesTest, FurtherInstancesNeitherParseNorRewriteAnUnchangedFile)
{
    instantiate();
    ASSERT_TRUE (productFile().existsAsFile());
    const auto identity = fileIdentity();
    const auto bytes = bytesOf (productFile());
    const auto parses = SettingsFileReader::getParseCount();

    for (int i = 0; i < 3; ++i)
        instantiateAfresh();

    EXPECT_EQ (fileIdentity(), identity);
    EXPECT_EQ (bytesOf (productFile()), bytes);
    EXPECT_EQ (SettingsFileReader::getParseCount(), parses);
}

TEST_F (ProductFileKeepsUserFilesTest, WritesChangeOnlyWhatChangedAndKeepBytesThatAreNotUtf8)
{
    // A hand-formatted file with a preset name in Latin-1 and a comment.
    const std::string original = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<!-- kept by hand -->\n"
                                 "<Velkorin>\n"
                                 "\t<presets>\n"
                                 "\t\t<preset _No_=\"1000\" _Name_=\"Caf\xe9 cr\xe8me\" thresholdParam=\"-20.0\"/>\n"
                                 "\t\t<preset _No_=\"5000\" _Name_=\"Far away\"   thresholdParam='-1.0' />\n"
                                 "\t</presets>\n"
                                 "</Velkorin>\n";
    writeProductFile ({});
    ASSERT_TRUE (productFile().replaceWithData (original.data(), original.size()));

    {
        auto manager = instantiate();
        ASSERT_TRUE (saveUserPreset (*manager, 4, "Second"));
    }

    const auto bytes = bytesOf (productFile());
    const auto kept = original.substr (original.find ("<!--"), original.find ("\t</presets>") - original.find ("<!--"));
    EXPECT_NE (bytes.find (kept), std::string::npos) << bytes;

    // The additions are all there and the file reads as before.
    const auto document = readProductFile();
    ASSERT_NE (document, nullptr);
    EXPECT_NE (document->getChildByName ("snap"), nullptr);
    EXPECT_EQ (document->getChildByName ("rendering")->getStringAttribute ("always_highest_quality"), "no");
    ASSERT_NE (document->getChildByName ("presets")->getChildByAttribute ("_No_", "1001"), nullptr);
    EXPECT_EQ (document->getChildByName ("presets")->getChildByAttribute ("_No_", "1001")->getStringAttribute ("_Name_"), "Second");
    EXPECT_EQ (document->getChildByName ("presets")->getNumChildElements(), 3);

    // Overwriting a preset rewrites that preset alone.
    {
        auto manager = instantiateAfresh();
        ASSERT_TRUE (manager->savePresetToFile (4));
    }

    EXPECT_NE (bytesOf (productFile()).find (kept), std::string::npos);
}

TEST_F (ProductFileKeepsUserFilesTest, ALinkedFileIsWrittenThroughTheLink)
{
    // Users keep their settings in a synced folder and link them; links may chain.
    const auto synced = home.getFolder().getChildFile ("Synced");
    ASSERT_TRUE (synced.createDirectory().wasOk());
    const auto real = synced.getChildFile ("brisemont.conf");
    ASSERT_TRUE (real.replaceWithText ("<Velkorin><presets/></Velkorin>"));
    ASSERT_TRUE (dataFolder().createDirectory().wasOk());
    const auto middle = synced.getChildFile ("current.conf");
    ASSERT_TRUE (makeLink (middle, "brisemont.conf"));
    ASSERT_TRUE (makeLink (productFile(), middle.getFullPathName()));

    {
        auto manager = instantiate();
        ASSERT_TRUE (saveUserPreset (*manager, 3, "Synced"));
        ASSERT_TRUE (manager->setSetting ("ui_scale", "scale", "1.50"));
    }

    EXPECT_TRUE (productFile().isSymbolicLink());
    EXPECT_TRUE (middle.isSymbolicLink());
    const auto document = juce::XmlDocument::parse (real);
    ASSERT_NE (document, nullptr);
    EXPECT_NE (document->getChildByName ("presets")->getChildByAttribute ("_Name_", "Synced"), nullptr);
    EXPECT_EQ (document->getChildByName ("ui_scale")->getStringAttribute ("scale"), "1.50");
    EXPECT_NE (document->getChildByName ("snap"), nullptr);

    // Nothing but the links and their lock files beside them.
    for (const auto& f : dataFolder().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
        EXPECT_TRUE (f == productFile() || f.getFileName().endsWith (".lock")) << f.getFullPathName();
}

TEST_F (ProductFileKeepsUserFilesTest, APathThatIsNoFileIsLeftAloneAndTheUserToldOnce)
{
    struct Case
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
        std::function<bool (const juce::File&)> stillThere;
    };

    const auto isLink = [] (const juce::File& f)
    { return f.isSymbolicLink(); };
    const std::vector<Case> cases = {
        { "dangling link", [] (const juce::File& f)
          { return makeLink (f, "/nonexistent/brisemont.conf"); },
          isLink },
        { "link loop", [] (const juce::File& f)
          { return makeLink (f, f.getFileName()); },
          isLink },
        { "folder", [] (const juce::File& f)
          { return f.createDirectory().wasOk(); },
          [] (const juce::File& f)
          { return f.isDirectory() && ! f.isSymbolicLink(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempHome caseHome;
        ProductSettings::destroySettingsCache();
        ASSERT_TRUE (caseHome.redirectsApplicationData());
        const auto folder = caseHome.getConfigFolder().getChildFile ("Velkorin");
        const auto file = folder.getChildFile (fileName);
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ASSERT_TRUE (c.make (file));

        for (int i = 0; i < 2; ++i)
        {
            auto manager = instantiateAfresh();
            juce::String value;
            EXPECT_FALSE (manager->setSetting ("ui_scale", "scale", "1.25"));
            EXPECT_FALSE (saveUserPreset (*manager, 3, "Mine"));
            // The instance keeps its values; the list shows what the file
            // holds, so no preset it never held.
            EXPECT_FALSE (manager->getParamManager()->presets[3].used);
        }

        EXPECT_TRUE (c.stillThere (file));
        EXPECT_EQ (SettingsFile::takeNotices().size(), 1);
        ProductSettings::destroySettingsCache();
    }
}

// The lock file sits in the user's folder too. It is never followed through a
// link (that could make the product create files anywhere) and only used when
// it is a plain file; otherwise nothing is written, and the user learns which
// file is in the way.
TEST_F (ProductFileKeepsUserFilesTest, ALockFileThatIsNoPlainFileStopsSavesAndIsNamed)
{
    struct Case
    {
        const char* name;
        std::function<bool (const juce::File& lock, const juce::File& elsewhere)> make;
    };

    const std::vector<Case> cases = {
        { "folder", [] (const juce::File& lock, const juce::File&)
          { return lock.createDirectory().wasOk(); } },
        { "dangling link", [] (const juce::File& lock, const juce::File& elsewhere)
          { return makeLink (lock, elsewhere.getFullPathName()); } },
        { "link to a file", [] (const juce::File& lock, const juce::File& elsewhere)
          { return elsewhere.create().wasOk() && makeLink (lock, elsewhere.getFullPathName()); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempHome caseHome;
        ProductSettings::destroySettingsCache();
        ASSERT_TRUE (caseHome.redirectsApplicationData());
        const auto folder = caseHome.getConfigFolder().getChildFile ("Velkorin");
        const auto file = folder.getChildFile (fileName);
        const auto lock = SettingsFile::getLockFile (file);
        const auto elsewhere = caseHome.getFolder().getChildFile ("elsewhere.lock");
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText ("<Velkorin><presets/></Velkorin>"));
        ASSERT_TRUE (c.make (lock, elsewhere));
        const bool elsewhereExisted = elsewhere.existsAsFile();
        SettingsFile::takeNotices();

        auto manager = instantiateAfresh();
        EXPECT_FALSE (manager->setSetting ("ui_scale", "scale", "1.25"));
        EXPECT_FALSE (saveUserPreset (*manager, 3, "Mine"));
        EXPECT_FALSE (manager->getParamManager()->presets[3].used);

        EXPECT_EQ (file.loadFileAsString(), "<Velkorin><presets/></Velkorin>");
        EXPECT_EQ (elsewhere.existsAsFile(), elsewhereExisted) << "a link was followed";

        // The new instance's own writes were left for later; each save that
        // failed is told, naming the lock file.
        const auto notices = SettingsFile::takeNotices();
        ASSERT_GE (notices.size(), 2);

        for (const auto& notice : notices)
            EXPECT_TRUE (notice.contains (lock.getFullPathName())) << notice;

        ProductSettings::destroySettingsCache();
    }
}

// flock needs no more than a read-only descriptor: a lock file left owned by
// another user (one run with sudo) does not stop the saves.
TEST_F (ProductFileKeepsUserFilesTest, ALockFileThatCannotBeWrittenStillLocks)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any file";

    auto manager = instantiateAfresh();
    const auto lock = SettingsFile::getLockFile (productFile());
    ASSERT_TRUE (lock.existsAsFile());
    ASSERT_TRUE (lock.setReadOnly (true));

    EXPECT_TRUE (manager->setSetting ("ui_scale", "scale", "1.5"));
    EXPECT_TRUE (saveUserPreset (*manager, 3, "Mine"));
    EXPECT_TRUE (productFile().loadFileAsString().contains ("Mine"));
}

// A save killed half-way leaves its hidden temporary file; the next save, which
// holds the lock and so knows no save of the file is running, clears them away.
TEST_F (ProductFileKeepsUserFilesTest, TemporaryFilesOfKilledSavesAreRemovedByTheNextSave)
{
    auto manager = instantiateAfresh();
    const auto folder = dataFolder();
    const juce::StringArray leftovers { ".VLK Brisemont_temp1a2b3c4d.conf", ".VLK Brisemont_tempdeadbeef.conf" };
    const juce::StringArray kept { "VLK Brisemont_temp1a2b3c4d.conf", ".VLK Brisemont_tempnothex.conf",
                                   ".global_temp1a2b3c4d.conf.bak", ".VLK Brisemont_temp1a2b3c4d.txt" };

    for (const auto& name : leftovers)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("half"));

    for (const auto& name : kept)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("mine"));

    ASSERT_TRUE (manager->setSetting ("ui_scale", "scale", "1.5"));

    for (const auto& name : leftovers)
        EXPECT_FALSE (folder.getChildFile (name).exists()) << name;

    for (const auto& name : kept)
        EXPECT_TRUE (folder.getChildFile (name).existsAsFile()) << name;
}

// A writer holds a lock on its temporary file until it is in place: a save
// that finds one it cannot lock leaves it alone (it may be another process's,
// half written), and removes it once nobody holds it.
TEST_F (ProductFileKeepsUserFilesTest, ATemporaryFileAnotherWriterHoldsIsNeverRemoved)
{
    auto manager = instantiateAfresh();
    const auto temporary = dataFolder().getChildFile (".VLK Brisemont_temp0badf00d.conf");
    const auto keepHolding = home.getFolder().getChildFile ("keep-holding");
    ASSERT_TRUE (temporary.replaceWithText ("in flight"));
    ASSERT_TRUE (keepHolding.create().wasOk());

    juce::ChildProcess holder;
    ASSERT_TRUE (holder.start (juce::StringArray { "flock", temporary.getFullPathName(), "sh", "-c",
                                                   "echo held; while [ -e \"$0\" ]; do sleep 0.02; done",
                                                   keepHolding.getFullPathName() }));
    char buffer[8] = {};
    ASSERT_EQ (holder.readProcessOutput (buffer, 4), 4);
    ASSERT_EQ (std::string (buffer, 4), "held");

    ASSERT_TRUE (manager->setSetting ("ui_scale", "scale", "1.25"));
    EXPECT_EQ (bytesOf (temporary), "in flight");

    ASSERT_TRUE (keepHolding.deleteFile());
    ASSERT_TRUE (holder.waitForProcessToFinish (60000));
    ASSERT_TRUE (manager->setSetting ("ui_scale", "scale", "1.5"));
    EXPECT_FALSE (temporary.exists());
}
