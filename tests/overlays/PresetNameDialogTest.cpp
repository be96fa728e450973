/*
 * Checks how the create and overwrite user preset dialogs judge a name, in a real window, with a
 * stored user preset named My Bus as the current one. open builds either overlay over the
 * fixture's states() inside a HostedDialog. dialogOf reaches both kinds through
 * AddUserPresetOverlay, so the tests use that type's nameEditor, confirmButton, refusal and
 * enteredName for either dialog. The tests cover the button state and refusal text after typing or
 * putName, what Return, the buttons and the title-bar close broadcast and leave in enteredName,
 * what the field filters out, and the pictures.
 */
#include "DialogTestSupport.h"

#include "core/state/PresetNameRule.h"
#include "overlays/AddUserPresetOverlay.h"
#include "overlays/OverwriteUserPresetOverlay.h"

using namespace OverlayTest;

namespace
{
    class PresetNameDialogTest : public ProcessorFixture
    {
    protected:
        void SetUp() override
        {
            // Runs first so that states() exists before the preset is stored below.
            ProcessorFixture::SetUp();

            if (! needsDisplay())
                GTEST_SKIP() << "no display";

            // The current preset is a user preset, which the overwrite dialog names.
            ASSERT_TRUE (states().storePreset (firstUserSlot(), "My Bus"));
        }

        // The caller owns the returned host; resetting it destroys that dialog's host before
        // another is opened.
        std::unique_ptr<HostedDialog> open (bool overwrite, float scale = 1.0f)
        {
            WindowOverlay* d = overwrite ? new OverwriteUserPresetOverlay ("OVERWRITE USER PRESET", &states())
                                         : new AddUserPresetOverlay ("CREATE USER PRESET", &states());
            return std::make_unique<HostedDialog> (d, scale);
        }

        // Both dialog kinds go through this cast, so both must derive from AddUserPresetOverlay or
        // the dereference of its result fails.
        static AddUserPresetOverlay& dialogOf (HostedDialog& h) { return *dynamic_cast<AddUserPresetOverlay*> (h.overlay); }

        static const juce::String thirtyTwo;
    };

    // Exactly 32 characters, the longest the field lets through; it holds letters, digits, blanks
    // and punctuation that the rule admits.
    const juce::String PresetNameDialogTest::thirtyTwo = "Long Name (1) -2+3, abcdefghijkl";
}

TEST_F (PresetNameDialogTest, NamesGiveButtonStateAndMessageInBothDialogs)
{
    // Guards the table, since the 32-character case and the 33rd-character filter case rely on
    // this length.
    ASSERT_EQ (thirtyTwo.length(), 32);
    // Forty characters, more than the field accepts from typing, so it can only arrive through
    // putName.
    const auto forty = juce::String::repeatedString ("abcd", 10);
    const juce::String taken = "A preset with this name already exists.";
    const juce::String empty = "Please enter a preset name.";
    const auto badForm = PresetNameRule::describe (PresetNameRule::Verdict::badForm);

    // Each name is judged by both dialogs: the Accepts fields give the confirm button's expected
    // enablement and the Says fields the expected refusal, empty when accepted.
    struct Case
    {
        const char* name;
        juce::String text;
        bool putByCode;
        bool createAccepts;
        juce::String createSays;
        bool overwriteAccepts;
        juce::String overwriteSays;
    };

    // The overwrite dialog accepts its own current name, even padded with blanks, but not in
    // another case; the create dialog refuses it as taken.
    const std::vector<Case> cases = {
        { "empty", "", false, false, empty, false, empty },
        { "blanks only", "   ", false, false, empty, false, empty },
        { "factory name in other case", "default", false, false, taken, false, taken },
        { "factory name with a trailing blank", "Default ", false, false, taken, false, taken },
        { "own name", "My Bus", false, false, taken, true, {} },
        { "own name in other case", "my bus", false, false, taken, false, taken },
        { "own name between blanks", " My Bus ", false, false, taken, true, {} },
        { "32 characters", thirtyTwo, false, true, {}, true, {} },
        { "40 characters put in by code", forty, true, false, badForm, false, badForm },
    };

    for (const bool overwrite : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (overwrite ? "overwrite: " : "create: ") + c.name);
            auto h = open (overwrite);
            auto& d = dialogOf (*h);

            if (c.putByCode)
            {
                // putName goes around the keystroke filter, which is how the 40-character name
                // reaches the field whole, so the rule can refuse it as badForm.
                d.putName (c.text);
            }
            else
            {
                h->retype (d.nameEditor, c.text);
            }

            // The field must hold the text unchanged, so every verdict below is on exactly this
            // string.
            ASSERT_EQ (d.nameEditor.getText(), c.text);
            const bool accepts = overwrite ? c.overwriteAccepts : c.createAccepts;
            EXPECT_EQ (d.confirmButton.isEnabled(), accepts);
            EXPECT_EQ (d.refusal, overwrite ? c.overwriteSays : c.createSays);

            // Return follows the same rule as the button.
            h->recorder.events.clear();
            h->focus (d.nameEditor);
            h->key (juce::KeyPress (juce::KeyPress::returnKey));
            UiTestWindow::pump (50);

            const juce::String action = overwrite ? "overwriteUserPresetOverlay_add" : "addUserPresetOverlay_add";
            EXPECT_EQ (joined (h->recorder.events), accepts ? action + ", close" : juce::String());
            // When accepted, enteredName is the trimmed text, e.g. " My Bus " gives "My Bus"; when
            // refused, it keeps its opening value: the current preset name for overwrite, empty
            // for create.
            EXPECT_EQ (d.enteredName, accepts ? PresetNameRule::trim (c.text) : (overwrite ? juce::String ("My Bus") : juce::String()));
        }
    }
}

TEST_F (PresetNameDialogTest, TheRuleAppliesAtOpening)
{
    auto create = open (false);
    // The create dialog opens with an empty field, so the empty-name refusal and the disabled
    // button are in place before any typing.
    EXPECT_FALSE (dialogOf (*create).confirmButton.isEnabled());
    EXPECT_EQ (dialogOf (*create).refusal, "Please enter a preset name.");
    create.reset();

    auto overwrite = open (true);
    auto& o = dynamic_cast<OverwriteUserPresetOverlay&> (*overwrite->overlay);
    // The overwrite dialog opens filled with the current preset's name and slot, and that name
    // passes, because a preset may be overwritten under its own name.
    EXPECT_EQ (o.nameEditor.getText(), "My Bus");
    EXPECT_EQ (o.presetName, "My Bus");
    EXPECT_EQ (o.presetSlot, firstUserSlot());
    EXPECT_EQ (o.confirmButton.getButtonText(), "Overwrite preset");
    EXPECT_TRUE (o.confirmButton.isEnabled());
    EXPECT_TRUE (o.refusal.isEmpty());
    overwrite.reset();

    // A pasted name the editor puts in is judged at once.
    auto pasted = open (false);
    dialogOf (*pasted).putName ("Default");
    EXPECT_FALSE (dialogOf (*pasted).confirmButton.isEnabled());
    EXPECT_EQ (dialogOf (*pasted).refusal, "A preset with this name already exists.");
}

TEST_F (PresetNameDialogTest, ConfirmCancelAndTitleBarClose)
{
    struct Case
    {
        const char* name;
        bool overwrite;
        int how; // 0 confirm, 1 Cancel, 2 title-bar close
        const char* events;
        int closePresses;
    };

    const std::vector<Case> cases = {
        { "create confirmed", false, 0, "addUserPresetOverlay_add, close", 0 },
        { "overwrite confirmed", true, 0, "overwriteUserPresetOverlay_add, close", 0 },
        { "create cancelled", false, 1, "close", 0 },
        { "overwrite cancelled", true, 1, "close", 0 },
        { "create closed by its window", false, 2, "", 1 },
        { "overwrite closed by its window", true, 2, "", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto h = open (c.overwrite);
        auto& d = dialogOf (*h);
        // The blanks around the name show that only a confirm stores the trimmed "Fresh Bus" in
        // enteredName.
        h->retype (d.nameEditor, "  Fresh Bus ");

        if (c.how == 0) h->click (d.confirmButton);
        else if (c.how == 1) h->click (d.cancelButton);
        else h->clickTitleBarClose();

        UiTestWindow::pump (80);
        EXPECT_EQ (joined (h->recorder.events), c.events);
        EXPECT_EQ (h->closeButtonPresses, c.closePresses);
        // Cancel and the title-bar close leave enteredName as it was at opening: "My Bus" for
        // overwrite, empty for create.
        EXPECT_EQ (d.enteredName, c.how == 0 ? juce::String ("Fresh Bus") : (c.overwrite ? juce::String ("My Bus") : juce::String()));
    }

    // Nothing a dialog does stores a preset: that is the editor's.
    EXPECT_FALSE (states().presetNameExists ("Fresh Bus", true));
}

TEST_F (PresetNameDialogTest, TheFieldRefusesWhatTheRuleCannotHold)
{
    auto h = open (false);
    auto& d = dialogOf (*h);

    struct Case
    {
        const char* name;
        juce::String typed;
        juce::String pasted;
        juce::String expected;
    };

    // Typed text is filtered key by key and pasted text through the paste shortcut, so both paths
    // are checked against the cap and the character set; the last case keeps only "abcd" of the
    // paste, filling 28 + 4 = 32.
    const std::vector<Case> cases = {
        { "the 33rd character", thirtyTwo + "x", {}, thirtyTwo },
        { "characters outside the set", juce::String (juce::CharPointer_UTF8 ("a.b/c;\xc3\xa9"
                                                                              "d_e")),
          {},
          "abcde" },
        { "a paste of characters outside the set", "ab", juce::String (juce::CharPointer_UTF8 ("x.y;z\xc3\xa9")), "abxyz" },
        { "a paste beyond the 32nd character", "0123456789012345678901234567", "abcdefgh", "0123456789012345678901234567abcd" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts by retyping the field, so one case's leftovers do not carry into the
        // next.
        h->retype (d.nameEditor, c.typed);

        if (c.pasted.isNotEmpty())
        {
            // The paste goes through the system clipboard, so the editor's own paste handling
            // reads it.
            juce::SystemClipboard::copyTextToClipboard (c.pasted);
            h->key (juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0));
        }

        EXPECT_EQ (d.nameEditor.getText(), c.expected);
    }
}

TEST_F (PresetNameDialogTest, Screenshots)
{
    for (const auto scale : scales)
    {
        SCOPED_TRACE (scale);
        {
            auto h = open (false, scale);
            h->retype (dialogOf (*h).nameEditor, "Vocal Bus");
            h->checkSnapshot ("create-" + percent (scale));
        }
        {
            auto h = open (false, scale);
            // "default" matches a factory name only in another case, which the rule still refuses,
            // so a refusal is shown.
            h->retype (dialogOf (*h).nameEditor, "default");
            // The refusal is on the picture, whole.
            ASSERT_TRUE (dialogOf (*h).refusal.isNotEmpty());
            EXPECT_TRUE (TextFit::drawnWhole (TextFit::glyphsOf (dialogOf (*h)), dialogOf (*h).refusal));
            h->checkSnapshot ("create-refused-" + percent (scale));
        }
        {
            auto h = open (true, scale);
            h->checkSnapshot ("overwrite-" + percent (scale));
        }
    }
}
