#pragma once

#include <juce_core/juce_core.h>

// The file steps of the check that the maker's data folder can be written
// (the boxes that go with them are UserDataFolderCheck's).
namespace UserDataFolder
{
    // Restores the owner's write permission on the folder and everything in
    // it where it is missing, then creates a new probe file in the folder
    // (creating the folder when missing) and removes it. True when the probe
    // could be created; when not, errno says why the probe failed.
    bool tryToWrite (const juce::File& folder);

    struct Ownership
    {
        bool foreign = false; // owned by another login user
        juce::String ownerName, currentName;
    };

    // Who owns the folder itself (a link is not followed), compared with the
    // current user by login name.
    Ownership readOwnership (const juce::File& folder);

    // The owner change: pkexec, chown -h -- login folder.
    juce::StringArray ownerChangeCommand (const juce::File& pkexec, const juce::String& login, const juce::File& folder);

    // The folder when it exists, else its nearest existing parent.
    juce::File folderToShow (const juce::File& folder);

    // The first of paths that exists as a file, else the first one's name in
    // /usr/bin.
    juce::File findProgram (std::initializer_list<const char*> paths);
}
