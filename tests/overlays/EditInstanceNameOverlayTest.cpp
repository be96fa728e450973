/*
 * Tests the rename dialog against two live processors, the renamed one called "Kick" and another
 * called "Snare Bus". Each test opens the dialog through HostedDialog, replaces the name field's
 * text, and then checks the confirm button's enabled state, the refusal text, both processors'
 * names and the events the dialog recorded. The typed name is trimmed and compared
 * case-sensitively with other instances' names, and it is checked again when the rename is
 * confirmed. The last test stores pictures of the accepted and refused states at each scale.
 */
#include "DialogTestSupport.h"

#include "overlays/EditInstanceNameOverlay.h"

using namespace OverlayTest;

namespace
{
    // Two live processors: the one renamed and another one whose name is taken.
    class RenameDialogTest : public ProcessorFixture
    {
    protected:
        void SetUp() override
        {
            ProcessorFixture::SetUp();

            if (! needsDisplay())
                GTEST_SKIP() << "no display";

            // The second processor exists only so that its name counts as taken.
            other = std::make_unique<VelkorinTemplateAudioProcessor>();
            processor->setInstanceName ("Kick", false);
            other->setInstanceName ("Snare Bus", false);
            // These asserts fix known starting names, which every nameAfter value and refusal
            // below depends on.
            ASSERT_EQ (processor->getInstanceName(), "Kick");
            ASSERT_EQ (other->getInstanceName(), "Snare Bus");
        }

        void TearDown() override
        {
            // Drops the second processor before the base teardown runs.
            other.reset();
            ProcessorFixture::TearDown();
        }

        std::unique_ptr<HostedDialog> open (float scale = 1.0f)
        {
            return std::make_unique<HostedDialog> (new EditInstanceNameOverlay ("RENAME INSTANCE", processor.get()), scale);
        }

        // The cast cannot fail here, because open always builds an EditInstanceNameOverlay.
        static EditInstanceNameOverlay& dialogOf (HostedDialog& h) { return *dynamic_cast<EditInstanceNameOverlay*> (h.overlay); }

        static void retype (HostedDialog& h, const juce::String& text) { h.retype (dialogOf (h).nameEditor, text); }

        std::unique_ptr<VelkorinTemplateAudioProcessor> other;
    };
}

TEST_F (RenameDialogTest, NamesAsTypedThenConfirmedByButtonOrReturn)
{
    const juce::String taken = EditInstanceNameOverlay::takenNameText;
    const juce::String empty = EditInstanceNameOverlay::emptyNameText;

    struct Case
    {
        const char* name;
        juce::String typed;
        bool accepted;
        juce::String says;
        juce::String nameAfter; // what getInstanceName returns after confirming
    };

    // Blanks are trimmed before comparing, and the comparison is case-sensitive, so "snare bus" is
    // free. The unchanged own name disables the button but shows no refusal.
    const std::vector<Case> cases = {
        { "free name", "Lead Vox", true, {}, "Lead Vox" },
        { "free name between blanks", "  Lead Vox ", true, {}, "Lead Vox" },
        { "other instance's name in other case", "snare bus", true, {}, "snare bus" },
        { "other instance's name", "Snare Bus", false, taken, "Kick" },
        { "other instance's name with trailing blanks", "Snare Bus  ", false, taken, "Kick" },
        { "blanks only", "   ", false, empty, "Kick" },
        { "empty", "", false, empty, "Kick" },
        { "own unchanged name", "Kick", false, {}, "Kick" },
    };

    // Every case runs twice: once confirmed by the button and once by Return in the field.
    for (const bool byReturn : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (byReturn ? "Return: " : "button: ") + c.name);
            // Resets the name, because accepted cases in the previous round renamed the processor.
            processor->setInstanceName ("Kick", false);

            auto h = open();
            auto& d = dialogOf (*h);
            retype (*h, c.typed);

            EXPECT_EQ (d.confirmButton.isEnabled(), c.accepted);
            EXPECT_EQ (d.refusal, c.says);

            if (byReturn)
            {
                // Return goes to the focused field; a busy display may have moved the focus.
                EXPECT_TRUE (h->focus (d.nameEditor));
                h->key (juce::KeyPress (juce::KeyPress::returnKey));
            }
            else if (c.accepted)
                h->click (d.confirmButton);
            else
                d.renameInstance(); // what the button would do if it could be clicked

            // Pumping lets the rename and close events be delivered before the checks.
            UiTestWindow::pump (60);
            EXPECT_EQ (processor->getInstanceName(), c.nameAfter);
            EXPECT_EQ (other->getInstanceName(), "Snare Bus");
            // An accepted rename records the rename event followed by close. A refused one records
            // nothing.
            EXPECT_EQ (joined (h->recorder.events), c.accepted ? "editInstanceNamerOverlay_rename, close" : "");
            EXPECT_EQ (d.refusal, c.says);
        }
    }
}

TEST_F (RenameDialogTest, OpensWithTheNameAndChecksAgainAtConfirmation)
{
    auto h = open();
    auto& d = dialogOf (*h);
    EXPECT_EQ (d.nameEditor.getText(), "Kick");
    // The button starts disabled, because the field still holds the unchanged name.
    EXPECT_FALSE (d.confirmButton.isEnabled());
    EXPECT_TRUE (d.refusal.isEmpty());

    retype (*h, "Hats");
    EXPECT_TRUE (d.confirmButton.isEnabled());

    // Another instance takes the name while the dialog is open.
    other->setInstanceName ("Hats", false);
    // The name was free when typed, but the check at confirmation sees it taken and refuses.
    h->click (d.confirmButton);
    UiTestWindow::pump (60);

    EXPECT_EQ (processor->getInstanceName(), "Kick");
    EXPECT_EQ (d.refusal, EditInstanceNameOverlay::takenNameText);
    EXPECT_FALSE (d.confirmButton.isEnabled());
    // No events are recorded, so the dialog neither renamed the processor nor closed.
    EXPECT_TRUE (h->recorder.events.empty());
}

TEST_F (RenameDialogTest, CancelAndTitleBarCloseRenameNothing)
{
    for (const bool titleBar : { false, true })
    {
        SCOPED_TRACE (titleBar ? "title bar" : "Cancel");
        auto h = open();
        retype (*h, "Other Name");

        if (titleBar)
            h->clickTitleBarClose();
        else
            h->click (dialogOf (*h).cancelButton);

        UiTestWindow::pump (60);
        EXPECT_EQ (processor->getInstanceName(), "Kick");
        // Cancel records "close"; the title bar's close button records no event and is only
        // counted in closeButtonPresses.
        EXPECT_EQ (joined (h->recorder.events), titleBar ? "" : "close");
        EXPECT_EQ (h->closeButtonPresses, titleBar ? 1 : 0);
    }
}

TEST_F (RenameDialogTest, Screenshots)
{
    for (const auto scale : scales)
    {
        SCOPED_TRACE (scale);
        {
            auto h = open (scale);
            retype (*h, "Lead Vox");
            // The picture's name carries the scale as a percentage.
            h->checkSnapshot ("rename-" + percent (scale));
        }
        {
            auto h = open (scale);
            retype (*h, "Snare Bus");
            // The refusal is on the picture, whole.
            ASSERT_TRUE (dialogOf (*h).refusal.isNotEmpty());
            // Checks that the glyphs drawn in the dialog include the whole refusal text.
            EXPECT_TRUE (TextFit::drawnWhole (TextFit::glyphsOf (dialogOf (*h)), dialogOf (*h).refusal));
            h->checkSnapshot ("rename-refused-" + percent (scale));
        }
    }
}
