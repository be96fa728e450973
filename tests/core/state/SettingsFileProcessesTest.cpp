#include "StateTestSupport.h"

#include "core/parameters/SettingsFile.h"

#include <memory>
#include <vector>

using namespace StateTest;

// Saves into the product file and "global.conf" from many processes at once
// (two Standalones, a sandboxing host's plug-in processes): every save must end
// up in the files, also when a multi-megabyte file makes each read-modify-write
// take long enough for the others to land in the middle of it.
namespace
{
    constexpr int processesPerBatch = 4;
    constexpr int roundsPerProcess = 3;
    constexpr int batches = 2;
    constexpr int fillerPresets = 12000; // about 2 MB
    constexpr int fillerEntries = 20000; // about 2 MB

    class SettingsFileProcessesTest : public ProductFileFixture
    {
    protected:
        juce::File globalFile() const { return dataFolder().getChildFile ("global.conf"); }

        void writeLargeFiles() const
        {
            // Numbers far past every slot: kept by the writers, ignored by readers.
            // Built in a stream: appending to a juce::String copies it each time.
            juce::MemoryOutputStream product;
            product << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Velkorin>\r\n<presets>\r\n";

            for (int i = 0; i < fillerPresets; ++i)
                product << "<preset _No_=\"" << (100000 + i) << "\" _Name_=\"Filler " << i
                        << "\" thresholdParam=\"-12.0\" note=\"" << juce::String::repeatedString ("x", 100) << "\"/>\r\n";

            product << "</presets>\r\n</Velkorin>\r\n";
            writeProductFile (product.toString());

            juce::MemoryOutputStream global;
            global << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Velkorin>\r\n";

            for (int i = 0; i < fillerEntries; ++i)
                global << "<otherProduct" << i << ">" << juce::String::repeatedString ("y", 80) << "</otherProduct" << i << ">\r\n";

            global << "</Velkorin>\r\n";
            ASSERT_TRUE (globalFile().replaceWithText (global.toString()));
            ASSERT_GT (productFile().getSize(), 2000000);
            ASSERT_GT (globalFile().getSize(), 2000000);
        }

        void expectEverySaveOfTheBatches (int batchesRun) const;

        static void runBatch (int firstProcess)
        {
            std::vector<std::unique_ptr<juce::ChildProcess>> children;

            for (int i = 0; i < processesPerBatch; ++i)
            {
                auto child = std::make_unique<juce::ChildProcess>();
                ASSERT_TRUE (child->start (juce::StringArray { VLK_SETTINGS_WRITER, juce::String (firstProcess + i),
                                                               juce::String (roundsPerProcess) }));
                children.push_back (std::move (child));
            }

            // Only a guard against a hang; every child ends long before.
            for (auto& child : children)
            {
                ASSERT_TRUE (child->waitForProcessToFinish (300000));
                EXPECT_EQ (child->getExitCode(), 0u) << "a save reported failure: " << child->readAllProcessOutput();
            }
        }
    };
}

void SettingsFileProcessesTest::expectEverySaveOfTheBatches (int batchesRun) const
{
    const auto product = readProductFile();
    const auto global = juce::XmlDocument::parse (globalFile().loadFileAsString());
    ASSERT_NE (product, nullptr);
    ASSERT_NE (global, nullptr);

    const auto* presets = product->getChildByName ("presets");
    const auto* race = product->getChildByName ("race");
    ASSERT_NE (presets, nullptr);
    ASSERT_NE (race, nullptr);
    EXPECT_EQ (presets->getNumChildElements(), fillerPresets + batchesRun * processesPerBatch * roundsPerProcess);

    for (int process = 0; process < batchesRun * processesPerBatch; ++process)
    {
        for (int round = 0; round < roundsPerProcess; ++round)
        {
            const juce::String name = "p" + juce::String (process) + "r" + juce::String (round);
            const auto number = juce::String (1000 + process * roundsPerProcess + round);
            SCOPED_TRACE (name.toStdString());

            EXPECT_EQ (race->getStringAttribute (name), "1");
            EXPECT_NE (global->getChildByName ("g" + name.substring (1)), nullptr);

            const auto* preset = presets->getChildByAttribute ("_No_", number);
            ASSERT_NE (preset, nullptr);
            EXPECT_EQ (preset->getStringAttribute ("_Name_"), name);
            EXPECT_EQ (preset->getStringAttribute ("thresholdParam"), juce::String (-round) + ".0");
        }
    }

    EXPECT_NE (global->getChildByName ("otherProduct" + juce::String (fillerEntries - 1)), nullptr);
}

TEST_F (SettingsFileProcessesTest, ConcurrentSavesFromManyProcessesAllEndUpInTheFiles)
{
    writeLargeFiles();

    for (int batch = 0; batch < batches; ++batch)
    {
        SCOPED_TRACE ("batch " + juce::String (batch).toStdString());
        runBatch (batch * processesPerBatch);
        expectEverySaveOfTheBatches (batch + 1);
    }
}

// A lock file deleted while it is held would let the next writer lock a new
// file of the same name while the holder is still writing: every holder checks
// that the file it locked is still the one at the lock's path, and a write
// whose file another save replaced meanwhile is dropped and done again. The
// lock files go every 2 ms, far more often than any user or tool removes them.
TEST_F (SettingsFileProcessesTest, SavesSurviveLockFilesDeletedWhileHeld)
{
    writeLargeFiles();

    const auto keepDeleting = home.getFolder().getChildFile ("keep-deleting");
    ASSERT_TRUE (keepDeleting.create().wasOk());

    juce::ChildProcess deleter;
    ASSERT_TRUE (deleter.start (juce::StringArray { "sh", "-c", "while [ -e \"$0\" ]; do rm -f \"$1\" \"$2\"; sleep 0.002; done",
                                                    keepDeleting.getFullPathName(),
                                                    SettingsFile::getLockFile (productFile()).getFullPathName(),
                                                    SettingsFile::getLockFile (globalFile()).getFullPathName() }));

    runBatch (0);

    ASSERT_TRUE (keepDeleting.deleteFile());
    ASSERT_TRUE (deleter.waitForProcessToFinish (60000));
    expectEverySaveOfTheBatches (1);
}

// A host that closes right after the user saved, while another process holds
// the product file: the program ends within the short bound, the save is kept
// beside the file, and the next instance (here: the next process) writes it in
// and says so.
TEST_F (SettingsFileProcessesTest, ASaveQueuedAtTheEndIsKeptAndTakenInByTheNextInstance)
{
    writeProductFile ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Velkorin>\r\n<presets/>\r\n</Velkorin>\r\n");
    const auto keepHolding = home.getFolder().getChildFile ("keep-holding");
    ASSERT_TRUE (keepHolding.create().wasOk());

    juce::ChildProcess holder;
    ASSERT_TRUE (holder.start (juce::StringArray { "flock", SettingsFile::getLockFile (productFile()).getFullPathName(),
                                                   "sh", "-c", "echo held; while [ -e \"$0\" ]; do sleep 0.02; done",
                                                   keepHolding.getFullPathName() }));
    char buffer[8] = {};
    ASSERT_EQ (holder.readProcessOutput (buffer, 4), 4);

    const auto keptFiles = [this]
    { return dataFolder().findChildFiles (juce::File::findFiles, false, ".VLK Brisemont.conf.kept-*"); };

    {
        juce::ChildProcess closing;
        ASSERT_TRUE (closing.start (juce::StringArray { VLK_SETTINGS_WRITER, "store-and-exit", "Saved Last" }));
        // Ends while the other process still holds the file (it never lets go
        // on its own), so its end was bounded.
        ASSERT_TRUE (closing.waitForProcessToFinish (25000));
        EXPECT_EQ (closing.getExitCode(), 0u);
        EXPECT_TRUE (closing.readAllProcessOutput().contains ("queued"));
    }

    EXPECT_FALSE (productFile().loadFileAsString().contains ("Saved Last"));
    ASSERT_EQ (keptFiles().size(), 1);
    EXPECT_TRUE (keptFiles()[0].loadFileAsString().contains ("Saved Last"));

    ASSERT_TRUE (keepHolding.deleteFile());
    ASSERT_TRUE (holder.waitForProcessToFinish (60000));

    juce::ChildProcess next;
    ASSERT_TRUE (next.start (juce::StringArray { VLK_SETTINGS_WRITER, "take-in" }));
    const auto said = next.readAllProcessOutput();
    ASSERT_TRUE (next.waitForProcessToFinish (60000));
    EXPECT_TRUE (said.contains ("kept beside it and has been written into it now")) << said;

    const auto product = readProductFile();
    ASSERT_NE (product, nullptr);
    const auto* presets = product->getChildByName ("presets");
    ASSERT_NE (presets, nullptr);
    const auto* preset = presets->getChildByAttribute ("_No_", "1000");
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->getStringAttribute ("_Name_"), "Saved Last");
    EXPECT_EQ (keptFiles().size(), 0);
}
