#include "StateTestSupport.h"

#include "core/parameters/SettingsFile.h"

#include <map>
#include <memory>
#include <set>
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

// Many processes set one setting round after round and each makes one new
// preset halfway, while another program takes the file's lock for random
// stretches: every preset reported saved is in the file under the number its
// process shows, none is refused while a slot is free, and the setting ends
// at the value asked last.
TEST_F (SettingsFileProcessesTest, ProcessesChurningOneSettingAndNewPresetsKeepTheLastAskedAndEveryPreset)
{
    constexpr int processes = 12; // two more than the user slots
    constexpr int rounds = 150;
    constexpr int userSlots = 10;
    writeProductFile ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Velkorin>\r\n<presets/>\r\n</Velkorin>\r\n");

    const auto keepHolding = home.getFolder().getChildFile ("keep-holding");
    ASSERT_TRUE (keepHolding.create().wasOk());
    juce::ChildProcess holder;
    ASSERT_TRUE (holder.start (juce::StringArray { "bash", "-c",
                                                   "while [ -e \"$0\" ]; do flock \"$1\" sleep 0.0$((RANDOM % 6)); "
                                                   "sleep 0.00$((RANDOM % 10)); done",
                                                   keepHolding.getFullPathName(),
                                                   SettingsFile::getLockFile (productFile()).getFullPathName() }));

    std::vector<std::unique_ptr<juce::ChildProcess>> children;

    for (int i = 0; i < processes; ++i)
    {
        auto child = std::make_unique<juce::ChildProcess>();
        ASSERT_TRUE (child->start (juce::StringArray { VLK_SETTINGS_WRITER, "churn", "race", "value", juce::String (i),
                                                       juce::String (rounds), "Churn " + juce::String (i) }));
        children.push_back (std::move (child));
    }

    struct Asked
    {
        juce::String value;
        juce::int64 before = 0, after = 0;
    };

    std::vector<Asked> lastAsked;
    std::map<juce::String, Asked> askedByValue;
    std::vector<juce::String> endedAs;
    std::vector<bool> refused;

    for (int i = 0; i < processes; ++i)
    {
        const auto said = children[(size_t) i]->readAllProcessOutput();
        ASSERT_TRUE (children[(size_t) i]->waitForProcessToFinish (300000));
        Asked last;
        juce::String ended;

        for (const auto& line : juce::StringArray::fromLines (said))
        {
            const auto words = juce::StringArray::fromTokens (line, " ", "");

            if (words.size() == 4 && words[0] == "set")
            {
                last = { words[1], words[2].getLargeIntValue(), words[3].getLargeIntValue() };
                askedByValue[last.value] = last;
            }
            else if (words.size() == 2 && words[0] == "ended")
            {
                ended = words[1];
            }
        }

        lastAsked.push_back (last);
        endedAs.push_back (ended);
        refused.push_back (ended == "refused" || said.contains ("The preset \"Churn " + juce::String (i) + "\" could not be saved"));

        // Only earlier changes of the setting may be left out, each told as such.
        for (const auto& line : juce::StringArray::fromLines (said))
            if (line.contains ("could not") && ! line.contains ("Churn"))
                EXPECT_TRUE (line.contains ("asked for later than this change, so that later change was kept")) << line;
    }

    ASSERT_TRUE (keepHolding.deleteFile());
    ASSERT_TRUE (holder.waitForProcessToFinish (60000));

    const auto product = readProductFile();
    ASSERT_NE (product, nullptr);
    const auto* presets = product->getChildByName ("presets");
    ASSERT_NE (presets, nullptr);

    // Every preset saved is where its process shows it; refused only when the
    // others filled every slot.
    std::set<juce::String> numbers;
    int saved = 0;

    for (int i = 0; i < processes; ++i)
    {
        SCOPED_TRACE ("process " + juce::String (i).toStdString());

        if (refused[(size_t) i])
            continue;

        const auto* preset = presets->getChildByAttribute ("_No_", endedAs[(size_t) i]);
        ASSERT_NE (preset, nullptr) << "ended as " << endedAs[(size_t) i];
        EXPECT_EQ (preset->getStringAttribute ("_Name_"), "Churn " + juce::String (i));
        numbers.insert (endedAs[(size_t) i]);
        ++saved;
    }

    EXPECT_EQ (saved, userSlots);
    EXPECT_EQ ((int) numbers.size(), saved);

    // The final value: no change of it was asked after that one was.
    const auto* race = product->getChildByName ("race");
    ASSERT_NE (race, nullptr);
    const auto finalValue = race->getStringAttribute ("value");
    ASSERT_EQ (askedByValue.count (finalValue), 1u) << finalValue;
    const auto& kept = askedByValue[finalValue];

    for (const auto& last : lastAsked)
        EXPECT_LE (last.before, kept.after) << last.value << " was asked after " << finalValue << ", which the file holds";
}
