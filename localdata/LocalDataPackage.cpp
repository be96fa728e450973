#include "localdata/LocalDataPackage.h"

#include "core/parameters/DataFolder.h"
#include "core/parameters/SettingsFile.h"
#include "core/parameters/UniqueNumber.h"
#include "core/processor/VelkorinAudioProcessor.h"
#include "core/state/ProductFile.h"
#include "core/state/ProductSettings.h"
#include "core/text/AsciiCase.h"
#include "localdata/LocalDataFiles.h"

#include <climits>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace
{
    using Kind = LocalDataFiles::Kind;

    const char* const unzipFailedTitle = "Opening file failed";
    const char* const invalidTitle = "Invalid local data package";
    const char* const invalidMessage = "The file doesn't appear to be a valid local data package. "
                                       "Only packages created via the export function can be imported.";

    LocalDataPackage::Outcome fail (const juce::String& title, const juce::String& message)
    {
        return { false, title, message };
    }

    LocalDataPackage::Outcome refuse (const juce::String& entryName, const juce::String& reason)
    {
        return fail (unzipFailedTitle, "Failed to unzip the provided file.\n\n\"" + entryName + "\": " + reason
                                           + "\n\nYour local data was not changed.");
    }

    // The folder names of an entry, or a reason to refuse it.
    bool splitEntryName (const juce::String& name, juce::StringArray& parts, juce::String& reason)
    {
        if (name.isEmpty())
        {
            reason = "the entry has no name.";
            return false;
        }

        if (name.startsWithChar ('/') || name.startsWithChar ('\\')
            || (name.length() >= 2 && name[1] == ':' && juce::CharacterFunctions::isLetter (name[0])))
        {
            reason = "the entry has an absolute path.";
            return false;
        }

        // Archives made on Windows may separate folders with backslashes.
        parts.addTokens (name, "/\\", {});
        parts.removeEmptyStrings (false);
        parts.removeString (".");

        if (parts.contains (".."))
        {
            reason = "the entry's path leads out of the package's folder.";
            return false;
        }

        if (parts.isEmpty())
        {
            reason = "the entry has no name.";
            return false;
        }

        return true;
    }

    // Zip stores the Unix file type in the top bits of the external
    // attributes; archives from other systems leave them 0.
    enum class EntryType
    {
        file,
        folder,
        refused
    };

    EntryType entryTypeOf (const juce::ZipFile::ZipEntry& entry, juce::String& reason)
    {
        const auto type = (entry.externalFileAttributes >> 28) & 0xf;
        const bool namedAsFolder = entry.filename.endsWithChar ('/') || entry.filename.endsWithChar ('\\');

        if (type == 0xa || entry.isSymbolicLink)
        {
            reason = "the entry is a symbolic link.";
            return EntryType::refused;
        }

        if (type == 0x4 || (type == 0 && namedAsFolder))
            return EntryType::folder;

        if ((type == 0x8 || type == 0) && ! namedAsFolder)
            return EntryType::file;

        reason = "the entry is not a regular file.";
        return EntryType::refused;
    }

    // The hidden file beside a settings file that holds when each entry's
    // change was asked, by this machine's clock. A package leaves it out: in
    // another machine's folder those moments would order changes by a clock
    // that has nothing to do with this one's (one running ahead would lock
    // the entries against every later change here), and the imported entries,
    // without a moment, already count as changed since anything that waited
    // to be saved before the import.
    bool isMomentsFile (const juce::File& f)
    {
        // By name alone: beside a linked settings file the name of its
        // target is not the name of the link.
        const auto name = f.getFileName();
        const juce::String suffix (".moments");

        return name.startsWithChar ('.') && name.endsWith (suffix) && name.length() > 1 + suffix.length();
    }

    // The hidden lock file beside a settings file (".global.conf.lock"):
    // made by the saves while they run, nothing to carry to another folder.
    bool isLockFile (const juce::File& f)
    {
        const auto name = f.getFileName();
        const juce::String suffix (".lock");

        return name.startsWithChar ('.') && name.endsWith (suffix) && name.length() > 1 + suffix.length();
    }

    // Files of this machine's runs alone, which a package leaves out both
    // ways.
    bool isRuntimeFile (const juce::File& f) { return isMomentsFile (f) || isLockFile (f); }

    struct Unpacker
    {
        juce::ZipFile& zip;
        juce::File staging;
        juce::int64 totalBytes = 0;

        // The package is fine; the disk it is unpacked to is not.
        LocalDataPackage::Outcome notWritten (const juce::String& entryName,
                                              const juce::Result& status = juce::Result::fail (LocalDataFiles::lastError()))
        {
            return fail ("Import failed", "The package could not be unpacked into the folder "
                                              + staging.getParentDirectory().getFullPathName() + ": \"" + entryName
                                              + "\" could not be written there (" + status.getErrorMessage()
                                              + "). The package itself may be fine.\n\nYour local data was not changed.");
        }

        std::optional<LocalDataPackage::Outcome> unpackAll()
        {
            if (zip.getNumEntries() > LocalDataPackage::maxEntries)
                return fail (unzipFailedTitle, "Failed to unzip the provided file.\n\nThe package holds more than "
                                                   + juce::String (LocalDataPackage::maxEntries) + " entries.");

            for (int i = 0; i < zip.getNumEntries(); ++i)
                if (auto refusal = unpack (i))
                    return refusal;

            return {};
        }

        std::optional<LocalDataPackage::Outcome> unpack (int index)
        {
            const auto& entry = *zip.getEntry (index);
            juce::String reason;
            juce::StringArray parts;

            // JUCE reads names as UTF-8 without checking them; text
            // operations on a malformed one can run past its end.
            const auto* rawName = entry.filename.toRawUTF8();
            if (! juce::CharPointer_UTF8::isValidString (rawName, (int) std::strlen (rawName)))
                return refuse ("?", "the entry's name is not valid UTF-8 text.");

            const auto type = entryTypeOf (entry, reason);
            if (type == EntryType::refused || ! splitEntryName (entry.filename, parts, reason))
                return refuse (entry.filename, reason);

            // The staging folder is new and private and only this code writes
            // there, never a link, so no path below it leads elsewhere. The
            // parts are joined onto its full path: getChildFile would take a
            // part starting with '~' for a home folder.
            const juce::File target (staging.getFullPathName() + "/" + parts.joinIntoString ("/"));

            if (type == EntryType::folder)
            {
                if (! target.createDirectory())
                    return notWritten (entry.filename);
                return {};
            }

            if (isRuntimeFile (target))
                return {};

            const auto existing = LocalDataFiles::kindOf (target);
            if (existing != Kind::missing && existing != Kind::file)
                return refuse (entry.filename, "the file could not be written (a folder of that name is in the package).");

            // A file of the package where this entry's folder goes is the
            // package's fault, not the disk's.
            for (auto folder = target.getParentDirectory(); folder.isAChildOf (staging); folder = folder.getParentDirectory())
                if (LocalDataFiles::kindOf (folder) == Kind::file)
                    return refuse (entry.filename, "the file could not be written (a file of the package is where its folder goes).");

            if ((existing == Kind::file && ::unlink (target.getFullPathName().toRawUTF8()) != 0)
                || ! target.getParentDirectory().createDirectory())
                return notWritten (entry.filename);

            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
            if (in == nullptr)
                return refuse (entry.filename, "the entry could not be read.");

            juce::FileOutputStream out (target);

            if (! out.openedOk())
                return notWritten (entry.filename, out.getStatus());

            juce::HeapBlock<char> buffer (65536);
            juce::int64 entryBytes = 0;

            for (;;)
            {
                const auto got = in->read (buffer, 65536);
                if (got <= 0)
                    break;

                entryBytes += got;
                totalBytes += got;

                if (entryBytes > LocalDataPackage::maxEntryBytes)
                    return refuse (entry.filename, "the file is larger than 16 MiB.");
                if (totalBytes > LocalDataPackage::maxTotalBytes)
                    return refuse (entry.filename, "the package unpacks to more than 64 MiB.");
                if (! out.write (buffer, (size_t) got))
                    return notWritten (entry.filename, out.getStatus());
            }

            out.flush();
            if (out.getStatus().failed())
                return notWritten (entry.filename, out.getStatus());

            if (entryBytes != entry.uncompressedSize)
                return refuse (entry.filename, "the file's size differs from the size its header gives.");

            target.setLastModificationTime (entry.fileTime);
            return {};
        }
    };

    // The maker's folder is shared with every instance; while it is replaced
    // or removed no settings or preset write may reach it.
    struct DataFolderLocks
    {
        juce::ScopedLock cache { ProductSettings::settingsCacheLock };
        juce::ScopedLock file { ProductFile::fileLock };
        juce::ScopedLock placing { SettingsFile::getPlacementLock() };
    };

    void removeQuietly (const juce::File& f)
    {
        juce::String ignored;
        LocalDataFiles::removeTree (f, ignored);
    }

    const char* const importFailedTitle = "Import failed";

    juce::String unchangedNote() { return "\n\nYour local data was not changed."; }

    // The product's own settings files, by the names its saves write
    // ("global.conf" and "VLK Brisemont.conf", at the top of the folder),
    // through a link where the name is one. No other name: a link named
    // "evil.conf" leads wherever its maker chose.
    bool isSettingsFileName (const juce::String& relative)
    {
        return relative == "global.conf" || relative == VelkorinAudioProcessor::getProductName() + ".conf";
    }

    // A settings file of the imported data that goes through a link of the
    // data folder to the file it leads to, as a save writes: prepared beside
    // that file first, put there once the folder has been replaced.
    struct ThroughLink
    {
        juce::String relative;
        juce::File destination, prepared;
    };

    // The folders an import never writes through a link into: the data
    // folder (as given and where it leads), its backup and leftovers.
    struct Guarded
    {
        juce::File dataFolder, live, backup;

        bool covers (const juce::File& destination) const
        {
            return LocalDataFiles::leadsInto (destination, { dataFolder, live, backup })
                   || LocalDataFiles::leadsBeside (destination, dataFolder) || LocalDataFiles::leadsBeside (destination, live);
        }
    };

    // Only a link to one of the settings files is written through, where the
    // package holds that file too and the link leads to a file outside the
    // data folder, its backup and leftovers: the package's content is copied
    // beside where it leads, and in staging the file gives way to the link
    // itself, so the new folder keeps the link. Every other link (to folders
    // too, as GNU tar and rsync treat them) is left with the old folder and
    // the package's entry takes its place.
    bool prepareThroughLinks (const juce::File& live, const juce::File& staging, const Guarded& guarded,
                              std::vector<ThroughLink>& through, juce::String& failure)
    {
        for (const auto& relative : LocalDataFiles::findLinks (live))
        {
            if (! isSettingsFileName (relative))
                continue;

            // Joined, not getChildFile, which reads a leading '~' as home.
            const juce::File link (live.getFullPathName() + "/" + relative);
            const juce::File staged (staging.getFullPathName() + "/" + relative);
            juce::String why;
            const auto destination = LocalDataFiles::resolved (link, why);

            if (destination == juce::File() || LocalDataFiles::kindOf (staged) != Kind::file
                || LocalDataFiles::kindOf (destination) != Kind::file || guarded.covers (destination))
                continue;

            ThroughLink t { relative, destination, LocalDataFiles::copyBeside (staged, destination, why) };

            if (t.prepared == juce::File())
            {
                failure = "\"" + relative + "\" could not be written to " + destination.getFullPathName() + ", where its link leads ("
                          + why + ").";
                return false;
            }
            through.push_back (t);

            juce::String left;
            if (! LocalDataFiles::removeTree (staged, left, why))
            {
                failure = "The unpacked \"" + relative + "\" could not be replaced by its link in " + staging.getFullPathName() + " (" + why + ").";
                return false;
            }

            if (! LocalDataFiles::copyLink (link, staged, why))
            {
                failure = "The link \"" + relative + "\" could not be made in " + staging.getFullPathName() + " (" + why + ").";
                return false;
            }
        }
        return true;
    }

    void dropPrepared (const std::vector<ThroughLink>& through)
    {
        for (const auto& t : through)
            removeQuietly (t.prepared);
    }

    // What could not be synced to the disk, told rather than passed over: the
    // change is made, but a power loss soon after could undo part of it.
    struct SyncNotes
    {
        juce::String text;

        void sync (const juce::File& folder)
        {
            if (! LocalDataFiles::syncFolder (folder))
                text << "\n\n" << folder.getFullPathName() << " could not be synced to the disk (" << LocalDataFiles::lastError()
                     << "): a power loss soon could undo part of this change.";
        }
    };

    // Puts the prepared content where the links lead, each synced with the
    // folder it lands in; says what could not be.
    juce::String placeThroughLinks (const std::vector<ThroughLink>& through, SyncNotes& syncs)
    {
        juce::String problems;

        for (const auto& t : through)
        {
            juce::String why;

            if (! LocalDataFiles::rename (t.prepared, t.destination, why))
            {
                removeQuietly (t.prepared);
                problems << "\n\n\"" << t.relative << "\" could not be written to " << t.destination.getFullPathName()
                         << ", where its link leads (" << why << "). It still holds the previous data.";
                continue;
            }
            syncs.sync (t.destination.getParentDirectory());
        }

        return problems;
    }

    juce::String uniqueSuffix() { return juce::String::toHexString ((juce::int64) nextUniqueNumber()); }

    // The new backup put in the older one's place: in one step where the
    // file system can swap two names, else by two renames. undo() puts the
    // older backup back; older() is where it is meanwhile (none when there
    // was none). Both backups are locked meanwhile, so that another process
    // takes neither for a leftover.
    struct BackupSwap
    {
        juce::File backup, made;
        SyncNotes* syncs = nullptr;
        bool hadOlder = false, exchanged = false, renamedAside = false, done = false;
        juce::File aside;
        std::unique_ptr<LocalDataFiles::FolderLock> madeLock, olderLock;

        bool run (juce::String& why)
        {
            if (hadOlder)
                olderLock = std::make_unique<LocalDataFiles::FolderLock> (backup);

            if (hadOlder && LocalDataFiles::exchange (made, backup))
                exchanged = true;
            else if (hadOlder)
            {
                aside = backup.getSiblingFile (backup.getFileName() + ".replaced-" + uniqueSuffix());
                if (! LocalDataFiles::rename (backup, aside, why))
                    return false;
                renamedAside = true;
                if (! LocalDataFiles::rename (made, backup, why))
                {
                    juce::String ignored;
                    if (LocalDataFiles::rename (aside, backup, ignored))
                        renamedAside = false;
                    return false;
                }
            }
            else if (! LocalDataFiles::rename (made, backup, why))
                return false;

            done = true;
            syncs->sync (backup.getParentDirectory());
            return true;
        }

        juce::File older() const { return exchanged ? made : aside; }

        // True when the older backup (or no backup) is back as it was.
        bool undo()
        {
            juce::String ignored;
            if (! done)
                return ! renamedAside;

            if (exchanged)
            {
                if (! LocalDataFiles::exchange (made, backup))
                    return false;
                removeQuietly (made);
            }
            else
            {
                const auto dropped = backup.getSiblingFile (backup.getFileName() + ".dropped-" + uniqueSuffix());
                if (! LocalDataFiles::rename (backup, dropped, ignored))
                    return false;
                removeQuietly (dropped);
                if (hadOlder && ! LocalDataFiles::rename (aside, backup, ignored))
                    return false;
            }
            syncs->sync (backup.getParentDirectory());
            done = false;
            return true;
        }
    };

    // dataFolder as given (perhaps a link) and live, the folder it is (where
    // the link leads); staging lies beside live, on the same file system,
    // every file and folder of it synced.
    LocalDataPackage::Outcome swapIn (const juce::File& staging, const juce::File& dataFolder, const juce::File& live)
    {
        const auto backup = LocalDataPackage::backupFolderFor (dataFolder);
        const Guarded guarded { dataFolder, live, backup };

        const auto previous = LocalDataFiles::kindOf (live);
        struct stat previousInfo
        {
        };

        if (previous != Kind::missing && previous != Kind::folder)
            return fail (importFailedTitle, "The local data folder " + live.getFullPathName() + " is not a folder; move it away or delete it."
                                                + unchangedNote());

        // Its permissions go to the new folder: never a guess.
        if (previous == Kind::folder && ::lstat (live.getFullPathName().toRawUTF8(), &previousInfo) != 0)
            return fail (importFailedTitle, "The local data folder " + live.getFullPathName() + " could not be read ("
                                                + LocalDataFiles::lastError() + ")." + unchangedNote());

        SyncNotes syncs;
        BackupSwap swap;
        swap.backup = backup;
        swap.syncs = &syncs;

        if (previous == Kind::folder)
        {
            // Only a real folder: one that is a link would make every later
            // backup, and so every later import, fail.
            const auto older = LocalDataFiles::kindOf (backup);
            if (older == Kind::link || (older != Kind::missing && older != Kind::folder))
                return fail (importFailedTitle, "The previous local data could not be backed up to " + backup.getFullPathName()
                                                    + " (it is " + (older == Kind::link ? "a link" : "not a folder")
                                                    + "; move it away or delete it)." + unchangedNote());
            swap.hadOlder = older == Kind::folder;

            // A whole new copy beside the older backup, synced, before
            // anything is replaced: never a merge into the older one.
            swap.made = LocalDataFiles::createPrivateFolder (backup.getParentDirectory(), backup.getFileName() + ".new-");
            if (swap.made.isDirectory())
                swap.madeLock = std::make_unique<LocalDataFiles::FolderLock> (swap.made);
            if (! swap.made.isDirectory() || ! swap.madeLock->held())
                return fail (importFailedTitle, "The previous local data could not be backed up: no folder could be made in "
                                                    + backup.getParentDirectory().getFullPathName() + " (" + LocalDataFiles::lastError()
                                                    + ")." + unchangedNote());

            // Links stay links in it, but for the settings files the import
            // writes through: their content is what the backup keeps.
            juce::String failedPath, why;
            if (! LocalDataFiles::copyAsIs (live, swap.made, [] (const juce::String& relative)
                                            { return isSettingsFileName (relative); },
                                            failedPath, why))
            {
                removeQuietly (swap.made);
                return fail (importFailedTitle, "The previous local data could not be backed up to the folder "
                                                    + backup.getParentDirectory().getFullPathName() + ": " + failedPath + " could not be copied ("
                                                    + why + ")." + unchangedNote());
            }
        }

        std::vector<ThroughLink> through;
        juce::String failure, failedPath, why;

        const auto dropAll = [&]
        {
            dropPrepared (through);
            if (previous == Kind::folder && ! swap.done)
                removeQuietly (swap.made);
        };

        if (previous == Kind::folder && ! prepareThroughLinks (live, staging, guarded, through, failure))
        {
            dropAll();
            return fail (importFailedTitle, failure + unchangedNote());
        }

        if (! LocalDataFiles::syncTree (staging, failedPath, why))
        {
            dropAll();
            return fail (importFailedTitle, "The unpacked package could not be written to the disk in "
                                                + staging.getParentDirectory().getFullPathName() + " (" + failedPath + ": " + why + ")."
                                                + unchangedNote());
        }

        if (previous == Kind::folder && ! swap.run (why))
        {
            const bool restored = swap.undo();
            dropAll();
            return fail (importFailedTitle, "The backup " + backup.getFullPathName() + " could not be replaced (" + why + ")."
                                                + (restored ? unchangedNote()
                                                            : "\n\nYour local data was not changed; the older backup is in "
                                                                  + swap.older().getFullPathName() + "."));
        }

        // Renames only: juce::File's moves fall back to deleting and copying.
        // The replaced data stays locked while it waits to be removed.
        const auto aside = live.getSiblingFile (live.getFileName() + ".replaced-" + uniqueSuffix());
        const LocalDataFiles::FolderLock liveLock (live);
        const auto undoBackup = [&]
        {
            const bool restored = swap.undo();
            dropAll();
            return restored ? unchangedNote()
                            : "\n\nYour local data was not changed, but " + backup.getFullPathName()
                                  + " now holds a copy of it; the older backup is in " + swap.older().getFullPathName() + ".";
        };

        if (previous != Kind::missing && ! LocalDataFiles::rename (live, aside, why))
            return fail (importFailedTitle, "The local data folder " + live.getFullPathName() + " could not be moved aside (" + why + ")." + undoBackup());

        if (! LocalDataFiles::rename (staging, live, why))
        {
            juce::String ignored;
            if (previous != Kind::missing && ! LocalDataFiles::rename (aside, live, ignored))
            {
                dropPrepared (through);
                return fail (importFailedTitle, "The unpacked package could not take the place of the local data folder " + live.getFullPathName()
                                                    + " (" + why + "). The previous local data is in " + aside.getFullPathName()
                                                    + " and in the backup " + backup.getFullPathName() + ".");
            }
            return fail (importFailedTitle, "The unpacked package could not take the place of the local data folder " + live.getFullPathName()
                                                + " (" + why + ")." + undoBackup());
        }

        // The unpacking folder was private; the new data folder gets the
        // permissions the old one had.
        const auto mode = previous == Kind::folder ? (previousInfo.st_mode & 07777) : 0755;
        juce::String permissions;
        if (::chmod (live.getFullPathName().toRawUTF8(), mode) != 0)
            permissions << "\n\nThe local data folder kept the permissions of a private folder (rwx------): "
                        << juce::String::formatted ("%03o", (unsigned) mode) << " could not be set (" << LocalDataFiles::lastError() << ").";
        syncs.sync (live);
        syncs.sync (live.getParentDirectory());

        const auto problems = placeThroughLinks (through, syncs);
        juce::String leftover, left;

        // Everything new is on disk now: the old data may go.
        if (previous != Kind::missing && ! LocalDataFiles::removeTree (aside, left, why))
            leftover << "\n\nThe replaced local data could not be removed completely (" << left << ": " << why
                     << "). What is left of it is in " << aside.getFullPathName() << "; it can be deleted.";

        if (swap.done && swap.older() != juce::File() && ! LocalDataFiles::removeTree (swap.older(), left, why))
            leftover << "\n\nThe older backup could not be removed completely (" << left << ": " << why
                     << "). What is left of it is in " << swap.older().getFullPathName() << "; it can be deleted.";

        return { problems.isEmpty(), problems.isEmpty() ? "Local data import complete" : "Local data import incomplete",
                 "The local data package has been imported."
                     "\n\nThe previous local data was kept in:\n" + backup.getFullPathName() + problems + permissions + syncs.text + leftover };
    }

    // What imports that did not finish (killed, or the machine went down)
    // left beside the data folder (see LocalDataFiles::besideKind), removed
    // where no process holds it: an import locks every folder it makes while
    // it works. The folder a package was unpacked into holds nothing else;
    // the others (data an import replaced, a backup being made or on its way
    // out) go only while the data folder and its backup are both there, as
    // one of them may be the only copy. What stays is told.
    juce::String clearLeftovers (const juce::File& dataFolder, const juce::File& live)
    {
        const auto backup = LocalDataPackage::backupFolderFor (dataFolder);
        const bool bothThere = LocalDataFiles::kindOf (live) == Kind::folder && LocalDataFiles::kindOf (backup) == Kind::folder;
        juce::StringArray seen, kept;

        for (const auto& place : { live, dataFolder })
            for (const auto& f : place.getParentDirectory().findChildFiles (juce::File::findDirectories, false, place.getFileName() + ".*",
                                                                           juce::File::FollowSymlinks::no))
            {
                const auto kind = LocalDataFiles::besideKind (place.getFileName(), f.getFileName());
                if (kind == LocalDataFiles::Beside::none || kind == LocalDataFiles::Beside::backup || seen.contains (f.getFullPathName())
                    || LocalDataFiles::kindOf (f) != Kind::folder)
                    continue;
                seen.add (f.getFullPathName());

                const LocalDataFiles::FolderLock lock (f);
                juce::String left;
                if (! lock.held() || ! (kind == LocalDataFiles::Beside::staging || bothThere) || ! LocalDataFiles::removeTree (f, left))
                    kept.add (f.getFullPathName());
            }

        if (kept.isEmpty())
            return {};
        return "\n\nLeft beside the local data by an import that did not finish, and kept (another import works on it, it could not be "
               "removed, or the data folder or its backup is missing, which it may hold a copy of):\n"
               + kept.joinIntoString ("\n");
    }

    // Opens its file on the first read, so that an export of many files keeps
    // one of them open at a time, and notes what it handed out, so that the
    // written package can be checked against it.
    // What a LazyFileStream handed out; kept apart, as the zip writer
    // deletes each stream once it has read it.
    struct ReadRecord
    {
        juce::File file;
        juce::int64 handedOut = 0;
        juce::uint64 hash = 0xcbf29ce484222325ull;
        juce::String error;
    };

    class LazyFileStream : public juce::InputStream
    {
    public:
        LazyFileStream (const juce::File& f, std::shared_ptr<ReadRecord> r) :
            file (f), record (std::move (r)), length (f.getSize()) { record->file = f; }

        juce::int64 getTotalLength() override { return length; }
        bool isExhausted() override { return failed || (stream != nullptr && stream->isExhausted()); }
        juce::int64 getPosition() override { return stream != nullptr ? stream->getPosition() : 0; }
        bool setPosition (juce::int64 p) override { return open() && stream->setPosition (p); }

        int read (void* destination, int bytes) override
        {
            if (! open())
                return -1;
            const auto got = stream->read (destination, bytes);
            if (stream->getStatus().failed())
            {
                failed = true;
                record->error = stream->getStatus().getErrorMessage();
                return -1;
            }
            if (got > 0)
            {
                record->handedOut += got;
                record->hash = hashOf (record->hash, destination, got);
            }
            return got;
        }

        // FNV-1a, enough to tell a damaged copy from the one read.
        static juce::uint64 hashOf (juce::uint64 h, const void* data, int size)
        {
            for (int i = 0; i < size; ++i)
                h = (h ^ static_cast<const juce::uint8*> (data)[i]) * 0x100000001b3ull;
            return h;
        }

    private:
        bool open()
        {
            if (stream == nullptr && ! failed)
            {
                // Listed as a file (or a link to one); not read when it
                // became something else since.
                struct stat info
                {
                };
                if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode))
                    stream = std::make_unique<juce::FileInputStream> (file);
                else
                    record->error = "it is no longer a file";
                failed = stream == nullptr || ! stream->openedOk();
                if (stream != nullptr && ! stream->openedOk())
                    record->error = stream->getStatus().getErrorMessage();
            }
            return ! failed;
        }

        juce::File file;
        std::shared_ptr<ReadRecord> record;
        juce::int64 length;
        std::unique_ptr<juce::FileInputStream> stream;
        bool failed = false;
    };

    // Whether the package on disk holds every entry as it was read: names,
    // order, sizes and contents. why says what differs.
    bool holdsEverything (const juce::File& package, const juce::StringArray& names,
                          const std::vector<std::shared_ptr<ReadRecord>>& sources, juce::String& why)
    {
        juce::ZipFile zip (package);

        if (zip.getNumEntries() != names.size())
        {
            why = "it holds " + juce::String (zip.getNumEntries()) + " of the " + juce::String (names.size()) + " files when read back";
            return false;
        }

        juce::HeapBlock<char> buffer (65536);

        for (int i = 0; i < names.size(); ++i)
        {
            const auto* entry = zip.getEntry (i);
            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
            juce::uint64 hash = ReadRecord().hash;
            juce::int64 size = 0;

            if (in != nullptr)
                for (int got; (got = in->read (buffer, 65536)) > 0;)
                {
                    size += got;
                    hash = LazyFileStream::hashOf (hash, buffer, got);
                }

            if (entry == nullptr || in == nullptr || entry->filename != names[i] || size != sources[(size_t) i]->handedOut
                || hash != sources[(size_t) i]->hash)
            {
                why = "\"" + names[i] + "\" is not in it as it was read, when read back";
                return false;
            }
        }

        return true;
    }

    // JUCE's zip writer stores the seconds of a time where the format keeps
    // two-second units (its reader doubles them again), so a file saved at
    // 12:00:37 would come back at 12:01:14. It is handed the halved seconds.
    juce::Time timeForZipWriter (juce::Time t)
    {
        return { t.getYear(), t.getMonth(), t.getDayOfMonth(), t.getHours(), t.getMinutes(), t.getSeconds() / 2, 0, true };
    }
}

juce::File LocalDataPackage::backupFolderFor (const juce::File& dataFolder)
{
    return dataFolder.getSiblingFile (dataFolder.getFileName() + ".old");
}

juce::File LocalDataPackage::packageFileFor (const juce::File& chosen)
{
    // Not File::hasFileExtension, whose fold follows the host's locale: under
    // a Turkish one "BACKUP.ZIP" would become "BACKUP.ZIP.zip".
    return AsciiCase::equalsIgnoreCase (chosen.getFileExtension(), ".zip")
               ? chosen
               : chosen.getSiblingFile (chosen.getFileName() + ".zip");
}

bool LocalDataPackage::hasLocalData (const juce::File& dataFolder)
{
    return LocalDataFiles::kindOf (dataFolder.getChildFile ("global.conf")) != Kind::missing;
}

LocalDataPackage::Outcome LocalDataPackage::importPackage (const juce::File& package, const juce::File& dataFolder)
{
    juce::FileInputStream in (package);

    if (! in.openedOk() || package.isDirectory())
        return fail (unzipFailedTitle, "The file " + package.getFullPathName() + " could not be read.");

    if (in.getTotalLength() > maxPackageBytes)
        return fail (unzipFailedTitle, "Failed to unzip the provided file.\n\nThe file is larger than any local data package.");

    juce::ZipFile zip (in);

    // A data folder that is a link (moved to another disk) stays the link:
    // the import replaces the folder it leads to.
    juce::String why;
    const auto live = LocalDataFiles::resolved (dataFolder, why);

    if (live == juce::File())
        return fail ("Import failed", "The local data folder " + dataFolder.getFullPathName() + " is a link that leads nowhere ("
                                          + why + ")." + unchangedNote());

    const auto leftovers = clearLeftovers (dataFolder, live);
    const auto withLeftovers = [&leftovers] (Outcome o)
    {
        o.message << leftovers;
        return o;
    };

    // The unpacked package takes the data folder's place by a rename, and
    // no rename moves a mount: the mount stays as it is, nothing is changed.
    if (LocalDataFiles::kindOf (live) == Kind::folder && LocalDataFiles::isMountRoot (live))
        return withLeftovers (fail ("Import failed", "The local data folder " + live.getFullPathName()
                                                         + " is where a file system is mounted, and an import puts the unpacked package "
                                                           "in the folder's place, which a mount point cannot give up. To import, keep "
                                                           "the data in a folder inside the mounted file system and make "
                                                         + dataFolder.getFullPathName() + " a link to that folder." + unchangedNote()));

    if (const auto mounts = LocalDataFiles::findMounts (live); ! mounts.isEmpty())
        return withLeftovers (fail ("Import failed", "Another file system is mounted inside the local data folder, at "
                                                         + mounts.joinIntoString (", ")
                                                         + ". An import replaces the whole folder, which would take the mount out of "
                                                           "its place, so the import stopped and left the mount as it is, with "
                                                           "everything on it. Unmount it, or move it out of the data folder, and import "
                                                           "again."
                                                         + unchangedNote()));

    const auto parent = live.getParentDirectory();
    parent.createDirectory();
    const auto staging = LocalDataFiles::createPrivateFolder (parent, live.getFileName() + ".import-");
    // Locked at once: another process's import takes it for a leftover
    // only once this one has ended.
    const auto stagingLock = staging.isDirectory() ? std::make_unique<LocalDataFiles::FolderLock> (staging) : nullptr;

    if (stagingLock == nullptr || ! stagingLock->held())
    {
        const auto error = LocalDataFiles::lastError();
        if (staging.isDirectory())
            removeQuietly (staging);
        return withLeftovers (fail ("Import failed", "No folder for unpacking the package could be created in " + parent.getFullPathName()
                                                         + " (" + error + ")." + unchangedNote()));
    }

    Unpacker unpacker { zip, staging };
    if (auto refusal = unpacker.unpackAll())
    {
        removeQuietly (staging);
        return withLeftovers (*refusal);
    }

    if (LocalDataFiles::kindOf (staging.getChildFile ("global.conf")) != Kind::file)
    {
        removeQuietly (staging);
        return withLeftovers (fail (invalidTitle, invalidMessage));
    }

    Outcome outcome;
    {
        const DataFolderLocks locks;
        outcome = swapIn (staging, dataFolder, live);
        ProductSettings::settingsFilesReplaced();
    }

    removeQuietly (staging);
    return withLeftovers (outcome);
}

LocalDataPackage::Outcome LocalDataPackage::exportPackage (const juce::File& dataFolder, const juce::File& target)
{
    if (! hasLocalData (dataFolder))
        return fail ("Can't find local data", "Error: Invalid local data structure.");

    juce::String why;
    const auto live = LocalDataFiles::resolved (dataFolder, why);
    const auto leftovers = live != juce::File() ? clearLeftovers (dataFolder, live) : juce::String();

    // Asked before anything is written: what the failure message promises.
    const bool olderFile = LocalDataFiles::kindOf (target) != Kind::missing;

    juce::ZipFile::Builder builder;
    juce::StringArray names;
    std::vector<std::shared_ptr<ReadRecord>> sources;
    LocalDataFiles::Found found;
    {
        // A consistent picture: no settings or preset write of this process
        // lands in the middle of the listing. The runtime files are left out
        // as the walk goes, so the limit counts what is packed.
        const DataFolderLocks locks;
        found = LocalDataFiles::findFiles (dataFolder, isRuntimeFile, maxEntries);
        for (const auto& f : found.files)
        {
            sources.push_back (std::make_shared<ReadRecord>());
            const auto name = f.getRelativePathFrom (dataFolder).replaceCharacter ('\\', '/');
            builder.addEntry (new LazyFileStream (f, sources.back()), 0, name, timeForZipWriter (f.getLastModificationTime()));
            names.add (name);
        }
    }

    // What the import would refuse is never called a complete package: a
    // backup that cannot be restored. The count first: a listing cut short
    // says nothing of what it did not reach.
    const auto beyondLimits = [&] (bool asRead) -> juce::String
    {
        if (found.cut || names.size() > maxEntries)
            return "the local data holds more than " + juce::String (maxEntries) + " files, the most a package may hold";
        if (! names.contains ("global.conf"))
            return "\"global.conf\" is no file that can be packed (a folder, or a link to the backup or nowhere), and an import "
                   "needs it";

        juce::int64 total = 0;
        for (size_t i = 0; i < sources.size(); ++i)
        {
            const auto bytes = asRead ? sources[i]->handedOut : sources[i]->file.getSize();
            total += bytes;
            if (bytes > maxEntryBytes)
                return "\"" + names[(int) i] + "\" is larger than 16 MiB, the most a file of a package may hold";
        }
        if (total > maxTotalBytes)
            return "the local data holds more than 64 MiB, the most a package may hold";
        return {};
    };

    const auto kept = [&] { return juce::String (olderFile ? "An older file of that name was kept." : "No file of that name was made."); };

    const auto tooLarge = [&] (const juce::String& limit)
    {
        return fail ("Export failed", "No local data package was written to " + target.getFullPathName() + ": " + limit
                                          + "; an import would refuse such a package. " + kept() + leftovers);
    };

    if (const auto limit = beyondLimits (false); limit.isNotEmpty())
        return tooLarge (limit);

    juce::String limitMet;
    const auto unreadable = [&]
    {
        for (const auto& source : sources)
            if (source->error.isNotEmpty())
            {
                why = "\"" + source->file.getRelativePathFrom (dataFolder) + "\" could not be read (" + source->error + ")";
                return true;
            }
        return false;
    };

    // "Complete" only for a package that was read back whole from where it
    // was written.
    why.clear();
    const bool written = writeFileAtomically (
        target, [&builder] (juce::OutputStream& out)
        { return builder.writeToStream (out, nullptr); },
        [&] (const juce::File& temporary)
        {
            limitMet = beyondLimits (true);
            return limitMet.isEmpty() && ! unreadable() && holdsEverything (temporary, names, sources, why); },
        &why);

    if (! written && limitMet.isNotEmpty())
        return tooLarge (limitMet);

    if (! written)
        unreadable();

    if (! written)
        return fail ("Export failed", "The local data package could not be written to " + target.getFullPathName() + ": " + why + ". "
                                          + kept() + leftovers);

    juce::String message ("The local data package has been exported.");
    if (! found.otherFileSystems.isEmpty())
        message << "\n\nLeft out, as another file system is mounted there or it lies on one (an export never enters another "
                   "file system):\n"
                << found.otherFileSystems.joinIntoString ("\n");

    return { true, "Local data export complete", message + leftovers };
}

LocalDataPackage::Outcome LocalDataPackage::deleteLocalData (const juce::File& dataFolder)
{
    const DataFolderLocks locks;
    const auto kind = LocalDataFiles::kindOf (dataFolder);

    if (kind == Kind::missing)
        return fail ("Nothing to delete", "There was no local data to delete.");

    // Links are removed, never followed: what they lead to may be anywhere.
    // A file system mounted inside is left as it is (rm --one-file-system);
    // a data folder that is a mount point is emptied and stays.
    const bool mountPoint = kind == Kind::folder && LocalDataFiles::isMountRoot (dataFolder);
    juce::String left, why;
    juce::StringArray links, mounts;
    const bool removed = LocalDataFiles::removeTree (dataFolder, left, why, &links, &mounts, mountPoint);
    ProductSettings::destroySettingsCache();

    if (! mounts.isEmpty())
        return fail ("Local data not fully deleted", "Another file system is mounted inside the local data folder, at "
                                                         + mounts.joinIntoString (", ")
                                                         + ". A deletion never enters another file system, so the mount was left as it "
                                                           "is, with everything on it, and so were the folders it lies in."
                                                         + (mounts.contains (left) ? juce::String (" The rest of the local data has been deleted.")
                                                                                   : "\n\nSome other local data could not be deleted either. It remains in "
                                                                                         + left + " (" + why + ")."));

    if (! removed)
        return fail ("Local data not fully deleted", "Some local data could not be deleted. It remains in " + left + " (" + why + ").");

    if (kind == Kind::link)
        return { true, "Local data link removed", "The local data folder " + dataFolder.getFullPathName() + " was a link to " + links[0].fromFirstOccurrenceOf (" -> ", false, false) + ". The link was removed; the data where it leads was not deleted." };

    juce::String message ("Local data has been deleted.");
    if (mountPoint)
        message << "\n\nThe folder " << dataFolder.getFullPathName() << " itself stays, empty: a file system is mounted there.";
    if (! links.isEmpty())
        message << "\n\nThese were links; they were removed, and the files and folders they lead to were kept:\n" << links.joinIntoString ("\n");

    return { true, "Local data deleted", message };
}
