#include "core/parameters/SettingsFileReader.h"

#include "core/text/StateXmlReader.h"

#include <atomic>
#include <cerrno>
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
            // Seconds and nanoseconds apart: in nanoseconds a time past the
            // year 2262 (a clock set far ahead) overflows 64 bits.
            struct timespec modified;
            // Tools that put the modification time back after an in-place edit
            // (sync tools, some editors) cannot put this one back.
            struct timespec changed;

            static bool same (const struct timespec& a, const struct timespec& b) noexcept
            {
                return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
            }

            bool operator== (const Version& other) const noexcept
            {
                return device == other.device && inode == other.inode && size == other.size
                       && same (modified, other.modified) && same (changed, other.changed);
            }
        };

        Version versionOf (const struct stat& info) noexcept
        {
            return { info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim };
        }

        // One entry per path: the version last read and its document, null
        // when that version did not parse.
        struct Remembered
        {
            Version version;
            std::shared_ptr<const juce::XmlElement> document;
            // Of the text the document stands for: a file of another text that
            // came to have the same status (a reused inode, the same size, a
            // time within the file system's tick) is not taken for it by a
            // reader that has the text at hand.
            uint64_t textHash;
        };

        std::mutex memoryLock;
        std::map<std::string, Remembered> memory;
        std::atomic<uint64_t> parseCount { 0 };

        bool recall (const std::string& path, const Version& version, std::shared_ptr<const juce::XmlElement>& document,
                     const uint64_t* textHash = nullptr)
        {
            const std::lock_guard<std::mutex> scope (memoryLock);
            const auto found = memory.find (path);

            if (found == memory.end() || ! (found->second.version == version)
                || (textHash != nullptr && found->second.textHash != *textHash))
                return false;

            document = found->second.document;
            return true;
        }

        void remember (const std::string& path, const Version& version, std::shared_ptr<const juce::XmlElement> document,
                       uint64_t textHash)
        {
            const std::lock_guard<std::mutex> scope (memoryLock);

            // Only a handful of files are ever read; the bound is a guard.
            if (memory.size() > 64)
                memory.clear();

            memory[path] = { version, std::move (document), textHash };
        }

        struct FileDescriptor
        {
            explicit FileDescriptor (int d) :
                fd (d) {}
            ~FileDescriptor()
            {
                if (fd >= 0) ::close (fd);
            }
            int fd;
        };
    }

    uint64_t hashOf (const char* text, size_t numBytes) noexcept
    {
        // FNV-1a, 64 bits: fast, and only ever compared with itself.
        uint64_t hash = 14695981039346656037ull;

        for (size_t i = 0; i < numBytes; ++i)
            hash = (hash ^ (uint8_t) text[i]) * 1099511628211ull;

        return hash;
    }

    ReadResult readRegularFile (const juce::File& file, int64_t maxFileBytes, std::vector<char>& text, struct stat* identity)
    {
        text.clear();
        const std::string path = file.getFullPathName().toStdString();
        struct stat info
        {
        };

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

    std::shared_ptr<const juce::XmlElement> readShared (const juce::File& file)
    {
        const std::string path = file.getFullPathName().toStdString();
        struct stat info
        {
        };
        std::shared_ptr<const juce::XmlElement> document;

        // A known version is answered before its text is even read again.
        if (! path.empty() && ::stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode)
            && recall (path, versionOf (info), document))
            return document;

        std::vector<char> text;
        return readSharedWithText (file, text);
    }

    std::shared_ptr<const juce::XmlElement> readForWriting (const juce::File& file)
    {
        std::vector<char> text;
        return readSharedWithText (file, text);
    }

    std::shared_ptr<const juce::XmlElement> readSharedWithText (const juce::File& file, std::vector<char>& text)
    {
        const std::string path = file.getFullPathName().toStdString();
        struct stat info
        {
        };
        std::shared_ptr<const juce::XmlElement> document;

        if (readRegularFile (file, maxBytes, text, &info) != ReadResult::read)
            return nullptr;

        const auto hash = hashOf (text.data(), text.size());

        if (recall (path, versionOf (info), document, &hash))
            return document;

        parseCount.fetch_add (1, std::memory_order_relaxed);
        document = StateXmlReader::parse (text.data(), text.size());
        remember (path, versionOf (info), document, hash);
        return document;
    }

    std::unique_ptr<juce::XmlElement> read (const juce::File& file)
    {
        const auto document = readShared (file);
        return document != nullptr ? std::make_unique<juce::XmlElement> (*document) : nullptr;
    }

    void rememberWritten (const juce::File& file, std::shared_ptr<const juce::XmlElement> document,
                          const struct stat& identity, const char* text, size_t numBytes)
    {
        const std::string path = file.getFullPathName().toStdString();

        if (document != nullptr && ! path.empty() && S_ISREG (identity.st_mode))
            remember (path, versionOf (identity), std::move (document), hashOf (text, numBytes));
    }

    bool isUnchangedSince (const juce::File& file, const std::shared_ptr<const juce::XmlElement>& document)
    {
        const std::string path = file.getFullPathName().toStdString();
        struct stat info
        {
        };

        if (::stat (path.c_str(), &info) != 0)
            return document == nullptr && errno == ENOENT;

        // A file that was never parsed (too large, say) has nothing to compare.
        std::shared_ptr<const juce::XmlElement> remembered;

        if (! S_ISREG (info.st_mode) || ! recall (path, versionOf (info), remembered))
            return document == nullptr && S_ISREG (info.st_mode);

        return remembered == document;
    }

    uint64_t getParseCount() noexcept
    {
        return parseCount.load (std::memory_order_relaxed);
    }
}
