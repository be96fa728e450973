/*
 * Copies, lists and removes file trees with POSIX calls on raw paths, using lstat, stat, opendir
 * and rename rather than JUCE's File iteration, so that links are handled one by one. copyTree and
 * copyBeside first run canCopyEntry over the whole tree, and only then copyEntry writes. Both
 * walks carry an Ancestors list seeded by foldersAbove, so a link back up to a folder already
 * entered is copied as a link and not followed. Files and links are written under temporary names
 * and renamed into place. removeTree deletes depth first without following links, keeps the first
 * path it could not remove, and can list the links it removed.
 */
#include "overlays/LocalDataFiles.h"

#include "core/parameters/UniqueNumber.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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
        // A folder that cannot be opened gives an empty list, so every walk treats it as empty;
        // names come in readdir's order.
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

    // Writes until the whole buffer is out, for example 100 bytes as 60 and then 40; EINTR is
    // retried, and a write of 0 bytes counts as a failure so the loop cannot spin.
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

    // Reads errno at the moment of the call, so it must run before any other call that could
    // change errno.
    std::string errorText() { return std::strerror (errno); }

    // Folders entered on the way down, by device and inode: a link back up
    // to one of them is not followed again.
    using Ancestors = std::vector<std::pair<dev_t, ino_t>>;

    bool isAncestor (const Ancestors& ancestors, const struct stat& info)
    {
        return std::find (ancestors.begin(), ancestors.end(), std::make_pair (info.st_dev, info.st_ino)) != ancestors.end();
    }

    // The folders a walk from path lies in, up to the root, both as the path
    // spells them and where its links lead: a link up to one of them would
    // take the walk out of the folder (all of ~/.config) or into its own copy.
    Ancestors foldersAbove (const std::string& path)
    {
        // If realpath fails, the second spelling is "", whose loop never runs.
        Ancestors above;
        char real[PATH_MAX];

        // For /home/u/.config/x each spelling adds /home/u/.config, /home/u, /home and /;
        // duplicates do no harm to the find in isAncestor.
        for (std::string folder : { path, std::string (::realpath (path.c_str(), real) != nullptr ? real : "") })
        {
            while (folder.size() > 1 && folder.find ('/') != std::string::npos)
            {
                const auto cut = folder.find_last_of ('/');
                // A cut at position 0 means the parent is the root, so the last step is "/", and
                // the loop ends there because the size is 1.
                folder = cut == 0 ? "/" : folder.substr (0, cut);

                struct stat info
                {
                };
                // Folders that cannot be stat'ed are left out of the list.
                if (::stat (folder.c_str(), &info) == 0)
                    above.emplace_back (info.st_dev, info.st_ino);
            }
        }

        return above;
    }

    // What an entry is for reading: a link that leads to a file or to a
    // folder not already entered counts as that file or folder; any other
    // link stays a link.
    bool statForReading (const std::string& path, const Ancestors& ancestors, struct stat& info)
    {
        // On failure errno is left for the caller's error text.
        if (::lstat (path.c_str(), &info) != 0)
            return false;

        struct stat followed
        {
        };
        // A broken link, a link to a device, or a link to a folder already entered keeps the lstat
        // result, so it is copied or kept as a link.
        if (S_ISLNK (info.st_mode) && ::stat (path.c_str(), &followed) == 0
            && (S_ISREG (followed.st_mode) || (S_ISDIR (followed.st_mode) && ! isAncestor (ancestors, followed))))
            info = followed;

        return true;
    }

    // A regular file (or what a link leads to) copied to a temporary name in
    // the target's folder, then renamed over the target: a link or file of
    // that name is replaced, never written through.
    bool copyRegularFile (const std::string& source, const std::string& target, std::string& why)
    {
        // O_CLOEXEC keeps the descriptor from being inherited by a process started during the
        // copy.
        const int in = ::open (source.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
        {
            why = errorText();
            return false;
        }

        struct stat info
        {
        };
        // mkstemp fills in the XXXXXX in place; the temporary sits in the target's folder, so the
        // final rename stays on one file system.
        std::string temporary = target + ".copy-XXXXXX";
        int out = -1;
        // The type is checked on the opened descriptor, so the check is of what is actually read,
        // even if the path changes after the open.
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
                // A read of 0 bytes is end of file and leaves the loop with ok still true.
                const auto got = ::read (in, buffer, sizeof (buffer));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0 || ! writeAll (out, buffer, got))
                {
                    why = errorText();
                    ok = false;
                }
                if (got <= 0 || ! ok)
                    break;
            }

            const struct timespec times[2] = { info.st_atim, info.st_mtim };
            // step keeps only the first failure's text, and each call below runs whatever the
            // earlier ones returned, so out is always closed.
            const auto step = [&] (bool done)
            {
                if (ok && ! done)
                {
                    why = errorText();
                    ok = false;
                }
            };
            // The 07777 mask copies the permission bits, including setuid, setgid and sticky, and
            // drops the file type bits.
            step (::fchmod (out, info.st_mode & 07777) == 0);
            step (::futimens (out, times) == 0);
            // The data is synced before the rename, so the target name only ever points at
            // complete contents.
            step (::fsync (out) == 0);
            step (::close (out) == 0);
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
        // readlink does not add a NUL, and a result that fills the 4096-byte buffer may be cut
        // short, so it is refused.
        if (length < 0 || (size_t) length >= buffer.size())
        {
            why = length < 0 ? errorText() : "the link is too long";
            return false;
        }

        const std::string destination (buffer.data(), (size_t) length);
        // symlink has no counterpart to mkstemp, so a hex number from nextUniqueNumber makes the
        // temporary name distinct.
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
        // The times are set on the link itself, not on what it points to; if this fails, the copy
        // still goes on.
        if (::lstat (source.c_str(), &info) == 0)
        {
            const struct timespec times[2] = { info.st_atim, info.st_mtim };
            ::utimensat (AT_FDCWD, temporary.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }

        // rename puts the new link over any file or link already at the target name in one step.
        if (::rename (temporary.c_str(), target.c_str()) != 0)
        {
            why = errorText();
            ::unlink (temporary.c_str());
            return false;
        }
        return true;
    }

    bool copyEntry (const std::string& source, const std::string& target, std::string& failed, std::string& why,
                    Ancestors& ancestors)
    {
        struct stat info
        {
        };
        if (! statForReading (source, ancestors, info))
        {
            failed = source;
            why = errorText();
            return false;
        }

        if (S_ISLNK (info.st_mode))
        {
            if (! copyLink (source, target, why))
                failed = source;
            return failed.empty();
        }

        if (S_ISREG (info.st_mode))
        {
            if (! copyRegularFile (source, target, why))
                failed = source;
            return failed.empty();
        }

        if (! S_ISDIR (info.st_mode))
        {
            failed = source;
            why = "neither a file, a folder nor a link";
            return false;
        }

        struct stat existing
        {
        };
        // A new folder gets the source's mode plus owner rwx, so the copy can fill it; an existing
        // real folder is reused, and the source is merged into it.
        if (::lstat (target.c_str(), &existing) != 0)
        {
            if (::mkdir (target.c_str(), (info.st_mode & 07777) | S_IRWXU) != 0)
            {
                failed = target;
                why = errorText();
                return false;
            }
        }
        else if (! S_ISDIR (existing.st_mode))
        {
            // Neither written through a link nor replacing a file.
            failed = target;
            why = S_ISLNK (existing.st_mode) ? "it is a link, where a folder belongs" : "it is a file, where a folder belongs";
            return false;
        }

        // The copy itself counts too: a link to it is never copied into it.
        struct stat made
        {
        };
        // stat follows links, so made identifies the folder the copy really goes into.
        const bool madeKnown = ::stat (target.c_str(), &made) == 0;
        ancestors.emplace_back (info.st_dev, info.st_ino);
        if (madeKnown)
            ancestors.emplace_back (made.st_dev, made.st_ino);

        // The first failure stops the walk; the entries already copied stay in place.
        for (const auto& name : listNames (source))
            if (! copyEntry (source + "/" + name, target + "/" + name, failed, why, ancestors))
                return false;

        // Pops in the reverse order of the pushes, so siblings see the same list their parent did.
        if (madeKnown)
            ancestors.pop_back();
        ancestors.pop_back();

        return true;
    }

    // Whether copyEntry would find every target place usable: a real folder
    // (or nothing) where a folder goes, no folder where a file or link goes.
    // Checked first, so that a copy refused for the target's state leaves
    // the target as it was.
    bool canCopyEntry (const std::string& source, const std::string& target, std::string& failed, std::string& why,
                       Ancestors& ancestors)
    {
        struct stat info
        {
        }, existing {};
        if (! statForReading (source, ancestors, info))
        {
            failed = source;
            why = errorText();
            return false;
        }

        if (! (S_ISREG (info.st_mode) || S_ISLNK (info.st_mode) || S_ISDIR (info.st_mode)))
        {
            failed = source;
            why = "neither a file, a folder nor a link";
            return false;
        }

        // Nothing at the target is always usable.
        if (::lstat (target.c_str(), &existing) != 0)
            return true;

        // Only a folder against a non-folder, or the reverse, is refused: a source file over a
        // target folder gives "it is a folder, where a file belongs", while a file over a file or
        // a link is allowed and later replaced by the rename.
        if (S_ISDIR (info.st_mode) != S_ISDIR (existing.st_mode))
        {
            failed = target;
            why = S_ISDIR (info.st_mode) ? (S_ISLNK (existing.st_mode) ? "it is a link, where a folder belongs" : "it is a file, where a folder belongs")
                                         : "it is a folder, where a file belongs";
            return false;
        }

        if (S_ISDIR (info.st_mode))
        {
            // Unlike copyEntry, only the source folder's identity is pushed here, because the
            // target may not exist yet.
            ancestors.emplace_back (info.st_dev, info.st_ino);
            for (const auto& name : listNames (source))
                if (! canCopyEntry (source + "/" + name, target + "/" + name, failed, why, ancestors))
                    return false;
            ancestors.pop_back();
        }

        return true;
    }

    std::string linkDestination (const std::string& path)
    {
        std::vector<char> buffer (4096);
        const auto length = ::readlink (path.c_str(), buffer.data(), buffer.size());
        // readlink failure or an empty result gives "".
        return length > 0 ? std::string (buffer.data(), (size_t) length) : std::string();
    }

    // Keeps the first path that could not be removed, with errno's text at that moment; the walk
    // goes on after failures, so as much as possible is removed.
    struct Removal
    {
        std::string firstLeft, why;
        juce::StringArray* links = nullptr;

        void left (const std::string& path)
        {
            if (firstLeft.empty())
            {
                firstLeft = path;
                why = errorText();
            }
        }

        void remove (const std::string& path)
        {
            struct stat info
            {
            };
            if (::lstat (path.c_str(), &info) != 0)
            {
                // ENOENT means the entry is already gone, which does not count as left behind.
                if (errno != ENOENT)
                    left (path);
                return;
            }

            // lstat's type is used, so a link to a folder is unlinked and never entered.
            if (S_ISDIR (info.st_mode))
            {
                for (const auto& name : listNames (path))
                    remove (path + "/" + name);

                // rmdir fails while anything is left inside; that child's failure was already
                // recorded first.
                if (::rmdir (path.c_str()) != 0)
                    left (path);
            }
            else
            {
                // The link's destination is read before the unlink, because it cannot be read
                // afterwards.
                const auto destination = S_ISLNK (info.st_mode) ? linkDestination (path) : std::string();

                if (::unlink (path.c_str()) != 0)
                    left (path);
                else if (S_ISLNK (info.st_mode) && links != nullptr)
                    links->add (juce::String::fromUTF8 (path.c_str()) + " -> " + juce::String::fromUTF8 (destination.c_str()));
            }
        }
    };

    // Follows links to files and to folders not yet entered, through statForReading; entries that
    // cannot be stat'ed are skipped without an error.
    void collectFiles (const std::string& folder, juce::Array<juce::File>& found, Ancestors& ancestors)
    {
        for (const auto& name : listNames (folder))
        {
            const auto path = folder + "/" + name;
            struct stat info
            {
            };

            if (! statForReading (path, ancestors, info))
                continue;

            if (S_ISREG (info.st_mode))
                found.add (juce::File (juce::String::fromUTF8 (path.c_str())));
            else if (S_ISDIR (info.st_mode))
            {
                ancestors.emplace_back (info.st_dev, info.st_ino);
                collectFiles (path, found, ancestors);
                ancestors.pop_back();
            }
        }
    }

    // Uses lstat only, so linked folders are never entered; each link is added by its path under
    // the starting folder, such as "a/b/link".
    void collectLinks (const std::string& folder, const std::string& relative, juce::StringArray& found)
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
            else if (S_ISDIR (info.st_mode))
                collectLinks (path, inner, found);
        }
    }

    void addWrite (const std::string& path, bool recursive)
    {
        struct stat info
        {
        };
        // Links are skipped, so their targets' modes are never touched.
        if (::lstat (path.c_str(), &info) != 0 || S_ISLNK (info.st_mode))
            return;

        const bool folder = S_ISDIR (info.st_mode);
        // Owner write is added, plus owner execute for folders so they can be entered: a 0444 file
        // becomes 0644 and a 0555 folder becomes 0755.
        const mode_t wanted = (info.st_mode & 07777) | S_IWUSR | (folder ? S_IXUSR : 0);

        // chmod runs only when the bits change; its result is not checked.
        if (wanted != (info.st_mode & 07777))
            ::chmod (path.c_str(), wanted);

        if (folder && recursive)
            for (const auto& name : listNames (path))
                addWrite (path + "/" + name, true);
    }
}

LocalDataFiles::Kind LocalDataFiles::kindOf (const juce::File& f)
{
    struct stat info
    {
    };
    // lstat is used, so a link is reported as a link even when it leads to a folder.
    if (::lstat (pathOf (f).c_str(), &info) != 0)
        return Kind::missing;
    if (S_ISLNK (info.st_mode)) return Kind::link;
    if (S_ISREG (info.st_mode)) return Kind::file;
    if (S_ISDIR (info.st_mode)) return Kind::folder;
    return Kind::other;
}

juce::String LocalDataFiles::lastError()
{
    return juce::String::fromUTF8 (std::strerror (errno));
}

juce::File LocalDataFiles::resolved (const juce::File& f, juce::String& why)
{
    // Anything that is not itself a link comes back as given, without its path being resolved.
    if (kindOf (f) != Kind::link)
        return f;

    char path[PATH_MAX];
    // realpath resolves the whole chain of links; on failure the result is an empty File and why
    // holds the reason.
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
    const bool ok = ::copyLink (pathOf (link), pathOf (target), reason);
    why = juce::String::fromUTF8 (reason.c_str());
    return ok;
}

juce::Array<juce::File> LocalDataFiles::findFiles (const juce::File& folder)
{
    juce::Array<juce::File> found;
    struct stat info
    {
    };
    // Seeding with the folders above means a link that leads up out of the folder is not followed.
    auto ancestors = foldersAbove (pathOf (folder));

    // The folder may itself be a link to a folder; its real identity is then what is pushed.
    if (statForReading (pathOf (folder), ancestors, info) && S_ISDIR (info.st_mode))
    {
        ancestors.emplace_back (info.st_dev, info.st_ino);
        collectFiles (pathOf (folder), found, ancestors);
    }
    return found;
}

juce::StringArray LocalDataFiles::findLinks (const juce::File& folder)
{
    juce::StringArray found;
    // Only a real folder is walked; a link to a folder gives an empty list.
    if (kindOf (folder) == Kind::folder)
        collectLinks (pathOf (folder), {}, found);
    return found;
}

bool LocalDataFiles::copyTree (const juce::File& source, const juce::File& target, juce::String& failedPath, juce::String& why)
{
    std::string failed, reason;
    // Each walk pushes and pops on its own list, so they start from two separate copies.
    auto checked = foldersAbove (pathOf (source)), copied = checked;
    // The && runs the copy only after the whole check has passed.
    const bool ok = canCopyEntry (pathOf (source), pathOf (target), failed, reason, checked)
                    && copyEntry (pathOf (source), pathOf (target), failed, reason, copied);
    failedPath = juce::String::fromUTF8 (failed.c_str());
    why = juce::String::fromUTF8 (reason.c_str());
    return ok;
}

bool LocalDataFiles::removeTree (const juce::File& f, juce::String& firstLeft, juce::String& why, juce::StringArray* linksRemoved)
{
    Removal removal;
    removal.links = linksRemoved;
    removal.remove (pathOf (f));
    firstLeft = juce::String::fromUTF8 (removal.firstLeft.c_str());
    why = juce::String::fromUTF8 (removal.why.c_str());
    // True only when nothing was left behind.
    return removal.firstLeft.empty();
}

bool LocalDataFiles::removeTree (const juce::File& f, juce::String& firstLeft)
{
    juce::String why;
    return removeTree (f, firstLeft, why);
}

juce::File LocalDataFiles::copyBeside (const juce::File& source, const juce::File& target, juce::String& why)
{
    struct stat wanted
    {
    };
    // stat follows links; the target must exist, and its mode becomes the mode of the copy.
    if (::stat (pathOf (target).c_str(), &wanted) != 0)
    {
        why = lastError();
        return {};
    }

    // A source that is a link to a folder counts as a folder; why may already be set here when the
    // link cannot be resolved.
    const bool folder = kindOf (resolved (source, why)) == Kind::folder;
    // The copy is a hidden sibling of the target, such as /dir/.name.import-XXXXXX, in the same
    // folder so it can later be renamed over the target.
    std::string temporary = pathOf (target.getSiblingFile ("." + target.getFileName() + ".import-")) + "XXXXXX";
    std::string failed, reason;

    if (folder)
    {
        auto checked = foldersAbove (pathOf (source)), copied = checked;
        if (::mkdtemp (temporary.data()) == nullptr)
        {
            why = lastError();
            return {};
        }

        // copyEntry finds the new temporary folder already in place and fills it; the target's
        // mode is applied last, so a read-only mode cannot block the copy.
        if (! canCopyEntry (pathOf (source), temporary, failed, reason, checked)
            || ! copyEntry (pathOf (source), temporary, failed, reason, copied)
            || ::chmod (temporary.c_str(), wanted.st_mode & 07777) != 0)
        {
            // An empty reason means the chmod failed, so errno explains it.
            why = reason.empty() ? lastError() : juce::String::fromUTF8 (reason.c_str());
            juce::String ignored;
            // A partial copy is removed, so a failure leaves nothing beside the target.
            removeTree (juce::File (juce::String::fromUTF8 (temporary.c_str())), ignored);
            return {};
        }
        // Every file of it was synced as it was copied.
        return juce::File (juce::String::fromUTF8 (temporary.c_str()));
    }

    // mkstemp only reserves the name; the descriptor is closed straight away.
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
        // The file is reopened to give it the target's mode and sync it, after copyRegularFile has
        // already given it the source's mode.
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
    return juce::File (juce::String::fromUTF8 (temporary.c_str()));
}

void LocalDataFiles::addOwnerWrite (const juce::File& f, bool recursive)
{
    addWrite (pathOf (f), recursive);
}

juce::File LocalDataFiles::createPrivateFolder (const juce::File& parent, const juce::String& prefix)
{
    std::string pattern = pathOf (parent.getChildFile (prefix)) + "XXXXXX";

    // mkdtemp creates the folder with mode 0700; on failure the result is an empty File.
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};

    return juce::File (juce::String::fromUTF8 (pattern.c_str()));
}
