/*
 * Drives the framework editor's menu commands, dialog actions and settings steps in a real window.
 * Each test checks what reaches the product file, global.conf, the processor, the editor and the
 * user. ActionsTest builds a product processor, a TellingEditor that records each message it tells
 * the user, and a UiTestWindow, then waits for four refresh ticks. Table-driven tests call
 * reopenInFreshHome for each case, so every case starts from an empty home. Dialogs are driven
 * either by setting overlay members directly or through a second UiTestWindow over the dialog
 * window, which types and clicks as a user would.
 */
#include "EditorTestSupport.h"
#include "platform/FakeXdgOpen.h"
#include "core/state/StateTestSupport.h"
#include "support/FullDisk.h"

#include "core/parameters/GlobalParamList.h"
#include "overlays/AddUserPresetOverlay.h"
#include "overlays/EditInstanceNameOverlay.h"
#include "overlays/OverwriteUserPresetOverlay.h"
#include "overlays/PresetConfirmationOverlays.h"
#include "overlays/SettingsOverlay.h"

#include <functional>

using namespace EditorTest;

namespace
{
    using Command = VelkorinEditor::MenuCommand;

    // Notes what the editor tells the user, then shows it as the editor does.
    class TellingEditor : public ProbeEditor
    {
    public:
        using ProbeEditor::ProbeEditor;

        void tellUser (const juce::String& message) override
        {
            // Recorded before the base call shows the message, so tests can match told against the
            // alert the editor opens.
            told.push_back (message);
            ProbeEditor::tellUser (message);
        }

        std::vector<juce::String> told;
    };

    // A product processor and a framework editor in a real window, past its
    // curtain; dialogs open in real dialog windows.
    class ActionsTest : public EditorFixture
    {
    protected:
        void SetUp() override
        {
            EditorFixture::SetUp();

            // When there is no display the test body is skipped but TearDown still runs.
            // closeEditor then only resets empty pointers.
            if (! UiTestWindow::displayAvailable())
                GTEST_SKIP() << "no display";

            openEditor();
        }

        void TearDown() override
        {
            closeEditor();
            EditorFixture::TearDown();
        }

        void openEditor()
        {
            // The processor is created first because the editor holds a reference to it, and the
            // window wraps the editor.
            processor = makeProcessor();
            editor = std::make_unique<TellingEditor> (*processor);
            window = std::make_unique<UiTestWindow> (*editor);
            // Waits for four refresh ticks, so tests act only once the editor is past its curtain.
            ASSERT_TRUE (UiTestWindow::pumpUntil ([this]
                                                  { return editor->tickCount >= 4; }));
        }

        void closeEditor()
        {
            // Open alerts are closed first so no message box outlives the editor. The rest is
            // destroyed in reverse order of creation, and the final pump lets pending messages
            // run.
            closeAlerts();
            window.reset();
            editor.reset();
            processor.reset();
            UiTestWindow::pump (30);
        }

        // A case of its own: an empty home and a new editor.
        void reopenInFreshHome()
        {
            // The editor must close before freshHome drops the settings cache and the home folder,
            // and the new editor must then read the new home.
            closeEditor();
            freshHome();
            openEditor();
        }

        StateManager& states() { return processor->getStateManager(); }
        ParamManager& params() { return processor->getParamManager(); }
        // User slots follow the factory presets. With a factoryPresetCount of 3, for example,
        // userSlot(0) is slot 3.
        int userSlot (int k) { return params().factoryPresetCount + k; }

        void menu (Command c)
        {
            // Calls the menu handler directly with the command's number, as if that popup item had
            // been chosen. The 80 ms pump lets the dialog window appear.
            editor->handleMenuResult ((int) c);
            UiTestWindow::pump (80);
        }

        // The dialog window as the user drives it.
        std::unique_ptr<UiTestWindow> dialogDriver()
        {
            EXPECT_NE (editor->dialog, nullptr);
            // Wraps the dialog window that already exists, so clicks and keys go to that window
            // and not to the editor's.
            return std::make_unique<UiTestWindow> (*editor->dialog, UiTestWindow::Existing {});
        }

        void clickInDialog (juce::Component& c)
        {
            auto driver = dialogDriver();
            driver->click (driver->centreOf (c));
            UiTestWindow::pump (120);
        }

        // Types a new name into a dialog's field with the keyboard.
        void retype (juce::TextEditor& field, const juce::String& text)
        {
            auto driver = dialogDriver();

            // Up to three attempts, and only while the text still differs. Each attempt focuses
            // the window, clicks the field, selects all with command-A, deletes it and types the
            // new text. The assertion afterwards fails the test if all three attempts miss.
            for (int attempt = 0; attempt < 3 && field.getText() != text; ++attempt)
            {
                driver->takeFocus();
                driver->click (driver->centreOf (field));
                field.grabKeyboardFocus();
                UiTestWindow::pump (30);
                driver->key (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
                driver->key (juce::KeyPress (juce::KeyPress::backspaceKey));
                driver->type (text);
            }

            ASSERT_EQ (field.getText(), text);
        }

        // The product file's entry for a slot, or null.
        std::unique_ptr<juce::XmlElement> fileEntry (int slot)
        {
            // Parses the file on disk on every call, so tests see what was written and not what
            // the state manager holds in memory.
            auto doc = juce::XmlDocument::parse (juce::File (states().getProductFilePath()));
            if (doc == nullptr)
                return nullptr;

            // Entries are matched by their _No_ attribute against the slot's preset number, not by
            // position. The entry is returned as a copy because the parsed document is freed on
            // return.
            if (auto* list = doc->getChildByName ("presets"))
                for (auto* e : list->getChildWithTagNameIterator ("preset"))
                    if (e->getIntAttribute ("_No_", -1) == params().getPresetNumber (slot))
                        return std::make_unique<juce::XmlElement> (*e);

            return nullptr;
        }

        juce::String productFileText() { return juce::File (states().getProductFilePath()).loadFileAsString(); }

        // Built from the temporary home's config folder, so it always points inside that home.
        juce::File globalFile() const { return home->getConfigFolder().getChildFile ("Velkorin").getChildFile ("global.conf"); }

        // A value of "global.conf" as the file holds it.
        juce::String globalSetting (const char* key) const
        {
            // Tag names are compared ignoring case. "<no file>" and "<absent>" tell a missing or
            // unparsable file apart from a missing key.
            auto doc = juce::XmlDocument::parse (globalFile());
            if (doc == nullptr)
                return "<no file>";
            for (auto* child : doc->getChildIterator())
                if (child->getTagName().equalsIgnoreCase (key))
                    return child->getAllSubText();
            return "<absent>";
        }

        double value (const char* key)
        {
            // Looks the parameter up by name. It returns -1.0e9 when the name is not found, so a
            // comparison against any real value fails visibly.
            for (int i = 0; i < params().getCount(); ++i)
                if (params().getParameter (i)->getName() == key)
                    return params().getParameter (i)->getValue();
            return -1.0e9;
        }

        void setValue (const char* key, double v)
        {
            // Converts the plain value to its normalised form and goes through the processor's
            // editor path, the same route a control takes. Every parameter with that name is set.
            for (int i = 0; i < params().getCount(); ++i)
                if (auto* p = params().getParameter (i); p->getName() == key)
                    processor->setParameterFromEditor (i, p->valueToNormalised (v));
        }

        static int openDialogWindows()
        {
            // Counts the top-level windows that are VLKDialog instances, so a leftover or
            // duplicate dialog window shows up as more than one.
            int n = 0;
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                n += dynamic_cast<VLKDialog*> (juce::TopLevelWindow::getTopLevelWindow (i)) != nullptr ? 1 : 0;
            return n;
        }

        std::unique_ptr<VelkorinTemplateAudioProcessor> processor;
        std::unique_ptr<TellingEditor> editor;
        std::unique_ptr<UiTestWindow> window;
    };
}

//==============================================================================
TEST_F (ActionsTest, MenuItemsOpenTheirDialogsInARealWindow)
{
    // A user preset in the first user slot gives the overwrite and delete commands a current
    // preset to act on.
    ASSERT_TRUE (states().storePreset (userSlot (0), "Lead"));

    struct Case
    {
        Command command;
        const char* title;
        std::function<bool (WindowOverlay*)> isRightClass;
    };

    // The overwrite overlay is also an AddUserPresetOverlay, as the cast in the action test shows,
    // so the create case must also rule it out.
    const std::vector<Case> cases = {
        { Command::saveAsNewUserPreset, "CREATE USER PRESET",
          [] (WindowOverlay* o)
          { return dynamic_cast<AddUserPresetOverlay*> (o) != nullptr && dynamic_cast<OverwriteUserPresetOverlay*> (o) == nullptr; } },
        { Command::overwriteUserPreset, "OVERWRITE USER PRESET", [] (WindowOverlay* o)
          { return dynamic_cast<OverwriteUserPresetOverlay*> (o) != nullptr; } },
        { Command::deleteUserPreset, "DELETE USER PRESET", [] (WindowOverlay* o)
          { return dynamic_cast<DeleteUserPresetOverlay*> (o) != nullptr; } },
        { Command::saveAsDefaultState, "OVERWRITE DEFAULT PRESET", [] (WindowOverlay* o)
          { return dynamic_cast<OverwriteDefaultPresetOverlay*> (o) != nullptr; } },
        { Command::revertDefaultState, "REVERT DEFAULT PRESET", [] (WindowOverlay* o)
          { return dynamic_cast<RevertDefaultPresetOverlay*> (o) != nullptr; } },
        { Command::renameInstance, "RENAME INSTANCE", [] (WindowOverlay* o)
          { return dynamic_cast<EditInstanceNameOverlay*> (o) != nullptr; } },
    };

    // Each command is chosen while the previous dialog is still open. The count of one dialog
    // window shows that opening a new dialog replaces the old one.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        menu (c.command);
        ASSERT_NE (editor->dialog, nullptr);
        EXPECT_TRUE (c.isRightClass (editor->dialogOverlay));
        EXPECT_EQ (editor->dialog->getName(), c.title);
        EXPECT_TRUE (editor->dialog->isOnDesktop());
        EXPECT_EQ (openDialogWindows(), 1);
    }

    // The delete and overwrite dialogs name the preset they were opened for.
    menu (Command::deleteUserPreset);
    auto* del = dynamic_cast<DeleteUserPresetOverlay*> (editor->dialogOverlay);
    ASSERT_NE (del, nullptr);
    EXPECT_EQ (del->presetName, "Lead");
    EXPECT_EQ (del->presetSlot, userSlot (0));

    menu (Command::renameInstance);
    auto* rename = dynamic_cast<EditInstanceNameOverlay*> (editor->dialogOverlay);
    ASSERT_NE (rename, nullptr);
    EXPECT_EQ (rename->nameEditor.getText(), processor->getInstanceName());

    // Every user slot taken: the create item says so instead.
    for (int k = 1; k < params().userPresetCount; ++k)
        ASSERT_TRUE (states().storePreset (userSlot (k), "Taken " + juce::String (k)));

    menu (Command::saveAsNewUserPreset);
    EXPECT_NE (dynamic_cast<CannotCreatePresetOverlay*> (editor->dialogOverlay), nullptr);
    EXPECT_EQ (editor->dialog->getName(), "ALL USER PRESET SLOTS IN USE");
    EXPECT_EQ (openDialogWindows(), 1);
}

TEST_F (ActionsTest, PastedPresetNameIsOffered)
{
    struct Case
    {
        const char* name;
        juce::String presetName;
        bool fillSlots;
        bool expectNameDialog;
        bool accepted;
    };

    // The third case runs last and is the only one that fills the slots, so its filled slots do
    // not affect the earlier cases.
    const std::vector<Case> cases = {
        { "free name", "Bus 7", false, true, true },
        { "taken name, judged at opening", "default", false, true, false },
        { "every user slot taken", "Bus 7", true, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (c.fillSlots)
        {
            for (int k = 0; k < params().userPresetCount; ++k)
                ASSERT_TRUE (states().storePreset (userSlot (k), "Taken " + juce::String (k)));
        }

        // The _preset_name attribute of the pasted XML is the name offered in the create dialog.
        // thresholdParam is the value checked below.
        editor->pasteStateFromText ("<VLKBrisemont thresholdParam=\"-21\" _preset_name=\"" + c.presetName + "\"/>");
        UiTestWindow::pump (80);

        // The values apply either way.
        EXPECT_NEAR (value ("thresholdParam"), -21.0, 0.01);
        ASSERT_NE (editor->dialog, nullptr);

        if (c.expectNameDialog)
        {
            auto* add = dynamic_cast<AddUserPresetOverlay*> (editor->dialogOverlay);
            ASSERT_NE (add, nullptr);
            EXPECT_EQ (editor->dialog->getName(), "CREATE USER PRESET");
            EXPECT_EQ (add->nameEditor.getText(), c.presetName);
            // The confirm button is disabled when the pasted name is already taken, here
            // "default".
            EXPECT_EQ (add->confirmButton.isEnabled(), c.accepted);
        }
        else
        {
            EXPECT_NE (dynamic_cast<CannotCreatePresetOverlay*> (editor->dialogOverlay), nullptr);
        }
    }
}

//==============================================================================
// Each action with and without the dialog it needs; what changed is read from
// global.conf, the product file and the editor.
TEST_F (ActionsTest, OverlayActionsWithAndWithoutTheirDialog)
{
    struct Case
    {
        const char* name;
        // The open step runs before the snapshots are taken, and expect is checked after the
        // action. An empty expect checks that the file and current preset are unchanged.
        std::function<void()> open; // empty: no dialog
        const char* action;
        std::function<void()> expect; // empty: nothing changes
    };

    // Sets enteredName directly instead of typing. The create case then expects exactly this name
    // in the file.
    const auto openCreate = [this]
    {
        menu (Command::saveAsNewUserPreset);
        dynamic_cast<AddUserPresetOverlay&> (*editor->dialogOverlay).enteredName = "Made Here";
    };
    const auto openOverwrite = [this]
    {
        menu (Command::overwriteUserPreset);
        dynamic_cast<AddUserPresetOverlay&> (*editor->dialogOverlay).enteredName = "Lead 2";
    };
    const auto openRename = [this]
    { menu (Command::renameInstance); };

    const std::vector<Case> cases = {
        { "create with its dialog", openCreate, "addUserPresetOverlay_add",
          [this]
          {
              // Slot 0 already holds "Lead", so the created preset lands in the next user slot,
              // which becomes current.
              auto entry = fileEntry (userSlot (1));
              ASSERT_NE (entry, nullptr);
              EXPECT_EQ (entry->getStringAttribute ("_Name_"), "Made Here");
              EXPECT_EQ (params().currentPreset, userSlot (1));
          } },
        { "create without a dialog", {}, "addUserPresetOverlay_add", {} },
        { "create while another dialog is open", openRename, "addUserPresetOverlay_add", {} },
        { "overwrite with its dialog", openOverwrite, "overwriteUserPresetOverlay_add",
          [this]
          {
              EXPECT_EQ (fileEntry (userSlot (0))->getStringAttribute ("_Name_"), "Lead 2");
              EXPECT_EQ (states().getCurrentPresetName(), "Lead 2");
          } },
        { "overwrite without a dialog", {}, "overwriteUserPresetOverlay_add", {} },
        { "overwrite while the create dialog is open", openCreate, "overwriteUserPresetOverlay_add", {} },
        { "delete with its dialog", [this]
          { menu (Command::deleteUserPreset); },
          "deleteUserPresetOverlay_delete",
          [this]
          {
              EXPECT_TRUE (fileEntry (userSlot (0))->getBoolAttribute ("_Deleted_"));
              EXPECT_FALSE (params().presets[(size_t) userSlot (0)].used);
          } },
        { "delete without a dialog", {}, "deleteUserPresetOverlay_delete", {} },
        { "delete while another dialog is open", openRename, "deleteUserPresetOverlay_delete", {} },
        { "overwrite default without a dialog", {}, "overwriteDefaultPresetOverlay_overwrite", [this]
          {
              ASSERT_NE (fileEntry (0), nullptr);
              EXPECT_EQ (params().currentPreset, 0);
              EXPECT_NEAR (value ("thresholdParam"), -17.0, 0.01);
          } },
        { "revert default without a dialog", {}, "revertDefaultPresetOverlay_revert", [this]
          {
              EXPECT_EQ (params().currentPreset, 0);
              EXPECT_FALSE (params().presets[0].used);
          } },
        { "update check", {}, "infoOverlay_checkForUpdate", [this]
          { EXPECT_EQ (editor->updateCheckStarts, 1); } },
        // Without the settings dialog, no settings action does anything.
        { "scale without the settings dialog", {}, "changeSettings_scale", {} },
        { "frame rate without the settings dialog", {}, "changeSettings_framerate", {} },
        { "slider mode without the settings dialog", openRename, "changeSettings_sliderMode", {} },
        { "mouse sensitivity without the settings dialog", {}, "changeSettings_mouseSensitivity", {} },
        { "update check switch without the settings dialog", {}, "changeSettings_checkForUpdate", {} },
        { "increment mode without the settings dialog", {}, "changeSettings_sliderIncrementMode", {} },
        { "rendering without the settings dialog", {}, "changeSettings_useHighestQualityRendering", {} },
        { "the rename dialog's own report", openRename, "editInstanceNamerOverlay_rename", {} },
        { "an action differing in case", openCreate, "AddUserPresetOverlay_add", {} },
        { "an unknown action", {}, "somethingElse", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh home for each case, so one case's writes cannot reach the next.
        reopenInFreshHome();

        // A user preset "Lead" in the first user slot, current, and an edit.
        ASSERT_TRUE (states().storePreset (userSlot (0), "Lead"));
        setValue ("thresholdParam", -17.0);

        if (c.open)
            c.open();

        // Snapshots are taken after the dialog opens and before the action, so only the action's
        // own effects are compared.
        const auto fileBefore = productFileText();
        const auto globalBefore = globalFile().loadFileAsString();
        const auto instanceBefore = processor->getInstanceName();
        const auto scaleBefore = editor->scale;
        const auto fpsBefore = editor->framesPerSecond;

        editor->actionListenerCallback (c.action);
        UiTestWindow::pump (50);

        if (c.expect)
        {
            c.expect();
        }
        else
        {
            EXPECT_EQ (productFileText(), fileBefore);
            EXPECT_EQ (params().currentPreset, userSlot (0));
            EXPECT_EQ (editor->updateCheckStarts, 0);
        }

        // These checks hold for every case, including those with their own expect. No action here
        // changes global.conf, the instance name, scale or frame rate, and none tells the user
        // anything.
        EXPECT_EQ (globalFile().loadFileAsString(), globalBefore);
        EXPECT_EQ (processor->getInstanceName(), instanceBefore);
        EXPECT_EQ (editor->scale, scaleBefore);
        EXPECT_EQ (editor->framesPerSecond, fpsBefore);
        EXPECT_EQ (openAlert(), nullptr);
        EXPECT_TRUE (editor->told.empty());
    }
}

TEST_F (ActionsTest, TheUpdateBannerActionOpensTheProductPage)
{
    FakeXdgOpen xdg;
    ASSERT_TRUE (xdg.isInstalled());

    // The banner action launches the product page through the xdg-open fake. Only the scheme and
    // the ending of the URL are checked.
    editor->actionListenerCallback ("updateNotificationBanner_download");

    juce::String count, argument;
    ASSERT_TRUE (xdg.waitForRecord (count, argument));
    EXPECT_EQ (count, "1");
    EXPECT_TRUE (argument.startsWith ("https://"));
    EXPECT_TRUE (argument.endsWith ("/vlk-brisemont"));
}

// The settings dialog reads its controls; what each setting then does:
TEST_F (ActionsTest, SettingsStepsWriteWhereTheyBelong)
{
    struct FrameRate
    {
        double slider;
        int fps;
        int intervalMs;
    };
    // Each row is slider value, frames per second and timer interval. Slider values up to 5 give 5
    // fps, fractions are cut off (30.9 gives 30), and the interval is 1000 / fps truncated: 1000 /
    // 30 is 33 and 1000 / 100 is 10.
    const FrameRate rates[] = { { 1, 5, 200 }, { 2.9, 5, 200 }, { 3, 5, 200 }, { 4, 5, 200 }, { 5, 5, 200 }, { 30, 30, 33 }, { 30.9, 30, 33 }, { 100, 100, 10 } };

    for (const auto& r : rates)
    {
        SCOPED_TRACE (r.slider);
        editor->applyFrameRateSetting (r.slider);
        EXPECT_EQ (editor->framesPerSecond, r.fps);
        EXPECT_EQ (editor->timerThread.intervalMs, r.intervalMs);
        // The refresh thread must still be running after each change of interval.
        EXPECT_TRUE (editor->timerThread.isThreadRunning());
    }

    struct Global
    {
        const char* name;
        std::function<void()> apply;
        const char* key;
        const char* expected;
        const char* alsoKey;
        const char* alsoExpected;
    };

    // Sensitivity 57.9 is stored as "57", truncated rather than rounded. Turning the update check
    // off also turns the update banner off.
    const std::vector<Global> globals = {
        { "linear drag", [this]
          { editor->applySliderModeSetting (true); },
          "sliderMode", "linear", nullptr, nullptr },
        { "velocity drag", [this]
          { editor->applySliderModeSetting (false); },
          "sliderMode", "velocity", nullptr, nullptr },
        { "sensitivity truncated", [this]
          { editor->applyMouseSensitivitySetting (57.9); },
          "mouseSensitivity", "57", nullptr, nullptr },
        { "update check off switches the banner off", [this]
          { editor->applyUpdateCheckSetting (false); },
          "checkForUpdate", "no", "showUpdateNotifications", "no" },
        { "update check on", [this]
          { editor->applyUpdateCheckSetting (true); },
          "checkForUpdate", "yes", "showUpdateNotifications", "yes" },
    };

    for (const auto& g : globals)
    {
        SCOPED_TRACE (g.name);
        g.apply();
        // The file holds value texts.
        EXPECT_EQ (globalSetting (g.key), juce::String (g.expected));
        if (g.alsoKey != nullptr)
        {
            EXPECT_EQ (globalSetting (g.alsoKey), juce::String (g.alsoExpected));
        }
    }

    for (const bool mouseButtons : { true, false })
    {
        SCOPED_TRACE (mouseButtons);
        // Cleared before each call, so each pass shows that the call itself marks the slider
        // settings as pending.
        editor->sliderSettingsPending = false;
        editor->applySliderIncrementSetting (mouseButtons);
        // This mode goes to the processor's product settings, not to global.conf: "0" for
        // mouse-button increments and "1" otherwise.
        EXPECT_EQ (setting (*processor, "sliderIncrement", "mode"), mouseButtons ? "0" : "1");
        EXPECT_TRUE (editor->sliderSettingsPending);
    }

    for (const bool highest : { true, false })
    {
        SCOPED_TRACE (highest);
        editor->applyHighestQualitySetting (highest);
        // The rendering choice sets both the processor's atomic flag and the stored "rendering"
        // setting.
        EXPECT_EQ (processor->alwaysHighestQuality.load(), highest);
        EXPECT_EQ (setting (*processor, "rendering", "always_highest_quality"), highest ? "yes" : "no");
    }
}

//==============================================================================
// The whole way through: menu, real dialog window, typed name, click.
TEST_F (ActionsTest, CreateAndOverwriteWriteTheNamedSlotWithTheEnteredName)
{
    menu (Command::saveAsNewUserPreset);
    auto* add = dynamic_cast<AddUserPresetOverlay*> (editor->dialogOverlay);
    ASSERT_NE (add, nullptr);
    // The typed name has surrounding spaces, which the stored name "Vocal Bus" no longer has. In a
    // fresh home the first free user slot is slot 0.
    retype (add->nameEditor, " Vocal Bus ");
    setValue ("thresholdParam", -23.0);
    clickInDialog (add->confirmButton);

    EXPECT_EQ (editor->dialog, nullptr);
    EXPECT_EQ (openDialogWindows(), 0);
    auto created = fileEntry (userSlot (0));
    ASSERT_NE (created, nullptr);
    EXPECT_EQ (created->getStringAttribute ("_Name_"), "Vocal Bus");
    EXPECT_EQ (params().currentPreset, userSlot (0));

    // The edit makes the live values differ from what slot 0 holds before it is overwritten under
    // a new name.
    setValue ("thresholdParam", -11.0);
    menu (Command::overwriteUserPreset);
    auto* overwrite = dynamic_cast<OverwriteUserPresetOverlay*> (editor->dialogOverlay);
    ASSERT_NE (overwrite, nullptr);
    retype (overwrite->nameEditor, "Vocal Bus 2");
    clickInDialog (overwrite->confirmButton);

    EXPECT_EQ (editor->dialog, nullptr);
    auto overwritten = fileEntry (userSlot (0));
    ASSERT_NE (overwritten, nullptr);
    EXPECT_EQ (overwritten->getStringAttribute ("_Name_"), "Vocal Bus 2");
    EXPECT_EQ (states().getCurrentPresetName(), "Vocal Bus 2");
    // The overwrite writes slot 0 in place and leaves the next slot without an entry.
    EXPECT_EQ (fileEntry (userSlot (1)), nullptr);
}

// The host selects another preset while the dialog is open.
TEST_F (ActionsTest, DeleteAndOverwriteActOnThePresetTheDialogNamed)
{
    for (const bool overwriting : { false, true })
    {
        SCOPED_TRACE (overwriting ? "overwrite" : "delete");
        reopenInFreshHome();

        // "Keep" is stored in slot 1 with -31 saved to the file. Then "Lead" becomes current in
        // slot 0 with an unsaved edit of -9.
        ASSERT_TRUE (states().storePreset (userSlot (1), "Keep"));
        setValue ("thresholdParam", -31.0);
        states().saveCurrentPresetToFile();
        ASSERT_TRUE (states().storePreset (userSlot (0), "Lead"));
        setValue ("thresholdParam", -9.0);

        menu (overwriting ? Command::overwriteUserPreset : Command::deleteUserPreset);
        ASSERT_NE (editor->dialogOverlay, nullptr);

        // The host selects "Keep" and edits it while the dialog is open. The confirmed action must
        // still act on slot 0, the preset the dialog was opened for, and leave slot 1, its name
        // and the live value of -33 alone.
        states().selectPreset (userSlot (1));
        setValue ("thresholdParam", -33.0);

        if (overwriting)
        {
            auto* o = dynamic_cast<OverwriteUserPresetOverlay*> (editor->dialogOverlay);
            retype (o->nameEditor, "Lead 2");
            clickInDialog (o->confirmButton);
            EXPECT_EQ (fileEntry (userSlot (0))->getStringAttribute ("_Name_"), "Lead 2");
            EXPECT_FALSE (fileEntry (userSlot (0))->getBoolAttribute ("_Deleted_"));
        }
        else
        {
            clickInDialog (dynamic_cast<DeleteUserPresetOverlay*> (editor->dialogOverlay)->confirmButton);
            EXPECT_TRUE (fileEntry (userSlot (0))->getBoolAttribute ("_Deleted_"));
            EXPECT_FALSE (params().presets[(size_t) userSlot (0)].used);
        }

        EXPECT_EQ (editor->dialog, nullptr);
        EXPECT_EQ (params().currentPreset, userSlot (1));
        EXPECT_EQ (states().getCurrentPresetName(), "Keep");
        EXPECT_NEAR (value ("thresholdParam"), -33.0, 0.01);
        EXPECT_FALSE (fileEntry (userSlot (1))->getBoolAttribute ("_Deleted_"));
        EXPECT_EQ (openAlert(), nullptr);
    }
}

// The slot was emptied and reused meanwhile (another instance, an undo).
TEST_F (ActionsTest, APresetNoLongerInItsSlotIsLeftAloneAndTheUserIsTold)
{
    for (const bool overwriting : { false, true })
    {
        SCOPED_TRACE (overwriting ? "overwrite" : "delete");
        reopenInFreshHome();

        // The dialog opens for "Lead". The slot is then emptied and reused by "Other", so
        // confirming must leave the file unchanged and tell the user once.
        ASSERT_TRUE (states().storePreset (userSlot (0), "Lead"));
        menu (overwriting ? Command::overwriteUserPreset : Command::deleteUserPreset);

        ASSERT_TRUE (states().deleteCurrentUserPreset());
        ASSERT_TRUE (states().storePreset (userSlot (0), "Other"));
        const auto fileBefore = productFileText();

        if (overwriting)
            clickInDialog (dynamic_cast<OverwriteUserPresetOverlay*> (editor->dialogOverlay)->confirmButton);
        else
            clickInDialog (dynamic_cast<DeleteUserPresetOverlay*> (editor->dialogOverlay)->confirmButton);

        EXPECT_EQ (productFileText(), fileBefore);
        EXPECT_EQ (states().getCurrentPresetName(), "Other");
        EXPECT_NE (openAlert(), nullptr);
        ASSERT_EQ (editor->told.size(), 1u);
        EXPECT_TRUE (editor->told[0].contains ("\"Lead\" is no longer in its slot"));
        closeAlerts();
    }
}

TEST_F (ActionsTest, ConfirmedRenameIsWhatTheProcessorReturns)
{
    // A second processor named "Drums" is enough for the rename dialog to refuse that name for
    // this instance.
    auto other = std::make_unique<VelkorinTemplateAudioProcessor>();
    other->setInstanceName ("Drums", false);

    menu (Command::renameInstance);
    auto* rename = dynamic_cast<EditInstanceNameOverlay*> (editor->dialogOverlay);
    ASSERT_NE (rename, nullptr);

    retype (rename->nameEditor, "Drums");
    EXPECT_FALSE (rename->confirmButton.isEnabled());
    EXPECT_EQ (rename->refusal, "Another instance already has this name.");

    // Surrounding spaces are trimmed: the processor ends up named "Lead Vox".
    retype (rename->nameEditor, " Lead Vox ");
    clickInDialog (rename->confirmButton);

    EXPECT_EQ (editor->dialog, nullptr);
    EXPECT_EQ (processor->getInstanceName(), "Lead Vox");
    EXPECT_EQ (other->getInstanceName(), "Drums");
}

// A confirmed operation that could not be done says so in words.
TEST_F (ActionsTest, ConfirmedOperationsThatFailAreTold)
{
    struct Case
    {
        const char* name;
        Command opens;
        std::function<void()> meanwhile;
        bool failWrites;
        std::function<juce::Button&()> confirm;
        const char* told;
    };

    // Starts at k = 1 because slot 0 holds "Lead". It runs after the create dialog has opened, so
    // the dialog is offered and the lack of a slot is only found at confirm.
    const auto fillSlots = [this]
    {
        for (int k = 1; k < params().userPresetCount; ++k)
            ASSERT_TRUE (states().storePreset (userSlot (k), "Taken " + juce::String (k)));
    };

    const auto createConfirm = [this]() -> juce::Button&
    {
        auto& add = dynamic_cast<AddUserPresetOverlay&> (*editor->dialogOverlay);
        retype (add.nameEditor, "Late Bus");
        return add.confirmButton;
    };

    const std::vector<Case> cases = {
        { "create after the last slot was taken", Command::saveAsNewUserPreset, fillSlots, false, createConfirm,
          "all user preset slots are in use" },
        { "create with the file not written", Command::saveAsNewUserPreset, {}, true, createConfirm, "could not be written" },
        { "delete with the file not written", Command::deleteUserPreset, {}, true, [this]() -> juce::Button&
          { return dynamic_cast<DeleteUserPresetOverlay&> (*editor->dialogOverlay).confirmButton; },
          "could not be deleted" },
        { "overwrite with the file not written", Command::overwriteUserPreset, {}, true, [this]() -> juce::Button&
          { return dynamic_cast<OverwriteUserPresetOverlay&> (*editor->dialogOverlay).confirmButton; },
          "could not be written" },
        { "default saved with the file not written", Command::saveAsDefaultState, {}, true, [this]() -> juce::Button&
          { return dynamic_cast<OverwriteDefaultPresetOverlay&> (*editor->dialogOverlay).confirmButton; },
          "could not be saved" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        reopenInFreshHome();

        ASSERT_TRUE (states().storePreset (userSlot (0), "Lead"));
        menu (c.opens);
        ASSERT_NE (editor->dialogOverlay, nullptr);

        if (c.meanwhile)
            c.meanwhile();

        // The button is fetched, and any name typed, before writes start failing. The failure
        // object lives only in this block, so only the click's writes fail and later closing and
        // teardown can write again.
        auto& button = c.confirm();
        {
            std::unique_ptr<StateTest::FailingFileWrites> failing;
            if (c.failWrites)
                failing = std::make_unique<StateTest::FailingFileWrites>();
            clickInDialog (button);
        }

        // In every case the dialog closes, exactly one message names the failure, and an alert
        // shows it.
        EXPECT_EQ (editor->dialog, nullptr);
        ASSERT_EQ (editor->told.size(), 1u);
        EXPECT_TRUE (editor->told[0].contains (c.told)) << editor->told[0];
        EXPECT_NE (openAlert(), nullptr);
        closeAlerts();
    }
}

// On a disk that takes nothing more, a new preset that could not be saved is
// not listed: the box shows what the file holds, as after a restart, and the
// sound stays as it was.
TEST_F (ActionsTest, ANewPresetThatCouldNotBeSavedIsNotListed)
{
    struct Case
    {
        const char* name;
        bool readOnly;
        const char* reason;
    };

    for (const auto& c : { Case { "full disk", false, "No space left on device" },
                           Case { "read-only disk", true, "Read-only file system" } })
    {
        SCOPED_TRACE (c.name);
        reopenInFreshHome();
        // The product file's folder is found with the editor open, then the editor is closed
        // before FullDisk works on that folder; it is reopened once the disk is in place.
        const auto folder = juce::File (states().getProductFilePath()).getParentDirectory();
        closeEditor();

        FullDisk disk (folder);
        if (! disk.mounted)
            GTEST_SKIP() << "no small file system could be mounted (" << disk.why << "); this needs root";

        openEditor();
        ASSERT_TRUE (states().storePreset (userSlot (0), "Lead"));
        // Parameter 0 is changed after "Lead" is stored, so the live values differ from "Lead" and
        // the box must offer a reset.
        states().setParameter (0, 0.25f);
        const auto edited = params().getParameter (0)->getValue();
        ASSERT_TRUE (c.readOnly ? disk.makeReadOnly() : disk.fill());

        menu (Command::saveAsNewUserPreset);
        auto* add = dynamic_cast<AddUserPresetOverlay*> (editor->dialogOverlay);
        ASSERT_NE (add, nullptr);
        retype (add->nameEditor, "Late Bus");
        clickInDialog (add->confirmButton);

        ASSERT_EQ (editor->told.size(), 1u);
        EXPECT_TRUE (editor->told[0].contains ("\"Late Bus\" could not be saved")) << editor->told[0];
        EXPECT_TRUE (editor->told[0].contains (c.reason)) << editor->told[0];
        closeAlerts();

        auto& box = editor->presetBox;
        EXPECT_TRUE (UiTestWindow::pumpUntil ([&box] { return box.getText() == "Lead"; })) << box.getText();
        // Box item ids are slot + 1. The next user slot's item stays disabled because no preset
        // was listed there.
        EXPECT_EQ (box.getSelectedId(), userSlot (0) + 1);
        EXPECT_FALSE (box.isItemEnabled (userSlot (1) + 1));

        for (int i = 0; i < box.getNumItems(); ++i)
            EXPECT_NE (box.getItemText (i), "Late Bus");

        EXPECT_TRUE (box.resetEnabled) << "the live values are not those of \"Lead\"";
        EXPECT_EQ (params().getParameter (0)->getValue(), edited);

        // A restart lists the same.
        auto again = makeProcessor();
        EXPECT_EQ (again->getParamManager().presets[(size_t) userSlot (0)].name, "Lead");
        EXPECT_FALSE (again->getParamManager().presets[(size_t) userSlot (1)].used);
        again.reset();
        closeEditor();
    }

    // The loop closes the editor at the end of each case, so the editor is reopened and the
    // fixture ends in its usual state.
    openEditor();
}

TEST_F (ActionsTest, CancelAndTitleBarCloseStoreNothing)
{
    struct Case
    {
        Command opens;
        std::function<juce::Button*()> cancel; // null: the title bar's close button
    };

    const auto cancelOf = [this]() -> juce::Button*
    {
        auto* o = editor->dialogOverlay;
        // The overwrite overlay is matched by the first cast, since it is also an
        // AddUserPresetOverlay. Any other overlay gives null, which the assertion below catches.
        if (auto* d = dynamic_cast<AddUserPresetOverlay*> (o)) return &d->cancelButton;
        if (auto* d = dynamic_cast<DeleteUserPresetOverlay*> (o)) return &d->cancelButton;
        if (auto* d = dynamic_cast<OverwriteDefaultPresetOverlay*> (o)) return &d->cancelButton;
        if (auto* d = dynamic_cast<RevertDefaultPresetOverlay*> (o)) return &d->cancelButton;
        if (auto* d = dynamic_cast<EditInstanceNameOverlay*> (o)) return &d->cancelButton;
        return nullptr;
    };
    const auto titleBar = [this]() -> juce::Button*
    { return editor->dialog->getCloseButton(); };

    ASSERT_TRUE (states().storePreset (userSlot (0), "Lead"));
    setValue ("thresholdParam", -12.0);

    // Each of the six commands is closed once by Cancel and once by the title bar. Nothing is
    // reset between passes, so each pass must leave the file, the instance name and the current
    // preset as it found them.
    for (const auto command : { Command::saveAsNewUserPreset, Command::overwriteUserPreset, Command::deleteUserPreset,
                                Command::saveAsDefaultState, Command::revertDefaultState, Command::renameInstance })
    {
        for (const bool byTitleBar : { false, true })
        {
            SCOPED_TRACE (juce::String ((int) command) + (byTitleBar ? " title bar" : " Cancel"));
            const auto fileBefore = productFileText();
            const auto nameBefore = processor->getInstanceName();

            menu (command);
            ASSERT_NE (editor->dialog, nullptr);

            // A name is typed first, so the check shows that closing discards typed text.
            if (auto* field = dynamic_cast<AddUserPresetOverlay*> (editor->dialogOverlay))
                retype (field->nameEditor, "Typed Name");
            if (auto* field = dynamic_cast<EditInstanceNameOverlay*> (editor->dialogOverlay))
                retype (field->nameEditor, "Typed Name");

            auto* button = byTitleBar ? titleBar() : cancelOf();
            ASSERT_NE (button, nullptr);
            clickInDialog (*button);

            EXPECT_EQ (editor->dialog, nullptr);
            EXPECT_EQ (editor->dialogOverlay, nullptr);
            EXPECT_EQ (openDialogWindows(), 0);
            EXPECT_EQ (productFileText(), fileBefore);
            EXPECT_EQ (processor->getInstanceName(), nameBefore);
            EXPECT_EQ (states().getCurrentPresetName(), "Lead");
        }
    }
}

// With the settings dialog open, each settings action reads its control.
TEST_F (ActionsTest, SettingsActionsReadTheSettingsDialog)
{
    struct Case
    {
        const char* name;
        const char* action;
        std::function<void (SettingsOverlay&)> setControl;
        std::function<void()> expect;
    };

    // Builds a frame-rate case whose expected fps and interval follow the same rules as the direct
    // calls above: slider 3 gives 5 fps and 200 ms.
    const auto frameRate = [this] (double slider, int fps, int intervalMs) -> Case
    {
        return { "frame rate", "changeSettings_framerate",
                 [slider] (SettingsOverlay& d)
                 { d.framerateSlider.setValue (slider, juce::dontSendNotification); },
                 [this, fps, intervalMs]
                 {
                     EXPECT_EQ (editor->framesPerSecond, fps);
                     EXPECT_EQ (editor->timerThread.intervalMs, intervalMs);
                 } };
    };

    const auto scaleCase = [this] (bool on125, bool on150, float expected) -> Case
    {
        // With neither scale button on, the scale is 1.0. The controls are set without
        // notification, so only the action callback applies them.
        return { "scale", "changeSettings_scale",
                 [on125, on150] (SettingsOverlay& d)
                 {
                     d.scale125Button.setToggleState (on125, juce::dontSendNotification);
                     d.scale150Button.setToggleState (on150, juce::dontSendNotification);
                 },
                 [this, expected]
                 { EXPECT_EQ (editor->scale, expected); } };
    };

    const std::vector<Case> cases = {
        scaleCase (true, false, 1.25f),
        scaleCase (false, true, 1.5f),
        scaleCase (false, false, 1.0f),
        frameRate (1, 5, 200),
        frameRate (2, 5, 200),
        frameRate (3, 5, 200),
        frameRate (4, 5, 200),
        frameRate (5, 5, 200),
        frameRate (30, 30, 33),
        frameRate (100, 100, 10),
        { "linear drag", "changeSettings_sliderMode",
          [] (SettingsOverlay& d)
          { d.linearDragButton.setToggleState (true, juce::dontSendNotification); },
          [this]
          { EXPECT_EQ (globalSetting ("sliderMode"), "linear"); } },
        { "sensitivity", "changeSettings_mouseSensitivity",
          [] (SettingsOverlay& d)
          { d.dragSensitivitySlider.setValue (57, juce::dontSendNotification); },
          [this]
          { EXPECT_EQ (globalSetting ("mouseSensitivity"), "57"); } },
        { "daily check off", "changeSettings_checkForUpdate",
          [] (SettingsOverlay& d)
          { d.dailyCheckToggle.setToggleState (false, juce::dontSendNotification); },
          [this]
          {
              EXPECT_EQ (globalSetting ("checkForUpdate"), "no");
              EXPECT_EQ (globalSetting ("showUpdateNotifications"), "no");
          } },
        { "mouse-button increments", "changeSettings_sliderIncrementMode",
          [] (SettingsOverlay& d)
          { d.mouseButtonsToggle.setToggleState (true, juce::dontSendNotification); },
          [this]
          { EXPECT_EQ (setting (*processor, "sliderIncrement", "mode"), "0"); } },
        { "highest quality", "changeSettings_useHighestQualityRendering",
          [] (SettingsOverlay& d)
          { d.highestQualityToggle.setToggleState (true, juce::dontSendNotification); },
          [this]
          {
              EXPECT_TRUE (processor->alwaysHighestQuality.load());
              EXPECT_EQ (setting (*processor, "rendering", "always_highest_quality"), "yes");
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The settings dialog is reopened for each case in the same editor, so settings carry over
        // from one case to the next.
        editor->showSettingsDialog();
        UiTestWindow::pump (50);
        auto* d = dynamic_cast<SettingsOverlay*> (editor->dialogOverlay);
        ASSERT_NE (d, nullptr);

        c.setControl (*d);
        editor->actionListenerCallback (c.action);
        UiTestWindow::pump (50);
        c.expect();
    }
}
