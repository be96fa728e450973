/*
 * Tests how StateManager handles presets, using the fixture's three factory presets (Default,
 * Punch, Glue) and four user slots numbered 1000 to 1003 in the product file. The tests cover
 * reading user presets at construction, next/previous navigation, per-slot edits, storing, saving,
 * renaming, resetting, deleting, the modified marker and the undo history each action leaves. Each
 * test writes the file with writeUserPresets, builds a manager with makeStateManager, then checks
 * the live values, the slot records, the history and the file as re-read by fileEntry. The last
 * test covers host parameter order, host scales and the prepared sample rate.
 */
#include "StateManagerTestSupport.h"

#include <cstdlib>
#include <functional>
#include <limits>

using namespace StateTest;

namespace
{
    // Adds two helpers to the fixture: one re-reads the product file and finds a preset entry by
    // its _No_ number, the other reads an entry's stored threshold exactly, so tests can check
    // what a save really wrote.
    class StateManagerPresetTest : public StateManagerFixture
    {
    protected:
        // The file's entry for a preset number, or null.
        const juce::XmlElement* fileEntry (int number)
        {
            // The file is parsed again on every call, so the entry shows the file after the latest
            // save or deletion. Each call replaces document, so a pointer returned by an earlier
            // call must not be used after the next call.
            document = readProductFile();

            // A null document, or one without a presets child, ends in the null return below.
            if (document != nullptr)
                if (auto* list = document->getChildByName ("presets"))
                    for (auto* e : list->getChildWithTagNameIterator ("preset"))
                        if (e->getIntAttribute ("_No_") == number)
                            return e;

            // Also reached when no entry carries that number, for example a user slot that was
            // never stored.
            return nullptr;
        }

        // Dereferences the "logical" child without a check, so it is only called on entries
        // written by a store or save. Entries written by writeUserPresets put thresholdParam on
        // the preset element itself and have no such child.
        static double fileThreshold (const juce::XmlElement& entry)
        {
            // strtod, not JUCE's reader, which is not exact in the last digit.
            return std::strtod (entry.getChildByName ("logical")->getStringAttribute ("thresholdParam").toRawUTF8(), nullptr);
        }

        // Owns the parsed file; every entry returned by fileEntry points into it.
        std::unique_ptr<juce::XmlElement> document;
    };
}

TEST_F (StateManagerPresetTest, ConstructionReadsTheUserPresetsOfTheFile)
{
    // Number 1000 fills user0 and number 1 fills the Default slot. Number 1003 is marked deleted,
    // so user3 stays empty.
    writeUserPresets ({ { 1000, "Lead", -30.0 }, { 1003, "Gone", -5.0, true }, { 1, "My Default", -7.0 } });
    auto sm = makeStateManager();
    const auto& pm = *sm->getParamManager();

    EXPECT_EQ (pm.presets[user0].name, "Lead");
    EXPECT_TRUE (pm.presets[user0].used);
    // The deleted entry does not fill its slot, and the slot keeps the fixture's product name.
    EXPECT_FALSE (pm.presets[user3].used);
    EXPECT_EQ (pm.presets[user3].name, "USER004");

    // The user-saved "Default" is live, A and B hold it, and every
    // parameter's default follows it.
    EXPECT_EQ (pm.presets[defaultSlot].name, "My Default");
    // -7 comes from the saved Default, not the factory Default's -1, because the saved Default
    // replaces it when the manager is built.
    EXPECT_EQ (value (*sm, threshold), -7.0);
    EXPECT_EQ (pm.getParameter (threshold)->getDefaultValue(), -7.0);
    EXPECT_EQ (pm.stateA.values[threshold], -7.0);
    EXPECT_EQ (pm.stateB.values[threshold], -7.0);

    // Nothing read from the file counts as an edit.
    for (const auto& slot : pm.presets)
        EXPECT_FALSE (slot.modified);

    // The original copies stay as the product built them.
    EXPECT_EQ (pm.initialPresets[user0].name, "USER001");
    // Loading the file records no undo step.
    EXPECT_TRUE (sm->getUndoHistory().isEmpty());
}

TEST_F (StateManagerPresetTest, FilesThatAreNotOursLeaveTheFactoryState)
{
    // A wrong root tag, the right root with no presets list, and a truncated document.
    const std::vector<const char*> files = {
        "<Other><presets><preset _No_=\"1000\" _Name_=\"X\"/></presets></Other>",
        "<Velkorin><snap/></Velkorin>",
        "<Velkorin><presets><preset _No_=\"1000\"",
    };

    for (const auto* text : files)
    {
        SCOPED_TRACE (text);
        writeProductFile (text);
        auto sm = makeStateManager();
        // The slot keeps the fixture's name and stays empty, and the live threshold is the factory
        // Default's -1.
        EXPECT_EQ (sm->getParamManager()->presets[user0].name, "USER001");
        EXPECT_FALSE (sm->getParamManager()->presets[user0].used);
        EXPECT_EQ (value (*sm, threshold), -1.0);
    }
}

TEST_F (StateManagerPresetTest, NextAndPreviousWalkThePresentPresetsWithoutWrap)
{
    // Number 1001 is absent, so user1 is an empty slot that navigation must skip.
    writeUserPresets ({ { 1000, "Lead", -30.0 }, { 1002, "Bass", -25.0 } });
    auto sm = makeStateManager();
    const auto& pm = *sm->getParamManager();
    const auto& history = sm->getUndoHistory();

    // Glue is the last factory slot. From there next skips the empty user1, so the expected order
    // is user0 then user2.
    sm->selectPreset (glueSlot);
    const std::vector<int> forward = { user0, user2 };

    for (int slot : forward)
    {
        EXPECT_TRUE (sm->nextPreset());
        EXPECT_EQ (pm.currentPreset, slot);
    }

    // -25 is Bass's stored threshold, which shows that moving to a preset loads its values.
    EXPECT_EQ (value (*sm, threshold), -25.0);

    // A user preset just read from the file is not marked modified.
    EXPECT_FALSE (sm->presetModified.load());

    // user2 is the last filled slot because user3 is empty. A refused step must not add a history
    // entry.
    const int entries = history.getNumEntries();
    EXPECT_FALSE (sm->nextPreset());
    EXPECT_EQ (pm.currentPreset, user2);
    EXPECT_EQ (history.getNumEntries(), entries);

    // The way back again skips user1 and passes through every factory slot down to Default.
    const std::vector<int> backward = { user0, glueSlot, punchSlot, defaultSlot };

    for (int slot : backward)
    {
        EXPECT_TRUE (sm->previousPreset());
        EXPECT_EQ (pm.currentPreset, slot);
    }

    // Default is slot 0, so there is nothing before it.
    const int atStart = history.getNumEntries();
    EXPECT_FALSE (sm->previousPreset());
    EXPECT_EQ (pm.currentPreset, defaultSlot);
    EXPECT_EQ (history.getNumEntries(), atStart);
}

TEST_F (StateManagerPresetTest, PreviousAtTheFirstPresetChangesNothing)
{
    auto sm = makeStateManager();
    const auto& history = sm->getUndoHistory();

    // Two selections then two undos leave the manager at Default with two steps to redo.
    sm->selectPreset (punchSlot);
    sm->selectPreset (defaultSlot);
    ASSERT_TRUE (sm->undo()); // at Punch, one step to redo
    ASSERT_TRUE (sm->undo()); // at Default, two steps to redo
    const int top = history.getTop();

    // A refused step leaves the history top where it was, so both redo steps survive; the two
    // redos below would fail otherwise.
    EXPECT_FALSE (sm->previousPreset());
    EXPECT_EQ (history.getTop(), top);
    EXPECT_TRUE (sm->redo());
    EXPECT_TRUE (sm->redo());
    // The second redo replays the selection of Default.
    EXPECT_EQ (sm->getParamManager()->currentPreset, defaultSlot);
}

TEST_F (StateManagerPresetTest, SelectingKeepsTheEditsOfThePresetLeft)
{
    auto sm = makeStateManager();
    sm->selectPreset (punchSlot);
    edit (*sm, threshold, -33.0);
    // Read back, because the value that comes through the normalised write may differ from -33 in
    // its last digits.
    const double edited = value (*sm, threshold);

    sm->selectPreset (glueSlot);
    // Glue shows its own stored -10 and is not marked, since Punch's edit stays with Punch.
    EXPECT_EQ (value (*sm, threshold), -10.0);
    EXPECT_FALSE (sm->presetModified.load());

    sm->selectPreset (punchSlot);
    // Punch's edit was kept in its slot, so coming back restores it and sets the marker again.
    EXPECT_EQ (value (*sm, threshold), edited);
    EXPECT_TRUE (sm->presetModified.load());

    // An index outside the slots records its step and changes nothing else.
    const int entries = sm->getUndoHistory().getNumEntries();
    // 99 is past the last slot. The call still adds exactly one history entry but keeps Punch
    // current.
    sm->selectPreset (99);
    EXPECT_EQ (sm->getParamManager()->currentPreset, punchSlot);
    EXPECT_EQ (sm->getUndoHistory().getNumEntries(), entries + 1);
}

TEST_F (StateManagerPresetTest, StoringFromAnEditedFactoryPresetWritesTheFileAndRevertsTheFactorySlot)
{
    auto sm = makeStateManager();
    const auto& pm = *sm->getParamManager();
    sm->selectPreset (punchSlot);
    edit (*sm, threshold, -33.0);
    const double edited = value (*sm, threshold);
    const int entries = sm->getUndoHistory().getNumEntries();

    // user2 is number 1002: user slot numbers start at 1000 for user0.
    EXPECT_TRUE (sm->storePreset (user2, "Mine"));

    // Punch goes back to its factory -20, because the edit now belongs to the user slot.
    EXPECT_EQ (pm.presets[punchSlot].values[threshold], -20.0);
    EXPECT_EQ (pm.presets[user2].values[threshold], edited);
    EXPECT_EQ (pm.presets[user2].name, "Mine");
    EXPECT_TRUE (pm.presets[user2].used);
    EXPECT_EQ (pm.currentPreset, user2);
    EXPECT_EQ (value (*sm, threshold), edited);
    // Set so that a preset list shows the new name.
    EXPECT_TRUE (pm.presetListChanged.load());
    EXPECT_FALSE (sm->presetModified.load());
    // A store is not an undoable action, so the history length is unchanged.
    EXPECT_EQ (sm->getUndoHistory().getNumEntries(), entries); // no undo step

    const auto* entry = fileEntry (1002);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getStringAttribute ("_Name_"), "Mine");
    // strtod reads the written text exactly, so this is an exact match.
    EXPECT_EQ (fileThreshold (*entry), edited);

    // Present from then on, for this instance and the next one.
    sm->selectPreset (glueSlot);
    EXPECT_TRUE (sm->nextPreset());
    EXPECT_EQ (pm.currentPreset, user2);

    // A new instance reads the slot back from the file.
    auto next = makeStateManager();
    EXPECT_EQ (next->getParamManager()->presets[user2].name, "Mine");
    // The file's value text (one decimal) wins over its exact number.
    EXPECT_EQ (next->getParamManager()->presets[user2].values[threshold], -33.0);
}

TEST_F (StateManagerPresetTest, StoringIntoTheCurrentSlotStoresTheEdits)
{
    struct Case
    {
        const char* name;
        bool inFile;
    };

    for (const auto& c : { Case { "a stored user preset", true }, Case { "an empty user slot", false } })
    {
        SCOPED_TRACE (c.name);
        // Drops the settings cache and deletes the file, so each case starts only from what it
        // writes itself.
        ProductSettings::destroySettingsCache();
        productFile().deleteFile();

        // Only the first case starts with an entry 1001; the second expects the store to create
        // it.
        if (c.inFile)
            writeUserPresets ({ { 1001, "Old", -30.0 } });

        auto sm = makeStateManager();
        const auto& pm = *sm->getParamManager();
        sm->selectPreset (user1);
        edit (*sm, threshold, -12.0);
        const double edited = value (*sm, threshold);

        // Storing into the slot that is already current keeps it selected and clears the marker,
        // because the stored form now equals the live values.
        EXPECT_TRUE (sm->storePreset (user1, "New"));

        EXPECT_EQ (pm.currentPreset, user1);
        EXPECT_EQ (pm.presets[user1].name, "New");
        EXPECT_EQ (pm.presets[user1].values[threshold], edited);
        EXPECT_EQ (value (*sm, threshold), edited);
        EXPECT_FALSE (sm->presetModified.load());

        const auto* entry = fileEntry (1001);
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry->getStringAttribute ("_Name_"), "New");
        EXPECT_EQ (fileThreshold (*entry), edited);
    }
}

TEST_F (StateManagerPresetTest, StoringReportsWhatDidNotHappen)
{
    auto sm = makeStateManager();
    const auto& pm = *sm->getParamManager();
    edit (*sm, threshold, -12.0);

    // -1 and getPresetCount() are the first indexes outside the slots on each side.
    EXPECT_FALSE (sm->storePreset (-1, "X"));
    EXPECT_FALSE (sm->storePreset (pm.getPresetCount(), "X"));
    EXPECT_EQ (pm.currentPreset, defaultSlot);
    // Nothing was written, so the product file was never created.
    EXPECT_FALSE (dataFolder().getChildFile (fileName).exists());
}

// The list shows what the file holds: a save that never got in leaves no
// preset behind that a restart would not show, and the sound stays.
TEST_F (StateManagerPresetTest, APresetWhoseSaveFailedIsListedAsTheFileHoldsIt)
{
    // One failing save per case, with the state a restart would show afterwards.
    struct Case
    {
        const char* name;
        std::function<bool (StateManager&)> save;
        // Slot the save targets.
        int savedSlot;
        // Slot expected to be current after the failed save.
        int currentAfter;
        bool listedAfter; // as a restart shows it (the factory "Default" counts)
        const char* nameAfter;
        bool canRedoAfter = true; // a failed save is no step of its own
    };

    // The third case selects and edits inside its lambda. That is a new action, so it drops the
    // redo step made below, and canRedoAfter is false.
    const std::vector<Case> cases = {
        { "a new preset", [] (StateManager& sm) { return sm.storePreset (user1, "Lost"); }, user1, punchSlot, false,
          "USER002" },
        { "a first saved default", [] (StateManager& sm) { return sm.saveAsDefaultState(); }, defaultSlot, punchSlot,
          true, "Default" },
        // The file holds the older version: it stays listed, modified.
        { "an existing preset overwritten", [] (StateManager& sm)
          {
              // Selecting user0 and editing it makes the save overwrite a preset that is already
              // in the file.
              sm.selectPreset (user0);
              edit (sm, threshold, -12.0);
              return sm.saveCurrentPresetToFile();
          },
          user0, user0, true, "Lead", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Rewritten for each case, so the previous case's successful save does not carry over.
        writeUserPresets ({ { 1000, "Lead", -30.0 } });
        auto sm = makeStateManager();
        const auto& pm = *sm->getParamManager();
        // Kept so the file can be compared whole after the failed save.
        const auto fileBefore = dataFolder().getChildFile (fileName).loadFileAsString();

        // The softKnee step is a separate undo step, and undoing it leaves one step to redo while
        // threshold stays at -12.
        sm->selectPreset (punchSlot);
        edit (*sm, threshold, -12.0);
        step (*sm, softKnee, 4.0);
        ASSERT_TRUE (sm->undo());
        const auto history = sm->getUndoHistory().getNumEntries();

        {
            // File writes fail while this object is alive; the save at the end of the loop runs
            // after it is gone.
            FailingFileWrites failing;
            EXPECT_FALSE (c.save (*sm));
        }

        EXPECT_EQ (dataFolder().getChildFile (fileName).loadFileAsString(), fileBefore);
        // The failure reaches the user as a notice.
        EXPECT_TRUE (SettingsFile::takeNotices().joinIntoString ("\n").contains ("could not be saved"));

        // A new preset that never reached the file stays empty under its product name. An
        // overwrite keeps its old name "Lead" and stays listed.
        EXPECT_EQ (pm.presets[(size_t) c.savedSlot].used, c.listedAfter);
        EXPECT_EQ (pm.presets[(size_t) c.savedSlot].name, c.nameAfter);
        EXPECT_EQ (pm.currentPreset, c.currentAfter);
        // Near rather than equal, because -12 went through the normalised write.
        EXPECT_NEAR (value (*sm, threshold), -12.0, 1.0e-4);
        EXPECT_TRUE (sm->presetModified.load());
        // At least as many entries, since the third case's selection and edit add entries of their
        // own.
        EXPECT_GE (sm->getUndoHistory().getNumEntries(), history);
        EXPECT_EQ (sm->canRedo(), c.canRedoAfter);

        // Double-click goes to the current preset's stored form.
        EXPECT_EQ (pm.getParameter (threshold)->getDefaultValue(),
                   pm.presets[(size_t) c.currentAfter].getStoredValue (threshold));

        // A restart shows the same list.
        auto restarted = makeStateManager();
        // A fresh manager reads the file, which the failed save left unchanged.
        const auto& again = *restarted->getParamManager();

        // Every slot must match what the live instance lists, so the list never shows a preset
        // that a restart would lose.
        for (int slot = 0; slot < pm.getPresetCount(); ++slot)
        {
            EXPECT_EQ (again.presets[(size_t) slot].used, pm.presets[(size_t) slot].used) << slot;
            EXPECT_EQ (again.presets[(size_t) slot].name, pm.presets[(size_t) slot].name) << slot;
        }

        // Saved again once the disk takes it.
        EXPECT_TRUE (c.save (*sm));
        // Once writes work, the save fills the slot, selects it and clears the marker.
        EXPECT_TRUE (pm.presets[(size_t) c.savedSlot].used);
        EXPECT_EQ (pm.currentPreset, c.savedSlot);
        EXPECT_FALSE (sm->presetModified.load());
    }
}

TEST_F (StateManagerPresetTest, TheModifiedMarkerOfAUserPresetFollowsItsStoredForm)
{
    writeUserPresets ({ { 1000, "Lead", -30.0 } });
    auto sm = makeStateManager();

    sm->selectPreset (user0);
    EXPECT_FALSE (sm->presetModified.load());

    // Any value away from the stored -30 sets the marker.
    edit (*sm, threshold, -31.0);
    EXPECT_TRUE (sm->presetModified.load());

    sm->selectPreset (glueSlot);
    sm->selectPreset (user0);
    // The edit went with the slot, so the marker comes back with it.
    EXPECT_TRUE (sm->presetModified.load()); // the edit went with the slot

    // After saving, the stored form holds -31, so the marker clears and stays clear on the next
    // visit.
    EXPECT_TRUE (sm->saveCurrentPresetToFile());
    EXPECT_FALSE (sm->presetModified.load());
    sm->selectPreset (glueSlot);
    sm->selectPreset (user0);
    EXPECT_FALSE (sm->presetModified.load());

    // A new name also differs from the stored form, so a rename sets the marker just as a value
    // edit does.
    sm->renamePreset (user0, "Lead 2");
    EXPECT_TRUE (sm->presetModified.load());
    sm->selectPreset (glueSlot);
    sm->selectPreset (user0);
    EXPECT_TRUE (sm->presetModified.load());

    // Reset brings back the stored name "Lead" as well as the values.
    sm->resetPresetToOriginal();
    EXPECT_FALSE (sm->presetModified.load());
    EXPECT_EQ (sm->getCurrentPresetName(), "Lead");
}

TEST_F (StateManagerPresetTest, ResetBringsBackTheStoredForm)
{
    writeUserPresets ({ { 1000, "Lead", -30.0 } });
    auto sm = makeStateManager();

    struct Case
    {
        const char* name;
        int slot;
        double stored;
    };

    // A factory preset's stored form is its factory value; a user preset's stored form is its
    // value from the file.
    for (const auto& c : { Case { "factory preset", punchSlot, -20.0 }, Case { "user preset", user0, -30.0 } })
    {
        SCOPED_TRACE (c.name);
        sm->selectPreset (c.slot);
        edit (*sm, threshold, -44.0);
        const double edited = value (*sm, threshold);

        sm->resetPresetToOriginal();
        EXPECT_EQ (value (*sm, threshold), c.stored);
        EXPECT_FALSE (sm->presetModified.load());
        // The reset is a single undoable step, so one undo brings the edit back and one redo
        // repeats the reset.
        EXPECT_EQ (sm->getUndoHistory().getNewest()->op, UndoOp::PresetValuesRestore);

        EXPECT_TRUE (sm->undo());
        EXPECT_EQ (value (*sm, threshold), edited);
        EXPECT_TRUE (sm->redo());
        EXPECT_EQ (value (*sm, threshold), c.stored);
    }
}

TEST_F (StateManagerPresetTest, DefaultSavedAndRevertedToFactory)
{
    auto sm = makeStateManager();
    const auto& pm = *sm->getParamManager();
    sm->selectPreset (glueSlot);
    edit (*sm, threshold, -15.0);
    const double edited = value (*sm, threshold);

    // Saves the live state as the Default and selects it. It is stored in the file as number 1.
    EXPECT_TRUE (sm->saveAsDefaultState());
    EXPECT_EQ (pm.currentPreset, defaultSlot);
    EXPECT_EQ (pm.presets[defaultSlot].values[threshold], edited);
    EXPECT_EQ (pm.presets[glueSlot].values[threshold], edited); // the edit also stays with Glue
    ASSERT_NE (fileEntry (1), nullptr);
    EXPECT_FALSE (sm->presetModified.load());

    // The next instance starts from it, with it as every parameter's default.
    {
        // Scoped so that this second instance is gone before the first one goes on.
        auto next = makeStateManager();
        EXPECT_EQ (value (*next, threshold), -15.0);
        EXPECT_EQ (next->getParamManager()->getParameter (threshold)->getDefaultValue(), -15.0);
    }

    // Makes the state before the revert differ from the saved Default in a second parameter.
    edit (*sm, softKnee, 9.0);
    const Snapshot beforeRevert (*sm);
    // Goes back to the factory values (-1 and 1) and empties the slot. The file entry is kept but
    // marked _Deleted_.
    EXPECT_TRUE (sm->revertDefaultStateToFactory());
    EXPECT_EQ (value (*sm, threshold), -1.0);
    EXPECT_EQ (value (*sm, softKnee), 1.0);
    EXPECT_FALSE (pm.presets[defaultSlot].used);
    ASSERT_NE (fileEntry (1), nullptr);
    EXPECT_TRUE (fileEntry (1)->getBoolAttribute ("_Deleted_"));

    // One undo restores all of it: values, current preset, name and the A/B state.
    EXPECT_TRUE (sm->undo());
    EXPECT_EQ (Snapshot (*sm), beforeRevert);

    // A new instance skips the deleted entry and starts from the factory -1.
    auto next = makeStateManager();
    EXPECT_EQ (value (*next, threshold), -1.0);
}

TEST_F (StateManagerPresetTest, RenameRulesAndNames)
{
    auto sm = makeStateManager();
    auto& pm = *sm->getParamManager();
    const auto& history = sm->getUndoHistory();

    // Slot 0 keeps its name until a preset was selected.
    sm->renamePreset (defaultSlot, "Start");
    // Before any preset has been selected, renaming slot 0 is ignored and records nothing.
    EXPECT_EQ (pm.presets[defaultSlot].name, "Default");
    EXPECT_TRUE (history.isEmpty());

    sm->selectPreset (defaultSlot);
    // Cleared so that the next check proves the rename sets it.
    pm.presetListChanged.store (false);
    sm->renamePreset (defaultSlot, "Start");
    EXPECT_EQ (sm->getPresetName (defaultSlot), "Start");
    // The rename step keeps the old name "Default" for undo.
    EXPECT_EQ (history.getNewest()->op, UndoOp::PresetRename);
    EXPECT_EQ (history.getNewest()->presetName, "Default");
    EXPECT_TRUE (pm.presetListChanged.load());
    const int entries = history.getNumEntries();

    sm->renamePreset (defaultSlot, "Start"); // same name: nothing
    EXPECT_EQ (history.getNumEntries(), entries);

    // Another slot: renamed without an undo step, and the current preset's
    // marker is not touched.
    sm->presetModified.store (false);
    // Renaming a slot that is not current marks that slot only and records no step.
    sm->renamePreset (glueSlot, "Glue 2");
    EXPECT_EQ (pm.presets[glueSlot].name, "Glue 2");
    EXPECT_TRUE (pm.presets[glueSlot].modified);
    EXPECT_EQ (history.getNumEntries(), entries);
    EXPECT_FALSE (sm->presetModified.load());

    // Indexes from outside: nothing, and no name.
    for (int index : { -1, pm.getPresetCount(), 1 << 30 })
    {
        // Indexes outside the slots are ignored, and getPresetName returns an empty string for
        // them.
        sm->renamePreset (index, "X");
        EXPECT_EQ (sm->getPresetName (index), "");
    }

    EXPECT_EQ (history.getNumEntries(), entries);

    // An empty name is stored, and getPresetName reports it as "N/A". The current preset's name is
    // still "Start".
    sm->renamePreset (user1, "");
    EXPECT_EQ (sm->getPresetName (user1), "N/A");
    EXPECT_EQ (sm->getCurrentPresetName(), "Start");

    struct Case
    {
        const char* name;
        bool ignoreCase;
        bool exists;
    };

    // Exact and case-insensitive matches are found. "USER003" counts although that slot is empty.
    // "Glue" does not match "Glue 2", since only whole names match.
    const std::vector<Case> cases = { { "Glue 2", false, true }, { "glue 2", false, false }, { "glue 2", true, true }, { "GLUE 2", true, true }, { "USER003", false, true }, { "Glue", true, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (sm->presetNameExists (c.name, c.ignoreCase), c.exists);
    }
}

//==============================================================================
class StateManagerDeleteTest : public StateManagerPresetTest
{
protected:
    // Flattens the history into (op, index) pairs, in getHeld order from 0, so a test can compare
    // it with one vector. For example, a change from Default to Glue shows up as (PresetChange,
    // defaultSlot).
    std::vector<std::pair<int, int>> heldSteps (StateManager& sm)
    {
        std::vector<std::pair<int, int>> steps; // (op, preset index or parameter index)
        const auto& history = sm.getUndoHistory();

        for (int k = 0; k < history.getNumEntries(); ++k)
        {
            const auto& e = history.getHeld (k);
            // PresetChange steps are keyed by their presetIndex; every other step is keyed by its
            // parameter index.
            steps.emplace_back (e.op, e.op == UndoOp::PresetChange ? e.presetIndex : e.parameterIndex);
        }

        return steps;
    }
};

TEST_F (StateManagerDeleteTest, FallbackAndHistory)
{
    struct Case
    {
        const char* name;
        std::function<void (StateManager&)> visit; // ends on user0
        // Slot expected to be current after the deletion.
        int fallback;
        // History expected after the deletion; every step tied to the deleted preset is gone.
        std::vector<std::pair<int, int>> held;
    };

    // Kept as ints so they can be compared with heldSteps' pairs.
    const auto pc = (int) UndoOp::PresetChange;
    const auto ch = (int) UndoOp::ParameterChange;

    const std::vector<Case> cases = {
        { "selected from a factory preset",
          [this] (StateManager& sm)
          {
              sm.selectPreset (glueSlot);
              // 5000 ms apart, so the edits are never merged into one step.
              advance (5000);
              edit (sm, softKnee, 3.0);
              sm.selectPreset (user0);
              advance (5000);
              edit (sm, threshold, -9.0);
              // The rename belongs to the deleted preset, so it goes with it.
              sm.renamePreset (user0, "Lead 2");
          },
          glueSlot,
          { { pc, defaultSlot }, { ch, softKnee } } },
        { "visited twice, left for Punch in between",
          [this] (StateManager& sm)
          {
              sm.selectPreset (glueSlot);
              sm.selectPreset (user0);
              advance (5000);
              edit (sm, threshold, -9.0);
              // Leaving for Punch makes Punch the preset to fall back to.
              sm.selectPreset (punchSlot);
              advance (5000);
              edit (sm, softKnee, 3.0);
              sm.selectPreset (user0);
              advance (5000);
              edit (sm, threshold, -8.0);
          },
          punchSlot,
          { { pc, defaultSlot }, { pc, glueSlot }, { ch, softKnee } } },
        { "left for the preset it came from and back",
          [this] (StateManager& sm)
          {
              sm.selectPreset (glueSlot);
              sm.selectPreset (user0);
              sm.selectPreset (glueSlot);
              advance (5000);
              edit (sm, softKnee, 3.0);
              sm.selectPreset (user0);
              advance (5000);
              edit (sm, threshold, -9.0);
          },
          // The first visit's change to it, now a change from Glue to Glue,
          // goes too.
          glueSlot,
          { { pc, defaultSlot }, { ch, softKnee } } },
        { "stored, so no preset change leads to it",
          [this] (StateManager& sm)
          {
              advance (5000);
              edit (sm, softKnee, 3.0);
              // The store makes user0 current without a preset change step, so the only thing to
              // fall back to is Default.
              sm.storePreset (user0, "Fresh");
              advance (5000);
              edit (sm, threshold, -9.0);
          },
          // Nothing says the edit before the store was made on another
          // preset, so it counts as one of the deleted preset's.
          defaultSlot,
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from a newly read file.
        ProductSettings::destroySettingsCache();
        writeUserPresets ({ { 1000, "Lead", -30.0 }, { 1001, "Keep", -31.0 } });
        auto sm = makeStateManager();
        const auto& pm = *sm->getParamManager();

        c.visit (*sm);
        ASSERT_EQ (pm.currentPreset, user0);
        // Undo, redo, undo leaves one step to redo, which the deletion must drop.
        sm->undo(); // something to redo, which the deletion drops
        sm->redo();
        sm->undo();

        EXPECT_TRUE (sm->deleteCurrentUserPreset());

        EXPECT_EQ (pm.currentPreset, c.fallback);
        EXPECT_EQ (heldSteps (*sm), c.held);
        EXPECT_FALSE (sm->canRedo());
        EXPECT_FALSE (pm.presets[user0].used);
        EXPECT_EQ (pm.presets[user0].name, "USER001");
        EXPECT_TRUE (pm.presets[user1].used);
        ASSERT_NE (fileEntry (1000), nullptr);
        EXPECT_TRUE (fileEntry (1000)->getBoolAttribute ("_Deleted_"));
        EXPECT_FALSE (fileEntry (1001)->getBoolAttribute ("_Deleted_"));

        // Every step left can still be undone and names a preset that exists.
        while (sm->undo())
            EXPECT_NE (pm.currentPreset, user0);

        // Undoing every remaining step ends at Default, where every instance starts.
        EXPECT_EQ (pm.currentPreset, defaultSlot);
    }
}

TEST_F (StateManagerDeleteTest, FactoryPresetsAndUnwritableFilesAreNotDeleted)
{
    writeUserPresets ({ { 1000, "Lead", -30.0 } });
    auto sm = makeStateManager();
    const auto& pm = *sm->getParamManager();

    sm->selectPreset (punchSlot);
    // Punch is a factory slot, so the call returns false and changes nothing.
    EXPECT_FALSE (sm->deleteCurrentUserPreset());
    EXPECT_EQ (pm.currentPreset, punchSlot);
    EXPECT_EQ (pm.presets[punchSlot].name, "Punch");

    sm->selectPreset (user0);
    const int entries = sm->getUndoHistory().getNumEntries();

    {
        // A delete that cannot write the file leaves the slot, the history and the file's entry as
        // they were.
        FailingFileWrites failing;
        EXPECT_FALSE (sm->deleteCurrentUserPreset());
    }

    EXPECT_EQ (pm.currentPreset, user0);
    EXPECT_TRUE (pm.presets[user0].used);
    EXPECT_EQ (sm->getUndoHistory().getNumEntries(), entries);
    EXPECT_FALSE (fileEntry (1000)->getBoolAttribute ("_Deleted_"));
}

// A dialog opened for one preset may confirm after the host selected another.
TEST_F (StateManagerDeleteTest, ASlotThatIsNotCurrentGoesWhileTheCurrentOneStays)
{
    writeUserPresets ({ { 1000, "Lead", -30.0 }, { 1001, "Keep", -31.0 } });
    auto sm = makeStateManager();
    const auto& pm = *sm->getParamManager();
    const auto pc = (int) UndoOp::PresetChange;
    const auto ch = (int) UndoOp::ParameterChange;

    sm->selectPreset (user0);
    advance (5000);
    edit (*sm, threshold, -9.0);
    sm->selectPreset (user1);
    advance (5000);
    edit (*sm, softKnee, 4.0);

    // user0 is not current; it is deleted and user1 stays current.
    EXPECT_TRUE (sm->deleteUserPreset (user0));

    EXPECT_EQ (pm.currentPreset, user1);
    EXPECT_NEAR (value (*sm, softKnee), 4.0, 1.0e-4);
    // -31 is Keep's stored value. The -9 edit was made on user0 and left with it.
    EXPECT_EQ (value (*sm, threshold), -31.0);
    EXPECT_FALSE (pm.presets[user0].used);
    EXPECT_EQ (pm.presets[user0].name, "USER001");
    EXPECT_TRUE (fileEntry (1000)->getBoolAttribute ("_Deleted_"));
    EXPECT_FALSE (fileEntry (1001)->getBoolAttribute ("_Deleted_"));
    // The visit to the deleted preset and its edit are gone; the edit on the
    // current one stays.
    EXPECT_EQ (heldSteps (*sm), (std::vector<std::pair<int, int>> { { pc, defaultSlot }, { ch, softKnee } }));

    // No remaining undo step may return to the deleted slot.
    while (sm->undo())
        EXPECT_NE (pm.currentPreset, user0);
}

// A step undone before another preset is deleted is not undone again as if
// it were an older step: what could be redone goes, as with any new action.
TEST_F (StateManagerDeleteTest, AnUndoneStepIsNeverUndoneAgainAfterADelete)
{
    writeUserPresets ({ { 1000, "Lead", -30.0 }, { 1001, "Keep", -31.0 } });
    auto sm = makeStateManager();
    const auto& pm = *sm->getParamManager();

    sm->selectPreset (user1);
    advance (5000);
    edit (*sm, threshold, -9.0);
    // The -9 edit is undone and waits to be redone.
    ASSERT_TRUE (sm->undo());
    ASSERT_EQ (value (*sm, threshold), -31.0);

    // Deleting counts as a new action, so the waiting redo is dropped.
    EXPECT_TRUE (sm->deleteUserPreset (user0));
    EXPECT_FALSE (sm->canRedo());

    // Undoing everything that is left must never restore -9.
    while (sm->undo())
        EXPECT_GT (std::abs (value (*sm, threshold) + 9.0), 0.01) << "the undone edit came back through undo";

    EXPECT_FALSE (pm.presets[user0].used);
}

TEST_F (StateManagerPresetTest, SavingASlotThatIsNotCurrentWritesItsRecordOnly)
{
    writeUserPresets ({ { 1000, "Lead", -30.0 }, { 1001, "Keep", -31.0 } });
    auto sm = makeStateManager();
    const auto& pm = *sm->getParamManager();

    sm->selectPreset (user0);
    advance (5000);
    edit (*sm, threshold, -9.0);
    sm->selectPreset (user1);
    advance (5000);
    edit (*sm, threshold, -7.0);

    // Renamed while user1 stays current, so only user0's record changes.
    sm->renamePreset (user0, "Lead 2");
    // Writes user0's held values and name to the file; the live values of user1 are untouched.
    EXPECT_TRUE (sm->savePresetToFile (user0));

    EXPECT_EQ (pm.currentPreset, user1);
    EXPECT_NEAR (value (*sm, threshold), -7.0, 1.0e-4);
    EXPECT_EQ (fileEntry (1000)->getStringAttribute ("_Name_"), "Lead 2");
    // The held value came through the normalised write, hence the tolerance.
    EXPECT_NEAR (fileThreshold (*fileEntry (1000)), -9.0, 1.0e-4);
    // Entry 1001 is still in the form writeUserPresets wrote, with thresholdParam on the preset
    // element itself.
    EXPECT_EQ (fileEntry (1001)->getDoubleAttribute ("thresholdParam"), -31.0);
    // Saved, so the slot's marker clears.
    EXPECT_FALSE (pm.presets[user0].modified);
    // 99 is past the last slot, so the save is refused.
    EXPECT_FALSE (sm->savePresetToFile (99));
}

//==============================================================================
TEST_F (StateManagerPresetTest, HostOrderScaleAndSampleRate)
{
    auto sm = makeStateManager();

    // Before an order is set, host positions and parameter indexes map one to one.
    for (int i = 0; i < numParameters; ++i)
    {
        EXPECT_EQ (sm->getHostIndex (i), i);
        EXPECT_EQ (sm->getParameterIndexForHost (i), i);
    }

    // Each list is refused because it is not a reordering of every parameter index: it is empty,
    // too short, has a duplicate 7, has an index past the last one (9), or has a negative index.
    const std::vector<std::vector<int>> refused = { {}, { 0, 1, 2 }, { 0, 1, 2, 3, 4, 5, 6, 7, 7 }, { 0, 1, 2, 3, 4, 5, 6, 7, 9 }, { -1, 1, 2, 3, 4, 5, 6, 7, 8 } };

    for (const auto& order : refused)
    {
        EXPECT_FALSE (sm->setHostParameterOrder (order));
        EXPECT_FALSE (sm->isHostOrderSet());
    }

    // Puts parameter 8 at host position 0 and moves the others one place up. For example,
    // getParameterIndexForHost(0) is 8 and getHostIndex(0) is 1.
    const std::vector<int> order = { 8, 0, 1, 2, 3, 4, 5, 6, 7 };
    EXPECT_TRUE (sm->setHostParameterOrder (order));
    EXPECT_TRUE (sm->isHostOrderSet());

    for (int position = 0; position < numParameters; ++position)
    {
        EXPECT_EQ (sm->getParameterIndexForHost (position), order[(size_t) position]);
        EXPECT_EQ (sm->getHostIndex (order[(size_t) position]), position);
    }

    EXPECT_EQ (sm->getHostIndex (numParameters), numParameters); // outside: unchanged

    float factor = 0.0f;
    // Has no scale before one is set.
    EXPECT_FALSE (sm->getHostScale (attack, factor));
    EXPECT_TRUE (sm->setHostScale (attack, 0.5f));
    // A zero factor, an infinite factor and an index past the last parameter are refused and not
    // recorded.
    EXPECT_FALSE (sm->setHostScale (threshold, 0.0f));
    EXPECT_FALSE (sm->setHostScale (threshold, std::numeric_limits<float>::infinity()));
    EXPECT_FALSE (sm->setHostScale (numParameters, 2.0f));
    EXPECT_TRUE (sm->getHostScale (attack, factor));
    EXPECT_EQ (factor, 0.5f);
    // Only attack's scale was accepted, so exactly one is held.
    EXPECT_EQ (sm->getHostScales().size(), 1u);

    // 0 until a sample rate is set.
    EXPECT_EQ (sm->getPreparedSampleRate(), 0.0);
    sm->setPreparedSampleRate (96000.0);
    EXPECT_EQ (sm->getPreparedSampleRate(), 96000.0);
}
