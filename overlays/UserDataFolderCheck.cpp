/*
 * Checks that a folder can be written and tries to get it writable before calling onFinished.
 * start probes with a write; on failure it reads the folder's ownership and, when another user
 * owns it, asks permission and runs an owner change through pkexec as a child process, polled by
 * the timer, then reads ownership again. Every path ends in secondAttempt or finish; secondAttempt
 * probes once more and otherwise reports the errno-based reason and opens a folder. finish posts
 * onFinished asynchronously behind a weak reference, and the destructor kills a running owner
 * change and deletes an open box. Boxes, the child process and folder opening go through virtual
 * methods.
 */
#include "overlays/UserDataFolderCheck.h"

#include "platform/UrlLauncher.h"
#include "localdata/UserDataFolder.h"
#include "overlays/MessageBoxAbove.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Title of every box this check shows.
    const char* const boxTitle = "VLK Brisemont";
}

// Looked up once, during static initialisation, among the listed paths.
juce::File UserDataFolderCheck::pkexecProgram = UserDataFolder::findProgram ({ "/usr/bin/pkexec", "/bin/pkexec" });

UserDataFolderCheck::UserDataFolderCheck (const juce::File& folderToCheck, std::function<void()> finished) :
    folder (folderToCheck), onFinished (std::move (finished))
{
}

UserDataFolderCheck::~UserDataFolderCheck()
{
    // No further polls reach an object being destroyed.
    stopTimer();

    // The administrator prompt belongs to a check nobody waits for any more.
    if (ownerChange != nullptr && ownerChange->isRunning())
    {
        ownerChange->kill();
        // Waits at most two seconds for the killed process to end.
        ownerChange->waitForProcessToFinish (2000);
    }

    // Its callback finds this object gone and does nothing.
    if (box != nullptr)
        delete box.getComponent();
}

//==============================================================================
void UserDataFolderCheck::start()
{
    // A folder that is already writable finishes without any box.
    if (UserDataFolder::tryToWrite (folder))
    {
        finish();
        return;
    }

    const auto ownership = UserDataFolder::readOwnership (folder);

    // Only a folder owned by another user gets the owner-change offer; any other failure goes
    // straight to the second attempt.
    if (ownership.foreign)
        offerOwnerChange (ownership);
    else
        secondAttempt();
}

void UserDataFolderCheck::offerOwnerChange (const UserDataFolder::Ownership& ownership)
{
    const auto owners = "Warning: The config directory is currently owned by '" + ownership.ownerName
                        + "'. To function properly, the owner should be '" + ownership.currentName + "'. ";

    // Without pkexec the user is told to ask an administrator; the second attempt follows once the
    // box is dismissed.
    if (! pkexecProgram.existsAsFile())
    {
        showBox (juce::MessageBoxIconType::WarningIcon,
                 owners + "The owner can't be changed from here: please ask an administrator to change it.",
                 [this]
                 { secondAttempt(); });
        return;
    }

    const auto command = UserDataFolder::ownerChangeCommand (pkexecProgram, ownership.currentName, folder);

    // Pressing the button runs the owner change; when the process has ended, ownership is read
    // again.
    showBox (juce::MessageBoxIconType::WarningIcon, owners + "Press '" + juce::String (MessageBoxAbove::okButtonText) + "' to fix it.", [this, command]
             { runOwnerChange (command, [this]
                               {
            const auto after = UserDataFolder::readOwnership (folder);

            // Success is confirmed only when an owner could be read and is no longer foreign;
            // otherwise the second attempt's box reports what still fails.
            if (after.ownerName.isNotEmpty() && ! after.foreign)
                showBox (juce::MessageBoxIconType::InfoIcon, "The ownership of the config directory has been corrected.",
                         [this] { secondAttempt(); });
            else
                secondAttempt(); }); });
}

void UserDataFolderCheck::secondAttempt()
{
    if (UserDataFolder::tryToWrite (folder))
    {
        finish();
        return;
    }

    // Set by the probe that failed: where no access right is at fault, the
    // box says what is instead.
    const int error = errno;
    // EROFS reads as a read-only disk, ENOSPC or EDQUOT as a full disk, and every other error
    // points to access rights.
    const auto why = error == EROFS ? "The disk it is on is read-only (" + juce::String (std::strerror (error)) + ")."
                     : error == ENOSPC || error == EDQUOT
                         ? "The disk it is on is full (" + juce::String (std::strerror (error)) + ")."
                         : juce::String ("Please verify the access rights for your computer user.");

    showBox (juce::MessageBoxIconType::WarningIcon,
             "Can't get write access to config directory: " + folder.getFullPathName() + "\n" + why,
             [this]
             {
                 // Even a folder that stays unwritable ends in finish once the box is dismissed.
                 openFolder (UserDataFolder::folderToShow (folder));
                 finish();
             });
}

void UserDataFolderCheck::finish()
{
    // Without a callback nothing is posted.
    if (onFinished == nullptr)
        return;

    // The callback may destroy this check, so the message runs its own copy.
    juce::WeakReference<UserDataFolderCheck> self (this);
    juce::MessageManager::callAsync ([self, done = onFinished]
                                     {
        if (self != nullptr)
            done(); });
}

//==============================================================================
void UserDataFolderCheck::showBox (juce::MessageBoxIconType, const juce::String& message, std::function<void()> dismissed)
{
    juce::WeakReference<UserDataFolderCheck> self (this);
    // The box is kept so the destructor can close it; its callback runs only while this check
    // exists.
    box = MessageBoxAbove::tell (boxTitle, message, nullptr, [self, dismissed]
                                 {
        if (self != nullptr)
            dismissed(); });
}

void UserDataFolderCheck::runOwnerChange (const juce::StringArray& command, std::function<void()> finished)
{
    ownerChange = std::make_unique<juce::ChildProcess>();

    // A process that cannot start calls finished at once, leading to the same ownership reread as
    // a finished one.
    if (! ownerChange->start (command, 0))
    {
        ownerChange.reset();
        finished();
        return;
    }

    // The prompt may take as long as the user needs: polled, never waited for.
    ownerChangeFinished = std::move (finished);
    // Polled every 100 ms.
    startTimer (100);
}

void UserDataFolderCheck::timerCallback()
{
    // Still running: wait for the next tick.
    if (ownerChange == nullptr || ownerChange->isRunning())
        return;

    stopTimer();
    ownerChange.reset();
    // Moved out before the call, so the member is empty if the callback starts another owner
    // change.
    auto finished = std::move (ownerChangeFinished);
    finished();
}

void UserDataFolderCheck::openFolder (const juce::File& f)
{
    UrlLauncher::openFolder (f);
}
