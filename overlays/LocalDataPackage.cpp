#include "overlays/LocalDataPackage.h"

#include "core/parameters/DataFolder.h"
#include "core/parameters/SettingsFile.h"
#include "core/parameters/UniqueNumber.h"
#include "core/state/ProductFile.h"
#include "core/state/ProductSettings.h"
#include "core/text/AsciiCase.h"
#include "overlays/LocalDataFiles.h"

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

    // "the file could not be written (No space left on device)."
    juce::String notWritten (const juce::Result& status = juce::Result::fail (LocalDataFiles::lastError()))
    {
        return "the file could not be written (" + status.getErrorMessage() + ").";
    }

    struct Unpacker
    {
        juce::ZipFile& zip;
        juce::File staging;
        juce::int64 totalBytes = 0;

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
                    return refuse (entry.filename, "the folder could not be created.");
                return {};
            }

            if (isMomentsFile (target))
                return {};

            const auto existing = LocalDataFiles::kindOf (target);
            if (existing != Kind::missing && existing != Kind::file)
                return refuse (entry.filename, "the file could not be written (a folder of that name is in the package).");

            if ((existing == Kind::file && ::unlink (target.getFullPathName().toRawUTF8()) != 0)
                || ! target.getParentDirectory().createDirectory())
                return refuse (entry.filename, notWritten());

            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
            if (in == nullptr)
                return refuse (entry.filename, "the entry could not be read.");

            juce::FileOutputStream out (target);

            if (! out.openedOk())
                return refuse (entry.filename, notWritten (out.getStatus()));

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
                    return refuse (entry.filename, notWritten (out.getStatus()));
            }

            out.flush();
            if (out.getStatus().failed())
                return refuse (entry.filename, notWritten (out.getStatus()));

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

    // A file or folder of the imported data that goes through a link of the
    // data folder to where the link leads, as a preset save does: prepared
    // beside that place first, put there once the folder has been replaced.
    struct ThroughLink
    {
        juce::String relative;
        juce::File destination, prepared;
        bool folder = false;
    };

    // For every link in the live folder whose path the package also fills
    // with the same kind (file or folder): the package's content is copied
    // beside where the link leads, and in staging the content gives way to
    // the link itself, so the new folder keeps the link.
    bool prepareThroughLinks (const juce::File& live, const juce::File& staging, std::vector<ThroughLink>& through,
                              juce::String& failure)
    {
        // Compared as the file system spells it: live's own path may pass
        // through links too.
        char livePath[PATH_MAX];
        const juce::File liveReal (::realpath (live.getFullPathName().toRawUTF8(), livePath) != nullptr
                                       ? juce::String::fromUTF8 (livePath)
                                       : live.getFullPathName());

        for (const auto& relative : LocalDataFiles::findLinks (live))
        {
            // Joined, not getChildFile, which reads a leading '~' as home.
            const juce::File link (live.getFullPathName() + "/" + relative);
            const juce::File staged (staging.getFullPathName() + "/" + relative);
            juce::String why;
            const auto destination = LocalDataFiles::resolved (link, why);
            const auto stagedKind = LocalDataFiles::kindOf (staged);
            const auto destinationKind = LocalDataFiles::kindOf (destination);

            // A link that leads nowhere, or to something else than the package
            // holds there, is not carried over: the package's entry takes its place.
            if (destination == juce::File() || stagedKind == Kind::missing || stagedKind != destinationKind)
                continue;

            // One that leads to the folder, a folder above it or the folder's own
            // backup or leftovers beside it is never written through: that
            // would replace what holds the data itself. The package's entry
            // takes its place.
            if (destination == liveReal || liveReal.isAChildOf (destination)
                || (destination.getParentDirectory() == liveReal.getParentDirectory()
                    && destination.getFileName().startsWith (liveReal.getFileName() + ".")))
                continue;

            // One that leads into the folder itself leads to what the package
            // holds there: the link alone is kept.
            if (! destination.isAChildOf (liveReal))
            {
                ThroughLink t { relative, destination, LocalDataFiles::copyBeside (staged, destination, why),
                                stagedKind == Kind::folder };

                if (t.prepared == juce::File())
                {
                    failure = "\"" + relative + "\" could not be written to " + destination.getFullPathName() + ", where its link leads ("
                              + why + ").";
                    return false;
                }
                through.push_back (t);
            }

            juce::String left;
            if (! LocalDataFiles::removeTree (staged, left, why))
            {
                failure = "The unpacked \"" + relative + "\" could not be replaced by its link (" + why + ").";
                return false;
            }

            if (! LocalDataFiles::copyLink (link, staged, why))
            {
                failure = "The link \"" + relative + "\" could not be made in the new folder (" + why + ").";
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

    // Puts the prepared content where the links lead; says what could not be.
    juce::String placeThroughLinks (const std::vector<ThroughLink>& through)
    {
        juce::String problems;

        for (const auto& t : through)
        {
            juce::String why;

            if (! t.folder)
            {
                if (! replaceByRename (t.prepared, t.destination, why))
                {
                    removeQuietly (t.prepared);
                    problems << "\n\n\"" << t.relative << "\" could not be written to " << t.destination.getFullPathName()
                             << ", where its link leads: " << why << ". It still holds the previous data.";
                }
                continue;
            }

            const auto aside = t.destination.getSiblingFile (t.destination.getFileName() + ".replaced-"
                                                             + juce::String::toHexString ((juce::int64) nextUniqueNumber()));

            if (! replaceByRename (t.destination, aside, why))
            {
                removeQuietly (t.prepared);
                problems << "\n\n\"" << t.relative << "\" could not be written to " << t.destination.getFullPathName()
                         << ", where its link leads: " << why << ". It still holds the previous data.";
                continue;
            }

            if (! replaceByRename (t.prepared, t.destination, why))
            {
                juce::String ignored;
                replaceByRename (aside, t.destination, ignored);
                removeQuietly (t.prepared);
                problems << "\n\n\"" << t.relative << "\" could not be written to " << t.destination.getFullPathName()
                         << ", where its link leads: " << why << ". It still holds the previous data.";
                continue;
            }

            juce::String left;
            if (! LocalDataFiles::removeTree (aside, left, why))
                problems << "\n\nThe previous content of " << t.destination.getFullPathName() << " could not be removed completely ("
                         << left << ": " << why << "); it is left in " << aside.getFullPathName() << ".";
        }

        return problems;
    }

    // dataFolder as given (perhaps a link) and live, the folder it is (where
    // the link leads); staging lies beside live, on the same file system.
    LocalDataPackage::Outcome swapIn (const juce::File& staging, const juce::File& dataFolder, const juce::File& live)
    {
        const auto backup = LocalDataPackage::backupFolderFor (dataFolder);

        const auto previous = LocalDataFiles::kindOf (live);
        struct stat previousInfo
        {
        };
        ::lstat (live.getFullPathName().toRawUTF8(), &previousInfo);

        if (previous != Kind::missing)
        {
            // Only a real folder: one that is a link would make every later
            // backup, and so every later import, fail.
            if (LocalDataFiles::kindOf (backup) == Kind::link)
                return fail (importFailedTitle, "The previous local data could not be backed up to " + backup.getFullPathName()
                                                    + " (it is a link; move it away or delete it)." + unchangedNote());

            juce::String failedPath, why;
            if (! LocalDataFiles::copyTree (dataFolder, backup, failedPath, why))
                return fail (importFailedTitle, "The previous local data could not be backed up to " + backup.getFullPathName()
                                                    + " (" + failedPath + ": " + why + ")." + unchangedNote());
        }

        std::vector<ThroughLink> through;
        juce::String failure;

        if (previous == Kind::folder && ! prepareThroughLinks (live, staging, through, failure))
        {
            dropPrepared (through);
            return fail (importFailedTitle, failure + unchangedNote());
        }

        const auto aside = live.getSiblingFile (live.getFileName() + ".replaced-"
                                                + juce::String::toHexString ((juce::int64) nextUniqueNumber()));

        // Renames only: juce::File's moves fall back to deleting and copying.
        juce::String why;

        if (previous != Kind::missing && ! replaceByRename (live, aside, why))
        {
            dropPrepared (through);
            return fail (importFailedTitle, "The local data folder " + live.getFullPathName() + " could not be replaced: " + why + "." + unchangedNote());
        }

        if (! replaceByRename (staging, live, why))
        {
            juce::String ignored;
            if (previous != Kind::missing)
                replaceByRename (aside, live, ignored);
            dropPrepared (through);
            return fail (importFailedTitle, "The local data folder " + live.getFullPathName() + " could not be replaced: " + why + "." + unchangedNote());
        }

        // The unpacking folder was private; the new data folder gets the
        // permissions the old one had.
        ::chmod (live.getFullPathName().toRawUTF8(), previous == Kind::folder ? (previousInfo.st_mode & 07777) : 0755);

        const auto problems = placeThroughLinks (through);
        juce::String leftover, left;

        if (previous != Kind::missing && ! LocalDataFiles::removeTree (aside, left, why))
            leftover << "\n\nThe replaced local data could not be removed completely (" << left << ": " << why
                     << "). What is left of it is in " << aside.getFullPathName() << "; it can be deleted.";

        return { problems.isEmpty(), problems.isEmpty() ? "Local data import complete" : "Local data import incomplete",
                 "The local data package has been imported.\n\nThe previous local data was kept in:\n"
                     + backup.getFullPathName() + problems + leftover };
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

    const auto parent = live.getParentDirectory();
    parent.createDirectory();
    const auto staging = LocalDataFiles::createPrivateFolder (parent, live.getFileName() + ".import-");

    if (! staging.isDirectory())
        return fail ("Import failed", "No folder for unpacking the package could be created in " + parent.getFullPathName() + " ("
                                          + LocalDataFiles::lastError() + ")." + unchangedNote());

    Unpacker unpacker { zip, staging };
    if (auto refusal = unpacker.unpackAll())
    {
        removeQuietly (staging);
        return *refusal;
    }

    if (LocalDataFiles::kindOf (staging.getChildFile ("global.conf")) != Kind::file)
    {
        removeQuietly (staging);
        return fail (invalidTitle, invalidMessage);
    }

    Outcome outcome;
    {
        const DataFolderLocks locks;
        outcome = swapIn (staging, dataFolder, live);
        ProductSettings::settingsFilesReplaced();
    }

    removeQuietly (staging);
    return outcome;
}

LocalDataPackage::Outcome LocalDataPackage::exportPackage (const juce::File& dataFolder, const juce::File& target)
{
    if (! hasLocalData (dataFolder))
        return fail ("Can't find local data", "Error: Invalid local data structure.");

    // Asked before anything is written: what the failure message promises.
    const bool olderFile = LocalDataFiles::kindOf (target) != Kind::missing;

    juce::ZipFile::Builder builder;
    juce::StringArray names;
    std::vector<std::shared_ptr<ReadRecord>> sources;
    {
        // A consistent picture: no settings or preset write of this process
        // lands in the middle of the listing.
        const DataFolderLocks locks;
        for (const auto& f : LocalDataFiles::findFiles (dataFolder))
        {
            if (isMomentsFile (f))
                continue;

            sources.push_back (std::make_shared<ReadRecord>());
            const auto name = f.getRelativePathFrom (dataFolder).replaceCharacter ('\\', '/');
            builder.addEntry (new LazyFileStream (f, sources.back()), 0, name, timeForZipWriter (f.getLastModificationTime()));
            names.add (name);
        }
    }

    juce::String why;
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
    const bool written = writeFileAtomically (
        target, [&builder] (juce::OutputStream& out)
        { return builder.writeToStream (out, nullptr); },
        [&] (const juce::File& temporary)
        { return ! unreadable() && holdsEverything (temporary, names, sources, why); },
        &why);

    if (! written)
        unreadable();

    if (! written)
        return fail ("Export failed", "The local data package could not be written to " + target.getFullPathName() + ": " + why + ". "
                                          + (olderFile ? "An older file of that name was kept." : "No file of that name was made."));

    return { true, "Local data export complete", "The local data package has been exported." };
}

LocalDataPackage::Outcome LocalDataPackage::deleteLocalData (const juce::File& dataFolder)
{
    const DataFolderLocks locks;
    const auto kind = LocalDataFiles::kindOf (dataFolder);

    if (kind == Kind::missing)
        return fail ("Nothing to delete", "There was no local data to delete.");

    // Links are removed, never followed: what they lead to may be anywhere.
    juce::String left, why;
    juce::StringArray links;
    const bool removed = LocalDataFiles::removeTree (dataFolder, left, why, &links);
    ProductSettings::destroySettingsCache();

    if (! removed)
        return fail ("Local data not fully deleted", "Some local data could not be deleted. It remains in " + left + " (" + why + ").");

    if (kind == Kind::link)
        return { true, "Local data link removed", "The local data folder " + dataFolder.getFullPathName() + " was a link to " + links[0].fromFirstOccurrenceOf (" -> ", false, false) + ". The link was removed; the data where it leads was not deleted." };

    if (! links.isEmpty())
        return { true, "Local data deleted", "Local data has been deleted.\n\nThese were links; they were removed, and the files "
                                             "and folders they lead to were kept:\n"
                                                 + links.joinIntoString ("\n") };

    return { true, "Local data deleted", "Local data has been deleted." };
}
