/*
 * Carries out the file system work on a local data folder with POSIX and Linux calls rather than
 * JUCE's file classes, so that links and mount points are handled explicitly. The reading walk in
 * findFiles follows links but records every folder entered, above its start and beside it, by
 * device and inode, so a link cannot lead it back into itself, out through a parent or into a
 * backup or leftover folder. The other walks never enter a folder through a link and do not
 * descend into a folder on another mount. Files and links are copied to a temporary name in the
 * target's folder, synced and renamed into place, so a target is either replaced whole or left as
 * it was. Failures report the first path concerned and the strerror text of errno; besideKind
 * recognises the sibling names an import makes, and FolderLock holds an exclusive non-blocking
 * flock on a folder.
 */
#include "localdata/LocalDataFiles.h"

#include "core/parameters/UniqueNumber.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <stdio.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
    std::string pathOf (const juce::File& f) { return f.getFullPathName().toStdString(); }

    // Names in folder, without "." and "..", as given by the directory itself
    // (not through JUCE, whose iteration follows links).
    std::vector<std::string> listNames (const std::string& folder)
    {
        // A folder that cannot be opened gives an empty list, just like an empty folder; names
        // come in the order readdir returns them.
        std::vector<std::string> names;

        if (DIR* dir = ::opendir (folder.c_str()))
        {
            while (auto* e = ::readdir (dir))
            {
                const std::string name (e->d_name);
                if (name != "." && name != "..")
                    names.push_back (name);
            }
            ::closedir (dir);
        }

        return names;
    }

    // Loops over short writes: a write of 65536 bytes that returns 4096 moves on by 4096 and
    // retries with 61440; EINTR retries, while 0 or any other error ends with false so the loop
    // cannot spin.
    bool writeAll (int fd, const char* data, ssize_t size)
    {
        while (size > 0)
        {
            const auto written = ::write (fd, data, (size_t) size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            data += written;
            size -= written;
        }
        return true;
    }

    // Reads errno, so it must come before any other call that could change it.
    std::string errorText() { return std::strerror (errno); }

    // Where a path lies among the mounted file systems: its device and, where
    // the kernel says, its mount (a bind mount of a folder of the same disk
    // has that disk's device but a mount of its own).
    struct Place
    {
        dev_t device = 0;
        uint64_t mount = 0;
        bool mountKnown = false, mountRoot = false;
    };

    // follow chooses whether a link itself or what it leads to is placed; the mount id counts only
    // when statx reports it in its mask, and mountRoot only when the kernel reports that attribute
    // as supported.
    bool placeOf (const std::string& path, bool follow, Place& place)
    {
        struct statx x
        {
        };
        if (::statx (AT_FDCWD, path.c_str(), follow ? 0 : AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_MNT_ID, &x) != 0)
            return false;

        place.device = makedev (x.stx_dev_major, x.stx_dev_minor);
        place.mountKnown = (x.stx_mask & STATX_MNT_ID) != 0;
        place.mount = x.stx_mnt_id;
        place.mountRoot = (x.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (x.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
        return true;
    }

    // Whether a folder the walk from start reached lies on another file
    // system (another mount): no walk enters one, as rm and tar do with
    // --one-file-system. One whose place is unknown counts as one.
    bool onAnotherFileSystem (const std::string& path, bool follow, const Place& start)
    {
        // Decided in order: an unknown place or another device counts as another file system; with
        // both mount ids known they decide, so a bind mount on the same disk counts; without them
        // only a mount root counts.
        Place place;
        if (! placeOf (path, follow, place))
            return true;
        if (place.device != start.device)
            return true;
        if (place.mountKnown && start.mountKnown)
            return place.mount != start.mount;
        return place.mountRoot;
    }

    const char* const anotherFileSystem = "another file system is mounted there";

    // Folders entered on the way down, by device and inode: a link back up
    // to one of them is not followed again.
    using Ancestors = std::vector<std::pair<dev_t, ino_t>>;

    bool isAncestor (const Ancestors& ancestors, const struct stat& info)
    {
        // Matched by the device and inode pair, so one folder matches whatever path reached it.
        return std::find (ancestors.begin(), ancestors.end(), std::make_pair (info.st_dev, info.st_ino)) != ancestors.end();
    }

    // The folders a walk from path lies in, up to the root, both as the path
    // spells them and where its links lead: a link up to one of them would
    // take the walk out of the folder (all of ~/.config) or into its own copy.
    Ancestors foldersAbove (const std::string& path)
    {
        Ancestors above;
        char real[PATH_MAX];

        // Two passes, the path as given and its realpath; a failed realpath gives an empty string,
        // whose pass does nothing. For /home/u/.config/x the folders recorded are /home/u/.config,
        // /home/u, /home and /, not the path itself.
        for (std::string folder : { path, std::string (::realpath (path.c_str(), real) != nullptr ? real : "") })
        {
            while (folder.size() > 1 && folder.find ('/') != std::string::npos)
            {
                const auto cut = folder.find_last_of ('/');
                folder = cut == 0 ? "/" : folder.substr (0, cut);

                struct stat info
                {
                };
                if (::stat (folder.c_str(), &info) == 0)
                    above.emplace_back (info.st_dev, info.st_ino);
            }
        }

        return above;
    }

    // The folders beside path (in the folder its path names and in the one
    // it resolves to) that an import makes there, by their exact names: its
    // backup ("Velkorin.old") and what an import leaves or makes on the way
    // ("Velkorin.import-...", "Velkorin.replaced-...", "Velkorin.old.new-...").
    // A user's own "Velkorin.archive" is none of them.
    Ancestors foldersBeside (const std::string& path)
    {
        Ancestors beside;
        char real[PATH_MAX];

        for (const std::string& folder : { path, std::string (::realpath (path.c_str(), real) != nullptr ? real : "") })
        {
            const auto cut = folder.find_last_of ('/');
            // A path with no slash, or ending in one, has no name to compare and is skipped.
            if (folder.empty() || cut == std::string::npos || cut + 1 >= folder.size())
                continue;

            const auto parent = cut == 0 ? std::string ("/") : folder.substr (0, cut);
            const auto name = juce::String::fromUTF8 (folder.substr (cut + 1).c_str());

            for (const auto& sibling : listNames (parent))
            {
                // besideKind picks siblings by exact name pattern; only those that stat as
                // folders, links followed, are recorded.
                if (LocalDataFiles::besideKind (name, juce::String::fromUTF8 (sibling.c_str())) == LocalDataFiles::Beside::none)
                    continue;

                struct stat info
                {
                };
                if (::stat ((parent + "/" + sibling).c_str(), &info) == 0 && S_ISDIR (info.st_mode))
                    beside.emplace_back (info.st_dev, info.st_ino);
            }
        }

        return beside;
    }

    // Whether path, where its links lead, is one of folders or lies inside one.
    bool liesInside (const std::string& path, const Ancestors& folders)
    {
        // No folders means nothing to lie in, and realpath is not called.
        if (folders.empty())
            return false;

        char real[PATH_MAX];
        // A path that cannot be resolved, such as a dangling link, lies inside nothing.
        if (::realpath (path.c_str(), real) == nullptr)
            return false;

        // Walks from the resolved path itself up to /, matching each step by inode: for /a/b/c
        // with /a among folders, /a/b/c and /a/b do not match and /a does.
        for (std::string at (real);;)
        {
            struct stat info
            {
            };
            if (::stat (at.c_str(), &info) == 0 && isAncestor (folders, info))
                return true;

            const auto cut = at.find_last_of ('/');
            if (at == "/" || cut == std::string::npos)
                return false;
            at = cut == 0 ? "/" : at.substr (0, cut);
        }
    }

    // Folders a reading walk never enters, nor takes files from, through
    // a link: the backup and leftovers beside the folder read.
    thread_local const Ancestors* besideWalk = nullptr;

    // What an entry is for reading: a link that leads to a file or to a
    // folder not already entered (nor above the walk's start, nor its backup
    // or leftovers) counts as that file or folder; any other link stays a
    // link.
    bool statForReading (const std::string& path, const Ancestors& ancestors, struct stat& info)
    {
        // lstat first, so a link is seen as a link; its information becomes the target's only in
        // the cases above, so a dangling link or one into a recorded folder stays a link, which
        // the walk neither collects nor enters.
        if (::lstat (path.c_str(), &info) != 0)
            return false;

        struct stat followed
        {
        };
        if (S_ISLNK (info.st_mode) && ::stat (path.c_str(), &followed) == 0
            && (S_ISREG (followed.st_mode) || (S_ISDIR (followed.st_mode) && ! isAncestor (ancestors, followed)))
            && ! (besideWalk != nullptr && liesInside (path, *besideWalk)))
            info = followed;

        return true;
    }

    // A real folder reached under a followed link may still be one the walk
    // is in (a link to a folder that holds the walk's start): not entered.
    bool mayEnter (const struct stat& info, const Ancestors& ancestors)
    {
        return S_ISDIR (info.st_mode) && ! isAncestor (ancestors, info);
    }

    // A regular file (or what a link leads to) copied to a temporary name in
    // the target's folder, then renamed over the target: a link or file of
    // that name is replaced, never written through.
    bool copyRegularFile (const std::string& source, const std::string& target, std::string& why)
    {
        // Opened without O_NOFOLLOW, so a link's target is read; fstat on that descriptor checks
        // the very file that is read.
        const int in = ::open (source.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
        {
            why = errorText();
            return false;
        }

        struct stat info
        {
        };
        // The temporary lies in the target's folder, so the final rename stays on one file system
        // and replaces the target in one step; mkstemp fills in the XXXXXX in place.
        std::string temporary = target + ".copy-XXXXXX";
        int out = -1;
        bool ok = ::fstat (in, &info) == 0 && S_ISREG (info.st_mode);

        if (! ok)
            why = "not a regular file";
        else if ((out = ::mkstemp (temporary.data())) < 0)
        {
            why = errorText();
            ok = false;
        }

        if (ok)
        {
            char buffer[65536];
            for (;;)
            {
                const auto got = ::read (in, buffer, sizeof (buffer));
                if (got < 0 && errno == EINTR)
                    continue;
                // A failed read or write ends the loop with the errno text; a read of 0 is end of
                // file.
                if (got < 0 || ! writeAll (out, buffer, got))
                {
                    why = errorText();
                    ok = false;
                }
                if (got <= 0 || ! ok)
                    break;
            }

            const struct timespec times[2] = { info.st_atim, info.st_mtim };
            // Keeps only the first failure: once ok is false, later failures leave why as it was.
            const auto step = [&] (bool done)
            {
                if (ok && ! done)
                {
                    why = errorText();
                    ok = false;
                }
            };
            // mkstemp made the file owner-only; fchmod gives it the source's permission bits,
            // futimens its access and modification times, and fsync puts its data on disk before
            // the name appears.
            step (::fchmod (out, info.st_mode & 07777) == 0);
            step (::futimens (out, times) == 0);
            step (::fsync (out) == 0);
            // Closed whatever happened before; its failure counts too (some
            // file systems report a failed write only here).
            const bool closed = ::close (out) == 0;
            step (closed);

            // Only a whole copy takes the target's place: after any failure
            // above the temporary is removed and the target stays as it was.
            if (ok)
                step (::rename (temporary.c_str(), target.c_str()) == 0);

            if (! ok)
                ::unlink (temporary.c_str());
        }

        ::close (in);
        return ok;
    }

    bool copyLink (const std::string& source, const std::string& target, std::string& why)
    {
        std::vector<char> buffer (4096);
        const auto length = ::readlink (source.c_str(), buffer.data(), buffer.size());
        // readlink does not terminate its text and may cut it short, so a length that fills the
        // whole buffer is refused as possibly truncated.
        if (length < 0 || (size_t) length >= buffer.size())
        {
            why = length < 0 ? errorText() : "the link is too long";
            return false;
        }

        // Kept as written, so a relative link stays relative to its new place.
        const std::string destination (buffer.data(), (size_t) length);
        // symlink refuses an existing name, so the link is made under this unique name and then
        // renamed over the target.
        const std::string temporary = target + ".link-" + juce::String::toHexString ((juce::int64) nextUniqueNumber()).toStdString();

        if (::symlink (destination.c_str(), temporary.c_str()) != 0)
        {
            why = errorText();
            return false;
        }

        // The link keeps its times, as a copied file does.
        struct stat info
        {
        };
        if (::lstat (source.c_str(), &info) != 0)
        {
            why = errorText();
            ::unlink (temporary.c_str());
            return false;
        }
        const struct timespec times[2] = { info.st_atim, info.st_mtim };

        // AT_SYMLINK_NOFOLLOW sets the times of the link itself, not of what it points to.
        if (::utimensat (AT_FDCWD, temporary.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0
            || ::rename (temporary.c_str(), target.c_str()) != 0)
        {
            why = errorText();
            ::unlink (temporary.c_str());
            return false;
        }
        return true;
    }

    std::string linkDestination (const std::string& path)
    {
        std::vector<char> buffer (4096);
        const auto length = ::readlink (path.c_str(), buffer.data(), buffer.size());
        // Empty when the link cannot be read; used only in the report of removed links.
        return length > 0 ? std::string (buffer.data(), (size_t) length) : std::string();
    }

    // Removes what is under a path, following no link and never entering
    // another file system (rm --one-file-system): a folder where one is
    // mounted is left as it is, with all it holds.
    struct Removal
    {
        // Only the first path left and its reason are kept; removal goes on past failures.
        std::string firstLeft, why;
        juce::StringArray* links = nullptr;
        juce::StringArray* mounts = nullptr;
        Place start;
        bool startKnown = false;

        void left (const std::string& path, const std::string& reason)
        {
            if (firstLeft.empty())
            {
                firstLeft = path;
                why = reason;
            }
        }

        void left (const std::string& path) { left (path, errorText()); }

        // Must precede remove or removeContent: with startKnown false every folder counts as
        // another file system and is left.
        void begin (const std::string& path)
        {
            // A link is removed, not followed: its own place counts.
            startKnown = placeOf (path, false, start);
        }

        void remove (const std::string& path)
        {
            struct stat info
            {
            };
            if (::lstat (path.c_str(), &info) != 0)
            {
                // A path already gone counts as removed; any other lstat failure is reported.
                if (errno != ENOENT)
                    left (path);
                return;
            }

            if (S_ISDIR (info.st_mode))
            {
                // A folder on another mount, or any folder when the start's place is unknown, is
                // left whole and listed in mounts.
                if (! startKnown || onAnotherFileSystem (path, false, start))
                {
                    left (path, anotherFileSystem);
                    if (mounts != nullptr)
                        mounts->add (juce::String::fromUTF8 (path.c_str()));
                    return;
                }

                // Content goes first; if any of it was left, rmdir fails too, reported only when
                // nothing was reported before.
                removeContent (path);

                if (::rmdir (path.c_str()) != 0)
                    left (path);
            }
            else
            {
                // Read before unlink removes the link, for the report.
                const auto destination = S_ISLNK (info.st_mode) ? linkDestination (path) : std::string();

                if (::unlink (path.c_str()) != 0)
                    left (path);
                else if (S_ISLNK (info.st_mode) && links != nullptr)
                    links->add (juce::String::fromUTF8 (path.c_str()) + " -> " + juce::String::fromUTF8 (destination.c_str()));
            }
        }

        void removeContent (const std::string& folder)
        {
            // Called directly for contentOnly, the start folder itself is neither checked for a
            // mount nor removed.
            for (const auto& name : listNames (folder))
                remove (folder + "/" + name);
        }
    };

    // Every regular file under a folder but those leaveOut names, links
    // followed (see findFiles); stops once more than atMost are found.
    struct FileWalk
    {
        // Must point at a callable before collect runs; it is called for every regular file found.
        const std::function<bool (const juce::File&)>* leaveOut = nullptr;
        int atMost = 0;
        Place start;
        Ancestors ancestors;
        LocalDataFiles::Found found;

        void collect (const std::string& folder)
        {
            for (const auto& name : listNames (folder))
            {
                // Tested before each entry: with atMost 2, a third file makes the count exceed it,
                // and the next entry reached sets cut and returns without adding anything.
                if (found.files.size() > atMost)
                {
                    found.cut = true;
                    return;
                }

                const auto path = folder + "/" + name;
                struct stat info
                {
                };

                // Entries that cannot be examined are skipped without a report.
                if (! statForReading (path, ancestors, info))
                    continue;

                if (S_ISREG (info.st_mode))
                {
                    const juce::File f (juce::String::fromUTF8 (path.c_str()));
                    if (! (*leaveOut) (f))
                        found.files.add (f);
                }
                else if (mayEnter (info, ancestors))
                {
                    // Placed with links followed, since info may describe the folder a link leads
                    // to; a folder on another mount is listed, not entered.
                    if (onAnotherFileSystem (path, true, start))
                    {
                        found.otherFileSystems.add (juce::String::fromUTF8 (path.c_str()));
                        continue;
                    }
                    // Pushed for the recursion and popped after it, so ancestors holds the folders
                    // above plus the chain of folders currently entered.
                    ancestors.emplace_back (info.st_dev, info.st_ino);
                    collect (path);
                    ancestors.pop_back();
                }
            }
        }
    };

    bool syncPath (const std::string& path, bool folder)
    {
        // O_NOFOLLOW makes a link fail to open, so a link is never synced through.
        const int fd = ::open (path.c_str(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return false;
        const bool synced = ::fsync (fd) == 0;
        ::close (fd);
        return synced;
    }

    struct AsIsCopy
    {
        // Tested as a std::function before it is called: an empty one makes every link be copied
        // as a link.
        const std::function<bool (const juce::String&)>* contentFor = nullptr;
        Place start;
        std::string failed, why;

        bool fail (const std::string& path)
        {
            // A reason already set by a helper is kept, else the errno text is used. Parents
            // return false without calling fail again, so failed names the deepest path.
            failed = path;
            if (why.empty())
                why = errorText();
            return false;
        }

        bool copy (const std::string& source, const std::string& target, const std::string& relative)
        {
            struct stat info
            {
            }, followed {};
            if (::lstat (source.c_str(), &info) != 0)
                return fail (source);

            if (S_ISLNK (info.st_mode))
            {
                // A link whose relative path contentFor accepts and that leads to a regular file
                // is copied as that file; any other link, dangling or to a folder, is recreated as
                // a link.
                if (*contentFor && (*contentFor) (juce::String::fromUTF8 (relative.c_str()))
                    && ::stat (source.c_str(), &followed) == 0 && S_ISREG (followed.st_mode))
                    return copyRegularFile (source, target, why) || fail (source);

                return copyLink (source, target, why) || fail (source);
            }

            if (S_ISREG (info.st_mode))
                return copyRegularFile (source, target, why) || fail (source);

            if (! S_ISDIR (info.st_mode))
            {
                why = "neither a file, a folder nor a link";
                return fail (source);
            }

            // Placed without following links and compared with the start, the source folder given
            // to copyAsIs.
            if (onAnotherFileSystem (source, false, start))
            {
                why = anotherFileSystem;
                return fail (source);
            }

            // mkdir fails on an existing target, so nothing is merged into an existing folder;
            // owner rwx lets the copy write inside even when the source folder is read-only.
            if (::mkdir (target.c_str(), S_IRWXU) != 0)
                return fail (target);

            for (const auto& name : listNames (source))
                if (! copy (source + "/" + name, target + "/" + name, relative.empty() ? name : relative + "/" + name))
                    return false;

            // The final mode keeps owner rwx: a source folder of 0555 becomes 0755. The folder is
            // synced after its entries so they are on disk.
            if (::chmod (target.c_str(), (info.st_mode & 07777) | S_IRWXU) != 0 || ! syncPath (target, true))
                return fail (target);
            return true;
        }
    };

    struct TreeSync
    {
        std::string failed, why;

        // Depth first: a folder's entries are synced before the folder itself; links are neither
        // followed nor synced.
        bool sync (const std::string& path)
        {
            struct stat info
            {
            };
            if (::lstat (path.c_str(), &info) != 0)
                return fail (path);
            if (S_ISLNK (info.st_mode))
                return true;

            if (S_ISDIR (info.st_mode))
                for (const auto& name : listNames (path))
                    if (! sync (path + "/" + name))
                        return false;

            return syncPath (path, S_ISDIR (info.st_mode)) || fail (path);
        }

        bool fail (const std::string& path)
        {
            failed = path;
            why = errorText();
            return false;
        }
    };

    // Paths are collected relative to the start, for example sub/link; folders on another mount
    // are neither entered nor reported.
    void collectLinks (const std::string& folder, const std::string& relative, const Place& start, juce::StringArray& found)
    {
        for (const auto& name : listNames (folder))
        {
            const auto path = folder + "/" + name;
            const auto inner = relative.empty() ? name : relative + "/" + name;
            struct stat info
            {
            };

            if (::lstat (path.c_str(), &info) != 0)
                continue;

            if (S_ISLNK (info.st_mode))
                found.add (juce::String::fromUTF8 (inner.c_str()));
            else if (S_ISDIR (info.st_mode) && ! onAnotherFileSystem (path, false, start))
                collectLinks (path, inner, start, found);
        }
    }

    // False when a permission could not be changed (or read); the rest is
    // still done.
    bool addWrite (const std::string& path, bool recursive, const Place& start)
    {
        struct stat info
        {
        };
        if (::lstat (path.c_str(), &info) != 0)
            return false;
        // A link is left as it is, since chmod would change what it leads to.
        if (S_ISLNK (info.st_mode))
            return true;

        const bool folder = S_ISDIR (info.st_mode);
        // Adds owner write, and for folders owner execute so they can be entered: a 0555 folder
        // becomes 0755, a 0444 file 0644; chmod is skipped when nothing would change.
        const mode_t wanted = (info.st_mode & 07777) | S_IWUSR | (folder ? S_IXUSR : 0);
        bool ok = wanted == (info.st_mode & 07777) || ::chmod (path.c_str(), wanted) == 0;

        if (folder && recursive)
            for (const auto& name : listNames (path))
            {
                const auto inner = path + "/" + name;
                struct stat innerInfo
                {
                };
                // Another file system mounted inside is not ours to change.
                if (::lstat (inner.c_str(), &innerInfo) == 0 && S_ISDIR (innerInfo.st_mode) && onAnotherFileSystem (inner, false, start))
                    continue;
                // The recursive call comes first, so one failure does not stop the remaining
                // entries.
                ok = addWrite (inner, true, start) && ok;
            }

        return ok;
    }
}

LocalDataFiles::Kind LocalDataFiles::kindOf (const juce::File& f)
{
    struct stat info
    {
    };
    // lstat, so a link is reported as a link even when it leads to a folder; any lstat failure,
    // not only a missing path, gives missing.
    if (::lstat (pathOf (f).c_str(), &info) != 0)
        return Kind::missing;
    if (S_ISLNK (info.st_mode)) return Kind::link;
    if (S_ISREG (info.st_mode)) return Kind::file;
    if (S_ISDIR (info.st_mode)) return Kind::folder;
    return Kind::other;
}

juce::String LocalDataFiles::lastError()
{
    // The text of the current errno, so it must come right after the failing call.
    return juce::String::fromUTF8 (std::strerror (errno));
}

juce::File LocalDataFiles::resolved (const juce::File& f, juce::String& why)
{
    // Only a link is resolved; any other path is returned as given, not made canonical. On failure
    // an empty File comes back with why set.
    if (kindOf (f) != Kind::link)
        return f;

    char path[PATH_MAX];
    if (::realpath (pathOf (f).c_str(), path) == nullptr)
    {
        why = lastError();
        return {};
    }
    return juce::File (juce::String::fromUTF8 (path));
}

bool LocalDataFiles::copyLink (const juce::File& link, const juce::File& target, juce::String& why)
{
    std::string reason;
    // The :: prefix selects the helper in the unnamed namespace rather than this member.
    const bool ok = ::copyLink (pathOf (link), pathOf (target), reason);
    why = juce::String::fromUTF8 (reason.c_str());
    return ok;
}

LocalDataFiles::Found LocalDataFiles::findFiles (const juce::File& folder, const std::function<bool (const juce::File&)>& leaveOut,
                                                 int atMost)
{
    FileWalk walk;
    walk.leaveOut = &leaveOut;
    walk.atMost = atMost;
    // The folders above and beside are computed once, for the whole walk from the start folder.
    walk.ancestors = foldersAbove (pathOf (folder));
    const auto beside = foldersBeside (pathOf (folder));

    struct stat info
    {
    };
    // stat follows links, so the start may be a link to a folder; when it is no folder or its
    // place is unknown, an empty Found is returned.
    if (::stat (pathOf (folder).c_str(), &info) == 0 && S_ISDIR (info.st_mode) && placeOf (pathOf (folder), true, walk.start))
    {
        // The folder itself, as spelled and as resolved (one inode).
        walk.ancestors.emplace_back (info.st_dev, info.st_ino);
        // Set only for this walk and cleared after it; being thread_local, it is seen only by
        // statForReading calls on this thread.
        besideWalk = &beside;
        walk.collect (pathOf (folder));
        besideWalk = nullptr;
    }
    return walk.found;
}

bool LocalDataFiles::copyAsIs (const juce::File& source, const juce::File& target,
                               const std::function<bool (const juce::String&)>& contentFor, juce::String& failedPath,
                               juce::String& why)
{
    AsIsCopy copy;
    copy.contentFor = &contentFor;
    // A source whose place is unknown fails at once, with its path and the errno text.
    bool ok = placeOf (pathOf (source), false, copy.start) || copy.fail (pathOf (source));

    // Only the entries of source are copied into target, which must already exist; the loop stops
    // at the first failure.
    for (const auto& name : listNames (pathOf (source)))
        if (! ok || ! (ok = copy.copy (pathOf (source) + "/" + name, pathOf (target) + "/" + name, name)))
            break;

    struct stat info
    {
    };
    // The target takes the source's mode exactly, without the owner rwx added to inner folders;
    // target and its parent are synced so the entries and the folder itself are on disk.
    if (ok && (::stat (pathOf (source).c_str(), &info) != 0 || ::chmod (pathOf (target).c_str(), info.st_mode & 07777) != 0
               || ! syncPath (pathOf (target), true) || ! syncPath (pathOf (target.getParentDirectory()), true)))
        ok = copy.fail (pathOf (target));

    failedPath = juce::String::fromUTF8 (copy.failed.c_str());
    why = juce::String::fromUTF8 (copy.why.c_str());
    return ok;
}

bool LocalDataFiles::syncTree (const juce::File& f, juce::String& failedPath, juce::String& why)
{
    TreeSync s;
    const bool ok = s.sync (pathOf (f));
    failedPath = juce::String::fromUTF8 (s.failed.c_str());
    why = juce::String::fromUTF8 (s.why.c_str());
    return ok;
}

bool LocalDataFiles::syncFolder (const juce::File& folder)
{
    return syncPath (pathOf (folder), true);
}

bool LocalDataFiles::exchange (const juce::File& a, const juce::File& b)
{
    // RENAME_EXCHANGE swaps two existing paths in one step; it fails when either is missing or
    // they lie on different file systems.
    return ::renameat2 (AT_FDCWD, pathOf (a).c_str(), AT_FDCWD, pathOf (b).c_str(), RENAME_EXCHANGE) == 0;
}

bool LocalDataFiles::leadsInto (const juce::File& f, const juce::Array<juce::File>& folders)
{
    // Folders that cannot be stat'ed are dropped; the rest are matched by inode, so any spelling
    // of them counts.
    Ancestors ids;
    for (const auto& folder : folders)
    {
        struct stat info
        {
        };
        if (::stat (pathOf (folder).c_str(), &info) == 0)
            ids.emplace_back (info.st_dev, info.st_ino);
    }
    return liesInside (pathOf (f), ids);
}

bool LocalDataFiles::leadsBeside (const juce::File& f, const juce::File& folder)
{
    return liesInside (pathOf (f), foldersBeside (pathOf (folder)));
}

juce::StringArray LocalDataFiles::findLinks (const juce::File& folder)
{
    juce::StringArray found;
    Place start;
    // A link to a folder, or anything that is no folder, gives an empty list.
    if (kindOf (folder) == Kind::folder && placeOf (pathOf (folder), false, start))
        collectLinks (pathOf (folder), {}, start, found);
    return found;
}

bool LocalDataFiles::isMountRoot (const juce::File& f)
{
    Place parent;
    // Both sides follow links. An unknown parent gives false; an unknown f gives true, as
    // onAnotherFileSystem counts an unknown place as another.
    return placeOf (pathOf (f.getParentDirectory()), true, parent) && onAnotherFileSystem (pathOf (f), true, parent);
}

juce::StringArray LocalDataFiles::findMounts (const juce::File& folder)
{
    juce::StringArray found;
    Place start;
    if (! placeOf (pathOf (folder), true, start))
        return found;

    const std::function<void (const std::string&)> walk = [&] (const std::string& at)
    {
        for (const auto& name : listNames (at))
        {
            const auto path = at + "/" + name;
            struct stat info
            {
            };
            // lstat leaves a link to a folder as a link, which is skipped.
            if (::lstat (path.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode))
                continue;
            // A mount point is reported and not descended into, so mounts inside it are not
            // listed.
            if (onAnotherFileSystem (path, false, start))
                found.add (juce::String::fromUTF8 (path.c_str()));
            else
                walk (path);
        }
    };
    walk (pathOf (folder));
    return found;
}

bool LocalDataFiles::removeTree (const juce::File& f, juce::String& firstLeft, juce::String& why, juce::StringArray* linksRemoved,
                                 juce::StringArray* mountsLeft, bool contentOnly)
{
    Removal removal;
    removal.links = linksRemoved;
    removal.mounts = mountsLeft;
    // begin places f itself even for contentOnly, so the mount checks compare against f.
    removal.begin (pathOf (f));
    if (contentOnly)
        removal.removeContent (pathOf (f));
    else
        removal.remove (pathOf (f));
    firstLeft = juce::String::fromUTF8 (removal.firstLeft.c_str());
    why = juce::String::fromUTF8 (removal.why.c_str());
    // True only when nothing was left; a missing f counts as removed.
    return removal.firstLeft.empty();
}

bool LocalDataFiles::removeTree (const juce::File& f, juce::String& firstLeft)
{
    juce::String why;
    return removeTree (f, firstLeft, why);
}

bool LocalDataFiles::rename (const juce::File& from, const juce::File& to, juce::String& why)
{
    // Replaces an existing file at to; both paths must be on one file system.
    if (::rename (pathOf (from).c_str(), pathOf (to).c_str()) == 0)
        return true;
    why = lastError();
    return false;
}

juce::File LocalDataFiles::copyBeside (const juce::File& source, const juce::File& target, juce::String& why)
{
    struct stat wanted
    {
    };
    // The target must exist, since its mode is given to the copy.
    if (::stat (pathOf (target).c_str(), &wanted) != 0)
    {
        why = lastError();
        return {};
    }

    // A hidden name beside the target, such as .name.import-XXXXXX; mkstemp reserves it and
    // copyRegularFile renames its own temporary over it.
    std::string temporary = pathOf (target.getSiblingFile ("." + target.getFileName() + ".import-")) + "XXXXXX";
    std::string reason;

    const int out = ::mkstemp (temporary.data());
    if (out < 0)
    {
        why = lastError();
        return {};
    }
    ::close (out);

    // Made again by the copy, which renames its own temporary over it.
    bool ok = copyRegularFile (pathOf (source), temporary, reason);
    if (ok)
    {
        const int fd = ::open (temporary.c_str(), O_RDONLY | O_CLOEXEC);
        // The target's permission bits replace the source's that the copy carried, and the file is
        // synced again.
        ok = fd >= 0 && ::fchmod (fd, wanted.st_mode & 07777) == 0 && ::fsync (fd) == 0;
        if (! ok)
            reason = errorText();
        if (fd >= 0)
            ::close (fd);
    }

    if (! ok)
    {
        why = juce::String::fromUTF8 (reason.c_str());
        ::unlink (temporary.c_str());
        return {};
    }
    // Returns the temporary file; the target itself is left untouched.
    return juce::File (juce::String::fromUTF8 (temporary.c_str()));
}

bool LocalDataFiles::addOwnerWrite (const juce::File& f, bool recursive)
{
    Place start;
    // Placed without following links, so when f is a link addWrite leaves it alone.
    return placeOf (pathOf (f), false, start) && addWrite (pathOf (f), recursive, start);
}

juce::File LocalDataFiles::createPrivateFolder (const juce::File& parent, const juce::String& prefix)
{
    std::string pattern = pathOf (parent.getChildFile (prefix)) + "XXXXXX";

    // mkdtemp creates the folder owner-only and fills in the XXXXXX in place; on failure an empty
    // File comes back. Parent /p with prefix x. gives something like /p/x.Ab12Cd.
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};

    return juce::File (juce::String::fromUTF8 (pattern.c_str()));
}

namespace
{
    // The tail mkdtemp(3) gives: six letters and digits.
    bool isTemporaryTail (const juce::String& tail)
    {
        // Exactly six ASCII letters or digits.
        return tail.length() == 6 && tail.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    }

    // The tail of a unique number in hexadecimal.
    bool isHexTail (const juce::String& tail)
    {
        // Lowercase hexadecimal of at most 16 digits, the most a 64-bit number needs.
        return tail.isNotEmpty() && tail.length() <= 16 && tail.containsOnly ("0123456789abcdef");
    }
}

LocalDataFiles::Beside LocalDataFiles::besideKind (const juce::String& folderName, const juce::String& sibling)
{
    // A sibling must start with the folder name and a dot; an empty folder name matches nothing.
    if (folderName.isEmpty() || ! sibling.startsWith (folderName + "."))
        return Beside::none;

    const auto rest = sibling.substring (folderName.length() + 1);
    const auto tailAfter = [&rest] (const char* prefix, bool temporary)
    {
        const juce::String p (prefix);
        if (! rest.startsWith (p))
            return false;
        const auto tail = rest.substring (p.length());
        return temporary ? isTemporaryTail (tail) : isHexTail (tail);
    };

    // With folder V: V.old is the backup, V.import-Ab12Cd staging, V.replaced-1f replaced,
    // V.old.new-Ab12Cd a new backup, V.old.replaced-1f or V.old.dropped-1f an older backup;
    // V.old.x and V.archive are none.
    if (rest == "old")
        return Beside::backup;
    if (tailAfter ("import-", true))
        return Beside::staging;
    if (tailAfter ("replaced-", false))
        return Beside::replaced;
    if (tailAfter ("old.new-", true))
        return Beside::newBackup;
    if (tailAfter ("old.replaced-", false) || tailAfter ("old.dropped-", false))
        return Beside::olderBackup;
    return Beside::none;
}

// O_NOFOLLOW refuses a link, so only a real folder is locked.
LocalDataFiles::FolderLock::FolderLock (const juce::File& folder) :
    fd (::open (pathOf (folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
{
    // LOCK_NB makes a held lock fail at once; fd is then -1, as after a failed open, meaning no
    // lock is held. flock locks belong to the open file, so a second FolderLock on the same folder
    // fails even in this process.
    if (fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (fd);
        fd = -1;
    }
}

LocalDataFiles::FolderLock::~FolderLock()
{
    // Closing the last descriptor releases the lock.
    if (fd >= 0)
        ::close (fd);
}
