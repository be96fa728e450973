/*
 * Exercises the editor's commands the way a user reaches them: button clicks, the context menu,
 * keyboard shortcuts, the preset box and the clipboard. It checks what each command does to the
 * state manager, to the host's notifications and to the editor's recorded calls. The helpers here
 * open and drive the context menu with retries, because a window from another process can close
 * every menu at once. Most tests settle the host, snapshot wholeState, act through the window,
 * pump the message loop, and then compare the state, host.changedParameters, host.displayRefreshes
 * and editor->calls. Menu results are also fed straight to handleMenuResult and the static
 * menuCallback, which covers numbers and late deliveries that a real menu cannot produce.
 */
#include "CommandTestSupport.h"
#include "platform/FakeXdgOpen.h"
#include "widgets/MenuProbe.h"

#include "core/state/StateCode.h"

#include <functional>

using namespace EditorTest;

namespace
{
    // The attribute names a copied state element must carry, in this order. The copy test checks
    // both the count and the order against this table, so adding, removing or reordering a
    // parameter in the state code must be mirrored here.
    const char* const tableKeys[] = {
        "thresholdParam", "peakCrestParam", "softKneeParam", "ratioParam", "attackParam", "releasePeakParam",
        "releaseRMSParam", "makeUpParam", "dryMixParam", "dryWetParam", "dryMixModeParam", "outGainParam",
        "keyHPFrequencyParam", "keyHPSlopeParam", "keyStereoDiffParam", "deltaParam", "bypassParam",
        "qualityParam", "modeParam", "grDispScaleParam", "grDispModeParam"
    };

    // Short names for the modifiers used by the key tests. Where two are needed they are combined
    // with | and wrapped in juce::ModifierKeys.
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;

    // The texts of the ticked items of the open menu.
    std::vector<juce::String> tickedItems()
    {
        std::vector<juce::String> ticked;

        // With no menu open the list stays empty. Each child of the menu window is read through
        // its accessibility handler, so the title is what a screen reader hears, and only checked
        // children are collected.
        if (auto* window = menuprobe::openMenuWindow())
            for (auto* item : window->getChildren())
                if (auto* handler = item->getAccessibilityHandler())
                    if (handler->getCurrentState().isChecked())
                        ticked.push_back (handler->getTitle());

        return ticked;
    }

    // The message as the alert shows it to a screen reader: its label child.
    juce::String alertMessage (juce::AlertWindow& alert)
    {
        // The first Label child wins. An alert without a label yields an empty string, which then
        // fails the comparison with the expected message.
        for (auto* child : alert.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->getText();

        return {};
    }

    class EditorCommands : public CommandFixture
    {
    protected:
        // Opens the context menu with a click on the background. Another
        // program's window taking the focus closes every menu at once (other
        // test processes open windows on the same display), so a menu that
        // did not stay open is opened again.
        bool tryOpenContextMenu (juce::ModifierKeys mods)
        {
            // Up to five tries. Each try brings the editor to the front and waits up to a second
            // for this process to be in the foreground, so the click lands while the process has
            // the focus.
            for (int attempt = 0; attempt < 5; ++attempt)
            {
                editor->toFront (true);
                UiTestWindow::pumpUntil ([]
                                         { return juce::Process::isForegroundProcess(); },
                                         1000);
                window->click (background(), mods);

                // Returns true as soon as a menu is seen open within a second. After five failed
                // tries the caller gets false.
                if (UiTestWindow::pumpUntil (menuprobe::menuIsOpen, 1000))
                    return true;
            }

            return false;
        }

        void openContextMenu (juce::ModifierKeys mods = juce::ModifierKeys::rightButtonModifier)
        {
            // ASSERT_TRUE inside a void helper only returns from the helper. The calling test
            // carries on after a failure, and its later expectations report the fallout.
            ASSERT_TRUE (tryOpenContextMenu (mods));
        }

        // Chooses an item of the context menu with the keyboard, as a user
        // can: down arrow to the item, then return.
        bool chooseFromContextMenu (const juce::String& itemText)
        {
            // Each attempt reopens the menu from scratch, because the menu can vanish partway
            // through the key presses.
            for (int attempt = 0; attempt < 5; ++attempt)
            {
                if (! tryOpenContextMenu (juce::ModifierKeys::rightButtonModifier))
                    return false;

                int steps = 0;
                bool found = false;

                // Counts the down-arrow presses needed. Separators (empty text) and the scale
                // heading are skipped because keyboard navigation passes over them. For "125%":
                // the heading is skipped, 100% makes steps 1, and 125% makes steps 2, so there are
                // two downs and then return.
                for (const auto& row : menuprobe::rows (*menuprobe::openMenuWindow()))
                {
                    if (row.text.isEmpty() || row.text == "User Interface Scale")
                        continue;

                    ++steps;

                    if (row.text == itemText)
                    {
                        found = true;
                        break;
                    }
                }

                // An item that is not in the menu fails at once, without another attempt.
                if (! found)
                    return false;

                bool stayedOpen = true;

                // Presses down steps times, then return when k equals steps. The menu window is
                // looked up again before each press through a SafePointer, so a menu closed from
                // outside ends the attempt instead of pressing into a deleted component.
                for (int k = 0; k <= steps && stayedOpen; ++k)
                {
                    juce::Component::SafePointer<juce::Component> menu (menuprobe::openMenuWindow());
                    stayedOpen = menu != nullptr && menu->getPeer() != nullptr;

                    if (stayedOpen)
                        menu->getPeer()->handleKeyPress (juce::KeyPress (k < steps ? juce::KeyPress::downKey
                                                                                   : juce::KeyPress::returnKey));
                }

                // Lets the chosen item's action run before the caller checks its effect. If the
                // menu closed early, the next attempt starts over.
                UiTestWindow::pump (60);

                if (stayedOpen)
                    return true;
            }

            return false;
        }

        // Returns whether the window handled the key. The copy test uses this to tell handled
        // shortcuts from ignored ones.
        bool pressKey (int keyCode, juce::ModifierKeys mods)
        {
            return window->key (juce::KeyPress (keyCode, mods, 0));
        }

        // The editor gets the keyboard focus as a user gives it: a click on
        // its background.
        void focusEditor()
        {
            // hasKeyboardFocus(true) also accepts focus held by one of the editor's children.
            window->click (background());
            ASSERT_TRUE (editor->hasKeyboardFocus (true));
        }

        // Reads the parameter back in the same units the tests set it in. For example, after
        // setValue(true, -18.0) this returns -18.0.
        double value (int index) { return params().getParameter (index)->getValue(); }
    };
}

//==============================================================================
TEST_F (EditorCommands, HistoryAndPresetButtonsTellTheHostOnlyWhenSomethingHappened)
{
    using Button = juce::ToggleButton VelkorinEditor::*;

    // Button is a pointer to a ToggleButton member of the editor, so one table can name which
    // button each case clicks. The happens flag says whether that click should change anything.
    struct Case
    {
        const char* name;
        std::function<void()> setup;
        Button button;
        bool happens;
    };

    auto& sm = states();
    // The cases come in pairs: a setup that leaves nothing to do and one that leaves a step to
    // take. Emptying the history with while (sm.undo()) leaves undo with nothing; preset 0 is
    // treated as the first and preset 9 as the last.
    const std::vector<Case> cases = {
        { "undo with nothing to undo", [&]
          { while (sm.undo()) {} },
          &VelkorinEditor::undoButton, false },
        { "undo after an edit", [&]
          { sm.setParameter (0, 0.25f); },
          &VelkorinEditor::undoButton, true },
        { "redo with nothing to redo", [&]
          { while (sm.redo()) {} },
          &VelkorinEditor::redoButton, false },
        { "redo after an undo", [&]
          { sm.setParameter (3, 0.7f); sm.undo(); },
          &VelkorinEditor::redoButton, true },
        { "previous preset at the first", [&]
          { sm.selectPreset (0); },
          &VelkorinEditor::previousPresetButton, false },
        { "next preset from the first", [&]
          { sm.selectPreset (0); },
          &VelkorinEditor::nextPresetButton, true },
        { "next preset at the last", [&]
          { sm.selectPreset (9); },
          &VelkorinEditor::nextPresetButton, false },
        { "previous preset from the fourth", [&]
          { sm.selectPreset (3); },
          &VelkorinEditor::previousPresetButton, true },
    };

    // All cases share one state manager, so each setup must put the state where its own case needs
    // it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.setup();
        // The host is settled after the setup, so only notifications caused by the click are
        // compared.
        settleHost();
        const auto before = wholeState();

        // Applies the member pointer to the editor to pick the case's button, then clicks its
        // centre through the window as a user would.
        window->click (centreOf ((*editor).*(c.button)));
        UiTestWindow::pump (60);

        // A real change must alter the whole state, report parameters and refresh the host's
        // display exactly once. A no-op must do none of these.
        if (c.happens)
        {
            EXPECT_NE (wholeState(), before);
            EXPECT_FALSE (host.changedParameters.empty());
            EXPECT_EQ (host.displayRefreshes, 1);
        }
        else
        {
            EXPECT_EQ (wholeState(), before);
            EXPECT_TRUE (host.changedParameters.empty());
            EXPECT_EQ (host.displayRefreshes, 0);
        }
    }
}

TEST_F (EditorCommands, ABSwitchAndCopiesPushValuesWithoutRefreshingTheHost)
{
    auto& sm = states();
    sm.copyAToB(); // unlinks B from A
    sm.setParameter (0, 0.2f);
    // a is state A's value of parameter 0. Switching to B must change it, and switching back must
    // restore it exactly.
    const double a = value (0);
    ASSERT_TRUE (UiTestWindow::pumpUntil ([this]
                                          { return editor->stateAButton.isVisible(); }));
    settleHost();

    // The A/B button shows the active state; a click moves to the other one.
    window->click (centreOf (editor->stateAButton));
    UiTestWindow::pump (60);
    EXPECT_TRUE (params().bIsActive);
    EXPECT_NE (value (0), a);
    // Only parameter 0 differs between A and B, so it is the only one reported. Switching pushes
    // values without asking the host to refresh its display.
    EXPECT_EQ (host.changedParameters, std::vector<int> { 0 });
    EXPECT_EQ (host.displayRefreshes, 0);

    ASSERT_TRUE (UiTestWindow::pumpUntil ([this]
                                          { return editor->stateBButton.isVisible(); }));
    host.clear();
    window->click (centreOf (editor->stateBButton));
    UiTestWindow::pump (60);
    EXPECT_FALSE (params().bIsActive);
    EXPECT_EQ (value (0), a);
    EXPECT_EQ (host.changedParameters, std::vector<int> { 0 });
    EXPECT_EQ (host.displayRefreshes, 0);

    // Precondition: A and B differ, so the copy has something to make equal.
    ASSERT_FALSE (sm.abEqual.load());
    ASSERT_TRUE (UiTestWindow::pumpUntil ([this]
                                          { return editor->copyAToBButton.isVisible(); }));
    host.clear();
    window->click (centreOf (editor->copyAToBButton));
    UiTestWindow::pump (60);
    EXPECT_TRUE (sm.abEqual.load());
    // The copy goes from A to B, so the active value stays A's.
    EXPECT_EQ (value (0), a);
    EXPECT_EQ (host.displayRefreshes, 0);
}

TEST_F (EditorCommands, EditionButtonOpensTheEditionPageThroughXdgOpen)
{
    FakeXdgOpen fake;
    ASSERT_TRUE (fake.isInstalled());

    window->click (centreOf (editor->editionButton));

    // waitForRecord fills in how many launches happened and the argument of the launch. A count of
    // "1" means the click started exactly one process.
    juce::String count, argument;
    ASSERT_TRUE (fake.waitForRecord (count, argument));
    EXPECT_EQ (count, "1");
    EXPECT_EQ (argument, "https://velkorin.example/vlk-brisemont-kx/");
    // Also waits until no launched child process remains, so none outlives the test.
    EXPECT_TRUE (FakeXdgOpen::waitForNoChildrenLeft());
}

TEST_F (EditorCommands, HelpAndSettingsButtonsReachTheirDialogs)
{
    // Two clicks toggle help on and then off. The calls list keeps the order, so the comparison
    // also checks that toggling works.
    window->click (centreOf (editor->helpButton));
    window->click (centreOf (editor->helpButton));
    window->click (centreOf (editor->settingsButton));

    EXPECT_EQ (editor->calls, (std::vector<juce::String> { "help on", "help off", "settings" }));
}

//==============================================================================
TEST_F (EditorCommands, RightAndCtrlLeftClicksOpenTheContextMenu)
{
    const auto instanceName = processor->getInstanceName();
    // The instance name appears verbatim in a menu row, so its expected form is checked before the
    // rows are compared.
    ASSERT_TRUE (instanceName.startsWith ("VLK Brisemont ("));

    // The exact rows, in order, with separators as empty text. The instance row is built from the
    // processor's current name.
    const std::vector<menuprobe::Row> expected = {
        { "User Interface Scale", true },
        { "100%", true },
        { "125%", true },
        { "150%", true },
        { "", false },
        { "Instance: " + instanceName, true },
        { "", false },
        { "Copy State (Ctrl+C)", true },
        { "Paste State (Ctrl+V)", true },
        { "Share State...", true },
    };

    // Both a right click and ctrl with a left click must open the same menu.
    const juce::ModifierKeys clicks[] = { juce::ModifierKeys::rightButtonModifier,
                                          juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | ctrl) };

    for (const auto& mods : clicks)
    {
        SCOPED_TRACE (mods.isRightButtonDown() ? "right button" : "ctrl and left button");
        openContextMenu (mods);
        EXPECT_EQ (menuprobe::rows (*menuprobe::openMenuWindow()), expected);
        // At the default scale, only the 100% item is ticked.
        EXPECT_EQ (tickedItems(), std::vector<juce::String> { "100%" });
        EXPECT_TRUE (menuprobe::dismiss());
    }

    // A plain left click on the background must not open a menu.
    window->click (background());
    UiTestWindow::pump (100);
    EXPECT_FALSE (menuprobe::menuIsOpen());
}

TEST_F (EditorCommands, ChoosingAScaleInTheContextMenuRescalesTheEditor)
{
    openContextMenu();
    auto* menuWindow = menuprobe::openMenuWindow();
    ASSERT_NE (menuWindow, nullptr);
    // Saves a snapshot of the open menu into the build folder.
    UiTestWindow::writePng (menuWindow->createComponentSnapshot (menuWindow->getLocalBounds()),
                            UiTestWindow::buildFolderFile ("screenshots/editor-context-menu.png"));
    menuprobe::dismiss();

    ASSERT_TRUE (chooseFromContextMenu ("125%"));
    ASSERT_TRUE (UiTestWindow::pumpUntil ([this]
                                          { return editor->scale == 1.25f; }));
    // The sizes scale from 400 by 300: 1.25 times 400 gives 500, and 1.25 times 300 gives 375,
    // plus a 35-pixel toolbar. The choice is also stored in the processor's settings as "1.25".
    EXPECT_EQ (editor->getWidth(), 500);
    EXPECT_EQ (editor->getHeight(), 375 + 35);
    EXPECT_EQ (setting (*processor, "ui_scale", "scale"), "1.25");

    // Reopening the menu must tick the newly chosen scale instead of 100%.
    openContextMenu();
    EXPECT_EQ (tickedItems(), std::vector<juce::String> { "125%" });
    menuprobe::dismiss();
    ASSERT_TRUE (chooseFromContextMenu ("150%"));
    ASSERT_TRUE (UiTestWindow::pumpUntil ([this]
                                          { return editor->scale == 1.5f; }));
    // 1.5 times 400 gives 600.
    EXPECT_EQ (editor->getWidth(), 600);
}

TEST_F (EditorCommands, ContextMenuItemsReachCopyShareAndRename)
{
    // The clipboard is preloaded, so a copy that does nothing cannot pass on leftover text.
    juce::SystemClipboard::copyTextToClipboard ("nothing yet");
    ASSERT_TRUE (chooseFromContextMenu ("Copy State (Ctrl+C)"));
    EXPECT_TRUE (juce::SystemClipboard::getTextFromClipboard().startsWith ("<VLKBrisemont thresholdParam=\""));

    ASSERT_TRUE (chooseFromContextMenu ("Share State..."));
    // Share and rename only record a call on the editor here, so the test compares calls instead
    // of looking for dialogs.
    ASSERT_TRUE (chooseFromContextMenu ("Instance: " + processor->getInstanceName()));

    EXPECT_EQ (editor->calls, (std::vector<juce::String> { "share state", "rename instance" }));
}

TEST_F (EditorCommands, AMenuThatClosesAfterItsEditorIsGoneDoesNothing)
{
    // The menu is left open while everything under it is destroyed.
    openContextMenu();
    const auto stored = setting (*processor, "ui_scale", "scale");
    const auto before = wholeState();

    // The window goes first, then the editor, with the menu still open.
    window.reset();
    editor.reset();
    UiTestWindow::pump (100);
    menuprobe::dismiss();

    // As the menu machinery delivers late results: to a vanished editor, or
    // to a component that is no editor.
    juce::Component notAnEditor;
    // menuCallback is static and receives the component the menu was opened for. It must ignore
    // both null and a component that is not an editor, leaving the stored scale and the whole
    // state untouched.
    VelkorinEditor::menuCallback (22, nullptr);
    VelkorinEditor::menuCallback (22, &notAnEditor);

    EXPECT_EQ (setting (*processor, "ui_scale", "scale"), stored);
    EXPECT_EQ (wholeState(), before);
}

TEST_F (EditorCommands, MenuResultsReachTheirOperationsAndDialogs)
{
    struct Case
    {
        int result;
        std::vector<juce::String> calls;
    };

    // Result numbers map to recorded operations. 0 is a dismissed menu, and 10, 23 and -1 map to
    // nothing. No result in this table may change the state or the scale.
    const std::vector<Case> cases = {
        { 2, { "save as new user preset" } },
        { 3, { "overwrite user preset" } },
        { 4, { "delete user preset" } },
        { 7, { "share state" } },
        { 8, { "save as default state" } },
        { 9, { "revert default state" } },
        { 99, { "rename instance" } },
        { 0, {} }, // a dismissed menu
        { 10, {} },
        { 23, {} },
        { -1, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.result);
        editor->calls.clear();
        const auto before = wholeState();

        editor->handleMenuResult (c.result);
        UiTestWindow::pump (30);

        EXPECT_EQ (editor->calls, c.calls);
        EXPECT_EQ (wholeState(), before);
        EXPECT_EQ (editor->scale, 1.0f);
    }

    // Reset to the original state restores the preset and tells the host.
    const double original = value (0);
    states().setParameter (0, 0.1f);
    ASSERT_NE (value (0), original);
    settleHost();

    // Result 1 restores the original value of parameter 0, reports the change and refreshes the
    // host's display once.
    editor->handleMenuResult (1);
    EXPECT_EQ (value (0), original);
    EXPECT_FALSE (host.changedParameters.empty());
    EXPECT_EQ (host.displayRefreshes, 1);
}

TEST_F (EditorCommands, PickingAPresetInTheBoxLoadsIt)
{
    settleHost();
    // Item ids start at 1 and preset indices at 0, so id 5 loads preset 4.
    editor->presetBox.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (params().currentPreset, 4);
    EXPECT_FALSE (host.changedParameters.empty());
    EXPECT_EQ (host.displayRefreshes, 1);

    // A text that is none of the items selects nothing.
    host.clear();
    const auto before = wholeState();
    editor->presetBox.setText ("not a preset", juce::sendNotificationSync);
    // Free text leaves the box with no selected id, which loads nothing.
    EXPECT_EQ (editor->presetBox.getSelectedId(), 0);
    EXPECT_EQ (wholeState(), before);
    EXPECT_EQ (host.displayRefreshes, 0);
}

//==============================================================================
TEST_F (EditorCommands, CopyKeysPutTheStateOnTheClipboardAsOneLine)
{
    // The keys only reach the editor once it holds the keyboard focus.
    focusEditor();
    // Gives the first attribute a known value, -21.5, to check for.
    params().getParameter (0)->setValue (true, -21.5);

    struct Case
    {
        const char* name;
        int key;
        juce::ModifierKeys mods;
        bool copies;
    };

    // Ctrl with c in either case copies, with or without shift. A c without ctrl, alt instead of
    // ctrl, or another letter must go unhandled and leave the clipboard alone.
    const std::vector<Case> cases = {
        { "ctrl c", 'c', ctrl, true },
        { "ctrl C", 'C', ctrl, true },
        { "ctrl shift C", 'C', juce::ModifierKeys (ctrl | shift), true },
        { "c alone", 'c', {}, false },
        { "alt c", 'c', juce::ModifierKeys::altModifier, false },
        { "ctrl x", 'x', ctrl, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The clipboard is reset for each case, so an ignored key leaves the marker text in place.
        juce::SystemClipboard::copyTextToClipboard ("untouched");

        EXPECT_EQ (pressKey (c.key, c.mods), c.copies);
        const auto text = juce::SystemClipboard::getTextFromClipboard();

        if (! c.copies)
        {
            EXPECT_EQ (text, "untouched");
            continue;
        }

        EXPECT_TRUE (text.startsWith ("<VLKBrisemont thresholdParam=\"-21.5"));
        EXPECT_TRUE (text.endsWith ("/>"));
        // The code must be a single line, with no carriage return or line feed.
        EXPECT_FALSE (text.containsAnyOf ("\r\n"));

        // Parses the code back and checks every attribute name in the order of tableKeys.
        const auto element = juce::parseXML (text);
        ASSERT_NE (element, nullptr);
        ASSERT_EQ (element->getNumAttributes(), (int) std::size (tableKeys));
        for (int i = 0; i < (int) std::size (tableKeys); ++i)
            EXPECT_EQ (element->getAttributeName (i), tableKeys[i]);
    }
}

TEST_F (EditorCommands, PasteKeysApplyACopiedStateAsOneUndoStep)
{
    focusEditor();
    params().getParameter (0)->setValue (true, -18.0);
    params().getParameter (3)->setValue (true, 5.0);
    // Copies -18 and 5 once; both paste shortcuts reuse this clipboard text.
    ASSERT_TRUE (pressKey ('c', ctrl));

    for (const auto& mods : { juce::ModifierKeys (ctrl), juce::ModifierKeys (ctrl | shift) })
    {
        SCOPED_TRACE (mods.isShiftDown() ? "ctrl shift V" : "ctrl V");
        // Each round moves both parameters away first, so the paste has something to change.
        states().setParameter (0, 0.9f);
        states().setParameter (3, 0.1f);
        const double edited0 = value (0), edited3 = value (3);
        const int entries = undoEntries();
        settleHost();

        ASSERT_TRUE (pressKey ('V', mods));

        EXPECT_EQ (value (0), -18.0);
        EXPECT_EQ (value (3), 5.0);
        // The paste adds exactly one undo entry, so a single undo brings both edited values back.
        EXPECT_EQ (undoEntries(), entries + 1);
        EXPECT_FALSE (host.changedParameters.empty());
        // A plain copied code carries no preset name, so no offer or dialog follows.
        EXPECT_TRUE (editor->calls.empty());

        ASSERT_TRUE (states().undo());
        EXPECT_EQ (value (0), edited0);
        EXPECT_EQ (value (3), edited3);
    }
}

TEST_F (EditorCommands, PastedCodesFromOtherSourcesAreApplied)
{
    struct Case
    {
        const char* name;
        juce::String text;
        double threshold;
        std::vector<juce::String> calls;
    };

    // A code may sit inside other text, such as a greeting around a shared code. A preset name in
    // it leads to an offer to save that preset, and the other root element names shown here are
    // accepted as well.
    const std::vector<Case> cases = {
        { "share code with a preset name", "Hi,\n<VLKBrisemont thresholdParam=\"-20\" _preset_name=\"Bus 2\"/>\nAnn", -20.0, { "offer preset Bus 2" } },
        { "factory preset element", "<Velkorin thresholdParam=\"-21.0\" ratioParam=\"3.0\"/>", -21.0, {} },
        { "paid edition code", "<VLKBrisemontKX thresholdParam=\"-22\"/>", -22.0, {} },
    };

    focusEditor();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor->calls.clear();
        juce::SystemClipboard::copyTextToClipboard (c.text);

        ASSERT_TRUE (pressKey ('v', ctrl));
        EXPECT_EQ (value (0), c.threshold);
        EXPECT_EQ (editor->calls, c.calls);
        // An accepted code shows no alert.
        EXPECT_EQ (openAlert(), nullptr);
    }
}

TEST_F (EditorCommands, TextThatIsNoUsableCodeChangesNothing)
{
    struct Case
    {
        const char* name;
        juce::String text;
        bool told; // a code was found and refused: the user reads why
    };

    // The first three texts are not codes at all and pass silently. The rest are recognised as
    // codes but refused, so an alert must tell the user why.
    const std::vector<Case> cases = {
        { "empty clipboard", {}, false },
        { "ordinary text", "Meeting at 10, bring the <b>mix</b> notes />", false },
        { "another element", "<VLKBrisemontFoo thresholdParam=\"-1\"/>", false },
        { "cut-off code", "<VLKBrisemont thresholdParam=\"-12.0\" ratioParam=\"4", true },
        { "malformed code", "<VLKBrisemont thresholdParam=-12/>", true },
        { "deeply nested code", "<VLKBrisemont thresholdParam=\"-1\">" + juce::String::repeatedString ("<a>", 100000), true },
        { "code over a megabyte", "<VLKBrisemont pad=\"" + juce::String::repeatedString ("x", 1100000) + "\"/>", true },
        { "code with a bad preset name", "<VLKBrisemont thresholdParam=\"-1\" _preset_name=\"a/b\"/>", true },
    };

    focusEditor();
    states().setParameter (0, 0.3f); // a history to compare
    // The product file must exist, so that comparing its bytes before and after each paste means
    // something.
    ASSERT_TRUE (juce::File (states().getProductFilePath()).existsAsFile());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::SystemClipboard::copyTextToClipboard (c.text);
        const auto before = wholeState();
        const auto fileBefore = productFileBytes();
        const int entries = undoEntries();
        settleHost();

        // The shortcut counts as handled even when nothing is applied.
        ASSERT_TRUE (pressKey ('v', ctrl));
        UiTestWindow::pump (100);

        EXPECT_EQ (wholeState(), before);
        EXPECT_EQ (undoEntries(), entries);
        EXPECT_TRUE (productFileBytes() == fileBefore);
        EXPECT_TRUE (host.changedParameters.empty());
        EXPECT_TRUE (editor->calls.empty());

        auto* alert = openAlert();
        ASSERT_EQ (alert != nullptr, c.told);

        if (alert != nullptr)
        {
            EXPECT_EQ (alert->getName(), "VLK Brisemont");
            // The alert message is the product name, a full stop, and the message StateCode::read
            // gives for the same text, so the test follows the reader's own wording.
            EXPECT_EQ (alertMessage (*alert), "VLK Brisemont. " + StateCode::read (c.text, "VLKBrisemont").message);
            UiTestWindow::writePng (alert->createComponentSnapshot (alert->getLocalBounds()),
                                    UiTestWindow::buildFolderFile ("screenshots/paste-refused.png"));
            // Alerts are closed so the next case starts without one open.
            closeAlerts();
        }
    }
}
