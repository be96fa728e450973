#include "core/parameters/SettingsFile.h"
#include "core/parameters/SettingsFileQueue.h"

#include "core/parameters/DataFolder.h"
#include "core/parameters/SettingsFilePatch.h"
#include "core/parameters/SettingsFileReader.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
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
            const int first = errno;

            if (fd < 0 && (first == EACCES || first == EPERM || first == EROFS || first == EISDIR))
                fd = ::open (path.c_str(), O_RDONLY | flags);

            if (fd < 0)
            {
                // The retry only says what the first try's cause left behind
                // (a lock file that could not be made is not there).
                const int error = errno == ENOENT ? first : errno;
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

        bool isHex (const juce::String& text, int maxLength)
        {
            return text.isNotEmpty() && text.length() <= maxLength && text.containsOnly ("0123456789abcdef");
        }

        // A temporary of target's own (".<name>_temp<hex>.<ext>"), or of one of
        // its kept files (".<kept name>_temp<hex>.kept-<hex>", the kept name
        // being ".<file name>.kept-<hex>").
        bool isLeftoverName (const juce::String& name, const juce::File& target)
        {
            const auto prefix = "." + target.getFileNameWithoutExtension() + "_temp";
            const auto extension = target.getFileExtension();

            if (name.startsWith (prefix) && name.endsWith (extension)
                && isHex (name.substring (prefix.length(), name.length() - extension.length()), 8))
                return true;

            const auto keptPrefix = ".." + target.getFileName() + "_temp";
            const auto middle = name.fromFirstOccurrenceOf (keptPrefix, false, false);

            // The moments file's (".<file name>.moments").
            if (name.startsWith (keptPrefix) && middle.endsWith (".moments")
                && isHex (middle.upToFirstOccurrenceOf (".moments", false, false), 8))
                return true;

            return name.startsWith (keptPrefix) && middle.contains (".kept-")
                   && isHex (middle.upToFirstOccurrenceOf (".kept-", false, false), 8)
                   && isHex (middle.fromFirstOccurrenceOf (".kept-", false, false), 16);
        }

        // Hidden temporary files of this file's own naming (".<name>_temp<hex>.<ext>",
        // as writeFileAtomically and juce::TemporaryFile make them) that a save
        // killed half-way left behind, its kept files' among them. A writer holds a lock on its temporary
        // until it is in place, so one that can be locked here is nobody's.
        void removeLeftoverTemporaries (const juce::File& target)
        {
            for (const auto& entry : juce::RangedDirectoryIterator (target.getParentDirectory(), false,
                                                                    "*_temp*", juce::File::findFiles))
            {
                if (! isLeftoverName (entry.getFile().getFileName(), target))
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
    }

    //==============================================================================
    Run runTogether (const juce::File& file, size_t count, int waitMs,
                     const std::function<bool (size_t, juce::String&)>& runOne, std::vector<bool>& ok,
                     std::vector<juce::String>& reasons, juce::String& reason,
                     const std::function<bool (juce::String&)>& beforeWrite)
    {
        const auto raceDeadline = juce::Time::getMillisecondCounter() + 10000;
        ok.assign (count, false);
        reasons.assign (count, {});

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

                for (size_t i = 0; i < count; ++i)
                {
                    reasons[i].clear();
                    ok[i] = runOne (i, reasons[i]);
                }
            }

            // Saves that left the file as it was may still have moments to
            // keep. Run inside the group: what it reads is the file as it
            // is about to be written.
            const bool ready = ! beforeWrite || beforeWrite (reason);
            currentBatch = nullptr;

            if (! batch.wrote && ready)
                return Run::saved;

            if (! batch.wrote)
            {
                for (size_t i = 0; i < count; ++i)
                    if (ok[i])
                        reasons[i] = reason;

                std::fill (ok.begin(), ok.end(), false);
                return Run::saved;
            }

            if (ready && writeNow (batch.pending, batch.original, file, batch.read, reason, &batch))
                return Run::saved;

            if (! heldByThisThread[key].raced)
            {
                // Nothing reached the file: no save that changed it is in.
                for (size_t i = 0; i < count; ++i)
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

    juce::File folderOf (const juce::File& file)
    {
        juce::File target;
        return resolveWriteTarget (file, target) ? target.getParentDirectory() : file.getParentDirectory();
    }

    juce::String Moment::toString() const
    {
        return juce::String (time) + "." + juce::String (process);
    }

    Moment Moment::fromString (const juce::String& text)
    {
        const auto time = text.upToFirstOccurrenceOf (".", false, false);
        const auto process = text.fromFirstOccurrenceOf (".", false, false);

        if (! time.containsOnly ("0123456789") || ! process.containsOnly ("0123456789") || time.isEmpty()
            || process.isEmpty() || time.length() > 18 || process.length() > 18)
            return {};

        return { time.getLargeIntValue(), process.getLargeIntValue() };
    }

    Moment now()
    {
        static std::mutex lock;
        static juce::int64 last = 0;
        const auto clock = (juce::int64) std::chrono::duration_cast<std::chrono::microseconds> (
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();

        const std::lock_guard<std::mutex> scope (lock);
        last = juce::jmax (clock, last + 1);
        return { last, (juce::int64) ::getpid() };
    }

    juce::File getMomentsFile (const juce::File& file)
    {
        juce::File target;

        if (! resolveWriteTarget (file, target))
            target = file;

        return target.getSiblingFile ("." + target.getFileName() + ".moments");
    }

    juce::String keptPrefix (const juce::File& file)
    {
        juce::File target;

        if (! resolveWriteTarget (file, target))
            target = file;

        return "." + target.getFileName() + ".kept-";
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
