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
// a walk is already in is not entered again.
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

    // Every regular file under folder (hidden ones too), named by its path
    // under folder; links to files and folders are followed, broken ones left
    // out.
    // Never through a link to the folder itself, a folder above it (as its
    // path spells them and where they resolve, compared by device and inode),
    // nor into its backup or leftovers beside it (its name and a dot, or a
    // dot, its name and a dot); a real folder the walk is already in is not
    // entered again. Stops once more than atMost files are found.
    juce::Array<juce::File> findFiles (const juce::File& folder, int atMost = 0x7fffffff);

    // Copies the entries of the real folder source into the new, empty
    // folder target as they are: links stay links (the same destination),
    // except those contentFor (given the path under source, "/" between
    // names) says to copy the regular file they lead to. Every file and
    // folder is synced, target gets source's permissions, and its parent is
    // synced. False, with failedPath and why, at the first failure (target
    // then holds part of the copy).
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
    // beside folder (see findFiles).
    bool leadsBeside (const juce::File& f, const juce::File& folder);

    // The links under folder (at any depth, not inside linked folders), as
    // paths relative to folder with "/" between the names.
    juce::StringArray findLinks (const juce::File& folder);

    // Copies the tree of source into target, merging: same-named files are
    // replaced (never written through a link), other files in target stay.
    // Nothing is copied when a place in target does not fit (a file or link
    // where a folder goes, or the reverse).
    // Links in source are followed: target gets the files and folders they
    // lead to, so a copy keeps what the data was even when the link's target
    // changes later; a link that leads nowhere is copied as a link. Regular
    // files keep their times and permissions. False, with failedPath and
    // why set, at the first entry that could not be copied (or that is
    // neither file, folder nor link).
    bool copyTree (const juce::File& source, const juce::File& target, juce::String& failedPath, juce::String& why);

    // Removes f and, for a real folder, everything in it; a link is removed,
    // never followed. True when nothing of f is left; otherwise firstLeft is
    // the first entry that stayed and why says what stopped it. Every link
    // removed is added to linksRemoved, when given, as "path -> destination".
    bool removeTree (const juce::File& f, juce::String& firstLeft, juce::String& why,
                     juce::StringArray* linksRemoved = nullptr);
    bool removeTree (const juce::File& f, juce::String& firstLeft);

    // A copy of source (a file, or a folder's tree as copyTree makes it)
    // under a new hidden name beside target, synced to disk, with target's
    // permissions, ready to be renamed over target. A nonexistent File, with
    // why set, when it could not be made (nothing is left then).
    juce::File copyBeside (const juce::File& source, const juce::File& target, juce::String& why);

    // What strerror says of errno now.
    juce::String lastError();

    // Adds the owner's write permission (and search, on folders) to f and,
    // with recursive, to everything in it; links are skipped, group and other
    // bits kept.
    void addOwnerWrite (const juce::File& f, bool recursive);

    // A new folder, mode 0700, named prefix + a random suffix, in parent.
    // Returns a nonexistent File when it could not be made.
    juce::File createPrivateFolder (const juce::File& parent, const juce::String& prefix);
}
