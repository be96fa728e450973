// The local-data page's import, export, delete and reveal.

#include "overlays/SettingsOverlay.h"

#include "core/parameters/DataFolder.h"
#include "platform/UrlLauncher.h"
#include "localdata/LocalDataPackage.h"
#include "overlays/MessageBoxAbove.h"
#include "localdata/UserAccount.h"

// The Local Data page's procedures. Choosers and boxes are asynchronous; each
// callback checks that the dialog still exists.

namespace
{
    // The data folder as a file, resolved anew by each procedure at the moment it acts rather than
    // kept from an earlier call.
    juce::File dataFolder() { return juce::File (getDataFolderFile ({})); }

    // Starting directory for both the import and the export chooser.
    juce::File desktop() { return juce::File::getSpecialLocation (juce::File::userDesktopDirectory); }
}

void SettingsOverlay::showLocalDataOutcome (const juce::String& title, const juce::String& message, bool tiedToDialog)
{
    // With tiedToDialog the box is given this dialog as its component; otherwise it gets none.
    MessageBoxAbove::tell (title, message, tiedToDialog ? this : nullptr);
}

void SettingsOverlay::importLocalData()
{
    // Held in a member so the chooser outlives this call while it runs asynchronously; assigning a
    // new one destroys any chooser still held.
    localDataChooser = std::make_unique<DesktopFileChooser> (*this, "Select local data package to be imported", desktop(),
                                                             "*.zip", DesktopFileChooser::Mode::open);

    // Becomes null if the dialog is deleted before the chooser returns, so the callback never
    // touches a dead dialog.
    juce::Component::SafePointer<SettingsOverlay> self (this);
    localDataChooser->launch ([self] (const juce::File& package)
                              {
        // An empty File counts as nothing chosen: no import, no box.
        if (self == nullptr || package == juce::File())
            return;

        // Success and failure both come back as a title and message, and either is shown.
        const auto outcome = LocalDataPackage::importPackage (package, dataFolder());
        self->showLocalDataOutcome (outcome.title, outcome.message); });
}

void SettingsOverlay::exportLocalData()
{
    // Checked before the chooser opens, so the user never names a file for an export that cannot
    // happen.
    if (! LocalDataPackage::hasLocalData (dataFolder()))
    {
        showLocalDataOutcome ("Can't find local data", "Error: Invalid local data structure.");
        return;
    }

    localDataChooser = std::make_unique<DesktopFileChooser> (*this, "File to be exported", desktop(), "*.zip",
                                                             DesktopFileChooser::Mode::save);

    juce::Component::SafePointer<SettingsOverlay> self (this);
    localDataChooser->launch ([self] (const juce::File& chosen)
                              {
        if (self == nullptr || chosen == juce::File())
            return;

        // The file that will actually be written, which can differ from the chosen one; the
        // existence check below is made on it.
        const auto target = LocalDataPackage::packageFileFor (chosen);

        if (! target.exists())
        {
            self->exportLocalDataTo (target);
            return;
        }

        // Asked here rather than by the chooser, which could only ask about
        // the name as typed, before ".zip" was added.
        MessageBoxAbove::ask ("File to be exported",
                              "A file named \"" + target.getFileName() + "\" already exists in \""
                                  + target.getParentDirectory().getFullPathName() + "\".\n\nDo you want to replace it?",
                              "Replace", "Cancel", self.getComponent(), [self, target] (bool replace)
                              {
            // Cancel, or a dialog deleted while the question was open, ends the export with no
            // box.
            if (self != nullptr && replace)
                self->exportLocalDataTo (target); }); });
}

void SettingsOverlay::exportLocalDataTo (const juce::File& target)
{
    // Reached from both the direct path and the replace confirmation, so both report the same way.
    const auto outcome = LocalDataPackage::exportPackage (dataFolder(), target);
    showLocalDataOutcome (outcome.title, outcome.message);
}

void SettingsOverlay::deleteLocalData()
{
    const auto question = "This will delete all settings and presets stored on this computer for the user \""
                          + UserAccount::fullUserName() + "\".\n\nDo you really want to proceed?";

    juce::Component::SafePointer<SettingsOverlay> self (this);

    // Deletion needs two confirmations in a row; cancelling either, or losing the dialog in
    // between, deletes nothing.
    MessageBoxAbove::ask ("Deletion of local data", question, "Yes", "Cancel", this, [self] (bool first)
                          {
        if (self == nullptr || ! first)
            return;

        MessageBoxAbove::ask ("Confirm deletion of local data", "You are absolutely sure?", "Yes, totally!", "Cancel",
                              self.getComponent(), [self] (bool second)
        {
            if (self == nullptr || ! second)
                return;

            const auto outcome = LocalDataPackage::deleteLocalData (dataFolder());
            // Tied to the dialog, as every box of the page: a click on the
            // dialog must not bury it (the dialog would then ignore the mouse
            // while waiting for it).
            self->showLocalDataOutcome (outcome.title, outcome.message);
        }); });
}

void SettingsOverlay::revealLocalData()
{
    const auto folder = dataFolder();

    // A folder that is not a directory, e.g. not yet created, opens nothing and shows no box.
    if (folder.isDirectory())
        UrlLauncher::openFolder (folder);
}
