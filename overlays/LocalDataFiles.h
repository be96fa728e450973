#pragma once

#include <juce_core/juce_core.h>

// File work on the maker's data folder that never follows a symbolic link:
// JUCE's recursive copy, delete and search follow links, so a link placed in
// the folder could make an export read, a backup copy or a delete reach files
// anywhere else. Everything here looks at entries with lstat.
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

    // Every regular file under folder (hidden ones too), found without
    // entering linked folders; links themselves are left out.
    juce::Array<juce::File> findRegularFiles (const juce::File& folder);

    // Copies the tree of source into target, merging: same-named files are
    // replaced (never written through a link), other files in target stay.
    // Nothing is copied when a place in target does not fit (a file or link
    // where a folder goes, or the reverse).
    // Regular files keep their times and permissions; links are copied as
    // links. False, with failedPath set, at the first entry that could not be
    // copied (or that is neither file, folder nor link).
    bool copyTree (const juce::File& source, const juce::File& target, juce::String& failedPath);

    // Removes f and, for a real folder, everything in it; a link is removed,
    // never followed. True when nothing of f is left; otherwise firstLeft is
    // the first entry that stayed.
    bool removeTree (const juce::File& f, juce::String& firstLeft);

    // Adds the owner's write permission (and search, on folders) to f and,
    // with recursive, to everything in it; links are skipped, group and other
    // bits kept.
    void addOwnerWrite (const juce::File& f, bool recursive);

    // A new folder, mode 0700, named prefix + a random suffix, in parent.
    // Returns a nonexistent File when it could not be made.
    juce::File createPrivateFolder (const juce::File& parent, const juce::String& prefix);
}
