#include "core/parameters/SettingsFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace SettingsFile
{
    namespace
    {
        // Long enough for a queue of saves of a multi-megabyte file in other
        // processes; a process that hangs while holding the lock must not
        // freeze this one for good.
        constexpr int lockWaitMs = 30000;

        // The lock file of a path, beside the file the path finally names, so
        // two links to one file share it.
        juce::File lockFileFor (const juce::File& file)
        {
            juce::File target;

            if (! resolveWriteTarget (file, target))
                target = file;

            return target.getSiblingFile ("." + target.getFileName() + ".lock");
        }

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
        : key (lockFileFor (file).getFullPathName().toStdString())
    {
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
        struct stat info {};

        if (::lstat (path.c_str(), &info) != 0)
        {
            // Nothing there yet: the write creates the file.
            target = file;
            return errno == ENOENT;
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
