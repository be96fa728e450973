#include "core/parameters/SettingsFile.h"

#include "core/parameters/DataFolder.h"
#include "core/parameters/SettingsFilePatch.h"
#include "core/parameters/SettingsFileReader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <iterator>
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
            // (a writer that does not lock the folder, or a hand edit): the
            // write was dropped, the save starts over.
            bool raced = false;
        };

        thread_local std::map<std::string, Held> heldByThisThread;

        // The folders locked by this thread, by path: the settings files of
        // one folder share its lock.
        struct HeldFolder
        {
            int fd = -1;
            int depth = 0;
        };

        thread_local std::map<std::string, HeldFolder> foldersHeldByThisThread;

        // The saves of one file that go in together: their changes are noted
        // here by writeDocument and written once after the last of them.
        struct Batch
        {
            std::string path;
            bool wrote = false;
            std::shared_ptr<const juce::XmlElement> pending, original, read;

            // The file as the group first read it, kept so that neither a
            // later save of the group nor the write reads a large file again.
            bool readFile = false, missing = false;
            std::shared_ptr<const juce::XmlElement> fileDocument;
            std::vector<char> fileText;
        };

        thread_local Batch* currentBatch = nullptr;

        Batch* batchFor (const juce::File& file)
        {
            return currentBatch != nullptr && currentBatch->path == file.getFullPathName().toStdString() ? currentBatch
                                                                                                       : nullptr;
        }

        std::mutex noticesLock;
        std::set<juce::String> noticeKeys;
        juce::StringArray pendingNotices;

        juce::String describeError (int error) { return juce::String::fromUTF8 (std::strerror (error)); }

        juce::String quotedPath (const std::string& path) { return "\"" + juce::String::fromUTF8 (path.c_str()) + "\""; }

        bool sameFile (const struct stat& a, const struct stat& b) noexcept
        {
            return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
        }

        // True when the file held through fd is no longer the one at path.
        bool isLockBroken (const std::string& path, int fd)
        {
            struct stat locked
            {
            }, named {};

            return ::fstat (fd, &locked) != 0 || ::lstat (path.c_str(), &named) != 0 || ! sameFile (locked, named);
        }

        bool timeIsUp (juce::uint32 deadline) noexcept
        {
            // Wrap-safe: the millisecond counter turns over every 49 days.
            return (juce::int32) (juce::Time::getMillisecondCounter() - deadline) >= 0;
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

        enum class Wait
        {
            locked,
            busy,
            failed
        };

        // Polled, not a blocking flock: the wait must be able to end.
        Wait lockPolled (int fd, juce::uint32 deadline)
        {
            int pauseMs = 1;

            while (::flock (fd, LOCK_EX | LOCK_NB) != 0)
            {
                if (errno != EWOULDBLOCK && errno != EINTR)
                    return Wait::failed;

                if (timeIsUp (deadline))
                    return Wait::busy;

                std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs));
                pauseMs = juce::jmin (pauseMs * 2, 8);
            }

            return Wait::locked;
        }

        // The folder's own lock, taken after the lock file's: a lock file
        // deleted while held lets a second writer past it, never past this.
        Wait lockFolder (const std::string& folder, juce::uint32 deadline, juce::String& reason)
        {
            auto& entry = foldersHeldByThisThread[folder];

            if (entry.depth > 0)
            {
                ++entry.depth;
                return Wait::locked;
            }

            for (int attempt = 0;; ++attempt)
            {
                const int fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

                if (fd < 0)
                {
                    reason = "its folder " + quotedPath (folder) + " could not be opened (" + describeError (errno) + ")";
                    break;
                }

                const auto waited = lockPolled (fd, deadline);

                if (waited != Wait::locked)
                {
                    if (waited == Wait::failed)
                        reason = "its folder " + quotedPath (folder) + " could not be locked (" + describeError (errno) + ")";
                    else
                        reason = "another program kept it locked";

                    ::close (fd);
                    foldersHeldByThisThread.erase (folder);
                    return waited;
                }

                // A folder moved away meanwhile (a local data import) is no
                // longer where the file is written.
                struct stat locked
                {
                }, named {};

                if (::fstat (fd, &locked) == 0 && ::stat (folder.c_str(), &named) == 0 && sameFile (locked, named))
                {
                    entry.fd = fd;
                    entry.depth = 1;
                    return Wait::locked;
                }

                ::close (fd);

                if (attempt > 0 && timeIsUp (deadline + 1000))
                {
                    reason = "its folder kept being replaced while the file was locked";
                    break;
                }
            }

            foldersHeldByThisThread.erase (folder);
            return Wait::failed;
        }

        void unlockFolder (const std::string& folder)
        {
            auto& entry = foldersHeldByThisThread[folder];

            if (--entry.depth > 0)
                return;

            ::close (entry.fd);
            foldersHeldByThisThread.erase (folder);
        }

        // Hidden temporary files of this file's own naming (".<name>_temp<hex>.<ext>",
        // as writeFileAtomically and juce::TemporaryFile make them) that a save
        // killed half-way left behind. A writer holds a lock on its temporary
        // until it is in place, so one that can be locked here is nobody's.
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

                const auto path = entry.getFile().getFullPathName().toStdString();
                const int fd = ::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

                if (fd < 0)
                    continue;

                struct stat info
                {
                };

                if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && ::flock (fd, LOCK_EX | LOCK_NB) == 0
                    && ! isLockBroken (path, fd))
                    ::unlink (path.c_str());

                ::close (fd);
            }
        }

        // Puts changed in file's place (see writeDocument); why tells a failure.
        // known, when given, is what the file held when it was last read under
        // this lock (its document and text).
        bool writeNow (std::shared_ptr<const juce::XmlElement> changed, const std::shared_ptr<const juce::XmlElement>& original,
                       const juce::File& file, const std::shared_ptr<const juce::XmlElement>& read, juce::String& why,
                       const Batch* known = nullptr)
        {
            if (changed == nullptr)
            {
                why = "it could not be written";
                return false;
            }

            const auto held = heldByThisThread.find (getLockFile (file).getFullPathName().toStdString());
            const auto markRaced = [&held]
            {
                if (held != heldByThisThread.end())
                    held->second.raced = true;
            };

            juce::File target;

            if (held != heldByThisThread.end() && resolveWriteTarget (file, target))
                removeLeftoverTemporaries (target);

            std::optional<std::string> patched;

            if (original != nullptr && known != nullptr && known->fileDocument == original)
            {
                patched = SettingsFilePatch::patch ({ known->fileText.data(), known->fileText.size() }, *original, *changed);
            }
            else if (original != nullptr)
            {
                std::vector<char> text;

                if (SettingsFileReader::readSharedWithText (file, text) == original)
                    patched = SettingsFilePatch::patch ({ text.data(), text.size() }, *original, *changed);
            }

            struct stat placed
            {
            };

            // The lock keeps other saves out, but a writer that does not lock
            // the folder (an older version beside this one) or a hand edit may
            // still come in between: the new version takes the file's place
            // only when the file is still the version this save read.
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

            bool written = false;

            {
                const juce::ScopedLock placing (getPlacementLock());
                written = writeFileAtomically (
                    file, [&patched] (juce::OutputStream& out)
                    { return out.write (patched->data(), patched->size()); },
                    unchanged, &why);
            }

            // Remembered as this version only when no save let in meanwhile has
            // replaced it already.
            struct stat now
            {
            };

            if (written && ::stat (file.getFullPathName().toRawUTF8(), &now) == 0 && sameFile (now, placed))
                SettingsFileReader::rememberWritten (file, std::move (changed), now, patched->data(), patched->size());

            return written;
        }

        //==============================================================================
        enum class Run
        {
            saved, // each save's own outcome is in its entry of ok
            failed,
            busy
        };

        // Runs the saves of one file (all of jobs name it) in one hold of its
        // lock: each makes its change on what the ones before it made, and the
        // result is written once. A group whose file another writer replaced
        // meanwhile starts over, with the lock taken again.
        Run runGroup (const std::vector<Save>& jobs, int waitMs, std::vector<bool>& ok, std::vector<juce::String>& reasons,
                      juce::String& reason)
        {
            const auto& file = jobs.front().file;
            const auto raceDeadline = juce::Time::getMillisecondCounter() + 10000;
            ok.assign (jobs.size(), false);
            reasons.assign (jobs.size(), {});

            for (;;)
            {
                const ScopedLock lock (file, waitMs);

                if (! lock.isHeld())
                {
                    reason = lock.getReason();
                    return lock.wasBusy() ? Run::busy : Run::failed;
                }

                const auto key = getLockFile (file).getFullPathName().toStdString();
                heldByThisThread[key].raced = false;
                reason.clear();

                Batch batch;
                batch.path = file.getFullPathName().toStdString();

                {
                    currentBatch = &batch;

                    for (size_t i = 0; i < jobs.size(); ++i)
                    {
                        reasons[i].clear();
                        ok[i] = jobs[i].run (reasons[i]);
                    }

                    currentBatch = nullptr;
                }

                if (! batch.wrote || writeNow (batch.pending, batch.original, file, batch.read, reason, &batch))
                    return Run::saved;

                if (! heldByThisThread[key].raced)
                {
                    // Nothing reached the file: no save that changed it is in.
                    for (size_t i = 0; i < jobs.size(); ++i)
                        if (ok[i])
                            reasons[i] = reason;

                    std::fill (ok.begin(), ok.end(), false);
                    return Run::saved;
                }

                if (timeIsUp (raceDeadline))
                {
                    reason = "kept being replaced by other saves while it was saved";
                    return Run::busy;
                }
            }
        }

        void tellFailure (const Save& job, const juce::String& reason)
        {
            // Nothing to add when the target itself was refused: that notice
            // says already that nothing will be saved there. Tools that wait
            // for their saves are told by the result.
            if (reason.isEmpty() || job.failure.isEmpty())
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

        juce::File folderOf (const juce::File& file)
        {
            juce::File target;
            return resolveWriteTarget (file, target) ? target.getParentDirectory() : file.getParentDirectory();
        }

        juce::String keptPrefix (const juce::File& file)
        {
            juce::File target;

            if (! resolveWriteTarget (file, target))
                target = file;

            return "." + target.getFileName() + ".kept-";
        }

        // Saves that could not go in before the end: written beside their
        // file under a name of their own, so that any number of processes
        // ending at once need no lock for it.
        void keepForLater (std::vector<Save>& group)
        {
            juce::XmlElement kept ("keptSaves");

            for (const auto& job : group)
            {
                if (job.record == nullptr)
                    continue;

                auto* entry = kept.createNewChildElement ("save");
                entry->setAttribute ("failure", job.failure);
                entry->addChildElement (new juce::XmlElement (*job.record));
            }

            juce::String why;
            const auto name = keptPrefix (group.front().file)
                              + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
            const bool keptOnDisk = kept.getNumChildElements() > 0
                                    && writeXmlFileAtomically (kept, folderOf (group.front().file).getChildFile (name), {}, &why);

            for (auto& job : group)
            {
                if (job.record == nullptr || ! keptOnDisk)
                    tellFailure (job, "another program kept it locked until this program ended"
                                          + juce::String (job.record != nullptr ? ", and it could not be kept beside it (" + why + ")" : ""));

                if (job.done)
                    job.done (false);
            }
        }

        // Saves that could not run at once, run on one thread of their own:
        // those of one file together, in the order they were asked for. Made
        // on first use, so it ends (after finishing what is queued) before the
        // statics it uses.
        class Writer
        {
        public:
            ~Writer()
            {
                finishQueued (exitWaitMs);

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

            void finishQueued (int boundMs)
            {
                {
                    const std::lock_guard<std::mutex> scope (lock);

                    if (unfinished == 0)
                        return;

                    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) boundMs;

                    if (endings++ == 0 || (juce::int32) (end - endBy) < 0)
                        endBy = end;
                }

                waitUntilIdle();

                const std::lock_guard<std::mutex> scope (lock);
                --endings;
            }

        private:
            // How long one try waits for another process before the writer
            // looks at its queue again (new saves to take along, other files,
            // the end of the process).
            static constexpr int tryMs = 250;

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
                    std::vector<Save> group;
                    int waitMs = tryMs;

                    {
                        std::unique_lock<std::mutex> scope (lock);
                        wake.wait (scope, [this] { return stopping || ! jobs.empty(); });

                        if (jobs.empty())
                            return;

                        const auto path = jobs.front().file.getFullPathName();

                        for (auto it = jobs.begin(); it != jobs.end();)
                        {
                            if (it->file.getFullPathName() == path)
                            {
                                group.push_back (std::move (*it));
                                it = jobs.erase (it);
                            }
                            else
                            {
                                ++it;
                            }
                        }

                        if (endings > 0)
                            waitMs = juce::jlimit (0, tryMs, (int) (juce::int32) (endBy - juce::Time::getMillisecondCounter()));
                    }

                    std::vector<bool> ok;
                    std::vector<juce::String> reasons;
                    juce::String reason;
                    const auto result = runGroup (group, waitMs, ok, reasons, reason);

                    if (result == Run::busy)
                    {
                        std::unique_lock<std::mutex> scope (lock);

                        if (endings == 0 || ! timeIsUp (endBy))
                        {
                            // Behind the saves of other files, ahead of later ones of its own.
                            jobs.insert (jobs.end(), std::make_move_iterator (group.begin()), std::make_move_iterator (group.end()));
                            continue;
                        }

                        scope.unlock();
                        keepForLater (group);
                    }
                    else
                    {
                        for (size_t i = 0; i < group.size(); ++i)
                            finish (group[i], result == Run::saved && ok[i], result == Run::saved ? reasons[i] : reason);
                    }

                    {
                        const std::lock_guard<std::mutex> scope (lock);
                        unfinished -= (int) group.size();
                    }

                    idle.notify_all();
                }
            }

            std::mutex lock;
            std::condition_variable wake, idle;
            std::deque<Save> jobs;
            int unfinished = 0; // queued or running
            int endings = 0;    // finishQueued calls under way
            juce::uint32 endBy = 0;
            bool stopping = false;
            std::thread thread;
        };

        Writer& writer()
        {
            // Statics are destroyed in the reverse order of their making, and
            // the writer finishes what is still queued when it goes: JUCE's
            // string pool, which every XML element uses, and the placement lock
            // must be made before it.
            juce::StringPool::getGlobalPool();
            getPlacementLock();
            static Writer w;
            return w;
        }

        // Runs job on this thread, waiting at most briefWaitMs for another
        // process: whether it was saved (why not in reason), or nothing when
        // that lock stayed busy and the job went to the background writer.
        std::optional<bool> runBriefly (Save& job, juce::String& reason)
        {
            std::vector<Save> group;
            group.push_back (std::move (job));
            std::vector<bool> ok;
            std::vector<juce::String> reasons;
            const auto result = runGroup (group, briefWaitMs, ok, reasons, reason);

            if (result == Run::busy)
            {
                writer().enqueueIfBusy (group.front(), false);
                return std::nullopt;
            }

            job = std::move (group.front());

            if (result == Run::saved)
                reason = reasons.front();

            return result == Run::saved && ok.front();
        }

        //==============================================================================
        // What is known of one kept file being taken in.
        struct TakeIn
        {
            juce::File kept, file;
            int remaining = 0, count = 0;
            bool allSaved = true;
        };

        void tookIn (TakeIn& progress, bool saved)
        {
            progress.allSaved = progress.allSaved && saved;

            if (--progress.remaining > 0 || ! progress.allSaved)
                return;

            progress.kept.deleteFile();
            postNotice ("took in " + progress.kept.getFullPathName(),
                        juce::String (progress.count) + (progress.count == 1 ? " change" : " changes")
                            + " saved just before a program closed could not be written to \""
                            + progress.file.getFullPathName() + "\" then, because another program held it. "
                            + (progress.count == 1 ? "It was" : "They were") + " kept beside it and "
                            + (progress.count == 1 ? "has" : "have") + " been written into it now.");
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

        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, waitMs);

        for (int attempt = 0;; ++attempt)
        {
            if (attempt > 0 && timeIsUp (deadline + 1000))
            {
                reason = "its lock file kept being removed while the file was locked";
                break;
            }

            const int fd = openLockFile (key, reason);

            if (fd < 0)
                break;

            const auto waited = lockPolled (fd, deadline);

            if (waited != Wait::locked)
            {
                busy = waited == Wait::busy;
                reason = busy ? "another program kept it locked"
                              : "its lock file " + quotedPath (key) + " could not be locked (" + describeError (errno) + ")";
                ::close (fd);
                heldByThisThread.erase (key);
                return;
            }

            // A lock on a file that was deleted or replaced meanwhile excludes
            // nobody: whoever opens the path now gets another file.
            if (isLockBroken (key, fd))
            {
                ::close (fd);
                continue;
            }

            folderKey = target.getParentDirectory().getFullPathName().toStdString();
            const auto folderWait = lockFolder (folderKey, deadline, reason);

            if (folderWait != Wait::locked)
            {
                busy = folderWait == Wait::busy;
                ::close (fd);
                heldByThisThread.erase (key);
                return;
            }

            entry.fd = fd;
            entry.depth = 1;
            held = true;
            reason.clear();
            return;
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

        unlockFolder (folderKey);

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

    std::shared_ptr<const juce::XmlElement> readForWriting (const juce::File& file, bool& missing)
    {
        auto* batch = batchFor (file);

        if (batch != nullptr && batch->wrote)
        {
            missing = false;
            return batch->pending;
        }

        if (batch != nullptr && batch->readFile)
        {
            missing = batch->missing;
            return batch->fileDocument;
        }

        struct stat info
        {
        };

        missing = ::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 && errno == ENOENT;

        if (batch == nullptr)
            return missing ? nullptr : SettingsFileReader::readForWriting (file);

        batch->readFile = true;
        batch->missing = missing;

        if (! missing)
            batch->fileDocument = SettingsFileReader::readSharedWithText (file, batch->fileText);

        return batch->fileDocument;
    }

    bool writesLater (const juce::File& file)
    {
        return batchFor (file) != nullptr;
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

        if (auto* batch = batchFor (file))
        {
            // The file is written from what the first change started from.
            if (! batch->wrote)
            {
                batch->original = original;
                batch->read = read;
                batch->wrote = true;
            }

            batch->pending = std::move (changed);
            return true;
        }

        juce::String ignored;
        return writeNow (std::move (changed), original, file, read, ignored);
    }

    //==============================================================================
    Outcome save (Save job)
    {
        if (writer().enqueueIfBusy (job, true))
            return Outcome::queued;

        juce::String reason;
        const auto saved = runBriefly (job, reason);

        if (! saved.has_value())
            return Outcome::queued;

        finish (job, *saved, reason);
        return *saved ? Outcome::saved : Outcome::failed;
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

    bool saveWaiting (const juce::File& file, const std::function<bool (juce::String& reason)>& run,
                      std::shared_ptr<const juce::XmlElement> record)
    {
        std::mutex doneLock;
        std::condition_variable doneSignal;
        std::optional<bool> result;

        Save job { file, {}, run, [&] (bool saved)
                   {
                       const std::lock_guard<std::mutex> scope (doneLock);
                       result = saved;
                       doneSignal.notify_all();
                   },
                   std::move (record) };

        // Run here when nothing is queued; otherwise it goes in with the rest.
        if (! writer().enqueueIfBusy (job, true))
        {
            juce::String reason;

            if (const auto saved = runBriefly (job, reason))
                return *saved;
        }

        std::unique_lock<std::mutex> scope (doneLock);
        doneSignal.wait (scope, [&result] { return result.has_value(); });
        return *result;
    }

    void waitForQueuedSaves()
    {
        writer().waitUntilIdle();
    }

    void finishQueuedSaves()
    {
        writer().finishQueued (exitWaitMs);
    }

    void takeInKeptSaves (const juce::File& file, const Replay& replay)
    {
        static std::mutex takenLock;
        static std::set<std::string> taken;

        const auto prefix = keptPrefix (file);

        for (const auto& entry : juce::RangedDirectoryIterator (folderOf (file), false, prefix + "*", juce::File::findFiles))
        {
            const auto kept = entry.getFile();

            if (kept.getFileName().length() <= prefix.length() || kept.isSymbolicLink())
                continue;

            {
                const std::lock_guard<std::mutex> scope (takenLock);

                if (! taken.insert (kept.getFullPathName().toStdString()).second)
                    continue;
            }

            const auto document = SettingsFileReader::readShared (kept);

            if (document == nullptr || ! document->hasTagName ("keptSaves"))
                continue;

            auto progress = std::make_shared<TakeIn>();
            progress->kept = kept;
            progress->file = file;

            std::vector<Save> saves;

            for (const auto* save : document->getChildWithTagNameIterator ("save"))
            {
                const auto* change = save->getFirstChildElement();

                if (change == nullptr)
                    continue;

                std::shared_ptr<const juce::XmlElement> record (new juce::XmlElement (*change));
                saves.push_back ({ file, save->getStringAttribute ("failure"),
                                   [replay, file, record] (juce::String& reason)
                                   { return replay (file, *record, reason); },
                                   [progress] (bool saved)
                                   { tookIn (*progress, saved); },
                                   record });
            }

            progress->remaining = progress->count = (int) saves.size();

            if (saves.empty())
                kept.deleteFile();

            for (auto& save : saves)
                writer().enqueueIfBusy (save, false);
        }
    }

    juce::CriticalSection& getPlacementLock()
    {
        static juce::CriticalSection placementLock;
        return placementLock;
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
