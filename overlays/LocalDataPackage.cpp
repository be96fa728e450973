#include "overlays/LocalDataPackage.h"

#include "core/parameters/DataFolder.h"
#include "core/parameters/SettingsFile.h"
#include "core/parameters/UniqueNumber.h"
#include "core/state/ProductFile.h"
#include "core/state/ProductSettings.h"
#include "core/text/AsciiCase.h"
#include "overlays/LocalDataFiles.h"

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
        return fail (unzipFailedTitle, "Failed to unzip the provided file.\n\n\"" + entryName + "\": " + reason);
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
        const auto name = f.getFileName();

        return name.startsWithChar ('.') && name.length() > 1
               && SettingsFile::getMomentsFile (f.getSiblingFile (name.substring (1).upToLastOccurrenceOf (".", false, false)))
                          .getFileName()
                      == name;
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
            if ((existing != Kind::missing && existing != Kind::file)
                || (existing == Kind::file && ! target.deleteFile())
                || ! target.getParentDirectory().createDirectory())
                return refuse (entry.filename, "the file could not be written.");

            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
            juce::FileOutputStream out (target);

            if (in == nullptr || ! out.openedOk())
                return refuse (entry.filename, "the file could not be written.");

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
                    return refuse (entry.filename, "the file could not be written.");
            }

            out.flush();
            if (out.getStatus().failed())
                return refuse (entry.filename, "the file could not be written.");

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

    LocalDataPackage::Outcome swapIn (const juce::File& staging, const juce::File& dataFolder)
    {
        const auto backup = LocalDataPackage::backupFolderFor (dataFolder);
        const auto failedTitle = "Import failed";
        const auto unchanged = juce::String ("\n\nYour local data was not changed.");

        const auto previous = LocalDataFiles::kindOf (dataFolder);
        struct stat previousInfo
        {
        };
        ::lstat (dataFolder.getFullPathName().toRawUTF8(), &previousInfo);

        if (previous != Kind::missing)
        {
            juce::String failedPath;
            if (! LocalDataFiles::copyTree (dataFolder, backup, failedPath))
                return fail (failedTitle, "The previous local data could not be backed up to " + backup.getFullPathName()
                                              + " (" + failedPath + ")." + unchanged);
        }

        const auto aside = dataFolder.getParentDirectory().getChildFile (dataFolder.getFileName() + ".replaced-"
                                                                         + juce::String::toHexString ((juce::int64) nextUniqueNumber()));

        // Renames only: juce::File's moves fall back to deleting and copying.
        juce::String why;

        if (previous != Kind::missing && ! replaceByRename (dataFolder, aside, why))
            return fail (failedTitle, "The local data folder " + dataFolder.getFullPathName() + " could not be replaced." + unchanged);

        if (! replaceByRename (staging, dataFolder, why))
        {
            if (previous != Kind::missing)
                replaceByRename (aside, dataFolder, why);
            return fail (failedTitle, "The local data folder " + dataFolder.getFullPathName() + " could not be replaced." + unchanged);
        }

        // The unpacking folder was private; the new data folder gets the
        // permissions the old one had.
        ::chmod (dataFolder.getFullPathName().toRawUTF8(),
                 previous == Kind::folder ? (previousInfo.st_mode & 07777) : 0755);

        removeQuietly (aside);

        return { true, "Local data import complete",
                 "The local data package has been imported.\n\nThe previous local data was kept in:\n"
                     + backup.getFullPathName() };
    }

    // Opens its file on the first read, so that an export of many files keeps
    // one of them open at a time.
    class LazyFileStream : public juce::InputStream
    {
    public:
        explicit LazyFileStream (const juce::File& f) :
            file (f), length (f.getSize()) {}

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
                failed = true;
            return stream->getStatus().failed() ? -1 : got;
        }

    private:
        bool open()
        {
            if (stream == nullptr && ! failed)
            {
                // Listed as a regular file; not read when it became a link since.
                if (LocalDataFiles::kindOf (file) == Kind::file)
                    stream = std::make_unique<juce::FileInputStream> (file);
                failed = stream == nullptr || ! stream->openedOk();
            }
            return ! failed;
        }

        juce::File file;
        juce::int64 length;
        std::unique_ptr<juce::FileInputStream> stream;
        bool failed = false;
    };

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

    const auto parent = dataFolder.getParentDirectory();
    parent.createDirectory();
    const auto staging = LocalDataFiles::createPrivateFolder (parent, dataFolder.getFileName() + ".import-");

    if (! staging.isDirectory())
        return fail ("Import failed", "No folder for unpacking the package could be created in " + parent.getFullPathName() + ".");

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
        outcome = swapIn (staging, dataFolder);
        ProductSettings::settingsFilesReplaced();
    }

    removeQuietly (staging);
    return outcome;
}

LocalDataPackage::Outcome LocalDataPackage::exportPackage (const juce::File& dataFolder, const juce::File& target)
{
    if (! hasLocalData (dataFolder))
        return fail ("Can't find local data", "Error: Invalid local data structure.");

    const auto failed = fail ("Export failed", "The local data package could not be written to " + target.getFullPathName()
                                                   + ". An older file of that name was kept.");

    juce::ZipFile::Builder builder;
    {
        // A consistent picture: no settings or preset write of this process
        // lands in the middle of the listing.
        const DataFolderLocks locks;
        for (const auto& f : LocalDataFiles::findRegularFiles (dataFolder))
        {
            if (isMomentsFile (f))
                continue;

            builder.addEntry (new LazyFileStream (f), 0, f.getRelativePathFrom (dataFolder).replaceCharacter ('\\', '/'),
                              timeForZipWriter (f.getLastModificationTime()));
        }
    }

    const bool written = writeFileAtomically (target, [&builder] (juce::OutputStream& out)
                                              { return builder.writeToStream (out, nullptr); });

    if (! written)
        return failed;

    return { true, "Local data export complete", "The local data package has been exported." };
}

LocalDataPackage::Outcome LocalDataPackage::deleteLocalData (const juce::File& dataFolder)
{
    const DataFolderLocks locks;

    if (LocalDataFiles::kindOf (dataFolder) == Kind::missing)
        return fail ("Nothing to delete", "There was no local data to delete.");

    juce::String left;
    const bool removed = LocalDataFiles::removeTree (dataFolder, left);
    ProductSettings::destroySettingsCache();

    if (! removed)
        return fail ("Local data not fully deleted", "Some local data could not be deleted. It remains in " + left + ".");

    return { true, "Local data deleted", "Local data has been deleted." };
}
