/*
 * Tests the preset manager's slot list. Covered: reading a presets document into numbered slots,
 * setting slots up from a factory document, and selecting slots. Also covered: applying full and
 * partial states, restoring a slot's initial copy, and comparing A with B. Each test builds a
 * manager with the support helpers and reads back slot names, values, flags and live parameter
 * values. Numbers map to slots as number minus one for factory presets and 3 plus (number minus
 * 1000) for user presets; for example, 1003 goes to slot 6. The change flags are atomics, so the
 * tests read and clear them through load and store.
 */
#include "StateTestSupport.h"

#include <utility>
#include <vector>

using namespace StateTest;

// Three factory slots (numbers 1 to 3) and four user slots (1000 to 1003).

TEST (PresetListTest, NumberingOfPresetLists)
{
    struct Case
    {
        const char* name;
        const char* list;
        std::vector<std::pair<int, const char*>> expectedNames; // slot -> name
    };

    // Without _No_, a running number places presets in document order. A preset that is skipped,
    // whether deleted, out of range or unreadable, does not advance it and leaves no gap.
    const std::vector<Case> cases = {
        { "no numbers fill slots in document order",
          R"(<presets><preset _Name_="A"/><preset _Name_="B"/><preset _Name_="C"/></presets>)",
          { { 0, "A" }, { 1, "B" }, { 2, "C" } } },
        { "a deleted preset does not advance the numbering",
          R"(<presets><preset _Name_="A"/><preset _Name_="X" _Deleted_="1"/><preset _Name_="B"/></presets>)",
          { { 0, "A" }, { 1, "B" } } },
        { "an out-of-range number does not advance the numbering",
          R"(<presets><preset _Name_="A"/><preset _No_="50" _Name_="X"/><preset _Name_="B"/></presets>)",
          { { 0, "A" }, { 1, "B" } } },
        { "user numbers",
          R"(<presets><preset _No_="1003" _Name_="U3"/><preset _No_="1000" _Name_="U0"/></presets>)",
          { { 6, "U3" }, { 3, "U0" } } },
        { "numbers 0, beyond the user slots and unreadable are skipped",
          R"(<presets><preset _No_="0" _Name_="X"/><preset _No_="1004" _Name_="Y"/><preset _No_="abc" _Name_="Z"/></presets>)",
          {} },
        { "deleted is a JUCE boolean",
          R"(<presets><preset _No_="1" _Name_="A" _Deleted_="yes"/><preset _No_="2" _Name_="B" _Deleted_="no"/></presets>)",
          { { 1, "B" } } },
        { "preset tag ignoring case, other children ignored",
          R"(<presets><PRESET _Name_="A"/><other _Name_="X"/><Preset _Name_="B"/></presets>)",
          { { 0, "A" }, { 1, "B" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // The set-up manager already has names, so a changed slot is found by comparing with the
        // names taken before the read.
        auto manager = makeSetUpManager();
        std::vector<juce::String> before;

        for (const auto& slot : manager->presets)
            before.push_back (slot.name);

        manager->readPresets (*parse (c.list), false);

        // Slots the case does not name must keep their earlier names.
        std::vector<juce::String> expected = before;

        for (const auto& e : c.expectedNames)
            expected[(size_t) e.first] = e.second;

        for (size_t i = 0; i < expected.size(); ++i)
        {
            SCOPED_TRACE ("slot " + juce::String ((int) i));
            EXPECT_EQ (manager->presets[i].name, expected[i]);
            // In these cases a slot is marked used exactly when the read renamed it.
            EXPECT_EQ (manager->presets[i].used, manager->presets[i].name != before[i]);
        }

        // The list-changed flag rises only when at least one slot was filled.
        EXPECT_EQ (manager->presetListChanged.load(), ! c.expectedNames.empty());
    }
}

TEST (PresetListTest, ValuesComeFromTheVelkorinChildWhenThereIsOne)
{
    auto manager = makeSetUpManager();
    // A's VELKORIN child wins over its own attributes; B's child has another tag, so B's own
    // attribute is used.
    manager->readPresets (*parse (R"(<presets>
        <preset _Name_="A" thresholdParam="-10"><VELKORIN thresholdParam="-20"/></preset>
        <preset _Name_="B" thresholdParam="-30"><logical thresholdParam="-31"/></preset>
    </presets>)"),
                          false);

    EXPECT_EQ (manager->presets[0].values[threshold], -20.0);
    EXPECT_EQ (manager->presets[1].values[threshold], -30.0);
    // Reading values into a slot marks it modified.
    EXPECT_TRUE (manager->presets[0].modified);
}

TEST (PresetListTest, KeepActiveLeavesTheActiveSlotsValues)
{
    const char* list = R"(<presets active="1002">
        <preset _No_="1002" _Name_="Kept" thresholdParam="-40"/>
        <preset _Name_="First" thresholdParam="-10"/>
    </presets>)";

    struct Case
    {
        bool keepActive;
        int slotOfFirst;
        double userValue;
    };

    // Without keepActive, 1002 is read into slot 5 with its -40 and moves the running number on,
    // so First lands in slot 1. With keepActive, slot 5 keeps its values and First takes slot 0.
    for (const auto& c : { Case { true, 0, 0.0 }, Case { false, 1, -40.0 } })
    {
        SCOPED_TRACE (c.keepActive ? "keepActive" : "not keepActive");

        auto manager = makeSetUpManager();
        manager->readPresets (*parse (list), c.keepActive);

        EXPECT_EQ (manager->presets[5].name, "Kept"); // the name follows in both cases
        EXPECT_EQ (manager->presets[5].values[threshold], c.userValue);
        // The skipped active preset does not advance the running number.
        EXPECT_EQ (manager->presets[(size_t) c.slotOfFirst].name, "First");
        EXPECT_EQ (manager->presets[(size_t) c.slotOfFirst].values[threshold], -10.0);
    }
}

TEST (PresetListTest, SetupFromAFactoryDocument)
{
    auto manager = makeManager();
    // A slot the factory document does not list keeps a name set before setup.
    manager->presets[2].name = "Unlisted";

    const auto factory = parse (R"(<presets>
        <preset _Name_="Default"><Velkorin thresholdParam="-1.0" peakCrestParam="Peak" releaseRMSParam="220"
                                          qualityParam="Eco" keyHPSlopeParam="3dB/oct"/></preset>
        <preset _Name_="Short RMS"><Velkorin releaseRMSParam="2.0" keyHPSlopeParam="12dB/oct"/></preset>
    </presets>)");

    // Fills slots 0 and 1 in order, copies every slot into initialPresets and loads slot 0 into
    // the parameters.
    manager->setupPresets (factory.get());

    EXPECT_EQ (manager->currentPreset, 0);
    EXPECT_EQ (manager->presets[0].name, "Default");
    EXPECT_EQ (manager->presets[1].name, "Short RMS");
    EXPECT_EQ (manager->presets[2].name, "Unlisted");
    EXPECT_EQ (manager->presets[1].values[releaseRms], 2.0); // stored as read, not clamped
    // A choice text is stored as its step index, not as the number in the text: "12dB/oct" reads
    // as 3, and "3dB/oct" as 1 below.
    EXPECT_EQ (manager->presets[1].values[keyHPSlope], 3.0);
    EXPECT_EQ (manager->presets[2].values[threshold], 0.0); // constructor default

    for (size_t i = 0; i < manager->presets.size(); ++i)
    {
        SCOPED_TRACE ("slot " + juce::String ((int) i));
        const auto& slot = manager->presets[i];
        // Setup leaves a clean baseline, and restoreOriginalPreset later returns slots to these
        // copies.
        EXPECT_FALSE (slot.modified);
        EXPECT_EQ (slot.storedValues, slot.values);
        EXPECT_EQ (manager->initialPresets[i].values, slot.values);
        EXPECT_EQ (manager->initialPresets[i].name, slot.name);
    }

    // The "Default" slot is live, its values are every parameter's default,
    // NotInPresets included, and A and B hold it.
    const std::vector<std::pair<int, double>> live = { { threshold, -1.0 }, { peakCrest, -6.0 }, { quality, 0.0 }, { keyHPSlope, 1.0 } };

    for (const auto& v : live)
    {
        SCOPED_TRACE (manager->getParameter (v.first)->getName());
        EXPECT_EQ (manager->getParameter (v.first)->getValue(), v.second);
        EXPECT_EQ (manager->getParameter (v.first)->getDefaultValue(), v.second);
    }

    EXPECT_EQ (manager->stateA.values, manager->presets[0].values);
    EXPECT_EQ (manager->stateB.values, manager->presets[0].values);
    EXPECT_TRUE (manager->isABEqual());
    EXPECT_FALSE (manager->isPresetModified());
    EXPECT_TRUE (manager->presetChanged.load());
    EXPECT_FALSE (manager->presetSelected);

    // A preset whose stored value lies outside the range reads as modified
    // right after it is selected: the parameter clamps.
    manager->selectSlot (1);
    EXPECT_EQ (manager->currentPreset, 1);
    EXPECT_TRUE (manager->presetSelected);
    // The stored 2.0 is clamped to the parameter's 20 on selection, so the live value differs from
    // the slot.
    EXPECT_EQ (manager->getParameter (releaseRms)->getValue(), 20.0);
    EXPECT_TRUE (manager->isPresetModified());
}

TEST (PresetListTest, SelectSyncsTheEditsIntoTheSlotLeft)
{
    auto manager = makeSetUpManager();
    // Edited while slot 0 is current.
    manager->getParameter (threshold)->setValue (true, -12.0);

    // Selecting first syncs the live edit into slot 0, then loads slot 1's values.
    manager->selectSlot (1);
    EXPECT_TRUE (manager->presets[0].modified);
    EXPECT_EQ (manager->presets[0].values[threshold], -12.0);
    EXPECT_EQ (manager->getParameter (threshold)->getValue(), 0.0);

    manager->presetChanged.store (false);
    manager->selectSlot (99); // outside the slots: nothing
    EXPECT_EQ (manager->currentPreset, 1);
    // An ignored selection raises no change flag.
    EXPECT_FALSE (manager->presetChanged.load());

    manager->selectSlot (0);
    // The edit kept in slot 0 returns with it and still differs from the stored values.
    EXPECT_EQ (manager->getParameter (threshold)->getValue(), -12.0);
    EXPECT_TRUE (manager->isPresetModified());
}

TEST (PresetListTest, ApplyStateSkipsNotInPresetsAndHonoursPartial)
{
    auto manager = makeSetUpManager();
    // quality is kept out of presets, so its live 0 must survive applyState.
    manager->getParameter (quality)->setValue (true, 0.0);

    PresetState full (numParameters);
    full.values = manager->presets[0].values;
    full.storedValues = full.values;
    full.values[threshold] = -30.0;
    full.storedValues[threshold] = -31.0;
    full.values[quality] = 1.0;
    // A full state sets each value and takes each default from storedValues.
    manager->applyState (full);

    EXPECT_EQ (manager->getParameter (threshold)->getValue(), -30.0);
    // The default follows storedValues, not values.
    EXPECT_EQ (manager->getParameter (threshold)->getDefaultValue(), -31.0);
    EXPECT_EQ (manager->getParameter (quality)->getValue(), 0.0);

    PresetState partial (full);
    partial.partial = true;
    partial.included.assign (numParameters, false);
    partial.included[softKnee] = true;
    partial.values[softKnee] = 5.0;
    partial.values[threshold] = -40.0;
    // A partial state applies only the included parameters: softKnee changes, while the threshold
    // in the same state is ignored.
    manager->applyState (partial);

    EXPECT_EQ (manager->getParameter (softKnee)->getValue(), 5.0);
    EXPECT_EQ (manager->getParameter (threshold)->getValue(), -30.0);
}

TEST (PresetListTest, RestoreOriginalPreset)
{
    struct Case
    {
        const char* name;
        int slot;
        bool usedAfter;
    };

    // Factory slot 1 keeps the flags of its initial copy (used, from the
    // factory read); slot 0 and user slots have both cleared.
    const std::vector<Case> cases = { { "Default slot", 0, false }, { "factory slot", 1, true }, { "user slot", 4, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto manager = makeManager();
        manager->setupPresets (parse (R"(<presets><preset _Name_="D"/><preset _Name_="F"/></presets>)").get());
        manager->selectSlot (c.slot);

        manager->getParameter (threshold)->setValue (true, -25.0);
        manager->getParameter (quality)->setValue (true, 0.0);
        // Syncing puts the edits into the slot, so restoring has something to undo.
        manager->syncCurrentPreset();
        auto& slot = manager->presets[(size_t) c.slot];
        slot.name = "Renamed";
        slot.used = true;
        // Cleared, so the check below proves that the restore raised it.
        manager->presetListChanged.store (false);

        manager->restoreOriginalPreset();

        EXPECT_EQ (slot.name, manager->initialPresets[(size_t) c.slot].name);
        EXPECT_TRUE (manager->presetListChanged.load());
        EXPECT_EQ (slot.values, manager->initialPresets[(size_t) c.slot].values);
        EXPECT_EQ (manager->getParameter (threshold)->getValue(), 0.0);
        EXPECT_EQ (manager->getParameter (quality)->getValue(), 1.0); // NotInPresets restored too
        EXPECT_FALSE (slot.modified);
        // used comes back from the initial copy.
        EXPECT_EQ (slot.used, c.usedAfter);
        EXPECT_FALSE (manager->isPresetModified());
    }
}

TEST (PresetListTest, SyncAndABComparison)
{
    auto manager = makeSetUpManager();

    // Linked: both slots follow.
    manager->getParameter (threshold)->setValue (true, -5.0);
    // isABEqual compares against the live parameters, so an edit that has not been synced already
    // breaks equality.
    EXPECT_FALSE (manager->isABEqual());
    manager->syncCurrentPreset();
    EXPECT_EQ (manager->stateA.values[threshold], -5.0);
    EXPECT_EQ (manager->stateB.values[threshold], -5.0);
    EXPECT_TRUE (manager->presets[0].modified);
    EXPECT_TRUE (manager->isABEqual());

    // Unlinked with B active: only B follows; A is the slot compared.
    manager->abLinked = false;
    manager->bIsActive = true;
    manager->getParameter (threshold)->setValue (true, -9.0);
    manager->syncCurrentPreset();
    EXPECT_EQ (manager->stateA.values[threshold], -5.0);
    EXPECT_EQ (manager->stateB.values[threshold], -9.0);
    EXPECT_FALSE (manager->isABEqual());

    // Live values are compared with A here: matching A's -5 without syncing makes them equal while
    // B still holds -9.
    manager->getParameter (threshold)->setValue (true, -5.0);
    EXPECT_TRUE (manager->isABEqual());

    // Extra attributes count in both comparisons: one set here breaks A/B equality and marks the
    // preset modified.
    manager->extraAttributes["colour"] = "red";
    EXPECT_FALSE (manager->isABEqual());
    EXPECT_TRUE (manager->isPresetModified());
}
