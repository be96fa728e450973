/*
 * Drives the editor's refresh by hand and checks what each tick changes: the opening curtain's
 * fade, the single update check, the A/B and undo/redo buttons, the preset box and its arrows,
 * pending parameter changes reaching the signal path, slider settings, rereading global settings,
 * stored scale, and clearing fresh-value marks. The fixture builds a processor, then a ProbeEditor
 * over it, and stops the editor's clock, so only ticks() advances it and tickCount matches the
 * calls made. Each test sets state on the processor's ParamManager or StateManager, calls ticks(),
 * then reads the editor's widgets or probe counters.
 */
#include "editor/VelkorinEditor.h"

#include "EditorTestSupport.h"

#include <thread>

using namespace EditorTest;

namespace
{
    // An editor whose ticks the test runs by hand.
    class VelkorinEditorRefresh : public EditorFixture
    {
    protected:
        // The processor must exist before the editor, which is built on it. The clock is stopped
        // at once so that no tick happens outside ticks(), which the exact tickCount checks rely
        // on.
        void SetUp() override
        {
            EditorFixture::SetUp();
            processor = makeProcessor();
            editor = std::make_unique<ProbeEditor> (*processor);
            editor->stopClock();
        }

        void TearDown() override
        {
            // The editor goes first, the reverse of SetUp, so it never outlives the processor it
            // was built on.
            editor.reset();
            processor.reset();
            EditorFixture::TearDown();
        }

        ParamManager& params() { return processor->getParamManager(); }
        StateManager& stateManager() { return processor->getStateManager(); }

        // Calls refresh() n times in a row on the test thread. An n of zero or less runs nothing.
        void ticks (int n)
        {
            for (int i = 0; i < n; ++i)
                editor->refresh();
        }

        std::unique_ptr<VelkorinTemplateAudioProcessor> processor;
        std::unique_ptr<ProbeEditor> editor;
    };
}

// Traced per tick: ticks 1 and 2 keep the curtain attached at full alpha, tick 3 halves it, and
// tick 4 detaches it with the alpha left at 0.5. Tick 5 checks that it does not come back.
TEST_F (VelkorinEditorRefresh, CurtainIsOpaqueForTwoTicksHalfTransparentAtTheThirdAndGoneAtTheFourth)
{
    // The curtain is already a child of the editor before any tick, so the first steps check that
    // it stays rather than that it appears.
    ASSERT_EQ (editor->curtain.getParentComponent(), editor.get());

    struct Step
    {
        int tick;
        bool shown;
        float alpha;
    };
    for (const auto& s : { Step { 1, true, 1.0f }, Step { 2, true, 1.0f }, Step { 3, true, 0.5f }, Step { 4, false, 0.5f }, Step { 5, false, 0.5f } })
    {
        SCOPED_TRACE (s.tick);
        ticks (1);
        EXPECT_EQ (editor->tickCount, s.tick);
        EXPECT_EQ (editor->curtain.getParentComponent() == editor.get(), s.shown);
        // JUCE keeps the alpha in eight bits.
        EXPECT_NEAR (editor->curtain.getAlpha(), s.alpha, 1.0f / 255.0f);
    }
}

// With the check on, 29 ticks start nothing and tick 30 starts exactly one. Forty more ticks would
// reach 70, but tickCount holds at 50 and no second check starts.
TEST_F (VelkorinEditorRefresh, TickCountStopsAtFiftyAndTheUpdateCheckStartsOnceAtTickThirty)
{
    auto& check = *processor->getGlobalParams().getParameter (GlobalParamList::checkForUpdate);

    check.setValue (true, 1.0);
    ticks (29);
    EXPECT_EQ (editor->updateCheckStarts, 0);
    ticks (1);
    EXPECT_EQ (editor->updateCheckStarts, 1);
    ticks (40);
    EXPECT_EQ (editor->updateCheckStarts, 1);
    EXPECT_EQ (editor->tickCount, 50);
}

// The check is decided at tick 30 only. It is off then, and turning it on for 30 more ticks, which
// would reach tick 60 past the cap of 50, never starts it.
TEST_F (VelkorinEditorRefresh, NoAutomaticUpdateCheckWhenItIsOffAtTickThirty)
{
    processor->getGlobalParams().getParameter (GlobalParamList::checkForUpdate)->setValue (true, 0.0);
    ticks (30);
    processor->getGlobalParams().getParameter (GlobalParamList::checkForUpdate)->setValue (true, 1.0);
    ticks (30);
    EXPECT_EQ (editor->updateCheckStarts, 0);
}

// Read from the table: the copy buttons are disabled only when the states are equal and unlinked.
// The state buttons are disabled only when linked. Which button of each pair is visible depends on
// bActive alone.
TEST_F (VelkorinEditorRefresh, ABButtonsFollowTheEqualLinkedAndActiveFlags)
{
    struct Case
    {
        const char* name;
        bool equal, linked, bActive;
        bool copyEnabled, stateEnabled;
    };

    const std::vector<Case> cases {
        { "linked and equal", true, true, false, true, false },
        { "unlinked and equal", true, false, false, false, true },
        { "unlinked and different", false, false, false, true, true },
        { "B active", false, false, true, true, true },
        { "B active, equal", true, false, true, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The flags are written straight into the managers, so only the next tick can bring the
        // buttons in line with them.
        stateManager().abEqual = c.equal;
        params().abLinked = c.linked;
        params().bIsActive = c.bActive;
        ticks (1);

        EXPECT_EQ (editor->copyAToBButton.isEnabled(), c.copyEnabled);
        EXPECT_EQ (editor->copyBToAButton.isEnabled(), c.copyEnabled);
        EXPECT_EQ (editor->stateAButton.isEnabled(), c.stateEnabled);
        EXPECT_EQ (editor->stateBButton.isEnabled(), c.stateEnabled);

        // One of each pair is shown, in the same place.
        EXPECT_EQ (editor->stateAButton.isVisible(), ! c.bActive);
        // While A is active, A's state button and the A-to-B copy are shown. While B is active,
        // the other two are shown.
        EXPECT_EQ (editor->copyAToBButton.isVisible(), ! c.bActive);
        EXPECT_EQ (editor->stateBButton.isVisible(), c.bActive);
        EXPECT_EQ (editor->copyBToAButton.isVisible(), c.bActive);
    }
}

// With an empty history both buttons are off. One change from the editor enables undo, with the
// top undo entry's description as its tooltip. Undoing it moves the description to redo and
// empties undo's tooltip.
TEST_F (VelkorinEditorRefresh, UndoAndRedoFollowTheHistoryWithItsDescriptions)
{
    ticks (1);
    EXPECT_FALSE (editor->undoButton.isEnabled());
    EXPECT_FALSE (editor->redoButton.isEnabled());

    // A single editor-side change is enough to give the history one undoable step.
    processor->setParameterFromEditor (0, 0.25f);
    ticks (1);
    EXPECT_TRUE (editor->undoButton.isEnabled());
    EXPECT_FALSE (editor->redoButton.isEnabled());
    EXPECT_EQ (editor->undoButton.getTooltip(), stateManager().getUndoDescription (*stateManager().getUndoEntry()));
    EXPECT_TRUE (editor->undoButton.getTooltip().isNotEmpty());
    EXPECT_TRUE (editor->redoButton.getTooltip().isEmpty());

    ASSERT_TRUE (stateManager().undo());
    ticks (1);
    EXPECT_FALSE (editor->undoButton.isEnabled());
    EXPECT_TRUE (editor->redoButton.isEnabled());
    EXPECT_TRUE (editor->undoButton.getTooltip().isEmpty());
    EXPECT_EQ (editor->redoButton.getTooltip(), stateManager().getUndoDescription (*stateManager().getRedoEntry()));
}

// Read from the table: reset needs a modified preset; overwrite needs a user slot, used or empty;
// delete needs a used user slot; revert-default needs slot 0 marked used. Previous is off at slot
// 0. Next is off at the last factory preset unless a used user slot lies above it, and off on a
// user slot with no used slot above.
TEST_F (VelkorinEditorRefresh, PresetBoxFlagsAndArrowsFollowThePresetRecords)
{
    struct Case
    {
        const char* name;
        int current;
        std::vector<int> usedSlots;
        bool modified;
        bool reset, overwrite, remove, revertDefault, previous, next;
    };

    // Factory presets fill slots 0 to factoryPresetCount - 1, so this count is also the index of
    // the first user slot.
    const int firstUser = params().factoryPresetCount;
    const int lastFactory = firstUser - 1;

    const std::vector<Case> cases {
        { "first factory preset", 0, {}, false, false, false, false, false, false, true },
        { "last factory preset, no user preset", lastFactory, {}, false, false, false, false, false, true, false },
        { "last factory preset, a user preset above", lastFactory, { firstUser + 3 }, false, false, false, false, false, true, true },
        { "modified preset", 2, {}, true, true, false, false, false, true, true },
        { "used user slot", firstUser + 1, { firstUser + 1 }, false, false, true, true, false, true, false },
        { "empty user slot", firstUser + 1, {}, false, false, true, false, false, true, false },
        { "stored default", 1, { 0 }, false, false, false, false, true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every used flag is cleared first so that one case's slots cannot carry into the next.
        for (auto& p : params().presets)
            p.used = false;
        for (int slot : c.usedSlots)
            params().presets[(size_t) slot].used = true;
        params().currentPreset = c.current;
        stateManager().presetModified = c.modified;
        ticks (1);

        EXPECT_EQ (editor->presetBox.resetEnabled, c.reset);
        EXPECT_EQ (editor->presetBox.overwriteEnabled, c.overwrite);
        EXPECT_EQ (editor->presetBox.deleteEnabled, c.remove);
        EXPECT_EQ (editor->presetBox.revertDefaultEnabled, c.revertDefault);
        EXPECT_TRUE (editor->presetBox.presetCommandsShown);
        EXPECT_EQ (editor->previousPresetButton.isEnabled(), c.previous);
        EXPECT_EQ (editor->nextPresetButton.isEnabled(), c.next);
    }
}

// The box holds one item per slot with item ids of slot + 1, and empty user slots are disabled.
// After a slot is filled and presetListChanged is raised, the next tick shows the new name and
// enables the slot. Selecting preset 3 gives selected id 4 on the following tick.
TEST_F (VelkorinEditorRefresh, PresetBoxListsFactoryThenUserSlotsAndFollowsListAndSelectionChanges)
{
    const int firstUser = params().factoryPresetCount;
    auto& box = editor->presetBox;

    EXPECT_EQ (box.getNumItems(), params().getPresetCount());
    EXPECT_EQ (box.getItemText (0), stateManager().getPresetName (0));
    // Item ids are slot + 1.
    EXPECT_TRUE (box.isItemEnabled (firstUser));
    EXPECT_FALSE (box.isItemEnabled (firstUser + 1)); // an empty user slot
    EXPECT_EQ (box.getSelectedId(), params().currentPreset + 1);

    {
        // The slot's flag and name are written together under the StateManager's mutex, and the
        // list flag is raised only after the lock is dropped.
        const juce::ScopedLock sl (stateManager().getMutex());
        params().presets[(size_t) firstUser + 2].used = true;
        params().presets[(size_t) firstUser + 2].name = "Vocal Glue";
    }
    params().presetListChanged = true;
    ticks (1);
    // getItemText takes an item index, so slot firstUser + 2 is read at index firstUser + 2.
    // isItemEnabled takes an id, so firstUser + 3 checks that same slot.
    EXPECT_EQ (box.getItemText (firstUser + 2), "Vocal Glue");
    EXPECT_TRUE (box.isItemEnabled (firstUser + 3));

    stateManager().selectPreset (3);
    ticks (1);
    EXPECT_EQ (box.getSelectedId(), 4);
    EXPECT_EQ (box.getText(), stateManager().getPresetName (3));
}

// A second thread holds the processor's callback lock while one tick runs. The pending DSP flag
// must survive that tick untouched, and the tick after the lock is released must clear it.
TEST_F (VelkorinEditorRefresh, PendingChangesReachTheSignalPathOnlyWhenTheCallbackLockIsFree)
{
    auto& threshold = *params().getParameter (0);
    ticks (1);

    threshold.setChanged (ParameterChanges::PendingDsp);
    {
        juce::WaitableEvent held, release;
        // The thread takes the lock, signals held, then keeps the lock until released or for at
        // most 5 s. Waiting on held ensures the lock is taken before the tick runs.
        std::thread audio ([&]
                           {
            const juce::ScopedLock sl (processor->getCallbackLock());
            held.signal();
            release.wait (5000); });
        held.wait (5000);
        ticks (1);
        EXPECT_TRUE (threshold.isChanged (ParameterChanges::PendingDsp)) << "a busy lock is never waited for";
        release.signal();
        audio.join();
    }

    ticks (1);
    EXPECT_FALSE (threshold.isChanged (ParameterChanges::PendingDsp));
}

// The first tick applies the settings once, and unchanged ticks add nothing. Changing
// mouseSensitivity adds an entry whose element [1] is 50. Storing an increment mode and raising
// sliderSettingsPending adds one whose element [2] is 1 and clears the flag.
TEST_F (VelkorinEditorRefresh, SliderSettingsAreAppliedWhenPendingOrChangedOnly)
{
    auto& global = processor->getGlobalParams();
    ticks (1);
    ASSERT_EQ (editor->sliderSettingsApplied.size(), 1u);

    ticks (3);
    EXPECT_EQ (editor->sliderSettingsApplied.size(), 1u);

    global.getParameter (GlobalParamList::mouseSensitivity)->setValue (true, 50.0);
    ticks (1);
    ASSERT_EQ (editor->sliderSettingsApplied.size(), 2u);
    EXPECT_EQ (editor->sliderSettingsApplied.back()[1], 50);

    stateManager().setSetting ("sliderIncrement", "mode", "1");
    editor->sliderSettingsPending = true;
    ticks (1);
    ASSERT_EQ (editor->sliderSettingsApplied.size(), 3u);
    EXPECT_EQ (editor->sliderSettingsApplied.back()[2], 1);
    EXPECT_FALSE (editor->sliderSettingsPending);
}

// A second processor saves a different sliderMode to the shared global file. The first picks it up
// on a tick only once lastCheckMs is at least a second old: stamped now, it keeps 0; moved back
// 1000 ms, it reads 1.
TEST_F (VelkorinEditorRefresh, HandEditedGlobalSettingsArePickedUpOnlyOnceASecond)
{
    auto& mine = processor->getGlobalParams();
    ticks (1);
    ASSERT_EQ (mine.getParameter (GlobalParamList::sliderMode)->getIntValue(), 0);

    // Another instance writes the maker-wide file.
    juce::Thread::sleep (20);
    auto other = makeProcessor();
    other->getGlobalParams().getParameter (GlobalParamList::sliderMode)->setValue (true, 1.0);
    ASSERT_TRUE (other->getGlobalParams().save());

    mine.lastCheckMs = juce::Time::currentTimeMillis();
    ticks (1);
    EXPECT_EQ (mine.getParameter (GlobalParamList::sliderMode)->getIntValue(), 0) << "looked before a second passed";

    mine.lastCheckMs -= 1000;
    ticks (1);
    EXPECT_EQ (mine.getParameter (GlobalParamList::sliderMode)->getIntValue(), 1);
}

// The stored scale is read per tick: "1,25" with a comma gives 1.25, "1.75" passes as is, "3" is
// capped at 2.0, and "none" gives 1.0.
TEST_F (VelkorinEditorRefresh, AStoredScaleChangedElsewhereIsPassedOnUpToTwo)
{
    struct Case
    {
        const char* stored;
        float passed;
    };
    for (const auto& c : { Case { "1,25", 1.25f }, Case { "1.75", 1.75f }, Case { "3", 2.0f }, Case { "none", 1.0f } })
    {
        SCOPED_TRACE (c.stored);
        stateManager().setSetting ("ui_scale", "scale", c.stored);
        // Emptied for every case so that front() holds the first scale requested by this case's
        // tick.
        editor->requestedScales.clear();
        ticks (1);
        ASSERT_FALSE (editor->requestedScales.empty());
        EXPECT_EQ (editor->requestedScales.front(), c.passed);
    }
}

// Asking for value 4 and taking the replies marks it fresh. One tick must clear the mark.
TEST_F (VelkorinEditorRefresh, FreshValueMarksAreClearedAtTheEndOfATick)
{
    processor->requestValue (4);
    processor->receiveReplies();
    ASSERT_TRUE (processor->isValueFresh (4));
    ticks (1);
    EXPECT_FALSE (processor->isValueFresh (4));
}
