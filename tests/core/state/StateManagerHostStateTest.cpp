/*
 * Saves a state manager to the host document with writeState, reads it back with readState, and
 * checks what comes back: presets, the current slot and other modified slots, the A/B elements,
 * and the undo history with its marked position. Further cases cover clamping of the active preset
 * number, fallback for parts the document leaves out, reset, and the clipboard element
 * (writeCurrentStateXml/loadStateXml). States are compared through Seen, so a restored instance is
 * equal when a user would see the same display text. expectSameHistory then steps both histories
 * back and forth together, to show the restored history works and not just that it has the right
 * length.
 */
#include "StateManagerTestSupport.h"

using namespace StateTest;

namespace
{
    // What a user sees, at the precision the host state keeps: a value travels
    // as its text, and the exact number is only read when the text is not
    // (so a value comes back as its display rounding).
    struct Seen
    {
        // Display texts of the current values and of the A and B slots, one per parameter in
        // parameter order.
        juce::StringArray values, a, b;
        int currentPreset = 0;
        juce::String currentName;
        bool bIsActive = false, abLinked = false;

        // Takes one Snapshot and turns its three value vectors into text with each parameter's
        // valueToText. The lambda reads the first getCount() entries of each vector.
        explicit Seen (StateManager& sm)
        {
            const Snapshot s (sm);
            const auto& pm = *sm.getParamManager();

            const auto texts = [&pm] (const std::vector<double>& v)
            {
                juce::StringArray t;

                for (int i = 0; i < pm.getCount(); ++i)
                    t.add (pm.getParameter (i)->valueToText (v[(size_t) i]));

                return t;
            };

            values = texts (s.values);
            a = texts (s.a);
            b = texts (s.b);
            currentPreset = s.currentPreset;
            currentName = s.currentName;
            bIsActive = s.bIsActive;
            abLinked = s.abLinked;
        }

        // Compares texts, not numbers, so values that differ only below display precision count as
        // equal.
        bool operator== (const Seen& o) const
        {
            return values == o.values && a == o.a && b == o.b && currentPreset == o.currentPreset
                   && currentName == o.currentName && bIsActive == o.bIsActive && abLinked == o.abLinked;
        }
    };

    // Used by gtest to print both sides when an EXPECT_EQ on Seen fails.
    std::ostream& operator<< (std::ostream& os, const Seen& s)
    {
        return os << "preset " << s.currentPreset << " \"" << s.currentName << "\" " << (s.bIsActive ? "B" : "A")
                  << (s.abLinked ? " linked" : " unlinked") << " values " << s.values.joinIntoString (" ")
                  << " A " << s.a.joinIntoString (" ") << " B " << s.b.joinIntoString (" ");
    }

    class StateManagerHostStateTest : public StateManagerFixture
    {
    protected:
        // The document a host would keep, as single-line text.
        static juce::String saveText (StateManager& sm)
        {
            juce::XmlElement root ("VLKBrisemont");
            sm.writeState (root);
            return root.toString (juce::XmlElement::TextFormat().singleLine());
        }

        // If the text does not parse, the fresh instance is returned untouched, so the test fails
        // on its default state rather than crashing here.
        std::unique_ptr<StateManager> restoreInto (const juce::String& text)
        {
            auto fresh = makeStateManager();
            const auto root = parse (text);

            if (root != nullptr)
                fresh->readState (*root);

            return fresh;
        }

        // Undoes, then redoes, both managers in lock step and compares what a
        // user sees after every step.
        static void expectSameHistory (StateManager& original, StateManager& restored)
        {
            int undos = 0, redos = 0;

            // Driven by the original's canUndo. Every undo must succeed on both managers, and at
            // the end the restored one must have nothing left to undo, so its history can be
            // neither shorter nor longer.
            while (original.canUndo())
            {
                SCOPED_TRACE ("undo " + std::to_string (++undos));
                ASSERT_TRUE (original.undo());
                ASSERT_TRUE (restored.undo());
                EXPECT_EQ (Seen (restored), Seen (original));
            }

            EXPECT_FALSE (restored.canUndo());

            while (original.canRedo())
            {
                SCOPED_TRACE ("redo " + std::to_string (++redos));
                ASSERT_TRUE (original.redo());
                ASSERT_TRUE (restored.redo());
                EXPECT_EQ (Seen (restored), Seen (original));
            }

            EXPECT_FALSE (restored.canRedo());
        }

        static const juce::XmlElement* child (const juce::XmlElement& e, const char* tag)
        {
            return e.getChildByName (tag);
        }
    };
}

TEST_F (StateManagerHostStateTest, RoundTripRestoresPresetsABAndAWorkingHistory)
{
    auto sm = makeStateManager();
    const auto& pm = *sm->getParamManager();

    // User slot 1 edited and left, Glue current and edited, A and B unlinked
    // with B active, one step undone.
    editPresetsAndAB (*sm);
    // Leaving one step undone puts the undo position inside the history, so the round trip must
    // carry redoable entries too.
    ASSERT_TRUE (sm->undo());

    auto restored = restoreInto (saveText (*sm));
    const auto& rpm = *restored->getParamManager();
    // Compares at display precision, since a value read back from the host text returns as its
    // display rounding.
    const auto text = [&pm] (const PresetState& state, int i)
    { return pm.getParameter (i)->valueToText (state.values[(size_t) i]); };

    EXPECT_EQ (Seen (*restored), Seen (*sm));
    EXPECT_EQ (rpm.presets[user1].name, "Vocal");
    EXPECT_EQ (text (rpm.presets[user1], threshold), text (pm.presets[user1], threshold));
    // The non-current slot stays marked modified after restoring: its unsaved edit travels in the
    // presets element.
    EXPECT_TRUE (rpm.presets[user1].modified);
    EXPECT_EQ (restored->presetModified.load(), sm->presetModified.load());
    EXPECT_EQ (restored->abEqual.load(), sm->abEqual.load());
    EXPECT_EQ (restored->getUndoHistory().getNumEntries(), sm->getUndoHistory().getNumEntries());

    expectSameHistory (*sm, *restored);
}

TEST_F (StateManagerHostStateTest, PresetsElementNamesTheCurrentSlotAndCarriesOtherModifiedSlots)
{
    auto sm = makeStateManager();
    // User slot 1 gets an unsaved edit, then Glue becomes current, so user1 is modified but not
    // current.
    sm->selectPreset (user1);
    step (*sm, threshold, -33.0);
    sm->selectPreset (glueSlot);

    const auto root = parse (saveText (*sm));
    const auto* presets = child (*root, "presets");
    ASSERT_NE (presets, nullptr);
    EXPECT_EQ (presets->getStringAttribute ("active"), "3");
    // Only that modified, non-current slot is written as a preset child. The current slot appears
    // only through the active attribute.
    ASSERT_EQ (presets->getNumChildElements(), 1);

    const auto* preset = presets->getChildElement (0);
    EXPECT_EQ (preset->getTagName(), "preset");
    // User slots carry _No_ numbers from 1000 up, so user1 is 1001, written with the name it had.
    EXPECT_EQ (preset->getStringAttribute ("_No_"), "1001");
    EXPECT_EQ (preset->getStringAttribute ("_Name_"), "USER002");
    // The preset child carries both forms of its values: text as attributes and a logical child.
    EXPECT_TRUE (preset->hasAttribute ("thresholdParam"));
    EXPECT_NE (child (*preset, "logical"), nullptr);

    // The root carries the current values with their exact numbers.
    EXPECT_EQ (root->getStringAttribute ("thresholdParam"), "-10.0");
    EXPECT_FALSE (root->hasAttribute ("hiddenParam"));
    EXPECT_NE (child (*root, "logical"), nullptr);

    auto restored = restoreInto (root->toString());
    EXPECT_EQ (restored->getParamManager()->currentPreset, (int) glueSlot);
    // The modified user slot's unsaved edit survives the round trip even though another preset is
    // current.
    EXPECT_DOUBLE_EQ (restored->getParamManager()->presets[user1].values[threshold], -33.0);
}

TEST_F (StateManagerHostStateTest, ABElementsCarryTheActiveSlotAndLinking)
{
    // Expected attribute texts per state; an empty text means the attribute is absent. _Active_ is
    // 1 on the active slot's element. While linked, only the inactive element has _Linked_="1" and
    // neither carries values. While unlinked, only the inactive element carries value attributes.
    struct Case
    {
        const char* name;
        bool unlink, bActive;
        const char* aActive;
        const char* aLinked;
        const char* bActiveText;
        const char* bLinked;
        bool aHasValues, bHasValues;
    };

    const std::vector<Case> cases {
        { "A active, linked", false, false, "1", "", "0", "1", false, false },
        { "B active, linked", false, true, "0", "1", "1", "", false, false },
        { "A active, unlinked", true, false, "1", "", "0", "", false, true },
        { "B active, unlinked", true, true, "0", "", "1", "", true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto sm = makeStateManager();

        // Copying is what unlinks the slots, as StateManagerABTest shows.
        if (c.unlink)
            sm->copyAToB();

        if (c.bActive)
            sm->switchToB();

        // The step makes the live values differ from the other slot, so an unlinked inactive slot
        // has values of its own to write.
        step (*sm, threshold, -7.0);

        const auto text = saveText (*sm);
        const auto root = parse (text);
        const auto* a = child (*root, "A");
        const auto* b = child (*root, "B");
        ASSERT_NE (a, nullptr);
        ASSERT_NE (b, nullptr);
        EXPECT_EQ (a->getStringAttribute ("_Active_"), c.aActive);
        EXPECT_EQ (a->getStringAttribute ("_Linked_"), c.aLinked);
        EXPECT_EQ (b->getStringAttribute ("_Active_"), c.bActiveText);
        EXPECT_EQ (b->getStringAttribute ("_Linked_"), c.bLinked);
        EXPECT_EQ (a->hasAttribute ("thresholdParam"), c.aHasValues);
        EXPECT_EQ (b->hasAttribute ("thresholdParam"), c.bHasValues);

        auto restored = restoreInto (text);
        EXPECT_EQ (restored->getParamManager()->bIsActive, c.bActive);
        EXPECT_EQ (restored->getParamManager()->abLinked, ! c.unlink);
        EXPECT_EQ (Seen (*restored), Seen (*sm));
    }
}

TEST_F (StateManagerHostStateTest, UndoPositionSurvivesTheRoundTrip)
{
    // activeItem is the ui item expected to carry the active marker, the last entry still applied.
    // For example, 2 changes with 1 undone marks item 0. With everything undone no item is marked
    // and all_undone is set instead.
    struct Case
    {
        int changes, undos;
        int activeItem; // -1: none
        bool allUndone;
    };

    const std::vector<Case> cases {
        { 2, 0, 1, false },
        { 2, 1, 0, false }, // redo is possible once after restoring
        { 2, 2, -1, true }, // nothing to undo, both redoable
        { 0, 0, -1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.changes) + " changes, " + std::to_string (c.undos) + " undone");
        auto sm = makeStateManager();

        for (int i = 0; i < c.changes; ++i)
            step (*sm, threshold, -3.0 * (i + 1));

        for (int i = 0; i < c.undos; ++i)
            ASSERT_TRUE (sm->undo());

        const auto text = saveText (*sm);
        const auto root = parse (text);
        const auto* undo = child (*root, "undo");
        ASSERT_NE (undo, nullptr);
        ASSERT_EQ (undo->getNumChildElements(), c.changes);

        for (int i = 0; i < c.changes; ++i)
        {
            const auto* ui = undo->getChildElement (i);
            EXPECT_EQ (ui->getTagName(), "ui");
            // Every step in this test records the same op and pi codes.
            EXPECT_EQ (ui->getStringAttribute ("op"), "1");
            EXPECT_EQ (ui->getStringAttribute ("pi"), "0");
            EXPECT_EQ (ui->hasAttribute ("active"), i == c.activeItem) << "item " << i;
        }

        // all_undone is set only when changes exist and all were undone; an empty history leaves
        // it unset.
        EXPECT_EQ (undo->getBoolAttribute ("all_undone"), c.allUndone);

        auto restored = restoreInto (text);
        EXPECT_EQ (restored->canUndo(), sm->canUndo());
        EXPECT_EQ (restored->canRedo(), sm->canRedo());
        expectSameHistory (*sm, *restored);
    }
}

TEST_F (StateManagerHostStateTest, RestoredHistoryIsAppendedWithItsMarkedPosition)
{
    // "ok" items are valid parameter changes; "bad" ones carry a position that
    // is not a number and are dropped.
    struct Case
    {
        const char* name;
        juce::String undoAttributes;
        std::vector<juce::String> items;
        int existing; // entries the instance holds before
        int undoable, redoable;
    };

    const juce::String ok ("<ui op=\"1\" pi=\"0\" nv=\"0.5\"");
    const juce::String bad ("<ui op=\"1\" pi=\"0\" nv=\"nan\"");
    // With no marker every item is undoable. A marker on an item makes it and the items before it
    // undoable and the rest redoable. A marker on a dropped item leaves the one kept item before
    // it undoable (1 and 1). all_undone makes every restored item redoable, while an entry the
    // instance already had stays undoable (1 undoable, 2 redoable). Items with unknown op codes,
    // or tag UI, still count.
    const std::vector<Case> cases {
        { "no marker: everything undoable", "", { ok + "/>", ok + "/>", ok + "/>" }, 0, 3, 0 },
        { "marker on the second", "", { ok + "/>", ok + " active=\"1\"/>", ok + "/>" }, 0, 2, 1 },
        { "marker on a dropped item", "", { ok + "/>", bad + " active=\"1\"/>", ok + "/>" }, 0, 1, 1 },
        { "all undone", " all_undone=\"1\"", { ok + "/>", ok + "/>" }, 0, 0, 2 },
        { "all undone, appended", " all_undone=\"1\"", { ok + "/>", ok + "/>" }, 1, 1, 2 },
        { "unknown codes are kept", "", { "<ui op=\"42\"/>", "<UI op=\"2\" pi=\"99\"/>" }, 0, 2, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto sm = makeStateManager();

        for (int i = 0; i < c.existing; ++i)
            step (*sm, softKnee, 2.0 + i);

        // Built by hand so the undo element can hold items that writeState would not produce.
        juce::String text ("<VLKBrisemont><undo" + c.undoAttributes + ">");

        for (const auto& item : c.items)
            text << item;

        sm->readState (*parse (text + "</undo></VLKBrisemont>"));
        const auto& history = sm->getUndoHistory();
        // Counts the entries from the oldest one up to the undo position, wrapped around the ring.
        // For example, oldest 10, position 2 and capacity 16 give (2 - 10 + 16) % 16 = 8.
        const int undoable = (history.getUndoPosition() - history.getOldest() + history.getCapacity()) % history.getCapacity();
        EXPECT_EQ (undoable, c.undoable);
        EXPECT_EQ (history.getNumEntries() - undoable, c.redoable);
    }
}

TEST_F (StateManagerHostStateTest, LongHistoriesKeepTheirMarkAcrossTheRingWrap)
{
    auto sm = makeStateManager();
    juce::String text ("<VLKBrisemont><undo>");

    // 300 items, the first marked: it and the 44 after it fall out of the
    // ring, so everything still held lies after the mark.
    for (int i = 0; i < 300; ++i)
        text << "<ui op=\"1\" pi=\"0\" nv=\"0.5\"" << (i == 0 ? " active=\"1\"" : "") << "/>";

    sm->readState (*parse (text + "</undo></VLKBrisemont>"));
    // Only the newest 255 items stay. Because the marked item fell out, the position sits before
    // all of them.
    EXPECT_EQ (sm->getUndoHistory().getNumEntries(), 255);
    EXPECT_FALSE (sm->canUndo());
    EXPECT_TRUE (sm->canRedo());
}

TEST_F (StateManagerHostStateTest, AnEditRightAfterRestoringIsItsOwnStep)
{
    auto sm = makeStateManager();
    step (*sm, threshold, -5.0);
    const auto text = saveText (*sm);

    auto restored = restoreInto (text);
    // The restored history holds just the saved step.
    ASSERT_EQ (restored->getUndoHistory().getNumEntries(), 1);

    edit (*restored, threshold, -9.0);
    // The edit appends a new entry instead of merging into the restored one, so undo returns to
    // -5.
    EXPECT_EQ (restored->getUndoHistory().getNumEntries(), 2);

    ASSERT_TRUE (restored->undo());
    EXPECT_DOUBLE_EQ (value (*restored, threshold), -5.0);
}

TEST_F (StateManagerHostStateTest, MissingPartsKeepWhatTheInstanceHas)
{
    auto sm = makeStateManager();
    sm->selectPreset (punchSlot);
    sm->copyAToB();
    sm->switchToB();
    step (*sm, softKnee, 4.0);
    const int entries = sm->getUndoHistory().getNumEntries();

    // Values only: preset, A/B and history stay.
    sm->readState (*parse ("<vlkbrisemont thresholdParam=\"-42\"/>"));
    const auto& pm = *sm->getParamManager();
    EXPECT_DOUBLE_EQ (value (*sm, threshold), -42.0);
    EXPECT_EQ (pm.currentPreset, (int) punchSlot);
    EXPECT_TRUE (pm.bIsActive);
    EXPECT_FALSE (pm.abLinked);
    EXPECT_EQ (sm->getUndoHistory().getNumEntries(), entries);

    // A missing parameter takes its reset value.
    EXPECT_DOUBLE_EQ (value (*sm, softKnee), pm.getParameter (softKnee)->getResetValue());
}

TEST_F (StateManagerHostStateTest, ActivePresetNumbersAreClampedToTheSlots)
{
    struct Case
    {
        const char* active;
        int slot;
    };
    // Factory numbers map straight to their slots, and numbers from 1000 map to user0 upward.
    // Numbers above the last user number, even ones beyond int range, clamp to user3. Zero,
    // negative and non-numeric text give defaultSlot.
    const std::vector<Case> cases {
        { "2", punchSlot },
        { "1000", user0 },
        { "1003", user3 },
        { "1004", user3 },
        { "0", defaultSlot },
        { "-7", defaultSlot },
        { "junk", defaultSlot },
        { "99999999999", user3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.active);
        auto sm = makeStateManager();
        sm->readState (*parse (juce::String ("<VLKBrisemont><presets active=\"") + c.active + "\"/></VLKBrisemont>"));
        EXPECT_EQ (sm->getParamManager()->currentPreset, c.slot);
    }
}

TEST_F (StateManagerHostStateTest, ResetBringsBackTheInitialPresetsAndTheUsersFile)
{
    // The users' file holds number 1001 (user1) as Stored at -21; reset must read it back from
    // there.
    writeUserPresets ({ { 1001, "Stored", -21.0 } });
    auto sm = makeStateManager();
    auto& pm = *sm->getParamManager();

    sm->selectPreset (user1);
    step (*sm, threshold, -44.0);
    // A rename, an edit, a preset change, unlinking and a B edit give reset presets, A/B state and
    // values to bring back.
    sm->renamePreset (user1, "Renamed");
    sm->selectPreset (glueSlot);
    sm->copyAToB();
    sm->switchToB();
    step (*sm, softKnee, 12.0);
    const int entries = sm->getUndoHistory().getNumEntries();

    sm->resetToInitialState();

    EXPECT_EQ (pm.currentPreset, 0);
    EXPECT_FALSE (pm.bIsActive);
    EXPECT_TRUE (pm.abLinked);
    EXPECT_DOUBLE_EQ (value (*sm, threshold), -1.0); // "Default"
    EXPECT_DOUBLE_EQ (value (*sm, softKnee), 1.0);
    EXPECT_EQ (pm.presets[glueSlot].name, "Glue");
    EXPECT_FALSE (pm.presets[glueSlot].modified);

    // The user's preset is there again as the file holds it.
    EXPECT_EQ (pm.presets[user1].name, "Stored");
    EXPECT_DOUBLE_EQ (pm.presets[user1].values[threshold], -21.0);
    EXPECT_TRUE (pm.presets[user1].used);
    EXPECT_FALSE (pm.presets[user1].modified);

    EXPECT_TRUE (sm->abEqual.load());
    EXPECT_FALSE (sm->presetModified.load());
    // Reset neither adds nor removes undo entries.
    EXPECT_EQ (sm->getUndoHistory().getNumEntries(), entries);
}

TEST_F (StateManagerHostStateTest, ClipboardElementRoundTripsThroughText)
{
    auto sm = makeStateManager();
    step (*sm, threshold, -17.5);
    step (*sm, keyHPSlope, 3.0);

    juce::XmlElement copied ("VLKBrisemont");
    sm->writeCurrentStateXml (copied);
    EXPECT_EQ (copied.getNumChildElements(), 0); // no "logical"
    EXPECT_EQ (copied.getStringAttribute ("thresholdParam"), "-17.5");
    EXPECT_FALSE (copied.hasAttribute ("hiddenParam"));

    const auto text = copied.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    // Single-line text without a header, the form a clipboard carries.
    EXPECT_FALSE (text.containsChar ('\n'));

    auto target = makeStateManager();
    target->selectPreset (punchSlot);
    const Snapshot beforePaste (*target);
    // The element has no logical child, so the paste reads the value texts.
    target->loadStateXml (*parse (text), true);

    const auto& pm = *sm->getParamManager();

    // Compared as display texts, since the pasted values come from text and arrive at display
    // precision.
    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (pm.getParameter (i)->valueToText (value (*target, i)),
                   pm.getParameter (i)->valueToText (value (*sm, i)))
            << "parameter " << i;

    // The paste is an unsaved edit of the current preset, undoable at once.
    EXPECT_EQ (target->getParamManager()->currentPreset, (int) punchSlot);
    EXPECT_TRUE (target->presetModified.load());
    ASSERT_TRUE (target->undo());
    EXPECT_EQ (Snapshot (*target), beforePaste);
}

TEST_F (StateManagerHostStateTest, PartialClipboardElementChangesOnlyItsParameters)
{
    auto sm = makeStateManager();
    sm->selectPreset (glueSlot);
    const Snapshot before (*sm);

    // _Partial_ marks an element that names only some parameters. The others keep their values,
    // whereas a full load resets any missing parameter.
    sm->loadStateXml (*parse ("<VLKBrisemont _Partial_=\"1\" thresholdParam=\"-30\" softKneeParam=\"8\"/>"), true);

    EXPECT_DOUBLE_EQ (value (*sm, threshold), -30.0);
    EXPECT_DOUBLE_EQ (value (*sm, softKnee), 8.0);

    for (int i = 0; i < numParameters; ++i)
    {
        if (i != threshold && i != softKnee)
        {
            EXPECT_EQ (value (*sm, i), before.values[(size_t) i]) << "parameter " << i;
        }
    }

    ASSERT_TRUE (sm->undo());
    EXPECT_EQ (Snapshot (*sm), before);
    // The preset name is unchanged: the paste edited Glue and did not switch presets.
    EXPECT_EQ (sm->getCurrentPresetName(), "Glue");
}
