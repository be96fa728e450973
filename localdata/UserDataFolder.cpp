#include "localdata/UserDataFolder.h"

#include "localdata/LocalDataFiles.h"
#include "localdata/UserAccount.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

juce::File UserDataFolder::findProgram (std::initializer_list<const char*> paths)
{
    for (auto* path : paths)
        if (juce::File (path).existsAsFile())
            return juce::File (path);

    return juce::File ("/usr/bin").getChildFile (juce::File (*paths.begin()).getFileName());
}

bool UserDataFolder::tryToWrite (const juce::File& folder)
{
    const auto path = folder.getFullPathName();

    // A permission that could not be restored is not told here: the probe
    // below finds out whether the folder can be written all the same.
    if (LocalDataFiles::kindOf (folder) == LocalDataFiles::Kind::folder
        && ::access (path.toRawUTF8(), W_OK | X_OK) != 0)
        (void) LocalDataFiles::addOwnerWrite (folder, true);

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

UserDataFolder::Ownership UserDataFolder::readOwnership (const juce::File& folder)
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

juce::StringArray UserDataFolder::ownerChangeCommand (const juce::File& pkexec, const juce::String& login, const juce::File& folder)
{
    const auto chown = findProgram ({ "/usr/bin/chown", "/bin/chown" });
    return { pkexec.getFullPathName(), chown.getFullPathName(), "-h", "--", login, folder.getFullPathName() };
}

juce::File UserDataFolder::folderToShow (const juce::File& folder)
{
    auto f = folder;
    while (! f.isDirectory() && f.getParentDirectory() != f)
        f = f.getParentDirectory();
    return f;
}
