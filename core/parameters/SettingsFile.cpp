#include "core/parameters/SettingsFile.h"

#include "core/parameters/DataFolder.h"
#include "core/parameters/SettingsFilePatch.h"
#include "core/parameters/SettingsFileReader.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace SettingsFile
{
    namespace
    {
        // Long enough for a queue of saves of a multi-megabyte file in other
        // processes; a process that hangs while holding the lock must not
        // freeze this one for good.
        constexpr int lockWaitMs = 30000;

        // flock excludes separate open descriptions even within one process,
        // so other threads wait like other processes; a thread that already
        // holds a file's lock only counts up.
        struct Held
        {
            int fd = -1;
            int depth = 0;
        };

        thread_local std::map<std::string, Held> heldByThisThread;

        std::mutex noticesLock;
        std::set<juce::String> noticeKeys;
        juce::StringArray pendingNotices;
    }

    ScopedLock::ScopedLock (const juce::File& file)
    {
        juce::File target;

        // Such a path is never replaced: the instance keeps what it has in
        // memory, and the user learns why nothing is saved.
        if (! resolveWriteTarget (file, target))
        {
            postNotice ("refused " + file.getFullPathName(),
                        "\"" + file.getFileName() + "\" in \"" + file.getParentDirectory().getFullPathName()
                            + "\" is a broken link or a folder, not a file. It was left as it is, so settings and presets "
                              "changed now are kept only until this session ends.");
            return;
        }

        // Beside the file the path finally names, so two links to one file share it.
        key = target.getSiblingFile ("." + target.getFileName() + ".lock").getFullPathName().toStdString();
        auto& entry = heldByThisThread[key];

        if (entry.depth > 0)
        {
            ++entry.depth;
            held = true;
            return;
        }

        const int fd = ::open (key.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);

        if (fd < 0)
        {
            heldByThisThread.erase (key);
            return;
        }

        // Polled, not a blocking flock: the wait must be able to end.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) lockWaitMs;
        int pauseMs = 1;

        while (::flock (fd, LOCK_EX | LOCK_NB) != 0)
        {
            if ((errno != EWOULDBLOCK && errno != EINTR) || juce::Time::getMillisecondCounter() > deadline)
            {
                ::close (fd);
                heldByThisThread.erase (key);
                return;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs));
            pauseMs = juce::jmin (pauseMs * 2, 8);
        }

        entry.fd = fd;
        entry.depth = 1;
        held = true;
    }

    ScopedLock::~ScopedLock()
    {
        if (! held)
            return;

        auto& entry = heldByThisThread[key];

        if (--entry.depth > 0)
            return;

        // Closing the descriptor releases the lock. The lock file stays: removing
        // it would let a waiter lock a file that no longer has the name.
        ::close (entry.fd);
        heldByThisThread.erase (key);
    }

    bool resolveWriteTarget (const juce::File& file, juce::File& target)
    {
        const auto path = file.getFullPathName().toStdString();
        struct stat info
        {
        };

        if (::lstat (path.c_str(), &info) != 0)
        {
            // Nothing there yet, or nothing that can be looked at (a folder
            // without access): the write creates the file or fails on its own.
            target = file;
            return true;
        }

        if (S_ISREG (info.st_mode))
        {
            target = file;
            return true;
        }

        if (! S_ISLNK (info.st_mode))
            return false;

        // realpath fails for a dangling link and for a loop.
        char resolved[PATH_MAX];

        if (::realpath (path.c_str(), resolved) == nullptr || ::stat (resolved, &info) != 0 || ! S_ISREG (info.st_mode))
            return false;

        target = juce::File (juce::String::fromUTF8 (resolved));
        return true;
    }

    bool writeDocument (std::shared_ptr<const juce::XmlElement> changed,
                        const std::shared_ptr<const juce::XmlElement>& original, const juce::File& file)
    {
        if (changed == nullptr)
            return false;

        std::optional<std::string> patched;
        std::vector<char> text;

        if (original != nullptr && SettingsFileReader::readSharedWithText (file, text) == original)
            patched = SettingsFilePatch::patch ({ text.data(), text.size() }, *original, *changed);

        const bool written = patched.has_value()
                                 ? writeFileAtomically (file, [&patched] (juce::OutputStream& out)
                                                        { return out.write (patched->data(), patched->size()); })
                                 : writeXmlFileAtomically (*changed, file);

        if (written)
            SettingsFileReader::rememberWritten (file, std::move (changed));

        return written;
    }

    void postNotice (const juce::String& key, const juce::String& message)
    {
        const std::lock_guard<std::mutex> scope (noticesLock);

        if (noticeKeys.insert (key).second)
            pendingNotices.add (message);
    }

    juce::StringArray takeNotices()
    {
        const std::lock_guard<std::mutex> scope (noticesLock);
        juce::StringArray taken;
        taken.swapWith (pendingNotices);
        return taken;
    }
}
