#include "overlays/UserDataFolderCheck.h"

#include "platform/UrlLauncher.h"
#include "overlays/LocalDataFiles.h"
#include "overlays/MessageBoxAbove.h"
#include "overlays/UserAccount.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    juce::File findProgram (std::initializer_list<const char*> paths)
    {
        for (auto* path : paths)
            if (juce::File (path).existsAsFile())
                return juce::File (path);

        return juce::File ("/usr/bin").getChildFile (juce::File (*paths.begin()).getFileName());
    }

    const char* const boxTitle = "VLK Brisemont";
}

juce::File UserDataFolderCheck::pkexecProgram = findProgram ({ "/usr/bin/pkexec", "/bin/pkexec" });

UserDataFolderCheck::UserDataFolderCheck (const juce::File& folderToCheck, std::function<void()> finished) :
    folder (folderToCheck), onFinished (std::move (finished))
{
}

UserDataFolderCheck::~UserDataFolderCheck()
{
    stopTimer();

    // The administrator prompt belongs to a check nobody waits for any more.
    if (ownerChange != nullptr && ownerChange->isRunning())
    {
        ownerChange->kill();
        ownerChange->waitForProcessToFinish (2000);
    }

    // Its callback finds this object gone and does nothing.
    if (box != nullptr)
        delete box.getComponent();
}

//==============================================================================
bool UserDataFolderCheck::tryToWrite (const juce::File& folder)
{
    const auto path = folder.getFullPathName();

    if (LocalDataFiles::kindOf (folder) == LocalDataFiles::Kind::folder
        && ::access (path.toRawUTF8(), W_OK | X_OK) != 0)
        LocalDataFiles::addOwnerWrite (folder, true);

    if (LocalDataFiles::kindOf (folder) == LocalDataFiles::Kind::missing)
        folder.createDirectory();

    // A new file of our own: an old probe left behind says nothing about
    // whether the folder can be written now.
    std::string probe = (path + "/.write-test-XXXXXX").toStdString();
    const int fd = ::mkstemp (probe.data());

    // errno stays what mkstemp said, for the caller's box.
    if (fd < 0)
        return false;

    ::close (fd);
    ::unlink (probe.c_str());
    return true;
}

UserDataFolderCheck::Ownership UserDataFolderCheck::readOwnership (const juce::File& folder)
{
    Ownership result;
    struct stat info
    {
    };

    if (::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0
        || ! UserAccount::loginNameOf (info.st_uid, result.ownerName)
        || ! UserAccount::loginNameOf (::getuid(), result.currentName))
        return result;

    result.foreign = result.ownerName.toStdString() != result.currentName.toStdString();
    return result;
}

juce::StringArray UserDataFolderCheck::ownerChangeCommand (const juce::File& pkexec, const juce::String& login, const juce::File& folder)
{
    const auto chown = findProgram ({ "/usr/bin/chown", "/bin/chown" });
    return { pkexec.getFullPathName(), chown.getFullPathName(), "-h", "--", login, folder.getFullPathName() };
}

juce::File UserDataFolderCheck::folderToShow (const juce::File& folder)
{
    auto f = folder;
    while (! f.isDirectory() && f.getParentDirectory() != f)
        f = f.getParentDirectory();
    return f;
}

//==============================================================================
void UserDataFolderCheck::start()
{
    if (tryToWrite (folder))
    {
        finish();
        return;
    }

    const auto ownership = readOwnership (folder);

    if (ownership.foreign)
        offerOwnerChange (ownership);
    else
        secondAttempt();
}

void UserDataFolderCheck::offerOwnerChange (const Ownership& ownership)
{
    const auto owners = "Warning: The config directory is currently owned by '" + ownership.ownerName
                        + "'. To function properly, the owner should be '" + ownership.currentName + "'. ";

    if (! pkexecProgram.existsAsFile())
    {
        showBox (juce::MessageBoxIconType::WarningIcon,
                 owners + "The owner can't be changed from here: please ask an administrator to change it.",
                 [this]
                 { secondAttempt(); });
        return;
    }

    const auto command = ownerChangeCommand (pkexecProgram, ownership.currentName, folder);

    showBox (juce::MessageBoxIconType::WarningIcon, owners + "Press '" + juce::String (MessageBoxAbove::okButtonText) + "' to fix it.", [this, command]
             { runOwnerChange (command, [this]
                               {
            const auto after = readOwnership (folder);

            if (after.ownerName.isNotEmpty() && ! after.foreign)
                showBox (juce::MessageBoxIconType::InfoIcon, "The ownership of the config directory has been corrected.",
                         [this] { secondAttempt(); });
            else
                secondAttempt(); }); });
}

void UserDataFolderCheck::secondAttempt()
{
    if (tryToWrite (folder))
    {
        finish();
        return;
    }

    // Set by the probe that failed: where no access right is at fault, the
    // box says what is instead.
    const int error = errno;
    const auto why = error == EROFS ? "The disk it is on is read-only (" + juce::String (std::strerror (error)) + ")."
                     : error == ENOSPC || error == EDQUOT
                         ? "The disk it is on is full (" + juce::String (std::strerror (error)) + ")."
                         : juce::String ("Please verify the access rights for your computer user.");

    showBox (juce::MessageBoxIconType::WarningIcon,
             "Can't get write access to config directory: " + folder.getFullPathName() + "\n" + why,
             [this]
             {
                 openFolder (folderToShow (folder));
                 finish();
             });
}

void UserDataFolderCheck::finish()
{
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
    box = MessageBoxAbove::tell (boxTitle, message, nullptr, [self, dismissed]
                                 {
        if (self != nullptr)
            dismissed(); });
}

void UserDataFolderCheck::runOwnerChange (const juce::StringArray& command, std::function<void()> finished)
{
    ownerChange = std::make_unique<juce::ChildProcess>();

    if (! ownerChange->start (command, 0))
    {
        ownerChange.reset();
        finished();
        return;
    }

    // The prompt may take as long as the user needs: polled, never waited for.
    ownerChangeFinished = std::move (finished);
    startTimer (100);
}

void UserDataFolderCheck::timerCallback()
{
    if (ownerChange == nullptr || ownerChange->isRunning())
        return;

    stopTimer();
    ownerChange.reset();
    auto finished = std::move (ownerChangeFinished);
    finished();
}

void UserDataFolderCheck::openFolder (const juce::File& f)
{
    UrlLauncher::openFolder (f);
}
