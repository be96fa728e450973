#include "core/parameters/SettingsFile.h"

#include "core/parameters/DataFolder.h"
#include "core/parameters/SettingsFilePatch.h"
#include "core/parameters/SettingsFileReader.h"

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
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
        // flock excludes separate open descriptions even within one process,
        // so other threads wait like other processes; a thread that already
        // holds a file's lock only counts up.
        struct Held
        {
            int fd = -1;
            int depth = 0;
            // Another save replaced the file after it was read under this lock
            // (which then no longer excluded it: its lock file was deleted
            // or replaced meanwhile): the write was dropped, the save starts over.
            bool raced = false;
        };

        thread_local std::map<std::string, Held> heldByThisThread;

        std::mutex noticesLock;
        std::set<juce::String> noticeKeys;
        juce::StringArray pendingNotices;

        juce::String describeError (int error) { return juce::String::fromUTF8 (std::strerror (error)); }

        juce::String quotedPath (const std::string& path) { return "\"" + juce::String::fromUTF8 (path.c_str()) + "\""; }

        bool sameFile (const struct stat& a, const struct stat& b) noexcept
        {
            return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
        }

        // True when the lock file held through fd is no longer the file at path.
        bool isLockBroken (const std::string& path, int fd)
        {
            struct stat locked
            {
            }, named {};

            return ::fstat (fd, &locked) != 0 || ::lstat (path.c_str(), &named) != 0 || ! sameFile (locked, named);
        }

        // The lock file is opened without following a link (a link there could
        // make this process create files anywhere), read-only when it may not
        // be written (flock needs no more: a lock file left owned by another
        // user still works), and only ever used when it is a plain file.
        int openLockFile (const std::string& path, juce::String& reason)
        {
            constexpr int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
            int fd = ::open (path.c_str(), O_RDWR | O_CREAT | flags, 0644);

            if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == EISDIR))
                fd = ::open (path.c_str(), O_RDONLY | flags);

            if (fd < 0)
            {
                const int error = errno;
                reason = error == ELOOP ? "its lock file " + quotedPath (path) + " is a link, not a plain file"
                                        : "its lock file " + quotedPath (path) + " could not be opened ("
                                              + describeError (error) + ")";
                return -1;
            }

            struct stat info
            {
            };

            if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
            {
                ::close (fd);
                reason = "its lock file " + quotedPath (path) + " is not a plain file";
                return -1;
            }

            return fd;
        }

        // Hidden temporary files of this file's own naming (".<name>_temp<hex>.<ext>",
        // as juce::TemporaryFile makes them) that a save killed half-way left
        // behind. Only called with the file's lock held, when no save of it can
        // be writing one.
        void removeLeftoverTemporaries (const juce::File& target)
        {
            const auto prefix = "." + target.getFileNameWithoutExtension() + "_temp";
            const auto extension = target.getFileExtension();

            for (const auto& entry : juce::RangedDirectoryIterator (target.getParentDirectory(), false,
                                                                    prefix + "*" + extension, juce::File::findFiles))
            {
                const auto name = entry.getFile().getFileName();
                const auto middle = name.substring (prefix.length(), name.length() - extension.length());

                if (middle.isEmpty() || middle.length() > 8 || ! middle.containsOnly ("0123456789abcdef"))
                    continue;

                struct stat info
                {
                };

                if (::lstat (entry.getFile().getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode))
                    entry.getFile().deleteFile();
            }
        }

        //==============================================================================
        enum class Run
        {
            saved,
            failed,
            busy
        };

        // Runs one save under its lock; a save whose lock file was pulled from
        // under it starts over, with the lock taken again.
        Run runLocked (const Save& job, int waitMs, juce::String& reason)
        {
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) waitMs;

            for (;;)
            {
                const ScopedLock lock (job.file, waitMs);

                if (! lock.isHeld())
                {
                    reason = lock.getReason();
                    return lock.wasBusy() ? Run::busy : Run::failed;
                }

                const auto key = getLockFile (job.file).getFullPathName().toStdString();
                heldByThisThread[key].raced = false;
                reason.clear();

                if (job.run (reason))
                    return Run::saved;

                if (! heldByThisThread[key].raced)
                    return Run::failed;

                if (juce::Time::getMillisecondCounter() > deadline)
                {
                    reason = "kept being replaced by other saves while it was saved";
                    return Run::busy;
                }
            }
        }

        void tellFailure (const Save& job, const juce::String& reason)
        {
            // Nothing to add when the target itself was refused: that notice
            // says already that nothing will be saved there.
            if (reason.isEmpty())
                return;

            static std::atomic<int> failures { 0 };
            postNotice ("failed " + juce::String (++failures),
                        job.failure + " in \"" + job.file.getFullPathName() + "\": " + reason + ".");
        }

        void finish (const Save& job, bool saved, const juce::String& reason)
        {
            if (! saved)
                tellFailure (job, reason);

            if (job.done)
                job.done (saved);
        }

        // Saves that could not run at once, run in the order they were asked
        // for on one thread of their own. Made on first use, so it ends (after
        // running what is queued) before the statics it uses.
        class Writer
        {
        public:
            ~Writer()
            {
                {
                    const std::lock_guard<std::mutex> scope (lock);
                    stopping = true;
                }

                wake.notify_all();

                if (thread.joinable())
                    thread.join();
            }

            // Adds job unless nothing is queued and mayRunNow; true when added.
            bool enqueueIfBusy (Save& job, bool mayRunNow)
            {
                const std::lock_guard<std::mutex> scope (lock);

                if (mayRunNow && unfinished == 0)
                    return false;

                add (std::move (job));
                return true;
            }

            bool isIdle()
            {
                const std::lock_guard<std::mutex> scope (lock);
                return unfinished == 0;
            }

            void waitUntilIdle()
            {
                std::unique_lock<std::mutex> scope (lock);
                idle.wait (scope, [this] { return unfinished == 0; });
            }

        private:
            void add (Save&& job)
            {

                jobs.push_back (std::move (job));
                ++unfinished;

                if (! thread.joinable())
                    thread = std::thread ([this] { run(); });

                wake.notify_one();
            }

            void run()
            {
                for (;;)
                {
                    std::optional<Save> job;

                    {
                        std::unique_lock<std::mutex> scope (lock);
                        wake.wait (scope, [this] { return stopping || ! jobs.empty(); });

                        if (jobs.empty())
                            return;

                        job.emplace (std::move (jobs.front()));
                        jobs.pop_front();
                    }

                    juce::String reason;
                    const auto result = runLocked (*job, lockWaitMs, reason);

                    if (result == Run::busy)
                        reason = "another program kept it locked for " + juce::String (lockWaitMs / 1000) + " seconds";

                    finish (*job, result == Run::saved, reason);

                    {
                        const std::lock_guard<std::mutex> scope (lock);
                        --unfinished;
                    }

                    idle.notify_all();
                }
            }

            std::mutex lock;
            std::condition_variable wake, idle;
            std::deque<Save> jobs;
            int unfinished = 0; // queued or running
            bool stopping = false;
            std::thread thread;
        };

        Writer& writer()
        {
            // Statics are destroyed in the reverse order of their making, and
            // the writer runs what is still queued when it goes: JUCE's string
            // pool, which every XML element uses, must be made before it.
            juce::StringPool::getGlobalPool();
            static Writer w;
            return w;
        }
    }

    //==============================================================================
    ScopedLock::ScopedLock (const juce::File& file, int waitMs)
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

        key = getLockFile (target).getFullPathName().toStdString();
        auto& entry = heldByThisThread[key];

        if (entry.depth > 0)
        {
            ++entry.depth;
            held = true;
            return;
        }

        // Polled, not a blocking flock: the wait must be able to end.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, waitMs);
        int pauseMs = 1;

        for (int attempt = 0;; ++attempt)
        {
            if (attempt > 0 && juce::Time::getMillisecondCounter() >= deadline + 1000)
            {
                reason = "its lock file kept being removed while the file was locked";
                break;
            }

            const int fd = openLockFile (key, reason);

            if (fd < 0)
                break;

            while (::flock (fd, LOCK_EX | LOCK_NB) != 0)
            {
                if (errno != EWOULDBLOCK && errno != EINTR)
                {
                    reason = "its lock file " + quotedPath (key) + " could not be locked (" + describeError (errno) + ")";
                    ::close (fd);
                    heldByThisThread.erase (key);
                    return;
                }

                if (juce::Time::getMillisecondCounter() >= deadline)
                {

                    busy = true;
                    reason = "another program kept it locked";
                    ::close (fd);
                    heldByThisThread.erase (key);
                    return;
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs));
                pauseMs = juce::jmin (pauseMs * 2, 8);
            }

            // A lock on a file that was deleted or replaced meanwhile excludes
            // nobody: whoever opens the path now gets another file.
            if (! isLockBroken (key, fd))
            {
                entry.fd = fd;
                entry.depth = 1;
                held = true;
                reason.clear();
                return;
            }

            ::close (fd);
        }

        heldByThisThread.erase (key);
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

    juce::File getLockFile (const juce::File& file)
    {
        juce::File target;

        if (! resolveWriteTarget (file, target))
            target = file;

        // Beside the file the path finally names, so two links to one file share it.
        return target.getSiblingFile ("." + target.getFileName() + ".lock");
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
        return writeDocument (std::move (changed), original, file, original);
    }

    bool writeDocument (std::shared_ptr<const juce::XmlElement> changed,
                        const std::shared_ptr<const juce::XmlElement>& original, const juce::File& file,
                        const std::shared_ptr<const juce::XmlElement>& read)
    {
        if (changed == nullptr)
            return false;

        // The lock keeps other saves out, but a lock file deleted while held
        // lets one in: the new version takes the file's place only when the
        // file is still the version this save read.
        const auto held = heldByThisThread.find (getLockFile (file).getFullPathName().toStdString());
        const bool lockIntact = held != heldByThisThread.end() && ! isLockBroken (held->first, held->second.fd);
        const auto markRaced = [&held]
        {
            if (held != heldByThisThread.end())
                held->second.raced = true;
        };

        // Only a holder whose lock still excludes every other save may take
        // a temporary file for a killed save's.
        juce::File target;

        if (lockIntact && resolveWriteTarget (file, target))
            removeLeftoverTemporaries (target);

        std::optional<std::string> patched;
        std::vector<char> text;

        if (original != nullptr && SettingsFileReader::readSharedWithText (file, text) == original)
            patched = SettingsFilePatch::patch ({ text.data(), text.size() }, *original, *changed);

        struct stat placed
        {
        };

        const auto unchanged = [&file, &read, &markRaced, &placed] (const juce::File& temporary)
        {
            if (::stat (temporary.getFullPathName().toRawUTF8(), &placed) != 0)
                return false;

            if (SettingsFileReader::isUnchangedSince (file, read))
                return true;

            markRaced();
            return false;
        };

        // The bytes are made first: the reader's memory keeps their hash.
        if (! patched.has_value())
        {
            juce::MemoryOutputStream whole;
            changed->writeTo (whole, getSettingsFileFormat());
            patched.emplace (static_cast<const char*> (whole.getData()), whole.getDataSize());
        }

        const bool written = writeFileAtomically (
            file, [&patched] (juce::OutputStream& out)
            { return out.write (patched->data(), patched->size()); },
            unchanged);

        // Remembered as this version only when no save let in meanwhile has
        // replaced it already.
        struct stat now
        {
        };

        if (written && ::stat (file.getFullPathName().toRawUTF8(), &now) == 0 && sameFile (now, placed))
            SettingsFileReader::rememberWritten (file, std::move (changed), now, patched->data(), patched->size());
        else if (held != heldByThisThread.end()
                 && (isLockBroken (held->first, held->second.fd) || ! SettingsFileReader::isUnchangedSince (file, read)))
            markRaced(); // a save let in meanwhile may have cleared this one's temporary file away

        return written;
    }

    //==============================================================================
    Outcome save (Save job)
    {
        if (writer().enqueueIfBusy (job, true))
            return Outcome::queued;

        juce::String reason;
        const auto result = runLocked (job, briefWaitMs, reason);

        // Another process holds the file: the background writer waits for it.
        if (result == Run::busy)
        {
            writer().enqueueIfBusy (job, false);
            return Outcome::queued;
        }

        finish (job, result == Run::saved, reason);
        return result == Run::saved ? Outcome::saved : Outcome::failed;
    }

    Outcome saveIfFree (const juce::File& file, const std::function<bool (juce::String& reason)>& run)
    {
        if (! writer().isIdle())
            return Outcome::queued;

        const ScopedLock lock (file, 0);

        if (! lock.isHeld())
        {
            if (! lock.wasBusy() && lock.getReason().isNotEmpty())
                postNotice ("lock " + getLockFile (file).getFullPathName(),
                            "Settings and presets cannot be saved in \"" + file.getFullPathName() + "\": "
                                + lock.getReason() + ". Changes are kept only until this session ends; remove or "
                                                     "repair the lock file to save them again.");
            return lock.wasBusy() ? Outcome::queued : Outcome::failed;
        }

        juce::String reason;
        return run (reason) ? Outcome::saved : Outcome::failed;
    }

    bool saveWaiting (const juce::File& file, const std::function<bool (juce::String& reason)>& run)
    {
        juce::String reason;
        return runLocked ({ file, {}, run, {} }, lockWaitMs, reason) == Run::saved;
    }

    void waitForQueuedSaves()
    {
        writer().waitUntilIdle();
    }

    //==============================================================================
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
