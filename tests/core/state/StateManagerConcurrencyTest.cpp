#include "StateManagerTestSupport.h"

#include "core/parameters/SettingsFile.h"
#include "core/state/ProductFile.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <thread>

using namespace StateTest;

namespace
{
    using namespace std::chrono_literals;

    class StateManagerConcurrencyTest : public StateManagerFixture
    {
    };

    // Holds a lock on a thread of its own until released.
    class LockHolder
    {
    public:
        explicit LockHolder (const juce::CriticalSection& lock)
        {
            thread = std::thread ([this, &lock]
                                  {
                const juce::ScopedLock scope (lock);
                held.set_value();
                released.get_future().wait(); });

            held.get_future().wait();
        }

        ~LockHolder()
        {
            released.set_value();
            thread.join();
        }

    private:
        std::promise<void> held, released;
        std::thread thread;
    };

    // Runs op on another thread; true when it finished within the time.
    // A blocked op finishes once the caller releases what blocks it, so the
    // future is always waited for before returning.
    bool finishesWithin (std::future<void>& done, std::chrono::milliseconds time)
    {
        return done.wait_for (time) == std::future_status::ready;
    }
}

TEST_F (StateManagerConcurrencyTest, LockOrder)
{
    writeUserPresets ({ { 1000, "Lead", -30.0 }, { 1001, "Keys", -20.0 } });
    auto sm = makeStateManager();
    auto other = makeStateManager();
    juce::String value;
    ASSERT_TRUE (sm->setSetting ("ui_scale", "scale", "1.25"));

    // Preset, A/B, undo and parameter work never waits for the settings-cache
    // lock: it cannot take that lock after the product-file lock.
    {
        LockHolder cache (StateManager::settingsCacheLock);
        auto done = std::async (std::launch::async, [&]
                                {
            sm->selectPreset (user0);
            edit (*sm, threshold, -31.0);
            sm->resetPresetToOriginal();
            sm->storePreset (user2, "Stored");
            sm->deleteCurrentUserPreset();
            sm->saveAsDefaultState();
            sm->revertDefaultStateToFactory();
            sm->switchToB();
            sm->copyBToA();
            sm->undo();
            sm->redo();
            sm->setParameterFromHost (softKnee, 0.5f); });

        EXPECT_TRUE (finishesWithin (done, 10s));
    }

    // Settings work never waits for a state manager's mutex: nothing under
    // the cache lock takes it.
    {
        LockHolder state (sm->getMutex());
        auto done = std::async (std::launch::async, [&]
                                {
            sm->setSetting ("ui_scale", "scale", "1.5");
            sm->getSetting ("ui_scale", "scale", {}, value);
            sm->saveParameterTicks(); });

        EXPECT_TRUE (finishesWithin (done, 10s));
    }

    EXPECT_EQ (value, "1.5");

    // A preset save that waits for the product-file lock holds nothing of the
    // state: its entry is taken under the mutex and written after it. So the
    // host, the editor and other instances go on meanwhile.
    {
        std::future<void> save;

        {
            LockHolder file (StateManager::fileLock);
            save = std::async (std::launch::async, [&]
                               { sm->saveCurrentPresetToFile(); });

            auto name = std::async (std::launch::async, [&]
                                    {
                sm->getCurrentPresetName();
                sm->setParameterFromHost (softKnee, 0.25f);
                sm->selectPreset (user1); });
            auto elsewhere = std::async (std::launch::async, [&]
                                         { other->nextPreset(); });

            EXPECT_TRUE (finishesWithin (name, 10s));
            EXPECT_TRUE (finishesWithin (elsewhere, 10s));
        }

        EXPECT_TRUE (finishesWithin (save, 10s));
    }

    // Likewise a settings write holds no cache lock while it waits to write:
    // other instances read the settings meanwhile (the value before), and the
    // written one afterwards.
    {
        std::future<void> write;

        {
            LockHolder file (StateManager::fileLock);
            write = std::async (std::launch::async, [&]
                                { sm->setSetting ("ui_scale", "scale", "1.0"); });

            auto read = std::async (std::launch::async, [&]
                                    { other->getSetting ("ui_scale", "scale", {}, value); });
            EXPECT_TRUE (finishesWithin (read, 10s));
        }

        EXPECT_TRUE (finishesWithin (write, 10s));
        other->getSetting ("ui_scale", "scale", {}, value);
        EXPECT_EQ (value, "1.0");
    }
}

TEST_F (StateManagerConcurrencyTest, HostWritesBesidePresetStoresAndDeletes)
{
    auto sm = makeStateManager();    // the instance under test
    auto other = makeStateManager(); // another instance of the product in the same process
    auto& pm = *sm->getParamManager();
    const auto* thresholdParameter = pm.getParameter (threshold);

    constexpr int hostWrites = 20000;
    constexpr int presetRounds = 150;
    constexpr int settingsWrites = 150;

    std::set<double> legitThresholds = { -1.0, -20.0, -10.0, 0.0 }; // factory presets, empty user slots

    for (int i = 0; i <= hostWrites; ++i)
        legitThresholds.insert (thresholdParameter->normalisedToValue ((float) i / hostWrites));

    std::map<int, juce::String> expected; // user slot -> name, as the store thread leaves them
    std::atomic<bool> storesDone { false };
    int stores = 0, deletes = 0;
    float lastOtherPosition = 0.0f;
    int lastSetting = -1;

    const auto host = [&]
    {
        for (int i = 0; i <= hostWrites; ++i)
        {
            sm->setParameterFromHost (threshold, (float) i / hostWrites);
            sm->setParameterFromHost (attack, (float) (hostWrites - i) / hostWrites);
        }
    };

    const auto presets = [&]
    {
        for (int round = 0; round < presetRounds; ++round)
        {
            // Held across each select-and-act sequence, so the editor thread's
            // undo cannot move the current preset in between.
            const juce::ScopedLock scope (sm->getMutex());
            int slot = -1;

            {
                const juce::ScopedLock file (StateManager::fileLock);
                slot = pm.findFreeUserPresetSlot (fileName);
            }

            if (slot >= 0 && round % 3 != 2)
            {
                const juce::String name ("P" + juce::String (round));

                if (sm->storePreset (slot, name))
                {
                    expected[slot] = name;
                    ++stores;
                }
            }
            else if (! expected.empty())
            {
                const int victim = std::next (expected.begin(), round % (int) expected.size())->first;
                sm->selectPreset (victim);

                if (pm.currentPreset == victim && sm->deleteCurrentUserPreset())
                {
                    expected.erase (victim);
                    ++deletes;
                }
            }
        }

        storesDone = true;
    };

    const auto editor = [&]
    {
        for (int i = 0; ! storesDone; ++i)
        {
            edit (*sm, softKnee, (double) (i % 16));

            switch (i % 6)
            {
                case 0: sm->undo(); break;
                case 1: sm->redo(); break;
                case 2:
                    if (auto e = sm->getUndoEntry()) sm->getUndoDescription (*e);
                    break;
                case 3: sm->switchToB(); break;
                case 4: sm->copyAToB(); break;
                default: sm->switchToA(); break;
            }
        }
    };

    const auto otherInstance = [&]
    {
        for (int i = 0; i < settingsWrites; ++i)
        {
            other->setSetting ("stress", "n", juce::String (i));
            lastSetting = i;
            lastOtherPosition = (float) (i + 1) / (float) (settingsWrites + 1);
            other->setParameterFromHost (threshold, lastOtherPosition);
        }
    };

    std::vector<std::future<void>> threads;

    for (const auto& work : std::vector<std::function<void()>> { host, presets, editor, otherInstance })
        threads.push_back (std::async (std::launch::async, work));

    for (auto& t : threads)
    {
        if (t.wait_for (120s) != std::future_status::ready)
        {
            // Deadlocked threads cannot be joined: end the process loudly.
            std::fprintf (stderr, "StateManagerConcurrencyTest: a thread did not finish (deadlock)\n");
            std::abort();
        }
    }

    // Saves that found the file busy finish in the background.
    SettingsFile::waitForQueuedSaves();

    // No preset lost: the file and the instance hold exactly the presets the
    // store thread left, with the values the instance holds, and those are
    // values some writer really set.
    const auto document = readProductFile();
    ASSERT_NE (document, nullptr);
    const auto* list = document->getChildByName ("presets");
    ASSERT_NE (list, nullptr);
    std::map<int, juce::String> inFile;

    for (auto* e : list->getChildWithTagNameIterator ("preset"))
    {
        if (e->getBoolAttribute ("_Deleted_"))
            continue;

        const int slot = e->getIntAttribute ("_No_") - 1000 + 3;
        inFile[slot] = e->getStringAttribute ("_Name_");

        // strtod, not JUCE's reader, which is not exact in the last digit.
        const double stored = std::strtod (e->getChildByName ("logical")->getStringAttribute ("thresholdParam").toRawUTF8(), nullptr);
        EXPECT_EQ (legitThresholds.count (stored), 1u) << stored;

        // Host writes after the store are unsaved edits of the slot. A slot
        // re-read from the file takes the value text, which wins over the
        // exact number when it reads.
        double fromText = 0.0;
        ASSERT_TRUE (thresholdParameter->textToValue (e->getStringAttribute ("thresholdParam"), fromText));
        const double held = pm.presets[(size_t) slot].values[threshold];

        if (! pm.presets[(size_t) slot].modified)
        {
            EXPECT_TRUE (held == stored || held == fromText) << held << " " << stored;
        }
    }

    // Some of both, to have raced. How many rounds find a free slot or a
    // preset to delete depends on how far the file lags behind the queued
    // saves (each one synced to disk), which a busy disk stretches: a round
    // finds nothing to do while the file still lists presets this instance
    // has deleted. Every user slot is stored once before that can happen.
    EXPECT_EQ (inFile, expected);
    EXPECT_GE (stores, user3 - user0 + 1);
    EXPECT_GT (deletes, 0);

    for (int slot = user0; slot <= user3; ++slot)
        EXPECT_EQ (pm.presets[(size_t) slot].used, expected.count (slot) == 1) << slot;

    // No setting and no host value lost.
    juce::String setting;
    ProductSettings::destroySettingsCache();
    ASSERT_TRUE (other->getSetting ("stress", "n", {}, setting));
    EXPECT_EQ (setting, juce::String (lastSetting));
    EXPECT_EQ (position (*other, threshold), lastOtherPosition);
    EXPECT_TRUE (other->getUndoHistory().isEmpty());

    sm->setParameterFromHost (threshold, 0.125f);
    EXPECT_EQ (position (*sm, threshold), 0.125f);
}

// A host that automates and then saves at once: a write that found the state
// busy reads back as written, so the save must hold it too.
TEST_F (StateManagerConcurrencyTest, AHostWriteThatFoundTheStateBusyIsInTheNextSave)
{
    auto sm = makeStateManager();
    constexpr float position = 0.3125f;

    {
        LockHolder state (sm->getMutex());
        sm->setParameterFromHost (threshold, position);
    }

    juce::XmlElement saved ("VLKBrisemont");
    sm->writeState (saved);

    auto restored = makeStateManager();
    restored->readState (saved);
    // Saved as text, to the parameter's own precision.
    EXPECT_NEAR (restored->getParamManager()->getParameter (threshold)->getNormalisedValue(), position, 0.001f);
}
