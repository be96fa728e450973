/*
 * Drives each of the four preset confirmation overlays through a real window. A table pairs each
 * overlay's factory with the action its confirm button should broadcast and with that button's
 * caption. confirmOf and cancelOf reach the buttons by trying each concrete overlay type in turn,
 * so a new overlay type has to be added to both. Each interaction gets a fresh HostedDialog whose
 * recorder is read back afterwards. The screenshot test renders every dialog at each scale, plus a
 * delete dialog with a 32-character preset name.
 */
#include "DialogTestSupport.h"

#include "overlays/PresetConfirmationOverlays.h"

#include <functional>

using namespace OverlayTest;

namespace
{
    // One table row: name labels the trace, make returns a new overlay for HostedDialog, and
    // confirmText is the expected caption of the confirming button.
    struct Dialog
    {
        const char* name;
        std::function<WindowOverlay*()> make;
        const char* action; // null: none
        const char* confirmText;
    };

    // Tries the three two-button overlays, then falls back to a reference cast to
    // CannotCreatePresetOverlay, which throws std::bad_cast for any other type.
    juce::Button& confirmOf (WindowOverlay& o)
    {
        if (auto* d = dynamic_cast<DeleteUserPresetOverlay*> (&o)) return d->confirmButton;
        if (auto* d = dynamic_cast<RevertDefaultPresetOverlay*> (&o)) return d->confirmButton;
        if (auto* d = dynamic_cast<OverwriteDefaultPresetOverlay*> (&o)) return d->confirmButton;
        return dynamic_cast<CannotCreatePresetOverlay&> (o).okButton;
    }

    // Null for the all-slots-in-use overlay, which has only an Ok button, so the Cancel block
    // below is skipped for it.
    juce::Button* cancelOf (WindowOverlay& o)
    {
        if (auto* d = dynamic_cast<DeleteUserPresetOverlay*> (&o)) return &d->cancelButton;
        if (auto* d = dynamic_cast<RevertDefaultPresetOverlay*> (&o)) return &d->cancelButton;
        if (auto* d = dynamic_cast<OverwriteDefaultPresetOverlay*> (&o)) return &d->cancelButton;
        return nullptr;
    }

    const std::vector<Dialog>& dialogs()
    {
        // Built once and kept for the whole run, but each make call still returns a new overlay,
        // so every HostedDialog gets its own.
        static const std::vector<Dialog> all = {
            { "delete",
              []
              {
                  auto* d = new DeleteUserPresetOverlay ("DELETE USER PRESET");
                  d->presetName = "Vocal Bus";
                  d->presetSlot = 10;
                  return (WindowOverlay*) d;
              },
              "deleteUserPresetOverlay_delete", "Yes, Delete" },
            { "revert-default", []
              { return (WindowOverlay*) new RevertDefaultPresetOverlay ("REVERT DEFAULT PRESET"); },
              "revertDefaultPresetOverlay_revert", "Yes, Delete" },
            { "overwrite-default", []
              { return (WindowOverlay*) new OverwriteDefaultPresetOverlay ("OVERWRITE DEFAULT PRESET"); },
              "overwriteDefaultPresetOverlay_overwrite", "Yes, overwrite" },
            { "all-slots-in-use", []
              { return (WindowOverlay*) new CannotCreatePresetOverlay ("ALL USER PRESET SLOTS IN USE"); },
              nullptr, "Ok" },
        };
        return all;
    }

    class ConfirmationDialogTest : public ::testing::Test
    {
    protected:
        // Every test in this fixture needs a window, so all of them are skipped together when no
        // display exists.
        void SetUp() override
        {
            if (! UiTestWindow::displayAvailable())
                GTEST_SKIP() << "no display";
        }
    };
}

TEST_F (ConfirmationDialogTest, ConfirmCancelAndTitleBarClose)
{
    for (const auto& d : dialogs())
    {
        SCOPED_TRACE (d.name);

        {
            // The three blocks use scales 1.0, 1.25 and 1.5, so each click path is exercised at a
            // different size; each dialog is destroyed at the end of its block.
            HostedDialog h (d.make(), 1.0f);
            EXPECT_EQ (confirmOf (*h.overlay).getButtonText(), d.confirmText);
            h.click (confirmOf (*h.overlay));
            UiTestWindow::pump (60);
            // Confirming must report and then ask to close, e.g. "deleteUserPresetOverlay_delete,
            // close"; the all-slots dialog has no action and only asks to close.
            EXPECT_EQ (joined (h.recorder.events), d.action != nullptr ? juce::String (d.action) + ", close" : "close");
        }

        {
            HostedDialog h (d.make(), 1.25f);
            if (auto* cancel = cancelOf (*h.overlay))
            {
                EXPECT_EQ (cancel->getButtonText(), "Cancel");
                h.click (*cancel);
                UiTestWindow::pump (60);
                EXPECT_EQ (joined (h.recorder.events), "close");
            }
        }

        {
            HostedDialog h (d.make(), 1.5f);
            h.clickTitleBarClose();
            UiTestWindow::pump (60);
            // The title-bar close is counted by the host, and it must broadcast nothing: neither
            // an action nor a close request.
            EXPECT_EQ (h.closeButtonPresses, 1);
            EXPECT_TRUE (h.recorder.events.empty());
        }
    }
}

TEST_F (ConfirmationDialogTest, Screenshots)
{
    for (const auto scale : scales)
    {
        SCOPED_TRACE (scale);

        for (const auto& d : dialogs())
        {
            HostedDialog h (d.make(), scale);
            // One snapshot per dialog and scale, named after the table entry and percent (scale).
            h.checkSnapshot (juce::String (d.name) + "-" + percent (scale));
        }

        // The longest name a preset can have wraps inside the dialog.
        auto* longName = new DeleteUserPresetOverlay ("DELETE USER PRESET");
        longName->presetName = "Long Name (1) -2+3, abcdefghijkl";
        HostedDialog h (longName, scale);
        h.checkSnapshot ("delete-32-characters-" + percent (scale));
    }
}
