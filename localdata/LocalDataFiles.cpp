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
        Ancestors above;
        char real[PATH_MAX];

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
    // it resolves to) whose names are its own name and a dot, or a dot, its
    // name and a dot, then anything: its backup ("Velkorin.old") and what an
    // import leaves or makes on the way ("Velkorin.import-...",
    // "Velkorin.replaced-...", "Velkorin.old.new-...").
    Ancestors foldersBeside (const std::string& path)
    {
        Ancestors beside;
        char real[PATH_MAX];

        for (const std::string& folder : { path, std::string (::realpath (path.c_str(), real) != nullptr ? real : "") })
        {
            const auto cut = folder.find_last_of ('/');
            if (folder.empty() || cut == std::string::npos || cut + 1 >= folder.size())
                continue;

            const auto parent = cut == 0 ? std::string ("/") : folder.substr (0, cut);
            const auto name = folder.substr (cut + 1);

            for (const auto& sibling : listNames (parent))
            {
                if (sibling.rfind (name + ".", 0) != 0 && sibling.rfind ("." + name + ".", 0) != 0)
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
        if (folders.empty())
            return false;

        char real[PATH_MAX];
        if (::realpath (path.c_str(), real) == nullptr)
            return false;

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
        const int in = ::open (source.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
        {
            why = errorText();
            return false;
        }

        struct stat info
        {
        };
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
                if (got < 0 || ! writeAll (out, buffer, got))
                {
                    why = errorText();
                    ok = false;
                }
                if (got <= 0 || ! ok)
                    break;
            }

            const struct timespec times[2] = { info.st_atim, info.st_mtim };
            const auto step = [&] (bool done)
            {
                if (ok && ! done)
                {
                    why = errorText();
                    ok = false;
                }
            };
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
        if (length < 0 || (size_t) length >= buffer.size())
        {
            why = length < 0 ? errorText() : "the link is too long";
            return false;
        }

        const std::string destination (buffer.data(), (size_t) length);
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
        if (::lstat (source.c_str(), &info) == 0)
        {
            const struct timespec times[2] = { info.st_atim, info.st_mtim };
            ::utimensat (AT_FDCWD, temporary.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }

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

        if (! mayEnter (info, ancestors))
            return true;

        struct stat existing
        {
        };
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
        const bool madeKnown = ::stat (target.c_str(), &made) == 0;
        ancestors.emplace_back (info.st_dev, info.st_ino);
        if (madeKnown)
            ancestors.emplace_back (made.st_dev, made.st_ino);

        for (const auto& name : listNames (source))
            if (! copyEntry (source + "/" + name, target + "/" + name, failed, why, ancestors))
                return false;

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

        if (::lstat (target.c_str(), &existing) != 0)
            return true;

        if (S_ISDIR (info.st_mode) != S_ISDIR (existing.st_mode))
        {
            failed = target;
            why = S_ISDIR (info.st_mode) ? (S_ISLNK (existing.st_mode) ? "it is a link, where a folder belongs" : "it is a file, where a folder belongs")
                                         : "it is a folder, where a file belongs";
            return false;
        }

        if (S_ISDIR (info.st_mode) && mayEnter (info, ancestors))
        {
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
        return length > 0 ? std::string (buffer.data(), (size_t) length) : std::string();
    }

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
                if (errno != ENOENT)
                    left (path);
                return;
            }

            if (S_ISDIR (info.st_mode))
            {
                for (const auto& name : listNames (path))
                    remove (path + "/" + name);

                if (::rmdir (path.c_str()) != 0)
                    left (path);
            }
            else
            {
                const auto destination = S_ISLNK (info.st_mode) ? linkDestination (path) : std::string();

                if (::unlink (path.c_str()) != 0)
                    left (path);
                else if (S_ISLNK (info.st_mode) && links != nullptr)
                    links->add (juce::String::fromUTF8 (path.c_str()) + " -> " + juce::String::fromUTF8 (destination.c_str()));
            }
        }
    };

    void collectFiles (const std::string& folder, juce::Array<juce::File>& found, Ancestors& ancestors, int atMost)
    {
        for (const auto& name : listNames (folder))
        {
            if (found.size() > atMost)
                return;

            const auto path = folder + "/" + name;
            struct stat info
            {
            };

            if (! statForReading (path, ancestors, info))
                continue;

            if (S_ISREG (info.st_mode))
                found.add (juce::File (juce::String::fromUTF8 (path.c_str())));
            else if (mayEnter (info, ancestors))
            {
                ancestors.emplace_back (info.st_dev, info.st_ino);
                collectFiles (path, found, ancestors, atMost);
                ancestors.pop_back();
            }
        }
    }

    bool syncPath (const std::string& path, bool folder)
    {
        const int fd = ::open (path.c_str(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return false;
        const bool synced = ::fsync (fd) == 0;
        ::close (fd);
        return synced;
    }

    struct AsIsCopy
    {
        const std::function<bool (const juce::String&)>* contentFor = nullptr;
        std::string failed, why;

        bool fail (const std::string& path)
        {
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

            if (::mkdir (target.c_str(), S_IRWXU) != 0)
                return fail (target);

            for (const auto& name : listNames (source))
                if (! copy (source + "/" + name, target + "/" + name, relative.empty() ? name : relative + "/" + name))
                    return false;

            if (::chmod (target.c_str(), (info.st_mode & 07777) | S_IRWXU) != 0 || ! syncPath (target, true))
                return fail (target);
            return true;
        }
    };

    struct TreeSync
    {
        std::string failed, why;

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
        if (::lstat (path.c_str(), &info) != 0 || S_ISLNK (info.st_mode))
            return;

        const bool folder = S_ISDIR (info.st_mode);
        const mode_t wanted = (info.st_mode & 07777) | S_IWUSR | (folder ? S_IXUSR : 0);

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
    const bool ok = ::copyLink (pathOf (link), pathOf (target), reason);
    why = juce::String::fromUTF8 (reason.c_str());
    return ok;
}

juce::Array<juce::File> LocalDataFiles::findFiles (const juce::File& folder, int atMost)
{
    juce::Array<juce::File> found;
    struct stat info
    {
    };
    auto ancestors = foldersAbove (pathOf (folder));
    const auto beside = foldersBeside (pathOf (folder));

    if (::stat (pathOf (folder).c_str(), &info) == 0 && S_ISDIR (info.st_mode))
    {
        // The folder itself, as spelled and as resolved (one inode).
        ancestors.emplace_back (info.st_dev, info.st_ino);
        besideWalk = &beside;
        collectFiles (pathOf (folder), found, ancestors, atMost);
        besideWalk = nullptr;
    }
    return found;
}

bool LocalDataFiles::copyAsIs (const juce::File& source, const juce::File& target,
                               const std::function<bool (const juce::String&)>& contentFor, juce::String& failedPath,
                               juce::String& why)
{
    AsIsCopy copy;
    copy.contentFor = &contentFor;
    bool ok = true;

    for (const auto& name : listNames (pathOf (source)))
        if (! (ok = copy.copy (pathOf (source) + "/" + name, pathOf (target) + "/" + name, name)))
            break;

    struct stat info
    {
    };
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
    return ::renameat2 (AT_FDCWD, pathOf (a).c_str(), AT_FDCWD, pathOf (b).c_str(), RENAME_EXCHANGE) == 0;
}

bool LocalDataFiles::leadsInto (const juce::File& f, const juce::Array<juce::File>& folders)
{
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
    if (kindOf (folder) == Kind::folder)
        collectLinks (pathOf (folder), {}, found);
    return found;
}

bool LocalDataFiles::copyTree (const juce::File& source, const juce::File& target, juce::String& failedPath, juce::String& why)
{
    std::string failed, reason;
    auto checked = foldersAbove (pathOf (source)), copied = checked;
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
    if (::stat (pathOf (target).c_str(), &wanted) != 0)
    {
        why = lastError();
        return {};
    }

    const bool folder = kindOf (resolved (source, why)) == Kind::folder;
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

        if (! canCopyEntry (pathOf (source), temporary, failed, reason, checked)
            || ! copyEntry (pathOf (source), temporary, failed, reason, copied)
            || ::chmod (temporary.c_str(), wanted.st_mode & 07777) != 0)
        {
            why = reason.empty() ? lastError() : juce::String::fromUTF8 (reason.c_str());
            juce::String ignored;
            removeTree (juce::File (juce::String::fromUTF8 (temporary.c_str())), ignored);
            return {};
        }
        // Every file of it was synced as it was copied.
        return juce::File (juce::String::fromUTF8 (temporary.c_str()));
    }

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

    if (::mkdtemp (pattern.data()) == nullptr)
        return {};

    return juce::File (juce::String::fromUTF8 (pattern.c_str()));
}
