// The share dialog: the code with an optional preset name, copied to the
// clipboard or handed to a new e-mail, in a real dialog window.

#include "platform/FakeXdgOpen.h"
#include "core/state/StateCode.h"
#include "overlays/EditorWindowTestSupport.h"
#include "overlays/SharePresetOverlay.h"

using namespace OverlayTest;

namespace
{
    // A code with no name attribute; the name cases either insert into it or strip back to it.
    const juce::String plainCode = "<VLKBrisemont thresholdParam=\"-20.0\" ratioParam=\"2.00\"/>";

    // Counts matches, overlaps included, by resuming the search one character after each hit. For
    // example, "aaa" searched for "aa" finds positions 0 and 1, giving 2.
    int occurrences (const juce::String& text, const juce::String& part)
    {
        int n = 0;
        for (int i = text.indexOf (part); i >= 0; i = text.indexOf (i + 1, part))
            ++n;
        return n;
    }

    // Counts the actions an overlay sends.
    struct ActionRecorder : juce::ActionListener
    {
        // Every message is kept. The copy test expects the list to stay empty.
        void actionListenerCallback (const juce::String& message) override { actions.add (message); }
        juce::StringArray actions;
    };
}

TEST (SharePresetOverlayCode, NameGoesInRightAfterTheElementNameOnce)
{
    struct Case
    {
        const char* name;
        juce::String code;
        juce::String typed;
        juce::String expected;
    };

    // The name attribute sits directly after the element name, ahead of the existing attributes.
    const juce::String named = "<VLKBrisemont _preset_name=\"Live Set 1\" thresholdParam=\"-20.0\" ratioParam=\"2.00\"/>";

    const std::vector<Case> cases {
        { "typed into a plain code", plainCode, "Live Set 1", named },
        { "empty field leaves it", plainCode, "", plainCode },
        { "changed name replaced", named, "Drums", "<VLKBrisemont _preset_name=\"Drums\" thresholdParam=\"-20.0\" ratioParam=\"2.00\"/>" },
        { "cleared field restores", named, "", plainCode },
        { "surrounding spaces dropped", plainCode, "  Live Set 1 ", named },
        { "spaces only is no name", named, "   ", plainCode },
        { "name equal to a value", plainCode, "2.00", "<VLKBrisemont _preset_name=\"2.00\" thresholdParam=\"-20.0\" ratioParam=\"2.00\"/>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A single static call covers inserting, replacing and removing the name. The typed text
        // is trimmed, and a name equal to an attribute value changes only the name attribute.
        const auto result = SharePresetOverlay::buildShareCode (c.code, c.typed);
        EXPECT_EQ (result, c.expected);
        // Guards against a second name attribute being added instead of the first being replaced.
        EXPECT_LE (occurrences (result, "_preset_name"), 1);
    }
}

TEST (SharePresetOverlayCode, MailCarriesTheCodeBetweenTheMarkerLines)
{
    const auto url = SharePresetOverlay::mailUrl ("VLK Brisemont", plainCode);
    const juce::String start = "mailto:?subject=VLK%20Brisemont%20Preset&body=";

    ASSERT_TRUE (url.startsWith (start)) << url;
    // Spaces, line breaks, quotes and angle brackets must all be escaped anywhere in the URL.
    EXPECT_FALSE (url.containsAnyOf (" \n\"<>"));

    // Unescapes the body so it can be compared as plain text: an intro sentence, the code between
    // two marker lines, and trailing blank lines.
    const auto body = juce::URL::removeEscapeChars (url.substring (start.length()));
    EXPECT_EQ (body, "This e-mail contains a VLK Brisemont Preset. To load it, just copy and paste the code below into a "
                     "VLK Brisemont instance.\n\n-------- copy code below this line --------\n\n"
                         + plainCode
                         + "\n\n-------- copy code above this line --------\n\n\n");
}

//==============================================================================
class SharePresetOverlayWindow : public EditorWindowFixture
{
protected:
    // Opens the dialog through the same menu command a user picks, pumps 100 ms so the overlay is
    // built, and checks its type with jassert before returning it.
    SharePresetOverlay& openShareDialog()
    {
        editor->handleMenuResult ((int) VelkorinEditor::MenuCommand::shareState);
        UiTestWindow::pump (100);

        auto* share = dynamic_cast<SharePresetOverlay*> (editor->dialogOverlay);
        jassert (share != nullptr);
        return *share;
    }
};

TEST_F (SharePresetOverlayWindow, LayoutAtEachScaleWithScreenshots)
{
    struct Case
    {
        const char* scale;
        int percent;
        juce::Rectangle<int> size, name, copy, mail, code;
    };

    // Each rectangle scales with the factor. For example, the 440 × 370 dialog becomes 550 × 462.5
    // at 1.25, which shows as 463, and 660 × 555 at 1.5.
    const std::vector<Case> cases {
        { "1.0", 100, { 0, 0, 440, 370 }, { 15, 75, 410, 20 }, { 15, 329, 197, 26 }, { 227, 329, 197, 26 }, { 12, 104, 416, 215 } },
        { "1.25", 125, { 0, 0, 550, 463 }, { 19, 94, 512, 25 }, { 19, 412, 247, 33 }, { 285, 412, 247, 33 }, { 15, 130, 520, 269 } },
        { "1.5", 150, { 0, 0, 660, 555 }, { 23, 113, 615, 30 }, { 23, 493, 296, 39 }, { 342, 493, 296, 39 }, { 18, 156, 624, 323 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        openEditor (c.scale);
        auto& share = openShareDialog();

        EXPECT_EQ (share.getLocalBounds(), c.size);
        EXPECT_EQ (share.presetNameField.getBounds(), c.name);
        EXPECT_EQ (share.copyButton.getBounds(), c.copy);
        EXPECT_EQ (share.mailButton.getBounds(), c.mail);
        EXPECT_EQ (share.codeDisplay.getBounds(), c.code);
        EXPECT_EQ (share.title, "SHARE PRESET");
        EXPECT_TRUE (share.codeDisplay.getText().startsWith ("<VLKBrisemont thresholdParam=\""));

        // A name in the field, as a user would have it when sharing.
        PeerDriver dialog (share);
        dialog.click (share.presetNameField);
        dialog.type ("Live Set 1");

        // The whole dialog window is captured, not just the overlay. After a 60 ms pump so the
        // typed name is painted, it is written as share-dialog-100/125/150.png.
        ASSERT_NE (editor->dialog, nullptr);
        auto& window = *editor->dialog;
        UiTestWindow::pump (60);
        const auto shot = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (UiTestWindow::writePng (shot, UiTestWindow::buildFolderFile (
                                                       "screenshots/share-dialog-" + juce::String (c.percent) + ".png")));
    }
}

TEST_F (SharePresetOverlayWindow, TypingChangingAndClearingTheNameEditsTheCode)
{
    openEditor();
    auto& share = openShareDialog();
    const auto original = share.codeDisplay.getText();
    ASSERT_TRUE (original.startsWith ("<VLKBrisemont "));
    // Everything after the element name, leading space included; each expected code is rebuilt
    // from it.
    const auto rest = original.fromFirstOccurrenceOf ("<VLKBrisemont", false, false);

    PeerDriver dialog (share);
    dialog.click (share.presetNameField);
    // Typed keys only reach a focused field, so focus is checked before any step.
    ASSERT_TRUE (share.presetNameField.hasKeyboardFocus (false));

    const auto backspaces = [&] (int n)
    {
        for (int i = 0; i < n; ++i)
            dialog.key (juce::KeyPress (juce::KeyPress::backspaceKey));
    };

    struct Step
    {
        const char* name;
        std::function<void()> act;
        juce::String expected; // empty: the original code
    };

    // Steps run in order on one field. "change it" removes the "1" and types "2". The refused
    // characters leave the code as it was. Ten backspaces remove all ten characters of "Live Set
    // 2". Spaces alone count as no name.
    const std::vector<Step> steps {
        { "type a name", [&]
          { dialog.type ("Live Set 1"); },
          "<VLKBrisemont _preset_name=\"Live Set 1\"" + rest },
        { "change it", [&]
          { backspaces (1); dialog.type ("2"); },
          "<VLKBrisemont _preset_name=\"Live Set 2\"" + rest },
        { "refused chars", [&]
          { dialog.type ("<\"/&"); },
          "<VLKBrisemont _preset_name=\"Live Set 2\"" + rest },
        { "clear it", [&]
          { backspaces (10); },
          original },
        { "only spaces", [&]
          { dialog.type ("   "); },
          original },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        s.act();
        EXPECT_EQ (share.codeDisplay.getText(), s.expected);
        // The stored shareCode must match the displayed text after every step, not just the
        // display.
        EXPECT_EQ (share.shareCode, s.expected);
        EXPECT_LE (occurrences (share.codeDisplay.getText(), "_preset_name"), 1);
    }
}

TEST_F (SharePresetOverlayWindow, CopyPutsTheShownCodeOnTheClipboardAndTheDialogStays)
{
    openEditor();
    auto& share = openShareDialog();
    ActionRecorder actions;
    share.addActionListener (&actions);

    PeerDriver dialog (share);
    dialog.click (share.presetNameField);
    dialog.type ("Live Set 1");
    // The clipboard holds other text first, so an unchanged clipboard cannot pass the check.
    juce::SystemClipboard::copyTextToClipboard ("something else");

    dialog.click (share.copyButton);
    UiTestWindow::pump (100);

    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), share.codeDisplay.getText());
    EXPECT_TRUE (share.codeDisplay.getText().contains ("_preset_name=\"Live Set 1\""));
    // Copying neither closes the dialog nor sends any action.
    EXPECT_EQ (editor->dialogOverlay, &share);
    EXPECT_TRUE (actions.actions.isEmpty());
    share.removeActionListener (&actions);
}

TEST_F (SharePresetOverlayWindow, MailStartsTheMailProgramOnceWithTheNamedCode)
{
    FakeXdgOpen fake;
    ASSERT_TRUE (fake.isInstalled());

    openEditor();
    auto& share = openShareDialog();

    PeerDriver dialog (share);
    dialog.click (share.presetNameField);
    dialog.type ("Live Set 1");
    dialog.click (share.mailButton);

    juce::String count, argument;
    // The fake records how many times it was started and the argument it got; exactly one start is
    // expected.
    ASSERT_TRUE (fake.waitForRecord (count, argument));
    EXPECT_EQ (count, "1");

    const juce::String start = "mailto:?subject=VLK%20Brisemont%20Preset&body=";
    ASSERT_TRUE (argument.startsWith (start)) << argument;

    const auto body = juce::URL::removeEscapeChars (argument.substring (start.length()));
    // Cuts the code out from between the marker lines and compares it with the code the dialog
    // shows.
    const auto code = body.fromFirstOccurrenceOf ("-------- copy code below this line --------\n\n", false, false)
                          .upToFirstOccurrenceOf ("\n\n-------- copy code above this line --------", false, false);
    EXPECT_EQ (code, share.codeDisplay.getText());
    EXPECT_TRUE (code.startsWith ("<VLKBrisemont _preset_name=\"Live Set 1\" thresholdParam="));

    // Once only, and the dialog is still there.
    fake.forget();
    // After the recorded call is cleared, no further start may appear.
    EXPECT_TRUE (fake.neverStarted());
    EXPECT_EQ (editor->dialogOverlay, &share);
}
