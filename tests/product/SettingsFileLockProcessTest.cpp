#include "ProductTestSupport.h"

#include "core/parameters/SettingsFile.h"

#include <atomic>
#include <cmath>
#include <chrono>
#include <future>
#include <thread>

using namespace ProductTest;

// Another process (a second host, a sandboxed plug-in process saving a large
// file, or one that hangs) holds a settings file's lock for as long as it
// likes. Nothing the audio thread does waits for it, a new instance does not,
// and a save that has to wait finishes in the background.
namespace
{
    using namespace std::chrono_literals;

    // Only a guard against a hang; every condition below comes far sooner.
    constexpr auto guard = 60s;

    // flock(1) in a process of its own holds the lock of file until released.
    class LockHolderProcess
    {
    public:
        LockHolderProcess (const juce::File& file, const juce::File& scratch) :
            held (scratch.getNonexistentChildFile ("lock-held", {})),
            release (scratch.getNonexistentChildFile ("lock-release", {}))
        {
            release.create();
            started = child.start (juce::StringArray { "flock", SettingsFile::getLockFile (file).getFullPathName(), "sh", "-c",
                                                       "touch \"$0\"; while [ -e \"$1\" ]; do sleep 0.01; done",
                                                       held.getFullPathName(), release.getFullPathName() },
                                   0);
            const auto until = std::chrono::steady_clock::now() + guard;

            while (started && ! held.exists() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for (1ms);
        }

        ~LockHolderProcess() { releaseLock(); }

        bool isHolding() const { return started && held.exists() && release.exists(); }

        void releaseLock()
        {
            release.deleteFile();
            child.waitForProcessToFinish (60000);
        }

    private:
        juce::File held, release;
        juce::ChildProcess child;
        bool started = false;
    };

    class SettingsFileLockProcessTest : public ProcessorFixture
    {
    protected:
        static std::string bytesOf (const juce::File& file)
        {
            juce::MemoryBlock block;
            file.loadFileAsData (block);
            return block.toString().toStdString();
        }

        template <typename Condition>
        static bool waitFor (Condition&& condition, std::chrono::milliseconds limit = guard)
        {
            const auto until = std::chrono::steady_clock::now() + limit;

            while (! condition())
            {
                if (std::chrono::steady_clock::now() > until)
                    return false;

                std::this_thread::sleep_for (1ms);
            }

            return true;
        }
    };
}

// Host automation arrives on the audio thread (JUCE's VST3 client hands it
// over inside the process call). While a preset save waits for another
// process, blocks keep coming with automation, and the last value reaches the
// engine.
TEST_F (SettingsFileLockProcessTest, TheAudioThreadNeverWaitsForASaveThatWaitsForAnotherProcess)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 64);
    auto& sm = processor->getStateManager();
    auto* threshold = processor->getParameters()[sm.getHostIndex (0)];
    const auto* thresholdParameter = processor->getParamManager().getParameter (0);

    writeProductFile ("<Velkorin><presets/></Velkorin>");
    const auto before = bytesOf (productFile());
    LockHolderProcess other (productFile(), home.getFolder());
    ASSERT_TRUE (other.isHolding());

    std::atomic<int> blocks { 0 };
    std::atomic<bool> stop { false };
    std::atomic<float> lastWritten { 0.0f };

    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();

        for (int i = 0; ! stop.load(); ++i)
        {
            const float position = (float) (i % 97) / 96.0f;
            threshold->setValue (position);
            lastWritten = position;
            render (*processor, buffer);
            ++blocks;
        } });

    auto save = std::async (std::launch::async, [&]
                            { return sm.storePreset (10, "Held"); });

    // The save is under way (queued for the background writer, or waiting),
    // and blocks go on all the while: well before a save waiting for the
    // lock could give up, which would let a stalled audio thread go on too.
    ASSERT_TRUE (waitFor ([&] { return blocks.load() > 0; }));
    const int blocksAtSave = blocks.load();
    EXPECT_TRUE (waitFor ([&] { return blocks.load() > blocksAtSave + 500; },
                          std::chrono::milliseconds (SettingsFile::lockWaitMs / 2)))
        << "the audio thread stalled";
    EXPECT_TRUE (other.isHolding());

    stop = true;
    audio.join();

    // A write that found the state busy (the save holds it for a moment while
    // it stores the preset) reaches the engine at a later block, once the
    // state is free: the host's blocks go on, without new automation.
    const auto expected = (float) thresholdParameter->normalisedToValue (lastWritten.load());
    juce::AudioBuffer<float> quiet (2, 64);
    quiet.clear();
    EXPECT_TRUE (waitFor ([&]
                          {
        render (*processor, quiet);
        return std::abs ((float) processor->getEngine().getSettings().threshold - expected) < 1.0e-4f; }))
        << "the last write never reached the engine";
    EXPECT_FLOAT_EQ ((float) processor->getEngine().getSettings().threshold, expected);
    EXPECT_EQ (bytesOf (productFile()), before);

    // Once the other process lets go, the save lands.
    other.releaseLock();
    ASSERT_EQ (save.wait_for (guard), std::future_status::ready);
    EXPECT_TRUE (save.get());
    SettingsFile::waitForQueuedSaves();
    EXPECT_TRUE (productFile().loadFileAsString().contains ("_Name_=\"Held\""));
    EXPECT_TRUE (SettingsFile::takeNotices().isEmpty());
}

// While the state is busy on another thread, host writes are kept and reach
// the engine at the next block.
TEST_F (SettingsFileLockProcessTest, HostWritesThatFindTheStateBusyReachTheEngineAtTheNextBlock)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 64);
    auto& sm = processor->getStateManager();
    auto* threshold = processor->getParameters()[sm.getHostIndex (0)];
    const auto* thresholdParameter = processor->getParamManager().getParameter (0);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();

    std::promise<void> held, released;
    std::thread busy ([&]
                      {
        const juce::ScopedLock scope (sm.getMutex());
        held.set_value();
        released.get_future().wait(); });
    held.get_future().wait();

    threshold->setValue (0.25f);
    threshold->setValue (0.75f);
    render (*processor, buffer);
    EXPECT_FLOAT_EQ (threshold->getValue(), 0.75f) << "the host reads back what it wrote";

    released.set_value();
    busy.join();
    render (*processor, buffer);
    EXPECT_FLOAT_EQ ((float) processor->getEngine().getSettings().threshold, (float) thresholdParameter->normalisedToValue (0.75f));
    EXPECT_FLOAT_EQ (thresholdParameter->getNormalisedValue(), 0.75f);
}

// A host creating an instance (or scanning plug-ins) while another process
// holds both settings files: the instance reads what it can, writes nothing
// and is usable at once; what it would have added goes with its next save.
TEST_F (SettingsFileLockProcessTest, ANewInstanceDoesNotWaitForAnotherProcess)
{
    writeProductFile ("<Velkorin><presets><preset _No_=\"1000\" _Name_=\"Mine\" thresholdParam=\"-20.0\"/></presets></Velkorin>");
    const auto before = bytesOf (productFile());
    const auto global = dataFolder().getChildFile ("global.conf");
    LockHolderProcess holdsProduct (productFile(), home.getFolder());
    LockHolderProcess holdsGlobal (global, home.getFolder());
    ASSERT_TRUE (holdsProduct.isHolding() && holdsGlobal.isHolding());

    const auto start = std::chrono::steady_clock::now();
    auto processor = makeProcessor();
    const auto took = std::chrono::steady_clock::now() - start;

    // Far below one wait for the lock, which a waiting instance would take.
    EXPECT_LT (took, std::chrono::milliseconds (SettingsFile::lockWaitMs / 2));
    EXPECT_EQ (processor->getStateManager().getPresetName (10), "Mine");
    EXPECT_EQ (bytesOf (productFile()), before);
    EXPECT_FALSE (global.exists());

    juce::AudioBuffer<float> buffer (2, 64);
    processor->prepareToPlay (48000.0, 64);
    render (*processor, buffer);

    holdsProduct.releaseLock();
    holdsGlobal.releaseLock();
    ASSERT_TRUE (processor->getStateManager().setSetting ("ui_scale", "scale", "1.25"));
    const auto written = readProductFile();
    ASSERT_NE (written, nullptr);
    EXPECT_NE (written->getChildByName ("snap"), nullptr) << "the tick lists go with the next save";
    EXPECT_NE (written->getChildByName ("on_load"), nullptr);
    EXPECT_TRUE (SettingsFile::takeNotices().isEmpty());
}
