/*
 * Checks UndoHistory as a ring of places, how UndoEntry is written to and read back from the
 * host-state XML and which entries it rejects, and the rules by which StateManager folds editor
 * writes into entries. The ring tests push entries straight into a history, undo with stepBack and
 * replacement entries, and read entries back oldest first with getHeld. The XML tests write each
 * op code to a ui element and parse it back against a parameter count of three. The merge tests go
 * through the fixture's manager and move its injected clock with advance, so each gap between
 * writes is exact.
 */
#include "StateManagerTestSupport.h"

#include <limits>

using namespace StateTest;

namespace
{
    // Parameter indexes of the held entries, oldest first, which is how these tests tell entries
    // apart.
    std::vector<int> heldIndexes (const UndoHistory& history)
    {
        std::vector<int> indexes;

        for (int k = 0; k < history.getNumEntries(); ++k)
            indexes.push_back (history.getHeld (k).parameterIndex);

        return indexes;
    }
}

// A ring of 256 places keeps one free, so 300 pushes leave 255 entries and drop the 45 oldest.
TEST (UndoHistoryTest, TheRingHoldsOneEntryLessThanItsPlaces)
{
    // The clock lambda stamps every entry with 5, so the stamp can be checked exactly.
    UndoHistory history (256, 4, []
                         { return 5u; });
    EXPECT_TRUE (history.isEmpty());
    EXPECT_FALSE (history.canUndo());

    for (int i = 0; i < 300; ++i)
        history.pushParameterChange (i, 0.5f);

    EXPECT_EQ (history.getNumEntries(), 255);
    EXPECT_EQ (history.getHeld (0).parameterIndex, 45); // the 45 oldest are gone
    EXPECT_EQ (history.getHeld (254).parameterIndex, 299);
    EXPECT_EQ (history.getNewest()->parameterIndex, 299);
    EXPECT_EQ (history.getNewest()->timeMs, 5u); // stamped by the injected clock
    // Nothing has been undone, so the undo position sits at the newest entry.
    EXPECT_TRUE (history.isAtTop());
}

TEST (UndoHistoryTest, PositionsWrapAndAPushAfterUndoDropsTheRedoPart)
{
    UndoHistory history (4, 2); // holds 3

    // Five pushes into four places wrap once; entries 0 and 1 are dropped.
    for (int i = 0; i < 5; ++i) // wraps the ring once
        history.pushParameterChange (i, 0.0f);

    EXPECT_EQ (heldIndexes (history), (std::vector<int> { 2, 3, 4 }));

    // Undo twice: the replacements take the places of the undone entries.
    auto replacement = history.makeEntry (UndoOp::ParameterChange);
    replacement.parameterIndex = 40;
    history.stepBack (replacement);
    replacement.parameterIndex = 30;
    history.stepBack (replacement);

    EXPECT_EQ (history.getUndoEntry()->parameterIndex, 2);
    EXPECT_EQ (history.getRedoEntry()->parameterIndex, 30);
    EXPECT_FALSE (history.isAtTop());

    // A push below the top discards every entry above the position, 30 and 40 included, so only 2
    // and the new 9 remain.
    history.pushParameterChange (9, 0.0f);
    EXPECT_EQ (heldIndexes (history), (std::vector<int> { 2, 9 }));
    EXPECT_FALSE (history.canRedo());

    // discardLast removes the newest entry each time: first 9, then 2.
    history.discardLast();
    history.discardLast();
    EXPECT_TRUE (history.isEmpty());
    history.discardLast(); // nothing left: nothing happens
    EXPECT_TRUE (history.isEmpty());
}

// rebuild replaces the whole history. The entry pushed before it is gone, and of the five given
// entries a ring of four places keeps the newest three, all undoable.
TEST (UndoHistoryTest, RebuildKeepsTheNewestAndMakesThemUndoable)
{
    UndoHistory history (4, 2);
    history.pushParameterChange (1, 0.0f);

    std::vector<UndoEntry> held;

    for (int i = 0; i < 5; ++i)
    {
        held.push_back (history.makeEntry (UndoOp::ParameterChange));
        held.back().parameterIndex = 10 + i;
    }

    history.rebuild (held);
    EXPECT_EQ (heldIndexes (history), (std::vector<int> { 12, 13, 14 }));
    // Positions run from 0 at the oldest entry to 3 at the top, one past the newest.
    EXPECT_EQ (history.getOldest(), 0);
    EXPECT_EQ (history.getTop(), 3);
    EXPECT_EQ (history.getUndoPosition(), 3);

    // At position 1, the entry at position 0 (parameter 12) is the next to undo.
    EXPECT_TRUE (history.setUndoPosition (1));
    EXPECT_EQ (history.getUndoEntry()->parameterIndex, 12);
    // Positions below 0 or above the top are refused, and the position stays at 1.
    EXPECT_FALSE (history.setUndoPosition (3 + 1)); // beyond top
    EXPECT_FALSE (history.setUndoPosition (-1));
    EXPECT_EQ (history.getUndoPosition(), 1);
}

//==============================================================================
TEST (UndoEntryXmlTest, EveryCodeRoundTripsThroughItsElement)
{
    // The parameter count both writing and reading use; the three preset values match it.
    const int n = 3;
    std::vector<UndoEntry> entries (9, UndoEntry (0));

    for (int op = 1; op <= 9; ++op)
        entries[(size_t) op - 1].op = op;

    entries[0].parameterIndex = 2;
    entries[0].parameterPosition = 0.1f;
    // Sums such as -0.1 - 0.2 and a value such as 1e-300 have no short decimal form, so they come
    // back equal only if the text keeps every bit.
    entries[0].parameterValue = -0.1 - 0.2;
    entries[1].presetIndex = 17;
    // The & and quotes must be escaped on write and restored on read.
    entries[2].presetName = "Bass & \"Sub\"";
    entries[2].presetValues = { -12.5, 0.1 + 0.2, 1e-300 };
    entries[3].wasB = true;
    entries[4].linked = true;
    entries[5].presetValues = { 1.0, 2.0, 3.0 };
    entries[5].extraAttributes = { { "colour", "red" } };
    entries[6].presetName = "Old name";
    entries[7].positions = { { 0, 0.25f }, { 2, 0.75f } };
    entries[7].values = { { 2, 1.0 / 3.0 } };
    entries[8].extraAttributes = { { "a", "" }, { "b", "x" } };

    for (const auto& entry : entries)
    {
        SCOPED_TRACE (entry.op);
        juce::XmlElement ui ("ui");
        entry.writeToXml (ui, n);

        const auto back = UndoEntry::fromXml (ui, n);
        ASSERT_TRUE (back.has_value()) << ui.toString();
        EXPECT_EQ (back->op, entry.op);
        EXPECT_EQ (back->parameterIndex, entry.parameterIndex);
        EXPECT_EQ (back->parameterPosition, entry.parameterPosition);
        EXPECT_EQ (back->presetIndex, entry.presetIndex);
        EXPECT_EQ (back->presetName, entry.presetName);
        EXPECT_EQ (back->presetValues, entry.presetValues);
        EXPECT_EQ (back->wasB, entry.wasB);
        EXPECT_EQ (back->linked, entry.linked);
        EXPECT_EQ (back->positions, entry.positions);
        EXPECT_EQ (back->parameterValue, entry.parameterValue);
        EXPECT_EQ (back->values, entry.values);
        EXPECT_EQ (back->extraAttributes, entry.extraAttributes);
    }

    // The attribute names as the host state spells them.
    juce::XmlElement ui ("ui");
    entries[7].writeToXml (ui, n);
    // n counts the position pairs, and p1/v1 are the second pair in index order: parameter 2 at
    // 0.75.
    EXPECT_EQ (ui.getStringAttribute ("op"), "8");
    EXPECT_EQ (ui.getStringAttribute ("n"), "2");
    EXPECT_EQ (ui.getStringAttribute ("p1"), "2");
    EXPECT_EQ (ui.getDoubleAttribute ("v1"), 0.75);

    juce::XmlElement restore ("ui");
    entries[2].writeToXml (restore, n);
    // ab holds the linked flag, 0 here; with three parameters the values run from pvl0 to pvl2.
    EXPECT_EQ (restore.getStringAttribute ("ab"), "0");
    EXPECT_EQ (restore.getStringAttribute ("pn"), "Bass & \"Sub\"");
    EXPECT_TRUE (restore.hasAttribute ("pvl2"));
    EXPECT_EQ (restore.getChildByName ("sp"), nullptr); // no extra attributes, no "sp"
}

// fromXml parses against three parameters. Missing attributes read as 0, and unknown codes or
// out-of-range indexes are kept. The whole entry is dropped for a non-finite or float-overflowing
// number, a value list whose length is not the parameter count, a restore marked linked, an
// unlinked copy without values, or an n outside 0 to 3.
TEST (UndoEntryXmlTest, ItemsThatCannotBeAppliedSafelyAreDropped)
{
    struct Case
    {
        const char* name;
        const char* ui;
        bool kept;
    };

    // Three parameters.
    const std::vector<Case> cases = {
        { "missing attributes read as 0", R"(<ui op="1"/>)", true },
        { "unknown code is kept inert", R"(<ui op="42" pi="7"/>)", true },
        { "preset index outside the slots is kept", R"(<ui op="2" pi="999"/>)", true },
        { "parameter index outside the table is kept", R"(<ui op="1" pi="-4" nv="0.5"/>)", true },
        { "non-finite position", R"(<ui op="1" pi="0" nv="nan"/>)", false },
        { "position beyond float", R"(<ui op="1" pi="0" nv="1e300"/>)", false },
        { "non-finite exact value", R"(<ui op="1" pi="0" nv="0.5" xv="nan"/>)", false },
        { "restore with its three values", R"(<ui op="3" ab="0" pvl0="1" pvl1="2" pvl2="3"/>)", true },
        { "restore with a value missing", R"(<ui op="3" ab="0" pvl0="1" pvl2="3"/>)", false },
        { "restore with a value too many", R"(<ui op="3" ab="0" pvl0="1" pvl1="2" pvl2="3" pvl3="4"/>)", false },
        { "restore marked linked carries no values", R"(<ui op="3" ab="1"/>)", false },
        { "restore with an infinite value", R"(<ui op="3" ab="0" pvl0="1" pvl1="inf" pvl2="3"/>)", false },
        { "linked copy needs no values", R"(<ui op="5" ab="1"/>)", true },
        { "unlinked copy without values", R"(<ui op="6" ab="0"/>)", false },
        { "n equal to the parameter count", R"(<ui op="8" n="3" p0="0" v0="0.1" p1="1" v1="0.2" p2="2" v2="0.3"/>)", true },
        { "n beyond the parameter count", R"(<ui op="8" n="2000000000"/>)", false },
        { "negative n", R"(<ui op="8" n="-1"/>)", false },
        { "multi change with a non-finite position", R"(<ui op="8" n="1" p0="0" v0="-inf"/>)", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto element = parse (c.ui);
        const auto entry = UndoEntry::fromXml (*element, 3);
        EXPECT_EQ (entry.has_value(), c.kept);

        // Whatever fromXml keeps, pushRestored must accept as well, so the two checks agree.
        if (entry.has_value())
        {
            UndoHistory history (8, 3);
            EXPECT_TRUE (history.pushRestored (*entry));
        }
    }
}

// pushRestored applies the same checks to entries made in code. Two values for three parameters,
// four positions, or a NaN value are refused, and nothing is stored.
TEST (UndoEntryXmlTest, PushRestoredChecksEntriesBuiltElsewhere)
{
    UndoHistory history (8, 3);

    auto shortValues = history.makeEntry (UndoOp::PresetValuesRestore);
    shortValues.presetValues = { 1.0, 2.0 };
    EXPECT_FALSE (history.pushRestored (shortValues));

    auto tooMany = history.makeEntry (UndoOp::MultiParameterChange);
    tooMany.positions = { { 0, 0.f }, { 1, 0.f }, { 2, 0.f }, { 3, 0.f } };
    EXPECT_FALSE (history.pushRestored (tooMany));

    auto notANumber = history.makeEntry (UndoOp::CopyBToA);
    notANumber.presetValues = { 1.0, std::numeric_limits<double>::quiet_NaN(), 3.0 };
    EXPECT_FALSE (history.pushRestored (notANumber));
    EXPECT_TRUE (history.isEmpty());

    notANumber.linked = true; // a linked copy carries no values at all
    EXPECT_TRUE (history.pushRestored (notANumber));
    // Marked linked, the entry is accepted even though its presetValues still hold a NaN.
    EXPECT_EQ (history.getNumEntries(), 1);
}

//==============================================================================
// The merging rules of editor writes, with the injected clock.
class UndoMergeTest : public StateManagerFixture
{
};

// Each step waits waitMs on the injected clock, then writes a new value to one parameter. A write
// under 50 ms after the last joins the newest entry; a different parameter turns that entry into
// code 8. The same parameter, or any parameter of a code 8 entry, continues the entry while under
// 1000 ms have passed since its last write. Anything else starts a new entry.
TEST_F (UndoMergeTest, MergeTable)
{
    struct Step
    {
        // Milliseconds the clock moves before this step's write.
        uint32_t waitMs;
        int parameter;
    };

    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        // Per expected entry: its op and the parameters it covers.
        std::vector<std::pair<int, std::vector<int>>> entries;
    };

    const std::vector<Case> cases = {
        { "same parameter within 49 ms", { { 0, threshold }, { 49, threshold }, { 49, threshold } }, { { UndoOp::ParameterChange, { threshold } } } },
        { "another parameter within 49 ms becomes code 8", { { 0, threshold }, { 10, softKnee } }, { { UndoOp::MultiParameterChange, { threshold, softKnee } } } },
        { "a third parameter joins the code 8 entry", { { 0, threshold }, { 10, softKnee }, { 49, attack }, { 5, threshold } }, { { UndoOp::MultiParameterChange, { threshold, softKnee, attack } } } },
        { "50 ms is no merge but a continuation of the same parameter", { { 0, threshold }, { 50, threshold } }, { { UndoOp::ParameterChange, { threshold } } } },
        { "another parameter after 50 ms is a new entry", { { 0, threshold }, { 50, softKnee } }, { { UndoOp::ParameterChange, { threshold } }, { UndoOp::ParameterChange, { softKnee } } } },
        { "continuation within 1000 ms, measured from the last touch", { { 0, threshold }, { 999, threshold }, { 999, threshold } }, { { UndoOp::ParameterChange, { threshold } } } },
        { "a new entry after 1000 ms", { { 0, threshold }, { 1000, threshold } }, { { UndoOp::ParameterChange, { threshold } }, { UndoOp::ParameterChange, { threshold } } } },
        { "a code 8 entry continues for its own parameters", { { 0, threshold }, { 10, softKnee }, { 500, softKnee } }, { { UndoOp::MultiParameterChange, { threshold, softKnee } } } },
        { "but not for others", { { 0, threshold }, { 10, softKnee }, { 500, attack } }, { { UndoOp::MultiParameterChange, { threshold, softKnee } }, { UndoOp::ParameterChange, { attack } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProductSettings::destroySettingsCache();
        auto sm = makeStateManager();
        std::map<int, float> before;
        int k = 0;

        for (const auto& step : c.steps)
        {
            // Every write moves its parameter to a value it did not hold.
            const double base = step.parameter == threshold ? -2.0 : (step.parameter == softKnee ? 2.0 : 20.0);
            // Steps on threshold, softKnee and attack, in that order, write -2, 3 and 22, since k
            // is 0, 1 and 2.
            const double v = step.parameter == threshold ? base - k : base + k;
            ++k;

            advance (step.waitMs);
            before.emplace (step.parameter, position (*sm, step.parameter)); // the first position stays
            edit (*sm, step.parameter, v);
        }

        const auto& history = sm->getUndoHistory();
        // The number of entries must match before they are compared one by one.
        ASSERT_EQ (history.getNumEntries(), (int) c.entries.size());

        for (int k = 0; k < (int) c.entries.size(); ++k)
        {
            const auto& entry = history.getHeld (k);
            const auto& expected = c.entries[(size_t) k];
            EXPECT_EQ (entry.op, expected.first);

            if (entry.op == UndoOp::ParameterChange)
            {
                EXPECT_EQ (entry.parameterIndex, expected.second.front());
            }
            else
            {
                // A code 8 entry maps each of its parameters to the position that parameter had
                // before its first write in the case, whether that write created the entry or
                // joined it.
                std::map<int32_t, float> expectedPositions;

                for (auto p : expected.second)
                    expectedPositions[p] = before[p];

                EXPECT_EQ (entry.positions, expectedPositions);
                // In a code 8 entry the single-parameter fields stay at zero.
                EXPECT_EQ (entry.parameterIndex, 0);
                EXPECT_EQ (entry.parameterPosition, 0.0f);
            }
        }

        // Only the first entry of a single-parameter case: it holds the
        // position from before the first change.
        if (c.entries.size() == 1 && c.entries[0].first == UndoOp::ParameterChange)
        {
            // The held position is the one from before the first write, not from any later write
            // that merged into the entry.
            EXPECT_EQ (history.getHeld (0).parameterPosition, before[c.entries[0].second.front()]);
        }
    }
}

// Writes 20 ms apart stay inside the 50 ms merge window, so 100 writes over two seconds make one
// entry, and one undo returns to the start.
TEST_F (UndoMergeTest, AKnobTurnedForTwoSecondsIsOneStep)
{
    auto sm = makeStateManager();
    const double start = value (*sm, threshold);

    for (int step = 0; step < 100; ++step) // 20 ms apart
    {
        advance (20);
        // Writes -1.4, -1.8, -2.2 and so on, each different from the last.
        edit (*sm, threshold, -1.4 - 0.4 * step);
    }

    EXPECT_EQ (sm->getUndoHistory().getNumEntries(), 1);
    EXPECT_TRUE (sm->undo());
    EXPECT_EQ (value (*sm, threshold), start);
    EXPECT_FALSE (sm->undo());
}

TEST_F (UndoMergeTest, AfterAnUndoANewChangeIsANewEntryAndDropsTheRedoPart)
{
    auto sm = makeStateManager();
    edit (*sm, threshold, -5.0);
    const double edited = value (*sm, threshold); // what the position gives
    // The knee write comes 2000 ms later, so it is its own entry.
    advance (2000);
    edit (*sm, softKnee, 4.0);
    EXPECT_TRUE (sm->undo()); // knee back to 1

    // Within 49 ms of the entry just undone: merging into it would make its
    // captured state part of the new change.
    advance (10);
    edit (*sm, threshold, -7.0);

    const auto& history = sm->getUndoHistory();
    // The new threshold write became its own entry in the place of the undone knee entry, so there
    // is nothing left to redo.
    ASSERT_EQ (history.getNumEntries(), 2);
    EXPECT_EQ (history.getHeld (1).op, UndoOp::ParameterChange);
    EXPECT_EQ (history.getHeld (1).parameterIndex, threshold);
    EXPECT_FALSE (sm->redo());

    EXPECT_TRUE (sm->undo());
    // The first undo takes back the new threshold write; the knee stays at 1, where the earlier
    // undo put it.
    EXPECT_EQ (value (*sm, threshold), edited);
    EXPECT_EQ (value (*sm, softKnee), 1.0);
    EXPECT_TRUE (sm->undo());
    // The second undo takes back the first edit, returning the threshold to its starting value.
    EXPECT_EQ (value (*sm, threshold), -1.0);
}

TEST_F (UndoMergeTest, GesturesAndNoUndoParameters)
{
    auto sm = makeStateManager();
    auto& pm = *sm->getParamManager();
    const auto& history = sm->getUndoHistory();
    const float start = position (*sm, softKnee);

    // Ending where it began leaves nothing.
    sm->beginParameterChange (softKnee);
    // The entry exists from the begin call, before any write, and holds the start position.
    EXPECT_EQ (history.getNumEntries(), 1);
    edit (*sm, softKnee, 5.0);
    edit (*sm, softKnee, 1.0);
    sm->endParameterChange (softKnee);
    // Ending with the knee back at its start position removes the gesture's entry.
    EXPECT_TRUE (history.isEmpty());

    // Ending elsewhere leaves one entry with the start position, however
    // far apart the writes are.
    sm->beginParameterChange (softKnee);

    // Outside a gesture, 3000 ms gaps would start a new entry each time; inside one, the writes
    // stay in the gesture's entry.
    for (int i = 0; i < 5; ++i)
    {
        advance (3000);
        edit (*sm, softKnee, 2.0 + i);
    }

    sm->endParameterChange (softKnee);
    ASSERT_EQ (history.getNumEntries(), 1);
    EXPECT_EQ (history.getHeld (0).op, UndoOp::ParameterChange);
    EXPECT_EQ (history.getHeld (0).parameterPosition, start);

    // A NoUndo parameter is never recorded, in or out of a gesture, but its
    // value and change bits are set.
    pm.setParameter (hidden, new Parameter ("noUndoParam", "No Undo", "", 0, "", 0.0, 10.0, 0.0,
                                            ParameterFlags::NoUndo));
    // Three seconds after the gesture, so a recorded write would have made a new entry; the count
    // staying at 1 shows none was made.
    advance (3000);
    sm->beginParameterChange (hidden);
    sm->setParameter (hidden, 0.5f);
    sm->endParameterChange (hidden);
    advance (3000);
    sm->setParameter (hidden, 0.7f);
    EXPECT_EQ (history.getNumEntries(), 1);
    EXPECT_FLOAT_EQ (position (*sm, hidden), 0.7f);
    // The editor's write still marks the value as pending for the host.
    EXPECT_TRUE (pm.getParameter (hidden)->isChanged (ParameterChanges::PendingHost));

    // Indexes outside the table do nothing.
    sm->beginParameterChange (numParameters);
    sm->setParameter (-1, 0.5f);
    sm->endParameterChange (numParameters);
    EXPECT_EQ (history.getNumEntries(), 1);
}

// A host write sets the value and marks it for the DSP and the editor but not for the host, so
// nothing echoes back. It leaves the history and its changed flag alone, yet still marks the
// preset modified and A/B unequal.
TEST_F (UndoMergeTest, HostWritesAreNeverRecordedAndNotEchoed)
{
    auto sm = makeStateManager();
    auto* p = sm->getParamManager()->getParameter (threshold);
    // Clears the value bits and sets both flags to the opposite of what a write produces, so each
    // later check sees only what the host write did.
    p->testAndClearChanged (ParameterChanges::AllValueBits);
    sm->presetModified.store (false);
    sm->abEqual.store (true);

    sm->setParameterFromHost (threshold, 0.25f);
    EXPECT_FLOAT_EQ (p->getNormalisedValue(), 0.25f);
    EXPECT_TRUE (sm->getUndoHistory().isEmpty());
    EXPECT_FALSE (sm->testAndClearHistoryChanged());
    EXPECT_TRUE (p->isChanged (ParameterChanges::PendingDsp));
    EXPECT_TRUE (p->isChanged (ParameterChanges::PendingEditor));
    EXPECT_FALSE (p->isChanged (ParameterChanges::PendingHost));
    EXPECT_TRUE (sm->presetModified.load());
    EXPECT_FALSE (sm->abEqual.load());

    // The editor's write of the same parameter: one entry, every bit.
    advance (5000);
    // Five seconds later an editor write of the same parameter records an entry, raises the
    // history flag and marks the value for the host.
    sm->setParameter (threshold, 0.5f);
    EXPECT_EQ (sm->getUndoHistory().getNumEntries(), 1);
    EXPECT_TRUE (sm->testAndClearHistoryChanged());
    EXPECT_TRUE (p->isChanged (ParameterChanges::PendingHost));

    // Out of range: nothing at all.
    sm->setParameterFromHost (99, 0.5f);
    sm->setParameterFromHost (-1, 0.5f);
    // Neither out-of-range host write added an entry.
    EXPECT_EQ (sm->getUndoHistory().getNumEntries(), 1);
}
