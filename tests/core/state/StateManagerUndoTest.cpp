/*
 * Drives a StateManager through each kind of undoable operation and checks that undo and redo
 * return it to exactly the state before and after that operation. It also checks how edits are
 * grouped into entries, how many steps the history keeps, and how an A/B switch is undone. Further
 * tests cover how entries apply and capture extra attributes, and the text each entry describes
 * itself with. Every case builds a manager from the fixture and compares whole Snapshots. advance
 * moves the injected clock, so writes fall inside or outside the merge windows on purpose.
 */
#include "StateManagerTestSupport.h"

#include <functional>

using namespace StateTest;

namespace
{
    // Adds nothing to StateManagerFixture; it only gives these tests their own suite name.
    class StateManagerUndoTest : public StateManagerFixture
    {
    };
}

// Each case runs a setup, waits, and performs one operation, which must change the state and leave
// a new entry of the expected op as the next to undo. Two rounds of undo and redo must then land
// on the exact before and after snapshots.
TEST_F (StateManagerUndoTest, EveryOperationUndoneAndRedoneRestoresExactlyThePriorState)
{
    using Step = std::function<void (StateManager&)>;

    // setup brings a fresh manager into the state the operation needs; operation must make exactly
    // one undoable step; op is the code expected on the entry it leaves.
    struct Case
    {
        const char* name;
        Step setup;
        Step operation;
        int op;
    };

    // For operations that can start from a freshly made manager.
    const Step none = [] (StateManager&) {};

    const std::vector<Case> cases = {
        { "editor change", none, [] (StateManager& sm)
          { edit (sm, threshold, -12.0); },
          UndoOp::ParameterChange },
        { "gesture", none,
          [] (StateManager& sm)
          {
              // Inside the begin/end gesture both writes land in one entry holding the knee's
              // position from before the gesture, so one undo takes the knee back to where it
              // started.
              sm.beginParameterChange (softKnee);
              edit (sm, softKnee, 5.0);
              edit (sm, softKnee, 6.0);
              sm.endParameterChange (softKnee);
          },
          UndoOp::ParameterChange },
        { "two controls together", none,
          [this] (StateManager& sm)
          {
              // The knee write lands 10 ms after the threshold write, inside the 49 ms merge
              // window, so both join one multi-parameter entry rather than making two.
              edit (sm, threshold, -12.0);
              advance (10);
              edit (sm, softKnee, 4.0);
          },
          UndoOp::MultiParameterChange },
        { "select preset with unsaved edits", [] (StateManager& sm)
          { edit (sm, threshold, -12.0); },
          [] (StateManager& sm)
          { sm.selectPreset (glueSlot); },
          UndoOp::PresetChange },
        { "next preset", none, [] (StateManager& sm)
          { sm.nextPreset(); },
          UndoOp::PresetChange },
        { "reset to original",
          [] (StateManager& sm)
          {
              // The edit after selecting Punch makes its values differ from the stored preset, so
              // the reset has something to restore.
              sm.selectPreset (punchSlot);
              edit (sm, threshold, -44.0);
          },
          [] (StateManager& sm)
          { sm.resetPresetToOriginal(); },
          UndoOp::PresetValuesRestore },
        { "revert default", [] (StateManager& sm)
          { edit (sm, threshold, -44.0); },
          [] (StateManager& sm)
          { sm.revertDefaultStateToFactory(); },
          UndoOp::PresetValuesRestore },
        { "rename", [] (StateManager& sm)
          { sm.selectPreset (glueSlot); },
          [] (StateManager& sm)
          { sm.renamePreset (glueSlot, "Sticky"); },
          UndoOp::PresetRename },
        { "switch to B",
          [] (StateManager& sm)
          {
              // B is made equal to A and then changed, so a later switch to B changes the visible
              // values; ending on A leaves the switch to B as the step under test.
              sm.copyAToB();
              sm.switchToB();
              edit (sm, threshold, -30.0);
              sm.switchToA();
          },
          [] (StateManager& sm)
          { sm.switchToB(); },
          UndoOp::ABSwitch },
        { "copy A>B while linked", [] (StateManager& sm)
          { edit (sm, threshold, -30.0); },
          [] (StateManager& sm)
          { sm.copyAToB(); },
          UndoOp::CopyAToB },
        { "copy A>B over the active B with unsaved edits",
          [] (StateManager& sm)
          {
              sm.copyAToB();
              sm.switchToB();
              edit (sm, threshold, -30.0);
          },
          [] (StateManager& sm)
          { sm.copyAToB(); },
          UndoOp::CopyAToB },
        { "copy B>A over the active A",
          [] (StateManager& sm)
          {
              sm.copyAToB();
              sm.switchToB();
              edit (sm, threshold, -30.0);
              sm.switchToA();
          },
          [] (StateManager& sm)
          { sm.copyBToA(); },
          UndoOp::CopyBToA },
        { "copy B>A into the inactive A",
          [] (StateManager& sm)
          {
              // Like the previous case but staying on B, so the copy writes into the A that is not
              // active.
              sm.copyAToB();
              sm.switchToB();
              edit (sm, threshold, -30.0);
          },
          [] (StateManager& sm)
          { sm.copyBToA(); },
          UndoOp::CopyBToA },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from an empty settings cache, so nothing a previous case stored reaches
        // the next manager.
        ProductSettings::destroySettingsCache();
        auto sm = makeStateManager();

        c.setup (*sm);
        // Five seconds is beyond the 1000 ms continuation window, so the operation cannot merge
        // into an entry the setup left.
        advance (5000);
        const Snapshot before (*sm);
        c.operation (*sm);
        const Snapshot after (*sm);

        // An operation that changed nothing would let the round trip pass without proving
        // anything.
        ASSERT_FALSE (before == after);
        ASSERT_NE (sm->getUndoHistory().getUndoEntry(), nullptr);
        EXPECT_EQ (sm->getUndoHistory().getUndoEntry()->op, c.op);

        // The second round undoes and redoes through the entries the first round left in the
        // history, so those entries must be exact too.
        for (int round = 0; round < 2; ++round)
        {
            EXPECT_TRUE (sm->undo());
            EXPECT_EQ (Snapshot (*sm), before);
            // Undo must raise the history-changed flag; reading it clears it for the next round.
            EXPECT_TRUE (sm->testAndClearHistoryChanged());
            EXPECT_TRUE (sm->redo());
            EXPECT_EQ (Snapshot (*sm), after);
        }

        // Undone back to the state before the operation, the preset marker and
        // the A/B comparison say what they said then.
        sm->undo();
        // Read after one undo; the redo and undo that follow must bring the flags back to these
        // values rather than leave what the redo set.
        const bool modified = sm->presetModified.load();
        const bool equal = sm->abEqual.load();
        sm->redo();
        sm->undo();
        EXPECT_EQ (sm->presetModified.load(), modified);
        EXPECT_EQ (sm->abEqual.load(), equal);
    }
}

// Punch's stored values are the reference. The threshold edit is one entry; 5000 ms later the knee
// and attack edits, 10 ms apart, form a second. Undoing both puts every value back to Punch's, so
// presetModified must clear.
TEST_F (StateManagerUndoTest, UndoingAnEditLeavesThePresetUnmodified)
{
    auto sm = makeStateManager();
    sm->selectPreset (punchSlot);
    EXPECT_FALSE (sm->presetModified.load());

    edit (*sm, threshold, -33.0);
    advance (5000);
    edit (*sm, softKnee, 9.0);
    advance (10);
    edit (*sm, attack, 50.0);
    EXPECT_TRUE (sm->presetModified.load());

    EXPECT_TRUE (sm->undo());
    // Two undos reach back past both edit entries but not past the preset selection.
    EXPECT_TRUE (sm->undo());
    EXPECT_FALSE (sm->presetModified.load());
    // Punch's threshold, knee and attack as the test expects them.
    EXPECT_EQ (value (*sm, threshold), -20.0);
    EXPECT_EQ (value (*sm, softKnee), 2.0);
    EXPECT_EQ (value (*sm, attack), 10.0);
}

// Each edit comes 2000 ms after the last, beyond the continuation window, so all 300 are separate
// entries, more than the history holds.
TEST_F (StateManagerUndoTest, TheHistoryHolds255Steps)
{
    auto sm = makeStateManager();
    std::vector<double> after;

    for (int i = 0; i < 300; ++i)
    {
        advance (2000);
        // Neighbouring i give different values, so every write changes the threshold: i = 39
        // writes -40.5 and i = 40 writes -1.5.
        edit (*sm, threshold, -1.5 - (i % 40));
        after.push_back (value (*sm, threshold));
    }

    // Edits 46 to 300 are held; undoing them all leaves edit 45's value.
    for (int i = 0; i < 255; ++i)
        ASSERT_TRUE (sm->undo()) << i;

    // A 256th undo fails because the 45 oldest entries were dropped as the ring filled.
    EXPECT_FALSE (sm->undo());
    EXPECT_EQ (value (*sm, threshold), after[44]);

    for (int i = 0; i < 255; ++i)
        ASSERT_TRUE (sm->redo()) << i;

    // After 255 redos the history is back at its top, so one more redo fails.
    EXPECT_FALSE (sm->redo());
    EXPECT_EQ (value (*sm, threshold), after.back());
}

// The switch to B is one entry. Undoing it must make A active again with A's threshold, which
// neither the copy nor the edit on B touched.
TEST_F (StateManagerUndoTest, SwitchingUndoneAndRedone)
{
    auto sm = makeStateManager();
    const auto& pm = *sm->getParamManager();
    sm->copyAToB();
    sm->switchToB();
    edit (*sm, threshold, -30.0);
    const double b = value (*sm, threshold);
    sm->switchToA();
    advance (5000);

    sm->switchToB();
    EXPECT_TRUE (sm->undo());
    EXPECT_FALSE (pm.bIsActive);
    // A's threshold in a freshly made manager, as the test expects it.
    EXPECT_EQ (value (*sm, threshold), -1.0);
    EXPECT_TRUE (sm->redo());
    EXPECT_TRUE (pm.bIsActive);
    EXPECT_EQ (value (*sm, threshold), b);
}

TEST_F (StateManagerUndoTest, ExtraAttributesOfAPastedState)
{
    auto sm = makeStateManager();
    auto& pm = *sm->getParamManager();
    pm.extraAttributes = { { "colour", "red" } };

    // A paste that sets colour and names size with an empty value.
    UndoEntry paste (0);
    paste.op = UndoOp::StatePaste;
    paste.extraAttributes = { { "colour", "blue" }, { "size", "" } };

    // captureUndoEntry builds the inverse from the current state. For each key the paste names it
    // records the manager's value, and an empty value for size, which the manager did not hold.
    const auto captured = sm->captureUndoEntry (paste);
    EXPECT_EQ (captured.op, UndoOp::StatePaste);
    EXPECT_EQ (captured.extraAttributes, (std::map<juce::String, juce::String> { { "colour", "red" }, { "size", "" } }));

    // Applying the paste sets every key it names, size included with its empty value; applying the
    // captured entry then puts colour back to red.
    sm->applyUndoEntry (paste);
    EXPECT_EQ (pm.extraAttributes, (std::map<juce::String, juce::String> { { "colour", "blue" }, { "size", "" } }));
    sm->applyUndoEntry (captured);
    EXPECT_EQ (pm.extraAttributes, (std::map<juce::String, juce::String> { { "colour", "red" }, { "size", "" } }));

    // Entries that do nothing.
    for (int op : { 0, 42 })
    {
        // Codes 0 and 42 match no operation. Even with a preset index set, applying such an entry
        // leaves the state alone, and capturing keeps the code.
        UndoEntry inert (0);
        inert.op = op;
        inert.presetIndex = glueSlot;
        const Snapshot before (*sm);
        sm->applyUndoEntry (inert);
        EXPECT_EQ (Snapshot (*sm), before);
        EXPECT_EQ (sm->captureUndoEntry (inert).op, op);
    }

    UndoEntry outside (0);
    outside.op = UndoOp::PresetChange;
    // A preset change to an index far beyond the slots is ignored when applied.
    outside.presetIndex = 1000;
    const Snapshot before (*sm);
    sm->applyUndoEntry (outside);
    EXPECT_EQ (Snapshot (*sm), before);
}

// getUndoDescription turns an entry into the sentence the editor shows, phrased as going back to
// what the entry would restore. An entry it cannot describe gives an empty string.
TEST_F (StateManagerUndoTest, Descriptions)
{
    auto sm = makeStateManager();

    // Builds an entry with the given op code; fill, when given, sets the fields a case needs.
    const auto entry = [] (int op, std::function<void (UndoEntry&)> fill = {})
    {
        UndoEntry e (0);
        e.op = op;

        if (fill)
            fill (e);

        return e;
    };

    // n keys k0, k1, … all holding value; with n at most 8 the ordered map keeps them in that
    // order.
    const auto pairs = [] (int n, const juce::String& value)
    {
        std::map<juce::String, juce::String> m;

        for (int i = 0; i < n; ++i)
            m["k" + juce::String (i)] = value;

        return m;
    };

    // Forty characters, long enough for the truncation cases.
    const juce::String fortyChars ("0123456789abcdefghijABCDEFGHIJ0123456789");

    struct Case
    {
        const char* name;
        UndoEntry entry;
        juce::String text;
    };

    // Threshold at position 0.5 reads -25.0 dB and the slope at 1.0 reads 12dB/Oct, through the
    // parameters' own text. Preset indexes outside the slots or below zero give empty text.
    // Attribute values of 32 or more characters are cut to 32 followed by "...", while 31 stay
    // whole. Seven removals end with <...>.
    const std::vector<Case> cases = {
        { "parameter with unit",
          entry (1, [] (UndoEntry& e)
                 { e.parameterIndex = threshold; e.parameterPosition = 0.5f; }),
          "Change \"Threshold\" parameter value back to -25.0 dB" },
        { "parameter without unit",
          entry (1, [] (UndoEntry& e)
                 { e.parameterIndex = keyHPSlope; e.parameterPosition = 1.0f; }),
          "Change \"SC HP Slope\" parameter value back to 12dB/Oct" },
        { "preset change", entry (2, [] (UndoEntry& e)
                                  { e.presetIndex = glueSlot; }),
          "Change the current preset back to \"Glue\"" },
        { "preset change outside the slots", entry (2, [] (UndoEntry& e)
                                                    { e.presetIndex = 20; }),
          "" },
        { "negative preset index", entry (2, [] (UndoEntry& e)
                                          { e.presetIndex = -1; }),
          "" },
        { "restore", entry (3, [] (UndoEntry& e)
                            { e.presetName = "Punch"; }),
          "Restore \"Punch\" preset values" },
        { "switch from A", entry (4), "Restore A/B back to A" },
        { "switch from B", entry (4, [] (UndoEntry& e)
                                  { e.wasB = true; }),
          "Restore A/B back to B" },
        { "copy A>B linked", entry (5, [] (UndoEntry& e)
                                    { e.linked = true; }),
          "Revert A>B to initial state" },
        { "copy A>B unlinked", entry (5), "Restore overwritten values by copy A>B operation" },
        { "copy B>A linked", entry (6, [] (UndoEntry& e)
                                    { e.linked = true; }),
          "Revert B>A to initial state" },
        { "copy B>A unlinked", entry (6), "Restore overwritten values by copy B>A operation" },
        { "rename", entry (7, [] (UndoEntry& e)
                           { e.presetName = "Old"; }),
          "Restore the preset name back to \"Old\"" },
        { "two controls",
          entry (8, [] (UndoEntry& e)
                 { e.positions = { { softKnee, 0.25f }, { threshold, 0.5f } }; }),
          "Change \"Threshold\" to -25.0 dB and \"Soft Knee\" to 4.0 dB" },
        { "remove", entry (9, [&] (UndoEntry& e)
                           { e.extraAttributes = pairs (1, ""); }),
          "Remove \"k0\" parameter value" },
        { "set and remove",
          entry (9, [] (UndoEntry& e)
                 { e.extraAttributes = { { "a", "x" }, { "b", "" }, { "c", "y" } }; }),
          "Set \"a\" parameter value back to \"x\" and remove \"b\" parameter value and set \"c\" parameter value back to \"y\"" },
        { "40 characters", entry (9, [&] (UndoEntry& e)
                                  { e.extraAttributes = { { "a", fortyChars } }; }),
          "Set \"a\" parameter value back to \"" + fortyChars.substring (0, 32) + "...\"" },
        { "32 characters", entry (9, [&] (UndoEntry& e)
                                  { e.extraAttributes = { { "a", fortyChars.substring (0, 32) } }; }),
          "Set \"a\" parameter value back to \"" + fortyChars.substring (0, 32) + "...\"" },
        { "31 characters", entry (9, [&] (UndoEntry& e)
                                  { e.extraAttributes = { { "a", fortyChars.substring (0, 31) } }; }),
          "Set \"a\" parameter value back to \"" + fortyChars.substring (0, 31) + "\"" },
        { "seven removals", entry (9, [&] (UndoEntry& e)
                                   { e.extraAttributes = pairs (7, ""); }),
          "Remove \"k0\" parameter value and remove \"k1\" parameter value and remove \"k2\" parameter value"
          " and remove \"k3\" parameter value and remove \"k4\" parameter value and remove \"k5\" parameter value"
          " and remove \"k6\" parameter value <...>" },
        { "inert", entry (0, [] (UndoEntry& e)
                          { e.presetName = "X"; }),
          "" },
        { "unknown", entry (42), "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (sm->getUndoDescription (c.entry), c.text);
    }

    // The pair limits: six parameter pairs, seven attribute pairs.
    struct Limit
    {
        int op;
        int count;
        int shown;
        bool ellipsis;
    };

    // Op 8 shows at most six parameter pairs and op 9 at most seven attribute pairs. The <...>
    // marker appears once the count reaches that limit: six positions show six and still end with
    // it, while six attribute pairs show six without it.
    for (const auto& l : { Limit { 8, 5, 5, false }, Limit { 8, 6, 6, true }, Limit { 8, 7, 6, true },
                           Limit { 9, 6, 6, false }, Limit { 9, 7, 7, true }, Limit { 9, 8, 7, true } })
    {
        SCOPED_TRACE (juce::String (l.op) + " with " + juce::String (l.count));
        auto e = entry (l.op);

        // Positions for parameters 0 to count-1; with count at most 8 these stay inside the
        // nine-parameter table.
        for (int i = 0; i < l.count; ++i)
            e.positions[i] = 0.5f;

        e.extraAttributes = pairs (l.count, "v");
        const auto text = sm->getUndoDescription (e);

        // Positions are ordered by index, so an op 8 text starts with threshold, index 0; an op 9
        // text starts with k0.
        EXPECT_EQ (text.startsWith (l.op == 8 ? "Change \"Threshold\" to " : "Set \"k0\" parameter value back to \"v\""), true);
        EXPECT_EQ (text.endsWith (" <...>"), l.ellipsis);

        const juce::String joiner (l.op == 8 ? " and \"" : " and set \"");
        int joins = 0;

        // Counts the joiners between pairs: n pairs shown means n-1 joiners.
        for (int at = text.indexOf (joiner); at >= 0; at = text.indexOf (at + 1, joiner))
            ++joins;

        EXPECT_EQ (joins, l.shown - 1);
    }

    // The editor's copies.
    EXPECT_FALSE (sm->getUndoEntry().has_value());
    // A fresh manager has no undo entry; selecting Glue records one that goes back to the starting
    // preset, named Default.
    sm->selectPreset (glueSlot);
    ASSERT_TRUE (sm->getUndoEntry().has_value());
    EXPECT_EQ (sm->getUndoDescription (*sm->getUndoEntry()), "Change the current preset back to \"Default\"");
    // After the undo the redo entry describes the way forward, back to Glue.
    EXPECT_TRUE (sm->undo());
    ASSERT_TRUE (sm->getRedoEntry().has_value());
    EXPECT_EQ (sm->getUndoDescription (*sm->getRedoEntry()), "Change the current preset back to \"Glue\"");
}
