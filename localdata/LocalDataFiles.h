#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// File work on the maker's data folder, with links handled on purpose rather
// than as JUCE's recursive copy, delete and search happen to treat them.
// Users move their data to another disk and link it back (the folder, or a
// file in it), so an export follows links to the files and folders they lead
// to, but never to the folder itself, a folder above it, its backup or
// leftovers; a backup copies links as links (copyAsIs); what is removed is
// never followed: a delete takes the link, never what it leads to. A folder
// a walk is already in is not entered again, and no walk enters another file
// system (a disk or a bind mount mounted inside the data folder, or a linked
// folder on one), as rm and tar do with --one-file-system.
namespace LocalDataFiles
{
    enum class Kind
    {
        missing,
        file,
        folder,
        link,
        other
    };

    Kind kindOf (const juce::File&);

    // The path a link leads to, through every link on the way; f itself when
    // it is no link. A nonexistent File, with why set, for a link that leads
    // nowhere (or into a loop).
    juce::File resolved (const juce::File& f, juce::String& why);

    // The link itself made again at target (what it leads to unchanged).
    bool copyLink (const juce::File& link, const juce::File& target, juce::String& why);

    struct Found
    {
        juce::Array<juce::File> files;
        // Folders left out: another file system is mounted there, or they
        // lie on one (see findFiles).
        juce::StringArray otherFileSystems;
        // More than atMost files were found: the walk stopped there.
        bool cut = false;
    };

    // Every regular file under folder (hidden ones too) but those leaveOut
    // names, named by its path under folder; links to files and folders are
    // followed, broken ones left out.
    // Never through a link to the folder itself, a folder above it (as its
    // path spells them and where they resolve, compared by device and inode),
    // nor into its backup or leftovers beside it (see besideKind); a real
    // folder the walk is already in is not entered again, nor one on another
    // file system than folder's (as tar --one-file-system). Stops once more
    // than atMost files (not left out) are found.
    Found findFiles (const juce::File& folder, const std::function<bool (const juce::File&)>& leaveOut, int atMost);

    // Copies the entries of the real folder source into the new, empty
    // folder target as they are: links stay links (the same destination),
    // except those contentFor (given the path under source, "/" between
    // names) says to copy the regular file they lead to. Every file and
    // folder is synced, target gets source's permissions, and its parent is
    // synced. False, with failedPath and why, at the first failure (target
    // then holds part of the copy), a folder on another file system included.
    bool copyAsIs (const juce::File& source, const juce::File& target,
                   const std::function<bool (const juce::String&)>& contentFor, juce::String& failedPath, juce::String& why);

    // fsync of f and, for a real folder, of every file and folder in it (no
    // link followed). False, with failedPath and why, at the first failure.
    bool syncTree (const juce::File& f, juce::String& failedPath, juce::String& why);

    // fsync of a folder, so that renames in it last through a power loss.
    bool syncFolder (const juce::File& folder);

    // Swaps the names a and b in one step (both must exist); false, with
    // errno set, where the file system cannot.
    bool exchange (const juce::File& a, const juce::File& b);

    // Whether f, where its links lead, is one of folders (where they lead)
    // or lies inside one.
    bool leadsInto (const juce::File& f, const juce::Array<juce::File>& folders);

    // Whether f, where its links lead, lies in the backup or a leftover
    // beside folder (see besideKind).
    bool leadsBeside (const juce::File& f, const juce::File& folder);

    // The links under folder (at any depth, not inside linked folders), as
    // paths relative to folder with "/" between the names.
    juce::StringArray findLinks (const juce::File& folder);

    // Removes f and, for a real folder, everything in it (or, with
    // contentOnly, everything in it but itself); a link is removed, never
    // followed, and a folder on another file system than f's (a mount) is
    // left as it is, with all it holds (as rm --one-file-system). True when
    // nothing of f is left; otherwise firstLeft is the first entry that stayed
    // and why says what stopped it. Every link removed is added to
    // linksRemoved, when given, as "path -> destination", and every mount left
    // to mountsLeft.
    bool removeTree (const juce::File& f, juce::String& firstLeft, juce::String& why, juce::StringArray* linksRemoved = nullptr,
                     juce::StringArray* mountsLeft = nullptr, bool contentOnly = false);
    bool removeTree (const juce::File& f, juce::String& firstLeft);

    // Whether another file system is mounted at f (where its links lead).
    bool isMountRoot (const juce::File& f);

    // The folders under folder (no link followed) where another file system
    // is mounted, as full paths; none of them is entered.
    juce::StringArray findMounts (const juce::File& folder);

    // rename(2) alone; why is what strerror says when it fails.
    bool rename (const juce::File& from, const juce::File& to, juce::String& why);

    // A copy of the regular file source under a new hidden name beside
    // target, synced to disk, with target's permissions, ready to be renamed
    // over target. A nonexistent File, with why set, when it could not be
    // made (nothing is left then).
    juce::File copyBeside (const juce::File& source, const juce::File& target, juce::String& why);

    // What strerror says of errno now.
    juce::String lastError();

    // Adds the owner's write permission (and search, on folders) to f and,
    // with recursive, to everything in it on its file system; links are
    // skipped, group and other bits kept. False when a permission could not
    // be read or changed (the others are still changed).
    bool addOwnerWrite (const juce::File& f, bool recursive);

    // A new folder, mode 0700, named prefix + a random suffix, in parent.
    // Returns a nonexistent File when it could not be made.
    juce::File createPrivateFolder (const juce::File& parent, const juce::String& prefix);

    // What an import makes beside the data folder, by the exact names it
    // gives them (folderName, then a dot and): "old" its backup; "import-"
    // and six letters or digits the folder a package is unpacked into;
    // "replaced-" and a hexadecimal number the data replaced; "old.new-" and
    // six letters or digits a backup being made; "old.replaced-" or
    // "old.dropped-" and a number an older backup on its way out. Any other
    // name is none of these, whatever it starts with.
    enum class Beside
    {
        none,
        backup,
        staging,
        replaced,
        newBackup,
        olderBackup
    };

    Beside besideKind (const juce::String& folderName, const juce::String& sibling);

    // An exclusive flock(2) on a folder, held while the object lives (and
    // released when the process ends, however it ends), so that another
    // process tells a folder an import works on from one an interrupted
    // import left. held() is false when another holds it or the folder could
    // not be opened.
    class FolderLock
    {
    public:
        explicit FolderLock (const juce::File& folder);
        ~FolderLock();
        bool held() const noexcept { return fd >= 0; }

    private:
        int fd = -1;
        JUCE_DECLARE_NON_COPYABLE (FolderLock)
    };
}
