// A shared code travels from one instance to another through the clipboard;
// a code that cannot be used changes nothing and says why.

#include "overlays/AddUserPresetOverlay.h"
#include "overlays/AlertTestSupport.h"
#include "overlays/EditorWindowTestSupport.h"
#include "overlays/SharePresetOverlay.h"
#include "core/state/StateCode.h"

using namespace OverlayTest;

namespace
{
    // Gathers each parameter's display text in index order, so two processors' states can be
    // compared as lists.
    std::vector<juce::String> valueTexts (VelkorinAudioProcessor& p)
    {
        std::vector<juce::String> texts;
        auto& params = p.getParamManager();
        for (int i = 0; i < params.getCount(); ++i)
            texts.push_back (params.getParameter (i)->getText());
        return texts;
    }

    using SharedCodeRoundTrip = EditorWindowFixture;
}

TEST_F (SharedCodeRoundTrip, ANamedCodeFromOneInstanceLoadsInAnotherAndOffersThePreset)
{
    // The sender: some values away from the defaults, a name, copied.
    auto& params = processor->getParamManager();
    params.getParameter (0)->setValue (false, -31.0);
    params.getParameter (3)->setValue (false, 4.5);
    params.getParameter (18)->setValue (false, 2.0);

    openEditor();
    editor->handleMenuResult ((int) VelkorinEditor::MenuCommand::shareState);
    UiTestWindow::pump (100);
    auto* share = dynamic_cast<SharePresetOverlay*> (editor->dialogOverlay);
    ASSERT_NE (share, nullptr);

    PeerDriver dialog (*share);
    dialog.click (share->presetNameField);
    dialog.type ("Live Set 1");
    dialog.click (share->copyButton);
    // Read after the copy: these are the values the receiver must end up with.
    const auto sent = valueTexts (*processor);

    // Done sharing: the dialog's close button (a modal dialog would keep the
    // keys from every other window of the process).
    editor->dialog->closeButtonPressed();
    UiTestWindow::pump (50);
    // Closing the window clears the editor's dialog pointer.
    ASSERT_EQ (editor->dialog, nullptr);

    // The receiver: another instance with its own editor.
    auto receiver = std::make_unique<VelkorinTemplateAudioProcessor>();
    // The receiver starts with different values, so equality after pasting shows that the paste
    // applied them.
    ASSERT_NE (valueTexts (*receiver), sent);
    // The paste must add exactly one undo entry, so the count is taken first.
    const int undoBefore = receiver->getStateManager().getUndoHistory().getNumEntries();

    auto receiverEditor = std::make_unique<Editor> (*receiver);
    for (int i = 0; i < 4; ++i)
        receiverEditor->refresh();

    {
        UiTestWindow receiverWindow (*receiverEditor, { 100, 100 });
        ASSERT_TRUE (receiverWindow.takeFocus());
        // Command-V in the receiver's window pastes the clipboard. The receiver must apply the
        // values, add one undo step and open the create-preset dialog with the shared name filled
        // in, all without an alert.
        receiverWindow.key (juce::KeyPress ('V', juce::ModifierKeys::commandModifier, 0));
        UiTestWindow::pump (100);

        EXPECT_EQ (valueTexts (*receiver), sent);
        EXPECT_EQ (receiver->getStateManager().getUndoHistory().getNumEntries(), undoBefore + 1);

        auto* add = dynamic_cast<AddUserPresetOverlay*> (receiverEditor->dialogOverlay);
        ASSERT_NE (add, nullptr);
        EXPECT_EQ (add->title, "CREATE USER PRESET");
        EXPECT_EQ (add->nameEditor.getText(), "Live Set 1");
        EXPECT_TRUE (takeAlerts().isEmpty());

        // Closing the editor takes the dialog with it.
        receiverEditor.reset();
    }
}

TEST_F (SharedCodeRoundTrip, UnusableCodesChangeNothingAndSayWhy)
{
    openEditor();

    auto& state = processor->getStateManager();
    const juce::File productFile (state.getProductFilePath());
    // A valid code from the current state. named() inserts an already escaped name; for example,
    // "Live &lt;Set" stands for "Live <Set".
    const juce::String valid = StateCode::write (state, "VLKBrisemont");
    const auto named = [&] (const juce::String& escapedName)
    {
        return valid.replace ("<VLKBrisemont ", "<VLKBrisemont _preset_name=\"" + escapedName + "\" ");
    };

    struct Case
    {
        const char* name;
        juce::String text;
        bool message;
    };

    // Text with no code at all, or with another element name, is ignored silently. Every other row
    // shows exactly one alert.
    const std::vector<Case> cases {
        { "no code", "Here is my preset, enjoy", false },
        { "cut off", valid.substring (0, valid.length() / 2), true },
        { "other tag", "<OtherPlugin thresholdParam=\"-10.0\"/>", false },
        { "over 1 MiB", valid.replace ("/>", " pad=\"" + juce::String::repeatedString ("x", 1024 * 1024) + "\"/>"), true },
        { "33 characters", named (juce::String::repeatedString ("a", 33)), true },
        { "a \"<\"", named ("Live &lt;Set"), true },
        { "a \"/\"", named ("Live/Set"), true },
        { "a line break", named ("Live&#10;Set"), true },
        { "non-ASCII", named (juce::String::fromUTF8 ("Gr\xc3\xbcn")), true },
        { "deep nesting", valid.replace ("/>", ">") + juce::String::repeatedString ("<a>", 100000), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Values away from the code's, so applying it would show.
        processor->getParamManager().getParameter (0)->setValue (false, -12.0);
        UiTestWindow::pump (20);
        const auto values = valueTexts (*processor);
        const int undo = state.getUndoHistory().getNumEntries();
        // The product file's contents are kept too, so a failed paste must not have written it.
        const auto fileBytes = productFile.loadFileAsString();

        editor->pasteStateFromText (c.text);
        UiTestWindow::pump (50);

        EXPECT_EQ (valueTexts (*processor), values);
        EXPECT_EQ (state.getUndoHistory().getNumEntries(), undo);
        EXPECT_EQ (productFile.loadFileAsString(), fileBytes);
        // A rejected code opens no dialog.
        EXPECT_EQ (editor->dialogOverlay, nullptr);
        EXPECT_EQ (takeAlerts().size(), c.message ? 1 : 0);
    }
}
