#include "core/parameters/SettingsFileReader.h"

#include "core/processor/StateXmlReader.h"

#include <atomic>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace SettingsFileReader
{
    namespace
    {
        // What identifies one version of a file: a change to any of these
        // means it must be read again.
        struct Version
        {
            dev_t device;
            ino_t inode;
            off_t size;
            int64_t modifiedNs;

            bool operator== (const Version& other) const noexcept
            {
                return device == other.device && inode == other.inode
                    && size == other.size && modifiedNs == other.modifiedNs;
            }
        };

        Version versionOf (const struct stat& info) noexcept
        {
            return { info.st_dev, info.st_ino, info.st_size,
                     (int64_t) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec };
        }

        std::mutex failuresLock;
        std::map<std::string, Version> failures;
        std::atomic<uint64_t> parseCount { 0 };

        bool knownToFail (const std::string& path, const Version& version)
        {
            const std::lock_guard<std::mutex> scope (failuresLock);
            const auto found = failures.find (path);
            return found != failures.end() && found->second == version;
        }

        void remember (const std::string& path, const Version& version, bool failed)
        {
            const std::lock_guard<std::mutex> scope (failuresLock);

            if (! failed)
            {
                failures.erase (path);
                return;
            }

            // Only a handful of files are ever read; the bound is a guard.
            if (failures.size() > 64)
                failures.clear();

            failures[path] = version;
        }

        struct FileDescriptor
        {
            explicit FileDescriptor (int d) : fd (d) {}
            ~FileDescriptor() { if (fd >= 0) ::close (fd); }
            int fd;
        };
    }

    ReadResult readRegularFile (const juce::File& file, int64_t maxFileBytes, std::vector<char>& text, struct stat* identity)
    {
        text.clear();
        const std::string path = file.getFullPathName().toStdString();
        struct stat info {};

        // stat follows links, so a link to a device or a pipe is refused too.
        if (path.empty() || ::stat (path.c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
            return ReadResult::notARegularFile;

        if (info.st_size > maxFileBytes)
            return ReadResult::tooLarge;

        // Non-blocking, so a pipe swapped in after the check cannot stall the open.
        const FileDescriptor descriptor (::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));

        if (descriptor.fd < 0 || ::fstat (descriptor.fd, &info) != 0 || ! S_ISREG (info.st_mode))
            return ReadResult::notARegularFile;

        if (info.st_size > maxFileBytes)
            return ReadResult::tooLarge;

        if (identity != nullptr)
            *identity = info;

        // One byte more than allowed tells a file that grew past the cap.
        text.resize ((size_t) info.st_size + 1);
        size_t filled = 0;

        for (;;)
        {
            if (filled == text.size())
            {
                if ((int64_t) text.size() > maxFileBytes)
                    return ReadResult::tooLarge;

                text.resize (std::min<size_t> (text.size() * 2, (size_t) maxFileBytes + 1));
            }

            const auto got = ::read (descriptor.fd, text.data() + filled, text.size() - filled);

            if (got < 0)
            {
                if (errno == EINTR)
                    continue;

                return ReadResult::unreadable;
            }

            if (got == 0)
                break;

            filled += (size_t) got;
        }

        if ((int64_t) filled > maxFileBytes)
            return ReadResult::tooLarge;

        text.resize (filled);
        return ReadResult::read;
    }

    std::unique_ptr<juce::XmlElement> read (const juce::File& file)
    {
        const std::string path = file.getFullPathName().toStdString();
        struct stat info {};

        // A known-bad version is refused before its text is even read again.
        if (! path.empty() && ::stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode) && knownToFail (path, versionOf (info)))
            return nullptr;

        std::vector<char> text;

        if (readRegularFile (file, maxBytes, text, &info) != ReadResult::read)
            return nullptr;

        parseCount.fetch_add (1, std::memory_order_relaxed);
        auto document = StateXmlReader::parse (text.data(), text.size());
        remember (path, versionOf (info), document == nullptr);
        return document;
    }

    uint64_t getParseCount() noexcept
    {
        return parseCount.load (std::memory_order_relaxed);
    }
}
