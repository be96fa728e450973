// The local-data page's import, export, delete and reveal.

#include "overlays/SettingsOverlay.h"

#include "core/parameters/DataFolder.h"
#include "platform/UrlLauncher.h"
#include "overlays/LocalDataPackage.h"
#include "overlays/UserAccount.h"

// The Local Data page's procedures. Choosers and boxes are asynchronous; each
// callback checks that the dialog still exists.

namespace
{
    juce::File dataFolder() { return juce::File (getDataFolderFile ({})); }

    juce::File desktop() { return juce::File::getSpecialLocation (juce::File::userDesktopDirectory); }

    // The desktop's own chooser (JUCE runs zenity or kdialog with an argument
    // list, no shell); JUCE's browser only where neither is installed.
    std::unique_ptr<juce::FileChooser> makeChooser (const juce::String& title)
    {
        return std::make_unique<juce::FileChooser> (title, desktop(), "*.zip", true);
    }
}

void SettingsOverlay::showLocalDataOutcome (const juce::String& title, const juce::String& message, bool tiedToDialog)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, title, message,
                                            tiedToDialog ? "Ok" : "OK", tiedToDialog ? this : nullptr);
}

void SettingsOverlay::importLocalData()
{
    localDataChooser = makeChooser ("Select local data package to be imported");

    juce::Component::SafePointer<SettingsOverlay> self (this);
    localDataChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                   [self] (const juce::FileChooser& chooser)
                                   {
                                       const auto package = chooser.getResult();

                                       if (self == nullptr || package == juce::File())
                                           return;

                                       const auto outcome = LocalDataPackage::importPackage (package, dataFolder());
                                       self->showLocalDataOutcome (outcome.title, outcome.message);
                                   });
}

void SettingsOverlay::exportLocalData()
{
    if (! LocalDataPackage::hasLocalData (dataFolder()))
    {
        showLocalDataOutcome ("Can't find local data", "Error: Invalid local data structure.");
        return;
    }

    localDataChooser = makeChooser ("File to be exported");

    juce::Component::SafePointer<SettingsOverlay> self (this);
    localDataChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                       | juce::FileBrowserComponent::warnAboutOverwriting,
                                   [self] (const juce::FileChooser& chooser)
                                   {
                                       const auto target = chooser.getResult();

                                       if (self == nullptr || target == juce::File())
                                           return;

                                       const auto outcome = LocalDataPackage::exportPackage (dataFolder(), target);
                                       self->showLocalDataOutcome (outcome.title, outcome.message);
                                   });
}

void SettingsOverlay::deleteLocalData()
{
    const auto question = "This will delete all settings and presets stored on this computer for the user \""
                          + UserAccount::fullUserName() + "\".\n\nDo you really want to proceed?";

    juce::Component::SafePointer<SettingsOverlay> self (this);

    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Deletion of local data", question,
                                        "Yes", "Cancel", this, juce::ModalCallbackFunction::create ([self] (int first)
                                                                                                    {
        if (self == nullptr || first != 1)
            return;

        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Confirm deletion of local data",
                                            "You are absolutely sure?", "Yes, totally!", "Cancel", self.getComponent(),
                                            juce::ModalCallbackFunction::create ([self] (int second)
        {
            if (self == nullptr || second != 1)
                return;

            const auto outcome = LocalDataPackage::deleteLocalData (dataFolder());
            self->showLocalDataOutcome (outcome.title, outcome.message, false);
        })); }));
}

void SettingsOverlay::revealLocalData()
{
    const auto folder = dataFolder();

    if (folder.isDirectory())
        UrlLauncher::openFolder (folder);
}
