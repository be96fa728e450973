#pragma once

#include <juce_core/juce_core.h>

// The Local Data page's file work on the maker's data folder: importing a zip
// package (with a backup of the previous content), exporting one, deleting the
// folder. No windows: each call returns the box the page shows about it.
//
// Message thread. Import and delete hold the settings-cache lock and then the
// product-file lock while they replace or remove the folder, so no settings or
// preset save of this process lands in a folder being moved aside, and drop
// the settings cache afterwards so every instance reads the new files.
namespace LocalDataPackage
{
    struct Outcome
    {
        bool succeeded = false;
        juce::String title, message;
    };

    // Limits for an imported package, counted on the bytes actually unpacked
    // (a header can claim any size).
    constexpr juce::int64 maxEntryBytes = 16 * 1024 * 1024;
    constexpr juce::int64 maxTotalBytes = 64 * 1024 * 1024;
    constexpr int maxEntries = 10000;
    // Larger than any package within the limits above; JUCE's reader loads
    // the archive's directory into memory, so a bigger file is not opened.
    constexpr juce::int64 maxPackageBytes = maxTotalBytes + 32 * 1024 * 1024;

    // The backup folder beside dataFolder: its name plus ".old".
    juce::File backupFolderFor (const juce::File& dataFolder);

    // True when the folder holds "global.conf" (file, folder or link), which
    // export requires.
    bool hasLocalData (const juce::File& dataFolder);

    // Unpacks the package into a new private folder beside dataFolder (beside
    // where it leads, when it is a link), checking every entry (a settings
    // file's hidden moments and lock files are left out: they belong to this
    // machine's runs), syncs it, and when it holds a top-level "global.conf"
    // file, makes the backup and puts the unpacked folder in dataFolder's
    // place. The backup is a new folder beside the older one, a whole copy of
    // the data folder (links stay links, but for links to settings files,
    // whose content it keeps), synced, then swapped in for the older one:
    // never a merge. A linked data folder keeps leading to the imported data;
    // inside it only a link named as one of this product's settings files
    // ("global.conf", "VLK Brisemont.conf") is written through, as its saves
    // write, where it leads outside the folder, its backup and leftovers;
    // every other link, whatever its name,
    // to folders too, is replaced by the package's entry (as GNU tar and
    // rsync do). Nothing else outside the data folder and its backup changes.
    // Any refusal or failure before the folder is replaced leaves dataFolder
    // and the older backup as they were, removes what was made, and says why.
    // A data folder that is a mount point, or holds one, is refused as it is
    // (a rename cannot move a mount). Leftovers of imports that did not
    // finish are removed first where that is safe, else named (both here and
    // in exportPackage).
    Outcome importPackage (const juce::File& package, const juce::File& dataFolder);

    // The package file for a name chosen to export to: one typed without
    // ".zip" (in any case) gets it, so the import chooser's filter shows it.
    juce::File packageFileFor (const juce::File& chosen);

    // Writes every file under dataFolder (through links, but never to the
    // folder itself, a folder above it, its backup or leftovers) but the
    // settings files' hidden moments and lock files, uncompressed, into a zip
    // file that replaces target only once it is written, synced and read
    // back whole; otherwise target stays as it was and the outcome says why.
    // Data beyond what an import accepts (a file over 16 MiB, 64 MiB in all,
    // more than 10,000 files, counted without the runtime files) is refused
    // with the limit named. Folders on another file system are left out and
    // named.
    Outcome exportPackage (const juce::File& dataFolder, const juce::File& target);

    // Removes dataFolder and everything in it, following no link and leaving
    // a file system mounted inside as it is; the outcome names the links
    // removed and where they lead, and the mounts left.
    Outcome deleteLocalData (const juce::File& dataFolder);
}
