#include "core/parameters/DataFolder.h"

#include "core/parameters/SettingsFile.h"
#include "core/parameters/UniqueNumber.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    juce::XmlElement::TextFormat makeSettingsFileFormat()
    {
        juce::XmlElement::TextFormat format;
        format.lineWrapLength = 255;
        format.newLineChars = "\r\n";
        return format;
    }

    const juce::XmlElement::TextFormat settingsFileFormat = makeSettingsFileFormat();
}

juce::String getDataFolderFile (const juce::String& fileName)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName()
                        + "/" + "Velkorin";

    if (fileName.isEmpty())
        return folder;

    return folder + "/" + fileName;
}

std::pair<juce::uint64, juce::uint64> getDataFolderIdentity()
{
    struct stat info
    {
    };
    if (::stat (getDataFolderFile ({}).toRawUTF8(), &info) != 0)
        return {};
    return { (juce::uint64) info.st_dev, (juce::uint64) info.st_ino };
}

const juce::XmlElement::TextFormat& getSettingsFileFormat()
{
    return settingsFileFormat;
}

bool writeXmlFileAtomically (const juce::XmlElement& document, const juce::File& target,
                             const std::function<bool (const juce::File&)>& mayReplace, juce::String* why,
                             Durability durability)
{
    // Made in memory first: writeTo cannot tell that a write failed (a full
    // disk), and a short file must never take the target's place.
    juce::MemoryOutputStream text;
    document.writeTo (text, getSettingsFileFormat());

    return writeFileAtomically (
        target, [&text] (juce::OutputStream& out)
        { return out.write (text.getData(), text.getDataSize()); },
        mayReplace, why, durability);
}

namespace
{
    juce::String describe (int error) { return juce::String::fromUTF8 (std::strerror (error)); }

    // Writes straight to a descriptor, so that the file can be locked while
    // it is written and synced before it takes the target's place.
    class DescriptorOutputStream : public juce::OutputStream
    {
    public:
        explicit DescriptorOutputStream (int d) :
            fd (d) {}

        void flush() override {}

        bool setPosition (juce::int64 position) override
        {
            if (::lseek (fd, (off_t) position, SEEK_SET) != (off_t) position)
                return false;

            written = position;
            return true;
        }

        juce::int64 getPosition() override { return written; }

        bool write (const void* data, size_t numBytes) override
        {
            // Writers that do not look at what write returns (JUCE's zip
            // writer) go on after a failure: nothing more is written then, and
            // the stream stays failed.
            if (error != 0)
                return false;

            auto* bytes = static_cast<const char*> (data);

            while (numBytes > 0)
            {
                const auto done = ::write (fd, bytes, numBytes);

                if (done < 0)
                {
                    if (errno == EINTR)
                        continue;

                    error = errno;
                    return false;
                }

                bytes += done;
                numBytes -= (size_t) done;
                written += done;
            }

            return true;
        }

        int error = 0;

    private:
        int fd;
        juce::int64 written = 0;
    };

    // A new hidden temporary file beside destination, named as
    // juce::TemporaryFile names them (".<name>_temp<hex>.<ext>", the pattern
    // the leftover cleaner looks for), locked before anything is written:
    // a cleaner removes only temporaries it can lock, so never this one.
    int createLockedTemporary (const juce::File& destination, juce::File& temporary, juce::String& reason)
    {
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            temporary = destination.getSiblingFile ("." + destination.getFileNameWithoutExtension() + "_temp"
                                                    + juce::String::toHexString ((int) (nextUniqueNumber() >> 32))
                                                    + destination.getFileExtension());
            const auto path = temporary.getFullPathName().toStdString();
            const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);

            if (fd < 0)
            {
                if (errno == EEXIST)
                    continue;

                reason = "no temporary file could be made beside it (" + describe (errno) + ")";
                return -1;
            }

            // A cleaner may have taken the file between its creation and the
            // lock; then it is gone, and another name is tried.
            struct stat locked
            {
            }, named {};

            if (::flock (fd, LOCK_EX) == 0 && ::fstat (fd, &locked) == 0 && ::lstat (path.c_str(), &named) == 0
                && locked.st_dev == named.st_dev && locked.st_ino == named.st_ino)
                return fd;

            ::close (fd);
        }

        reason = "no temporary file could be made beside it";
        return -1;
    }

    void syncFolder (const juce::File& folder)
    {
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (fd >= 0)
        {
            ::fsync (fd);
            ::close (fd);
        }
    }
}

bool replaceByRename (const juce::File& source, const juce::File& target, juce::String& reason)
{
    // Only rename(2): juce::File's moves fall back to deleting the target and
    // copying, and count a source that vanished as a complete copy of 0 bytes.
    if (::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;

    reason = "it could not be replaced (" + describe (errno) + ")";
    return false;
}

bool writeFileAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
                          const std::function<bool (const juce::File&)>& mayReplace, juce::String* why,
                          Durability durability)
{
    const bool sync = durability == Durability::synced;
    juce::String ignored;
    auto& reason = why != nullptr ? *why : ignored;

    // Through a link to the file it names, so the link stays; beside that
    // file, so the final rename stays within one file system.
    juce::File destination;

    if (! SettingsFile::resolveWriteTarget (target, destination))
    {
        reason = "it is a broken link or a folder, not a file";
        return false;
    }

    juce::File temporary;
    const int fd = createLockedTemporary (destination, temporary, reason);

    if (fd < 0)
        return false;

    bool ready = false;

    {
        DescriptorOutputStream out (fd);

        if (! write (out) || out.error != 0)
            reason = out.error != 0 ? "it could not be written (" + describe (out.error) + ")" : "it could not be written";
        // On disk before it takes the target's place: a crash just after the
        // rename must not leave an empty or partial file under the name.
        else if (sync && ::fsync (fd) != 0)
            reason = "it could not be written (" + describe (errno) + ")";
        else
            ready = true;
    }

    const auto reasonBefore = reason;

    if (ready && mayReplace && ! mayReplace (temporary))
    {
        // Unless it said why itself.
        if (reason == reasonBefore)
            reason = "it was changed by another save meanwhile";
        ready = false;
    }

    if (ready)
        ready = replaceByRename (temporary, destination, reason);

    if (! ready)
        ::unlink (temporary.getFullPathName().toRawUTF8());
    else if (sync)
        syncFolder (destination.getParentDirectory());

    // Closing releases the temporary's lock, now that it is the target or gone.
    ::close (fd);
    return ready;
}
