#include "LocalDataTestSupport.h"

#include "core/parameters/DataFolder.h"
#include "localdata/LocalDataPackage.h"
#include "support/FullDisk.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iostream>
#include <iterator>
#include <set>
#include <sys/statvfs.h>

// Generated layouts of a user's home, as people link their data: the data
// folder a link to another disk or not; links inside it, relative and
// absolute, chained and looping, to every folder above it, the home folder,
// the backup, a leftover of an earlier import, a sibling, files and folders
// inside and outside; now and then ~/.config a small file system filled to a
// random point. Each round exports and imports through the product's own
// code and compares a picture of the whole test home (every link leads into
// it) before and after: an import changes nothing but the data folder, its
// backup and the files the product's saves write through links, the backup
// is what the data was, a package takes nothing from above the data folder
// or from the backup, and a failure leaves the data and the older backup as
// they were.

using namespace LocalDataTest;

namespace
{
    std::string readAll (const std::string& path)
    {
        juce::MemoryBlock m;
        juce::File (juce::String::fromUTF8 (path.c_str())).loadFileAsData (m);
        return std::string ((const char*) m.getData(), m.getSize());
    }

    // The product's own settings files: the only links an import writes
    // through, by name.
    bool isSettingsName (const std::string& relative)
    {
        return relative == "global.conf" || relative == "VLK Brisemont.conf";
    }

    bool isRuntimeName (const std::string& relative)
    {
        const auto name = relative.substr (relative.find_last_of ('/') + 1);
        const auto endsWith = [&] (const std::string& s)
        { return name.size() > s.size() + 1 && name.compare (name.size() - s.size(), s.size(), s) == 0; };
        return name[0] == '.' && (endsWith (".moments") || endsWith (".lock"));
    }

    std::pair<dev_t, ino_t> idOf (const std::string& path, bool& ok)
    {
        struct stat info
        {
        };
        ok = ::stat (path.c_str(), &info) == 0;
        return { info.st_dev, info.st_ino };
    }

    // One generated layout in the home folder.
    struct Layout
    {
        Layout (juce::Random& r, const juce::File& h) :
            random (r), home (h) {}

        juce::Random& random;
        juce::File home, config, data, live, backup, leftover, sibling, otherDisk;
        bool dataIsLink = false;
        std::vector<std::string> linkNames; // under the data folder
        std::vector<std::string> log;

        juce::File at (const juce::String& relative) const { return home.getChildFile (relative); }

        std::string spell (const juce::File& target, const juce::File& linkFolder)
        {
            // Relative to where the link physically lies, or absolute.
            if (random.nextBool())
                return target.getFullPathName().toStdString();
            return target.getRelativePathFrom (linkFolder).toStdString();
        }

        void link (const juce::File& target, const std::string& nameUnderData)
        {
            const juce::File place (live.getFullPathName() + "/" + juce::String (nameUnderData));
            place.getParentDirectory().createDirectory();
            const auto destination = spell (target, place.getParentDirectory());
            ::unlink (place.getFullPathName().toRawUTF8());
            if (place.exists())
                return;
            if (::symlink (destination.c_str(), place.getFullPathName().toRawUTF8()) == 0)
            {
                if (std::find (linkNames.begin(), linkNames.end(), nameUnderData) == linkNames.end())
                    linkNames.push_back (nameUnderData);
                log.push_back (nameUnderData + " -> " + destination);
            }
        }

        void build()
        {
            config = at (".config");
            data = config.getChildFile ("Velkorin");
            backup = LocalDataPackage::backupFolderFor (data);
            leftover = config.getChildFile ("Velkorin.replaced-0a1b2c");
            sibling = at ("sibling");
            otherDisk = at ("other disk");

            writeBytes (config.getChildFile ("another-app/settings.ini"), "another program's");
            writeBytes (sibling.getChildFile ("s.txt"), "sibling file");
            writeBytes (sibling.getChildFile ("deep/d.txt"), "sibling deep");
            writeBytes (sibling.getChildFile ("presets.conf"), "<linked presets/>");
            writeBytes (at ("outside.txt"), "outside");
            writeBytes (otherDisk.getChildFile ("global.conf"), "<linked global/>");

            dataIsLink = random.nextBool();
            live = dataIsLink ? otherDisk.getChildFile ("Velkorin") : data;
            if (dataIsLink)
            {
                live.createDirectory();
                config.createDirectory();
                const auto destination = spell (live, config);
                ::symlink (destination.c_str(), data.getFullPathName().toRawUTF8());
                log.push_back ("data folder -> " + destination);
            }

            writeBytes (live.getChildFile ("global.conf"), "<global mine=\"1\"/>");
            writeBytes (live.getChildFile ("VLK Brisemont.conf"), "<presets mine=\"1\"/>");
            writeBytes (live.getChildFile ("presets/a.conf"), "a");
            writeBytes (live.getChildFile ("sub/deep/n.txt"), "n");
            writeBytes (live.getChildFile (".VLK Brisemont.conf.lock"), "");
            writeBytes (live.getChildFile (".global.conf.moments"), "<moments/>");

            if (random.nextBool())
            {
                writeBytes (backup.getChildFile ("global.conf"), "<global older=\"1\"/>");
                writeBytes (backup.getChildFile ("only in the older backup.txt"), "older");
            }
            if (random.nextBool())
                writeBytes (leftover.getChildFile ("left.txt"), "left over");

            // Settings files that are links, as a dotfiles manager makes them.
            const juce::File settingsTargets[] = { sibling.getChildFile ("presets.conf"), otherDisk.getChildFile ("global.conf"),
                                                   backup.getChildFile ("global.conf"), live.getChildFile ("presets/a.conf"),
                                                   config.getChildFile ("another-app/settings.ini") };
            for (const char* name : { "global.conf", "VLK Brisemont.conf" })
                if (random.nextInt (3) == 0)
                {
                    ::unlink (live.getChildFile (name).getFullPathName().toRawUTF8());
                    link (settingsTargets[random.nextInt (5)], name);
                }

            const juce::File targets[] = {
                config, home, home.getParentDirectory(), backup, leftover, sibling, sibling.getChildFile ("s.txt"),
                config.getChildFile ("another-app"), config.getChildFile ("another-app/settings.ini"), data, live,
                live.getChildFile ("presets"), live.getChildFile ("presets/a.conf"), backup.getChildFile ("global.conf"),
                otherDisk, at ("nowhere"), leftover.getChildFile ("left.txt"), at ("outside.txt"),
            };
            const char* names[] = { "up", "l1", "l2", "presets/l3", "sub/l4", "sub/deep/l5", "other.conf" };
            const int count = random.nextInt (5);
            for (int i = 0; i < count; ++i)
                link (targets[random.nextInt ((int) std::size (targets))], names[random.nextInt ((int) std::size (names))]);

            // Chained and looping.
            if (random.nextInt (4) == 0 && ! linkNames.empty())
                link (juce::File (live.getFullPathName() + "/" + juce::String (linkNames.front())), "chain");
            if (random.nextInt (4) == 0)
            {
                link (live.getChildFile ("loop2"), "loop1");
                link (live.getChildFile ("loop1"), "loop2");
            }
        }
    };

    // The folders a package may never take anything from through a link:
    // the data folder, every folder above it (as spelled and as resolved),
    // the backup and the leftovers.
    std::set<std::pair<dev_t, ino_t>> forbiddenFolders (const Layout& l)
    {
        std::set<std::pair<dev_t, ino_t>> ids;
        bool ok = false;
        for (const auto& start : { l.data, l.live })
            for (auto f = start; f.getFullPathName() != "/"; f = f.getParentDirectory())
            {
                const auto id = idOf (f.getFullPathName().toStdString(), ok);
                if (ok)
                    ids.insert (id);
            }
        for (const auto& f : { l.backup, l.leftover })
        {
            const auto id = idOf (f.getFullPathName().toStdString(), ok);
            if (ok)
                ids.insert (id);
        }
        return ids;
    }

    // Whether the path (links resolved) is the backup or a leftover or lies
    // in one (a link to a file elsewhere may be followed, not into these).
    bool isInside (const std::string& real, const Layout& l)
    {
        bool ok = false;
        for (const auto& f : { l.backup, l.leftover })
        {
            const auto id = idOf (f.getFullPathName().toStdString(), ok);
            if (! ok)
                continue;
            for (juce::File at (juce::String::fromUTF8 (real.c_str())); at.getFullPathName() != "/"; at = at.getParentDirectory())
            {
                bool here = false;
                if (idOf (at.getFullPathName().toStdString(), here) == id && here)
                    return true;
            }
        }
        return false;
    }

    // Why the entry should not be in a package, or empty: the path it names
    // under the data folder goes through a link to a forbidden folder, or
    // leads to a file in the backup or a leftover.
    std::string wrongEntry (const std::string& name, const Layout& l, const std::set<std::pair<dev_t, ino_t>>& forbidden)
    {
        std::string path = l.live.getFullPathName().toStdString();
        size_t start = 0;
        while (start <= name.size())
        {
            const auto end = name.find ('/', start);
            path += "/" + name.substr (start, end == std::string::npos ? std::string::npos : end - start);
            struct stat info
            {
            };
            if (::lstat (path.c_str(), &info) == 0 && S_ISLNK (info.st_mode))
            {
                bool ok = false;
                const auto id = idOf (path, ok);
                if (ok && forbidden.count (id) != 0)
                    return "\"" + name + "\" comes through the link " + path + " to a folder the data folder lies in, or its backup";
                char real[PATH_MAX];
                if (::realpath (path.c_str(), real) != nullptr && isInside (real, l))
                    return "\"" + name + "\" comes from the backup or a leftover through " + path;
            }
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return {};
    }

    // The part of a home picture under a folder (relative to home), renamed
    // relative to that folder.
    Tree under (const Tree& tree, const std::string& prefix)
    {
        Tree part;
        for (const auto& [path, node] : tree)
        {
            if (path == prefix)
                part["."] = node;
            else if (path.rfind (prefix + "/", 0) == 0)
                part[path.substr (prefix.size() + 1)] = node;
        }
        return part;
    }

    std::string differences (const Tree& before, const Tree& after)
    {
        std::string s;
        for (const auto& [path, node] : before)
            if (after.count (path) == 0)
                s += "  gone: " + path + "\n";
            else if (! (after.at (path) == node))
            {
                const auto& n = after.at (path);
                s += "  changed: " + path + " (" + node.kind + " " + std::to_string (node.mode) + " " + std::to_string (node.mtime) + " "
                     + std::to_string (node.content.size()) + " -> " + n.kind + " " + std::to_string (n.mode) + " " + std::to_string (n.mtime)
                     + " " + std::to_string (n.content.size()) + ")\n";
            }
        for (const auto& [path, node] : after)
            if (before.count (path) == 0)
                s += "  new: " + path + "\n";
        return s;
    }
}

TEST (LocalDataLayouts, ExportAndImportChangeNothingOutsideTheDataFolderAndItsBackup)
{
    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData()) << "refusing to touch the real home folder";
    const auto root = home.getFolder();
    const auto config = home.getConfigFolder();
    ASSERT_EQ (juce::File (getDataFolderFile ({})), config.getChildFile ("Velkorin"));
    const auto packages = root.getParentDirectory().getChildFile (root.getFileName() + " packages");
    packages.createDirectory();

    juce::String noDisk;
    int rounds = 0, imported = 0, failed = 0, onFullDisk = 0, refusedExports = 0;

    for (int seed = 1; seed <= 240; ++seed)
    {
        // Far apart: JUCE's generator gives near seeds near first values.
        juce::Random random ((juce::int64) seed * (juce::int64) 0x5DEECE66Dll + 0x2545F491ll);
        for (int i = 0; i < 8; ++i)
            random.nextInt();
        for (const auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        {
            ::unlink (f.getFullPathName().toRawUTF8());
            f.deleteRecursively (false);
        }

        // A third of the rounds: ~/.config a small disk of its own.
        std::unique_ptr<FullDisk> disk;
        if (random.nextInt (3) == 0 && noDisk.isEmpty())
        {
            disk = std::make_unique<FullDisk> (config);
            if (! disk->mounted)
            {
                noDisk = disk->why;
                disk.reset();
            }
        }

        Layout l { random, root };
        l.build();
        ++rounds;
        SCOPED_TRACE ("seed " + std::to_string (seed) + (disk != nullptr ? ", ~/.config a small disk" : "") + "\n"
                      + [&]
                      {
                          std::string s;
                          for (const auto& line : l.log)
                              s += "  " + line + "\n";
                          return s;
                      }());

        // Export, through the product's own code. The only change it makes
        // is to remove what an interrupted import left, where the data
        // folder and its backup are both there; what stays is told.
        const auto exported = packages.getChildFile ("exported " + juce::String (seed) + ".zip");
        const auto beforeExport = treeOf (root);
        const bool leftoverGoes = l.leftover.isDirectory() && l.backup.isDirectory();
        auto expectedAfterExport = beforeExport;
        if (leftoverGoes)
            for (const auto& [path, node] : under (beforeExport, l.leftover.getRelativePathFrom (root).toStdString()))
                expectedAfterExport.erase (l.leftover.getRelativePathFrom (root).toStdString() + (path == "." ? "" : "/" + path));
        const auto exportOutcome = LocalDataPackage::exportPackage (l.data, exported);
        ASSERT_EQ (treeOf (root), expectedAfterExport) << "the export changed the home folder:\n"
                                                       << differences (expectedAfterExport, treeOf (root));
        EXPECT_EQ (exportOutcome.message.contains (l.leftover.getFullPathName()), l.leftover.isDirectory()) << exportOutcome.message;
        if (! exportOutcome.succeeded)
        {
            // Only where global.conf leads where no package may take from:
            // such a package would be refused by the import.
            EXPECT_TRUE (exportOutcome.message.contains ("\"global.conf\" is no file that can be packed")) << exportOutcome.message;
            EXPECT_FALSE (exported.exists());
            ++refusedExports;
            continue;
        }

        const auto forbidden = forbiddenFolders (l);
        auto entries = entriesOf<std::string> (exported);
        for (const auto& [name, content] : entries)
        {
            EXPECT_EQ (wrongEntry (name, l, forbidden), "");
            EXPECT_FALSE (isRuntimeName (name)) << name;
        }
        // Nothing of the data itself is left out.
        for (const auto& [path, node] : under (beforeExport, l.live.getRelativePathFrom (root).toStdString()))
            if (node.kind == 'f' && ! isRuntimeName (path))
            {
                EXPECT_EQ (entries.count (path), 1u) << path;
            }

        // The package a person might bring: what was exported, and, at each
        // link's place, what the package holds there (a folder, or a file).
        std::vector<RawEntry> raw;
        for (const auto& [name, content] : entries)
            raw.push_back ({ name, content });
        for (const auto& name : l.linkNames)
        {
            const bool under = std::any_of (entries.begin(), entries.end(), [&] (const auto& e)
                                            { return e.first.rfind (name + "/", 0) == 0; });
            if (entries.count (name) != 0 || under)
                continue;
            if (isSettingsName (name) || random.nextBool())
                raw.push_back ({ name, "the package's " + name });
            else
                raw.push_back ({ name + "/readme.txt", "the package's readme" });
        }
        if (entries.count ("global.conf") == 0)
            raw.push_back ({ "global.conf", "<global package=\"1\"/>" });
        const auto package = packages.getChildFile ("package " + juce::String (seed) + ".zip");
        ASSERT_TRUE (writeBytes (package, makeZip (raw)));

        // Changed since the export: the backup must hold this.
        writeBytes (l.live.getChildFile ("presets/added later.conf"), "added later");

        if (disk != nullptr)
        {
            // Leaves a random number of bytes free.
            struct statvfs fs
            {
            };
            ::statvfs (config.getFullPathName().toRawUTF8(), &fs);
            const auto freeBytes = (juce::int64) fs.f_bavail * (juce::int64) fs.f_frsize;
            const auto keep = (juce::int64) random.nextInt (48 * 1024);
            if (freeBytes > keep)
                writeBytes (config.getChildFile ("filler"), std::string ((size_t) (freeBytes - keep), 'x'));
            ++onFullDisk;
        }

        const auto before = treeOf (root);
        const auto liveRelative = l.live.getRelativePathFrom (root).toStdString();
        const auto dataRelative = l.data.getRelativePathFrom (root).toStdString();
        const auto backupRelative = l.backup.getRelativePathFrom (root).toStdString();

        // Where the product's saves would write through a settings file's link.
        std::set<std::string> writableThrough;
        for (const auto& name : l.linkNames)
            if (isSettingsName (name))
            {
                char real[PATH_MAX];
                const auto path = l.live.getFullPathName().toStdString() + "/" + name;
                if (::realpath (path.c_str(), real) != nullptr)
                {
                    const juce::File destination (juce::String::fromUTF8 (real));
                    if (destination.isAChildOf (root))
                        writableThrough.insert (destination.getRelativePathFrom (root).toStdString());
                }
            }

        // The backup is what the data folder held, links as they were, but
        // for settings files' links, whose content it keeps.
        Tree expectedBackup;
        for (auto [path, node] : under (before, liveRelative))
        {
            if (node.kind == 'l' && isSettingsName (path))
            {
                const auto place = l.live.getFullPathName().toStdString() + "/" + path;
                struct stat info
                {
                };
                if (::stat (place.c_str(), &info) == 0 && S_ISREG (info.st_mode))
                {
                    // Through what it led to before the import.
                    char real[PATH_MAX];
                    if (::realpath (place.c_str(), real) != nullptr)
                    {
                        const juce::File destination (juce::String::fromUTF8 (real));
                        const auto was = under (before, destination.getRelativePathFrom (root).toStdString());
                        if (was.count (".") != 0)
                            node = was.at (".");
                    }
                }
            }
            expectedBackup[path] = node;
        }
        const auto outcome = LocalDataPackage::importPackage (package, l.data);
        const auto after = treeOf (root);

        // Nothing outside the data folder, its backup and the files written
        // through settings links changed.
        const auto allowed = [&] (const std::string& path)
        {
            const auto in = [&] (const std::string& folder)
            { return path == folder || path.rfind (folder + "/", 0) == 0; };
            return (in (liveRelative) && ! (l.dataIsLink && path == liveRelative)) || (! l.dataIsLink && in (dataRelative))
                   || in (backupRelative) || writableThrough.count (path) != 0;
        };
        std::string outside;
        for (const auto& [path, node] : before)
            if (! allowed (path) && (after.count (path) == 0 || ! (after.at (path) == node)))
                outside += "  " + path + (after.count (path) == 0 ? " gone\n" : " changed\n");
        for (const auto& [path, node] : after)
            if (! allowed (path) && before.count (path) == 0)
                outside += "  " + path + " new\n";
        EXPECT_EQ (outside, "") << outcome.title << "\n"
                                << outcome.message;

        if (! outcome.succeeded)
        {
            ++failed;
            // Whatever failed, the data and the older backup are as they were.
            EXPECT_EQ (differences (before, after), "") << outcome.title << "\n"
                                                        << outcome.message;
            EXPECT_TRUE (outcome.message.contains ("Your local data was not changed")) << outcome.message;
            if (disk == nullptr)
                ADD_FAILURE() << "an import failed without a full disk: " << outcome.title << "\n"
                              << outcome.message;
            continue;
        }
        ++imported;

        const auto backupNow = under (after, backupRelative);
        EXPECT_EQ (differences (expectedBackup, backupNow), "") << "the backup is not what the data was";

        // The data folder holds the package: its files (through settings
        // links where they are kept) and nothing else.
        for (const auto& e : raw)
            if (! isRuntimeName (e.name))
            {
                EXPECT_EQ (readAll (l.live.getFullPathName().toStdString() + "/" + e.name), e.data) << e.name;
            }
        for (const auto& [path, node] : under (after, liveRelative))
        {
            const bool inPackage = std::any_of (raw.begin(), raw.end(), [&] (const RawEntry& e)
                                                { return e.name == path; });
            if (node.kind == 'f')
            {
                EXPECT_TRUE (inPackage) << path;
            }
            if (node.kind == 'l')
            {
                EXPECT_TRUE (inPackage && isSettingsName (path)) << path << " stayed a link";
            }
        }
    }

    if (noDisk.isNotEmpty())
        std::cout << "No small file system could be mounted (" << noDisk << "); rounds on a full disk were left out.\n";
    std::cout << rounds << " layouts: " << refusedExports << " exports refused, " << imported << " imported, " << failed << " imports refused; "
              << onFullDisk << " on a small disk\n";
    EXPECT_GT (imported, rounds / 2);

    packages.deleteRecursively();
}
