#include "overlays/LocalDataFiles.h"

#include "core/parameters/UniqueNumber.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

    // A regular file copied to a temporary name in the target's folder, then
    // renamed over the target: a link or file of that name is replaced, never
    // written through.
    bool copyRegularFile (const std::string& source, const std::string& target)
    {
        const int in = ::open (source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (in < 0)
            return false;

        struct stat info
        {
        };
        std::string temporary = target + ".copy-XXXXXX";
        int out = -1;
        bool ok = ::fstat (in, &info) == 0 && S_ISREG (info.st_mode)
                  && (out = ::mkstemp (temporary.data())) >= 0;

        if (ok)
        {
            char buffer[65536];
            for (;;)
            {
                const auto got = ::read (in, buffer, sizeof (buffer));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0 || ! writeAll (out, buffer, got))
                    ok = false;
                if (got <= 0)
                    break;
            }

            const struct timespec times[2] = { info.st_atim, info.st_mtim };
            ok = ok && ::fchmod (out, info.st_mode & 07777) == 0
                 && ::futimens (out, times) == 0;
            ok = (::close (out) == 0) && ok;
            ok = ok && ::rename (temporary.c_str(), target.c_str()) == 0;

            if (! ok)
                ::unlink (temporary.c_str());
        }

        ::close (in);
        return ok;
    }

    bool copyLink (const std::string& source, const std::string& target)
    {
        std::vector<char> buffer (4096);
        const auto length = ::readlink (source.c_str(), buffer.data(), buffer.size());
        if (length < 0 || (size_t) length >= buffer.size())
            return false;

        const std::string destination (buffer.data(), (size_t) length);
        const std::string temporary = target + ".link-" + juce::String::toHexString ((juce::int64) nextUniqueNumber()).toStdString();

        if (::symlink (destination.c_str(), temporary.c_str()) != 0)
            return false;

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
            ::unlink (temporary.c_str());
            return false;
        }
        return true;
    }

    bool copyEntry (const std::string& source, const std::string& target, std::string& failed)
    {
        struct stat info
        {
        };
        if (::lstat (source.c_str(), &info) != 0)
        {
            failed = source;
            return false;
        }

        if (S_ISLNK (info.st_mode))
        {
            if (! copyLink (source, target))
                failed = source;
            return failed.empty();
        }

        if (S_ISREG (info.st_mode))
        {
            if (! copyRegularFile (source, target))
                failed = source;
            return failed.empty();
        }

        if (! S_ISDIR (info.st_mode))
        {
            failed = source;
            return false;
        }

        struct stat existing
        {
        };
        if (::lstat (target.c_str(), &existing) != 0)
        {
            if (::mkdir (target.c_str(), (info.st_mode & 07777) | S_IRWXU) != 0)
            {
                failed = target;
                return false;
            }
        }
        else if (! S_ISDIR (existing.st_mode))
        {
            // Neither written through a link nor replacing a file.
            failed = target;
            return false;
        }

        for (const auto& name : listNames (source))
            if (! copyEntry (source + "/" + name, target + "/" + name, failed))
                return false;

        return true;
    }

    // Whether copyEntry would find every target place usable: a real folder
    // (or nothing) where a folder goes, no folder where a file or link goes.
    // Checked first, so that a copy refused for the target's state leaves
    // the target as it was.
    bool canCopyEntry (const std::string& source, const std::string& target, std::string& failed)
    {
        struct stat info
        {
        }, existing {};
        if (::lstat (source.c_str(), &info) != 0
            || ! (S_ISREG (info.st_mode) || S_ISLNK (info.st_mode) || S_ISDIR (info.st_mode)))
        {
            failed = source;
            return false;
        }

        if (::lstat (target.c_str(), &existing) != 0)
            return true;

        if (S_ISDIR (info.st_mode) != S_ISDIR (existing.st_mode))
        {
            failed = target;
            return false;
        }

        if (S_ISDIR (info.st_mode))
            for (const auto& name : listNames (source))
                if (! canCopyEntry (source + "/" + name, target + "/" + name, failed))
                    return false;

        return true;
    }

    void removeEntry (const std::string& path, std::string& firstLeft)
    {
        struct stat info
        {
        };
        if (::lstat (path.c_str(), &info) != 0)
        {
            if (errno != ENOENT && firstLeft.empty())
                firstLeft = path;
            return;
        }

        if (S_ISDIR (info.st_mode))
        {
            for (const auto& name : listNames (path))
                removeEntry (path + "/" + name, firstLeft);

            if (::rmdir (path.c_str()) != 0 && firstLeft.empty())
                firstLeft = path;
        }
        else if (::unlink (path.c_str()) != 0 && firstLeft.empty())
        {
            firstLeft = path;
        }
    }

    void findFiles (const std::string& folder, juce::Array<juce::File>& found)
    {
        for (const auto& name : listNames (folder))
        {
            const auto path = folder + "/" + name;
            struct stat info
            {
            };

            if (::lstat (path.c_str(), &info) != 0)
                continue;

            if (S_ISREG (info.st_mode))
                found.add (juce::File (juce::String::fromUTF8 (path.c_str())));
            else if (S_ISDIR (info.st_mode))
                findFiles (path, found);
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

juce::Array<juce::File> LocalDataFiles::findRegularFiles (const juce::File& folder)
{
    juce::Array<juce::File> found;
    if (kindOf (folder) == Kind::folder)
        findFiles (pathOf (folder), found);
    return found;
}

bool LocalDataFiles::copyTree (const juce::File& source, const juce::File& target, juce::String& failedPath)
{
    std::string failed;
    const bool ok = canCopyEntry (pathOf (source), pathOf (target), failed)
                    && copyEntry (pathOf (source), pathOf (target), failed);
    failedPath = juce::String::fromUTF8 (failed.c_str());
    return ok;
}

bool LocalDataFiles::removeTree (const juce::File& f, juce::String& firstLeft)
{
    std::string left;
    removeEntry (pathOf (f), left);
    firstLeft = juce::String::fromUTF8 (left.c_str());
    return left.empty();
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
