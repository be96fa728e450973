/*
 * Test helpers for the local-data tests. makeZip builds a zip byte by byte from RawEntry records,
 * so a test can set names, attributes and header sizes exactly as it wants, and entriesOf reads an
 * archive back through JUCE. treeOf pictures a folder as a map from relative path to Node, taken
 * with lstat so links are recorded and not followed; two Trees are equal only when every path
 * matches in kind, mode, owner, content and time. runAsNobody forks, drops to the unprivileged
 * user in the child, and returns what the child wrote through a pipe. The small wrappers at the
 * end set and read a path's owner and mode.
 */
#pragma once

// Helpers for the local-data tests: a zip writer that writes whatever the test
// asks for (names, file types, sizes in headers), a picture of a folder tree
// taken without following links, and a runner for code that has to run as an
// ordinary user (the tests run as root, whom no permission stops).

#include <juce_core/juce_core.h>

#include <cstdint>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>
#include <vector>
#include <dirent.h>

namespace LocalDataTest
{
    //==============================================================================
    struct RawEntry
    {
        // Written byte for byte into both headers; its length goes into a 16-bit field, so only
        // the low 16 bits of the length are kept.
        std::string name;
        // The uncompressed content; the CRC is always taken over these bytes, whether the entry is
        // deflated or not.
        std::string data;
        // Copied as is into the central directory, where the "made by" host marks it as a Unix
        // mode in the high 16 bits.
        uint32_t externalAttributes = 0x81a40000; // a regular file, rw-r--r--
        // True stores the data raw-deflated (method 8); false stores it unchanged (method 0).
        bool deflate = false;
        // When set, this is written as the uncompressed size in both headers, and also as the
        // compressed size for a stored entry; a deflated entry keeps its real compressed length.
        // This lets a test claim a size the data lacks, e.g. 5 bytes declared as 100.
        int64_t declaredSize = -1; // -1: the real size
    };

    // Appends the low 16 bits of v, little-endian as zip fields are laid out: put16 (s, 0x1234)
    // appends 0x34 then 0x12. Higher bits are dropped.
    inline void put16 (std::string& s, uint32_t v)
    {
        s += (char) (v & 0xff);
        s += (char) ((v >> 8) & 0xff);
    }
    // Two put16 halves, low half first, so 0x11223344 appends 44 33 22 11.
    inline void put32 (std::string& s, uint32_t v)
    {
        put16 (s, v & 0xffff);
        put16 (s, v >> 16);
    }

    // The standard CRC-32 that zip headers carry, computed one bit at a time with the reflected
    // polynomial. It starts from all ones and is inverted at the end, so an empty string gives 0.
    inline uint32_t crc32Of (const std::string& data)
    {
        uint32_t crc = 0xffffffffu;
        for (unsigned char c : data)
        {
            crc ^= c;
            // For each bit: shift right, then XOR in the polynomial only when the bit shifted out
            // was 1. 0u - (crc & 1u) is all ones or all zeros, which acts as that mask without a
            // branch.
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }

    // Raw deflate, with no gzip or zlib wrapper, as a method-8 zip entry holds it; compressed at
    // the highest level, 9.
    inline std::string deflated (const std::string& data)
    {
        juce::MemoryOutputStream out;
        {
            // The compressor finishes its output only when it is destroyed, so it lives in its own
            // scope and out is read only after that scope ends.
            juce::GZIPCompressorOutputStream z (out, 9, juce::GZIPCompressorOutputStream::windowBitsRaw);
            z.write (data.data(), data.size());
        }
        return std::string ((const char*) out.getData(), out.getDataSize());
    }

    // A zip archive as PKWARE describes it, with the entries exactly as given.
    inline std::string makeZip (const std::vector<RawEntry>& entries)
    {
        // Local headers and their data go into zip as each entry is made; the matching
        // central-directory records collect in directory and are appended after the last entry.
        std::string zip, directory;

        for (const auto& e : entries)
        {
            const auto stored = e.deflate ? deflated (e.data) : e.data;
            const auto crc = crc32Of (e.data);
            const auto size = (uint32_t) (e.declaredSize >= 0 ? e.declaredSize : (int64_t) e.data.size());
            // Example: data "hello" with declaredSize 100 gives 100 here when stored, but the real
            // deflated length when deflate is set.
            const auto storedSize = (uint32_t) (e.declaredSize >= 0 && ! e.deflate ? size : stored.size());
            // Where this entry's local header starts, which its central record must point to; it
            // is taken before anything of the entry is appended.
            const auto offset = (uint32_t) zip.size();
            // A fixed time and date, packed as DOS fields, for every entry, so the same entries
            // give the same bytes on every run.
            const uint32_t dosTime = (12u << 11) | (30u << 5) | 10u, dosDate = ((2020u - 1980u) << 9) | (6u << 5) | 15u;

            // Local file header: signature, version needed 2.0, flags 0 (so no data descriptor
            // follows, and the CRC and sizes must be right here), method, time, date, CRC, sizes,
            // name length and an empty extra field.
            put32 (zip, 0x04034b50);
            put16 (zip, 20);
            put16 (zip, 0);
            put16 (zip, e.deflate ? 8 : 0);
            put16 (zip, dosTime);
            put16 (zip, dosDate);
            put32 (zip, crc);
            put32 (zip, storedSize);
            put32 (zip, size);
            put16 (zip, (uint32_t) e.name.size());
            put16 (zip, 0);
            zip += e.name;
            zip += stored;

            // Central-directory record: the same fields again, with version made by 0x0314 (high
            // byte 3 means Unix, so readers take the high half of the external attributes as a
            // mode), then no extra field or comment, disk 0, no internal attributes, the external
            // attributes and the local header's offset.
            put32 (directory, 0x02014b50);
            put16 (directory, 0x0314);
            put16 (directory, 20);
            put16 (directory, 0);
            put16 (directory, e.deflate ? 8 : 0);
            put16 (directory, dosTime);
            put16 (directory, dosDate);
            put32 (directory, crc);
            put32 (directory, storedSize);
            put32 (directory, size);
            put16 (directory, (uint32_t) e.name.size());
            put16 (directory, 0);
            put16 (directory, 0);
            put16 (directory, 0);
            put16 (directory, 0);
            put32 (directory, e.externalAttributes);
            put32 (directory, offset);
            directory += e.name;
        }

        // End of central directory: disk numbers 0, the entry count for this disk and in all, the
        // directory's size and offset, and an empty comment. Entry counts above 65535 keep only
        // their low 16 bits.
        const auto directoryOffset = (uint32_t) zip.size();
        zip += directory;
        put32 (zip, 0x06054b50);
        put16 (zip, 0);
        put16 (zip, 0);
        put16 (zip, (uint32_t) entries.size());
        put16 (zip, (uint32_t) entries.size());
        put32 (zip, (uint32_t) directory.size());
        put32 (zip, directoryOffset);
        put16 (zip, 0);
        return zip;
    }

    // Creates the parent folders first, so a test can write at any depth in one call.
    inline bool writeBytes (const juce::File& f, const std::string& bytes)
    {
        f.getParentDirectory().createDirectory();
        if (bytes.empty()) // replaceWithData deletes the file instead
            return (! f.exists() || f.deleteFile()) && f.create().wasOk();
        return f.replaceWithData (bytes.data(), bytes.size());
    }

    // Every entry of a zip by name, with its content. Name is std::string or
    // juce::String, whichever the test compares the names with.
    template <typename Name>
    std::map<Name, std::string> entriesOf (const juce::File& package)
    {
        // A later entry with the same name replaces an earlier one, so duplicates count once.
        std::map<Name, std::string> entries;
        juce::ZipFile zip (package);
        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            // An entry that cannot be opened is still listed, with empty content.
            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
            juce::MemoryBlock m;
            if (in != nullptr)
                in->readIntoMemoryBlock (m);
            const auto& name = zip.getEntry (i)->filename;
            if constexpr (std::is_same_v<Name, std::string>)
                entries[name.toStdString()] = std::string ((const char*) m.getData(), m.getSize());
            else
                entries[name] = std::string ((const char*) m.getData(), m.getSize());
        }
        return entries;
    }

    //==============================================================================
    // Every entry under a folder by relative path: its kind, mode, owner,
    // content (files) or destination (links) and modification time.
    struct Node
    {
        // 'f', 'd' or 'l' for a file, a folder or a link; anything else, such as a fifo or a
        // socket, keeps '?'.
        char kind = '?';
        // mode keeps the permission bits along with setuid, setgid and sticky; owner is the
        // numeric uid.
        unsigned mode = 0, owner = 0;
        // A file's bytes, or a link's stored destination as readlink gives it; empty for folders.
        std::string content;
        // Whole seconds; always 0 for folders.
        int64_t mtime = 0;

        // Every field must match, so EXPECT_EQ on two Trees also fails on a changed mode, owner or
        // time.
        bool operator== (const Node& o) const
        {
            return kind == o.kind && mode == o.mode && owner == o.owner && content == o.content && mtime == o.mtime;
        }
    };

    using Tree = std::map<std::string, Node>;

    // Adds the node at root/relative and, for a folder, every node below it. relative is empty for
    // root itself, which is stored under "."; a path lstat cannot reach adds nothing, so a missing
    // root gives an empty Tree.
    inline void addToTree (const std::string& root, const std::string& relative, Tree& tree)
    {
        const auto path = relative.empty() ? root : root + "/" + relative;
        struct stat info
        {
        };
        // lstat rather than stat: a link is recorded as a link and never entered, so a link to a
        // folder elsewhere pictures nothing from there.
        if (::lstat (path.c_str(), &info) != 0)
            return;

        Node n;
        n.mode = info.st_mode & 07777;
        n.owner = info.st_uid;
        n.mtime = (int64_t) info.st_mtime;

        if (S_ISLNK (info.st_mode))
        {
            char buffer[4096] = {};
            n.kind = 'l';
            // readlink does not end the text with a zero and returns -1 on failure; the returned
            // length, clamped to 0, is what is kept, so a failure gives an empty destination.
            n.content.assign (buffer, (size_t) std::max ((ssize_t) 0, ::readlink (path.c_str(), buffer, sizeof (buffer))));
        }
        else if (S_ISREG (info.st_mode))
        {
            n.kind = 'f';
            juce::MemoryBlock m;
            // A file that cannot be read leaves m empty and so gives empty content.
            juce::File (path).loadFileAsData (m);
            n.content.assign ((const char*) m.getData(), m.getSize());
        }
        else if (S_ISDIR (info.st_mode))
        {
            n.kind = 'd';
            n.mtime = 0; // changes with every entry made and removed inside
            if (DIR* dir = ::opendir (path.c_str()))
            {
                // Names are collected and the folder is closed before recursing, so only one
                // directory handle is open at a time, however deep the tree.
                std::vector<std::string> names;
                while (auto* e = ::readdir (dir))
                    if (std::string (e->d_name) != "." && std::string (e->d_name) != "..")
                        names.push_back (e->d_name);
                ::closedir (dir);
                for (const auto& name : names)
                    addToTree (root, relative.empty() ? name : relative + "/" + name, tree);
            }
        }

        // Children join with '/': relative "presets" and name "mine.conf" are stored as
        // "presets/mine.conf".
        tree[relative.empty() ? "." : relative] = n;
    }

    // The folder itself is stored under "."; if the folder is a link, "." is that link and nothing
    // is pictured below it.
    inline Tree treeOf (const juce::File& folder)
    {
        Tree tree;
        addToTree (folder.getFullPathName().toStdString(), {}, tree);
        return tree;
    }

    // The paths of a tree, for messages.
    inline std::string describe (const Tree& tree)
    {
        std::string s;
        // One line per path, in the map's sorted order.
        for (const auto& [path, node] : tree)
            s += path + " (" + node.kind + ")\n";
        return s;
    }

    //==============================================================================
    constexpr uid_t nobody = 65534;

    // Runs work in a child process as the unprivileged user and returns what
    // it wrote; the child inherits this process's memory (statics included).
    template <typename Work>
    std::string runAsNobody (Work&& work)
    {
        // pipeEnds[0] is the read end and pipeEnds[1] the write end: the child writes its result
        // and the parent reads until end of file.
        int pipeEnds[2];
        if (::pipe (pipeEnds) != 0)
            return "pipe failed";

        const pid_t pid = ::fork();
        // The child closes its read end, so it holds only the write end.
        if (pid == 0)
        {
            ::close (pipeEnds[0]);
            std::string out;
            // Order matters: groups and gid must be dropped while still root, because after setuid
            // the process can no longer change them. Any failure sends this message back instead
            // of running work.
            if (::setgroups (0, nullptr) != 0 || ::setgid (nobody) != 0 || ::setuid (nobody) != 0)
                out = "could not become nobody";
            else
                out = work();

            // write may take less than it was given, so the loop continues until everything is
            // sent and stops on an error. The _exit that follows skips the atexit handlers and
            // static destructors that the copied process would otherwise run.
            for (size_t done = 0; done < out.size();)
            {
                const auto n = ::write (pipeEnds[1], out.data() + done, out.size() - done);
                if (n <= 0)
                    break;
                done += (size_t) n;
            }
            ::_exit (0);
        }

        ::close (pipeEnds[1]);
        // The parent closes its write end first; otherwise read would never see end of file,
        // because an open write end keeps the pipe alive.
        std::string result;
        char buffer[4096];
        for (ssize_t n; (n = ::read (pipeEnds[0], buffer, sizeof (buffer))) > 0;)
            result.append (buffer, (size_t) n);
        ::close (pipeEnds[0]);

        // Waiting only reaps the child; its exit status is ignored, and the result is just what it
        // wrote.
        int status = 0;
        ::waitpid (pid, &status, 0);
        return result;
    }

    // lchown changes a link itself, not what it leads to; the group is set to the same number as
    // the user.
    inline bool chownTo (const juce::File& f, uid_t uid)
    {
        return ::lchown (f.getFullPathName().toRawUTF8(), uid, uid) == 0;
    }

    // chmod follows links, so on a link it changes the mode of the destination.
    inline bool chmodTo (const juce::File& f, unsigned mode)
    {
        return ::chmod (f.getFullPathName().toRawUTF8(), mode) == 0;
    }

    // On a path lstat cannot reach, info stays zeroed and 0 is returned.
    inline unsigned modeOf (const juce::File& f)
    {
        struct stat info
        {
        };
        ::lstat (f.getFullPathName().toRawUTF8(), &info);
        return info.st_mode & 07777;
    }

    // The owner of the link itself; 0, which is root, for a path lstat cannot reach.
    inline uid_t ownerOf (const juce::File& f)
    {
        struct stat info
        {
        };
        ::lstat (f.getFullPathName().toRawUTF8(), &info);
        return info.st_uid;
    }
}
