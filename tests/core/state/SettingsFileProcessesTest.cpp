#include "StateTestSupport.h"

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
            // juce::String grows only by what each append needs: without room
            // set aside, every append copies the text so far, which took most
            // of an hour under AddressSanitizer.
            // Numbers far past every slot: kept by the writers, ignored by readers.
            juce::String product ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Velkorin>\r\n<presets>\r\n");
            product.preallocateBytes (3000000);

            for (int i = 0; i < fillerPresets; ++i)
                product << "<preset _No_=\"" << (100000 + i) << "\" _Name_=\"Filler " << i
                        << "\" thresholdParam=\"-12.0\" note=\"" << juce::String::repeatedString ("x", 100) << "\"/>\r\n";

            writeProductFile (product + "</presets>\r\n</Velkorin>\r\n");

            juce::String global ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Velkorin>\r\n");
            global.preallocateBytes (3000000);

            for (int i = 0; i < fillerEntries; ++i)
                global << "<otherProduct" << i << ">" << juce::String::repeatedString ("y", 80) << "</otherProduct" << i << ">\r\n";

            ASSERT_TRUE (globalFile().replaceWithText (global + "</Velkorin>\r\n"));
            ASSERT_GT (productFile().getSize(), 2000000);
            ASSERT_GT (globalFile().getSize(), 2000000);
        }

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
                EXPECT_EQ (child->getExitCode(), 0u) << "a save reported failure";
            }
        }
    };
}

TEST_F (SettingsFileProcessesTest, ConcurrentSavesFromManyProcessesAllEndUpInTheFiles)
{
    writeLargeFiles();

    for (int batch = 0; batch < batches; ++batch)
    {
        SCOPED_TRACE ("batch " + juce::String (batch).toStdString());
        runBatch (batch * processesPerBatch);

        const auto product = readProductFile();
        const auto global = juce::XmlDocument::parse (globalFile().loadFileAsString());
        ASSERT_NE (product, nullptr);
        ASSERT_NE (global, nullptr);

        const auto* presets = product->getChildByName ("presets");
        const auto* race = product->getChildByName ("race");
        ASSERT_NE (presets, nullptr);
        ASSERT_NE (race, nullptr);
        EXPECT_EQ (presets->getNumChildElements(), fillerPresets + (batch + 1) * processesPerBatch * roundsPerProcess);

        for (int process = 0; process < (batch + 1) * processesPerBatch; ++process)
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
}
