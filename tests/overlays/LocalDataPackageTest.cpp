/*
 * Tests the export, import and delete routines of LocalDataPackage against a temporary home
 * folder. Each fixture test fills the data folder, runs one routine, checks the outcome's
 * succeeded flag, title and message, and compares file trees (treeOf) taken before and after.
 * Import cases cover backups, hostile and fuzzed archives, links, lock and runtime files, a full
 * disk and the leftovers of interrupted imports. Export cases cover size and count limits and
 * targets that cannot be written. Some cases switch to another user through runAsNobody or chownTo
 * so that permission failures really happen.
 */
#include "LocalDataTestSupport.h"

#include "core/parameters/DataFolder.h"
#include "localdata/LocalDataPackage.h"
#include "support/FullDisk.h"
#include "support/ScopedCLocale.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <sys/stat.h>

using namespace LocalDataTest;

namespace
{
    // Each test gets a fresh TempHome; the data and backup paths are worked out from it in SetUp,
    // so every file a test touches lives under that temporary home.
    class LocalDataPackageTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A fatal assertion in SetUp stops gtest from running the test body, so no test can
            // write into the real home when the redirection is not in place.
            ASSERT_TRUE (home.redirectsApplicationData()) << "refusing to touch the real home folder";
            data = juce::File (getDataFolderFile ({}));
            // The backup path comes from the package code itself, so these tests follow its naming
            // rather than repeating it.
            backup = LocalDataPackage::backupFolderFor (data);
        }

        void write (const juce::File& folder, const juce::String& path, const std::string& content)
        {
            // ASSERT in a void helper returns only from the helper: the failure is recorded but
            // the calling test goes on.
            ASSERT_TRUE (writeBytes (folder.getChildFile (path), content));
        }

        juce::File inHome (const juce::String& path) const { return home.getFolder().getChildFile (path); }

        // Nothing of an import may stay beside the data folder.
        bool leftoversBesideData() const
        {
            // Only direct children of the data folder's parent are listed, and links are not
            // followed. Anything there besides the data folder and its backup, such as a staging
            // folder of an import, counts as a leftover.
            for (const auto& f : data.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
                if (f != data && f != backup)
                    return true;
            return false;
        }

        // The temporary home that all paths in a test hang from; data and backup are derived from
        // it in SetUp.
        TempHome home;
        juce::File data, backup;
    };

    // Zip keeps times in two-second steps.
    int64_t zipTime (int64_t seconds) { return seconds - (seconds % 2); }

    // The string is built from the block's size rather than read up to a terminator, so contents
    // holding zero bytes, like the binary test file, compare whole.
    std::string readAll (const juce::File& f)
    {
        juce::MemoryBlock m;
        f.loadFileAsData (m);
        return std::string ((const char*) m.getData(), m.getSize());
    }
}

// The name typed in the export chooser, in the C locale and in a Turkish one
// (hosts adopt their user's), where "I" is not the capital of "i".
TEST (LocalDataPackage, ANameChosenForExportEndsInZipOnceInAnyCase)
{
    // One row pairs the path typed in the chooser with the path the package must be saved under.
    struct Case
    {
        const char* chosen;
        const char* saved;
    };
    // Only a whole ".zip" ending, in any letter case, counts as present: "backup.zip.old" still
    // gets ".zip" added, and "backupzip" lacks the dot, so it gets one too.
    const Case cases[] = {
        { "/tmp/backup", "/tmp/backup.zip" },
        { "/tmp/backup.zip", "/tmp/backup.zip" },
        { "/tmp/BACKUP.ZIP", "/tmp/BACKUP.ZIP" },
        { "/tmp/Backup.Zip", "/tmp/Backup.Zip" },
        { "/tmp/backup.zip.old", "/tmp/backup.zip.old.zip" },
        { "/tmp/backupzip", "/tmp/backupzip.zip" },
        { "/tmp/backup.Z\xc4\xb0P", "/tmp/backup.Z\xc4\xb0P.zip" }, // a dotted capital I is no "i"
    };

    // The lambda captures the table by reference, so the same rows are checked under every locale
    // checkAlsoUnderATurkishLocale sets.
    const auto check = [&cases]
    {
        for (const auto& c : cases)
        {
            // Labels any failure with the chosen name, so the failing row can be told apart.
            SCOPED_TRACE (c.chosen);
            EXPECT_EQ (LocalDataPackage::packageFileFor (juce::File (juce::CharPointer_UTF8 (c.chosen))).getFullPathName(),
                       juce::String (juce::CharPointer_UTF8 (c.saved)));
        }
    };

    checkAlsoUnderATurkishLocale (check);
}

// A full round trip: the export must hold exactly the settings files, and the import must bring
// back contents and rounded times while the replaced data goes to the backup.
TEST_F (LocalDataPackageTest, ExportThenImportGivesBackFilesContentsAndTimesAndKeepsThePreviousData)
{
    struct File
    {
        const char* path;
        std::string content;
        juce::Time time;
    };
    // The names cover a space, a nested path and a hidden file; the contents cover a zero byte, a
    // 0xff byte and emptiness. Most times end on an odd second, so the two-second rounding of zip
    // shows.
    const std::vector<File> files {
        { "global.conf", "<global sliderMode=\"1\"/>", juce::Time (2024, 1, 3, 4, 5, 37) },
        { "VLK Brisemont.conf", "<Velkorin><presets/></Velkorin>", juce::Time (2023, 10, 20, 22, 59, 58) },
        { "sub/deeper/notes.txt", std::string ("binary\0zero\xff", 12), juce::Time (2022, 5, 6, 7, 8, 9) },
        { ".hidden", "", juce::Time (2021, 0, 1, 0, 0, 1) },
    };

    for (const auto& f : files)
    {
        write (data, f.path, f.content);
        // The time is set after writing, since the write itself changes the modification time.
        ASSERT_TRUE (data.getChildFile (f.path).setLastModificationTime (f.time));
    }

    // Nor are the moments of this machine's clock beside a settings file.
    write (data, ".VLK Brisemont.conf.moments", "<moments/>");

    // The name holds a space and a sub-folder, and a file already sits there, so the export has to
    // replace an existing file.
    const auto package = inHome ("exports/local data.zip");
    ASSERT_TRUE (package.getParentDirectory().createDirectory());
    ASSERT_TRUE (package.replaceWithText ("an older file of that name"));

    // The folder comes first and the package second here, while importPackage takes them the other
    // way round.
    const auto exported = LocalDataPackage::exportPackage (data, package);
    EXPECT_TRUE (exported.succeeded);
    EXPECT_EQ (exported.title, "Local data export complete");
    EXPECT_EQ (exported.message, "The local data package has been exported.");

    {
        // The braces end the ZipFile before the import opens the same package.
        juce::ZipFile zip (package);
        juce::StringArray names;
        for (int i = 0; i < zip.getNumEntries(); ++i)
            names.add (zip.getEntry (i)->filename);
        // Case-sensitive sorting orders by byte value, so ".hidden" and "VLK…" come before
        // "global.conf". The list holds no entries for the folders "sub/" and "sub/deeper/" and no
        // moments file.
        names.sort (false);
        EXPECT_EQ (names, juce::StringArray ({ ".hidden", "VLK Brisemont.conf", "global.conf", "sub/deeper/notes.txt" }));

        // Stored, not compressed: every content is in the archive as it is.
        const auto bytes = readAll (package);
        // Finding each content in the raw bytes works only because entries are stored
        // uncompressed. The empty content of ".hidden" is always found, because find of an empty
        // string returns 0.
        for (const auto& f : files)
            EXPECT_NE (bytes.find (f.content), std::string::npos) << f.path;
        // Exactly one visible entry in the exports folder: the package itself replaced the older
        // file, and nothing visible was left beside it.
        EXPECT_EQ (package.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 1);
    }

    // Changed since the export: this is what the backup must keep.
    write (data, "global.conf", "<global changed=\"1\"/>");
    write (data, "added later.txt", "added");
    // The snapshot is taken after these changes, so the backup must match the folder as it stood
    // just before the import, not as it was exported.
    const auto previous = treeOf (data);

    // The package comes first and the target data folder second.
    const auto imported = LocalDataPackage::importPackage (package, data);
    EXPECT_TRUE (imported.succeeded);
    EXPECT_EQ (imported.title, "Local data import complete");
    EXPECT_TRUE (imported.message.startsWith ("The local data package has been imported."));
    // The success message must tell the user where the backup folder is.
    EXPECT_TRUE (imported.message.contains (backup.getFullPathName()));

    const auto restored = treeOf (data);
    Tree expected;
    for (const auto& f : files)
    {
        const auto path = std::string (f.path);
        // ASSERT here stops before the at() calls, which would throw if the path were missing.
        ASSERT_EQ (restored.count (path), 1u) << path;
        EXPECT_EQ (restored.at (path).content, f.content) << path;
        // Times are compared in whole seconds rounded down to even: a time ending at second 37 is
        // expected back at 36, one at 58 stays 58, and one at 9 becomes 8.
        EXPECT_EQ (restored.at (path).mtime, zipTime (f.time.toMilliseconds() / 1000)) << path;
    }
    // The import replaces the folder rather than merging into it. Files added after the export are
    // gone, and so is the moments file, which was never packed.
    EXPECT_EQ (restored.count ("added later.txt"), 0u);
    EXPECT_EQ (restored.count (".VLK Brisemont.conf.moments"), 0u);
    // The "." entry is the data folder itself, which the import must leave with mode 0755.
    EXPECT_EQ (restored.at (".").mode, 0755u);

    // describe prints the whole backup tree when the comparison fails.
    EXPECT_EQ (treeOf (backup), previous) << describe (treeOf (backup));
    EXPECT_FALSE (leftoversBesideData());
}

// The backup is a whole new copy of what the data folder held, never a merge
// into an earlier backup (restoring it would bring back files deleted since).
TEST_F (LocalDataPackageTest, ASecondImportReplacesTheWholeBackup)
{
    // The data folder and an older backup each hold a file the other lacks, so a merge would be
    // noticed.
    write (data, "global.conf", "first");
    write (data, "only in data.txt", "data");
    write (backup, "global.conf", "from an earlier import");
    write (backup, "only in backup.txt", "earlier");
    write (home.getFolder(), "elsewhere/kept.txt", "kept");
    // A link inside the older backup: removed with it, never followed.
    ASSERT_TRUE (inHome ("elsewhere").createSymbolicLink (backup.getChildFile ("linked"), false));
    // The backup must end up equal to this snapshot of the data folder before the import.
    const auto previous = treeOf (data);

    const auto package = inHome ("package.zip");
    // Besides the plain settings file, the package holds a file inside a folder, "presets/a.conf".
    ASSERT_TRUE (writeBytes (package, makeZip ({ { "global.conf", "second" }, { "presets/a.conf", "a", 0x81a40000, true } })));

    ASSERT_TRUE (LocalDataPackage::importPackage (package, data).succeeded);

    EXPECT_EQ (treeOf (backup), previous) << describe (treeOf (backup));
    // The file only the older backup held must be gone, which shows the old backup was removed
    // rather than overwritten.
    EXPECT_FALSE (backup.getChildFile ("only in backup.txt").exists());
    // The file behind the link in the old backup survives, so removing that backup deleted the
    // link without following it.
    EXPECT_EQ (readAll (inHome ("elsewhere/kept.txt")), "kept");

    Tree names = treeOf (data);
    EXPECT_EQ (names.size(), 4u) << describe (names); // ".", global.conf, presets, presets/a.conf
    EXPECT_EQ (readAll (data.getChildFile ("global.conf")), "second");
    EXPECT_EQ (readAll (data.getChildFile ("presets/a.conf")), "a");
    EXPECT_FALSE (leftoversBesideData());
}

// With no data folder at all, the import only unpacks: there is nothing to move aside and nothing
// to back up.
TEST_F (LocalDataPackageTest, ImportWithoutDataFolderCreatesItAndNoBackup)
{
    const auto package = inHome ("package.zip");
    ASSERT_TRUE (writeBytes (package, makeZip ({ { "global.conf", "g" } })));
    // Makes sure the fixture starts with no data folder, so the case is really the one named.
    ASSERT_FALSE (data.exists());

    EXPECT_TRUE (LocalDataPackage::importPackage (package, data).succeeded);
    EXPECT_EQ (readAll (data.getChildFile ("global.conf")), "g");
    // No backup folder may be created when there was nothing to back up.
    EXPECT_FALSE (backup.exists());
    EXPECT_FALSE (leftoversBesideData());
}

// A "~" in an entry name must stay a literal folder name and never stand for the home folder.
TEST_F (LocalDataPackageTest, ATildeInAnEntryNameIsAnOrdinaryFolderNameInsideTheDataFolder)
{
    const auto package = inHome ("package.zip");
    ASSERT_TRUE (writeBytes (package, makeZip ({ { "global.conf", "g" },
                                                 { "~/escaped.txt", "top" },
                                                 { "sub/~/inner.txt", "deep" } })));

    EXPECT_TRUE (LocalDataPackage::importPackage (package, data).succeeded);
    // The "./" prefix keeps the path plainly relative, so the check reads a folder literally
    // called "~" inside the data folder.
    EXPECT_EQ (readAll (data.getChildFile ("./~/escaped.txt")), "top");
    EXPECT_EQ (readAll (data.getChildFile ("sub/./~/inner.txt")), "deep");
    // Had "~" been taken as the home folder, these files would have landed in the temporary home
    // itself.
    EXPECT_FALSE (inHome ("escaped.txt").exists());
    EXPECT_FALSE (inHome ("inner.txt").exists());
    EXPECT_FALSE (leftoversBesideData());
}

// When the old data cannot be moved to the backup path, the import must stop before touching
// anything.
TEST_F (LocalDataPackageTest, ABackupThatCannotBeMadeStopsTheImportWithNothingChanged)
{
    write (data, "global.conf", "mine");
    write (data, "sub/preset.conf", "preset");
    write (home.getFolder(), "elsewhere/kept.txt", "kept");
    const auto package = inHome ("package.zip");
    ASSERT_TRUE (writeBytes (package, makeZip ({ { "global.conf", "theirs" } })));

    struct Case
    {
        const char* name;
        std::function<void()> arrange;
    };
    // Two ways the backup path is blocked: a plain file stands there, or a link there leads to a
    // folder outside.
    const std::vector<Case> cases {
        { "backup name taken by a file", [&]
          { writeBytes (backup, "a file"); } },
        { "backup a link to another folder", [&]
          { inHome ("elsewhere").createSymbolicLink (backup, true); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts with nothing at the backup path; the unlink also clears a link or file,
        // whatever deleteRecursively did with it.
        backup.deleteRecursively();
        ::unlink (backup.getFullPathName().toRawUTF8());
        c.arrange();
        // The snapshot covers the whole home, so a change anywhere fails the case, even in the
        // folder the link leads to.
        const auto before = treeOf (home.getFolder());

        const auto outcome = LocalDataPackage::importPackage (package, data);

        EXPECT_EQ (outcome.title, "Import failed");
        // The message must give the cause and also reassure the user that the data is as it was.
        EXPECT_TRUE (outcome.message.contains ("could not be backed up")) << outcome.message;
        EXPECT_TRUE (outcome.message.contains ("Your local data was not changed.")) << outcome.message;
        EXPECT_EQ (treeOf (home.getFolder()), before) << describe (treeOf (home.getFolder()));
    }
}

// Each hostile package must be refused with a title and a reason, and must leave every file under
// the home exactly as it was.
TEST_F (LocalDataPackageTest, HostilePackagesChangeNothingAndSayWhy)
{
    // zeros16 is one byte over 16 MiB (16,777,217 bytes). zeros15 is 15,728,640 bytes, under the
    // per-file limit, yet five of them come to 78,643,200 bytes, about 75 MiB, over the 64 MiB
    // total.
    const std::string zeros16 (16 * 1024 * 1024 + 1, '\0');
    const std::string zeros15 (15 * 1024 * 1024, '\0');
    const RawEntry global { "global.conf", "<global/>" };

    // global.conf plus maxEntries further entries makes one entry more than the limit.
    std::vector<RawEntry> manyEntries { global };
    for (int i = 0; i < LocalDataPackage::maxEntries; ++i)
        manyEntries.push_back ({ "f" + std::to_string (i), "" });

    std::vector<RawEntry> tooMuchInTotal { global };
    for (int i = 0; i < 5; ++i)
        tooMuchInTotal.push_back ({ "big" + std::to_string (i), zeros15, 0x81a40000, true });

    struct Case
    {
        const char* name;
        std::string bytes;
        const char* title;
        const char* says;
    };
    // Each of the entry cases keeps a valid global.conf, so the refusal comes from the hostile
    // entry alone; these get "Opening file failed". The last four cases break the package's layout
    // instead and get "Invalid local data package".
    const std::vector<Case> cases {
        { "climbing out", makeZip ({ global, { "../x", "evil" } }), "Opening file failed", "\"../x\": the entry's path leads out" },
        { "climbing out, backslash", makeZip ({ global, { "sub\\..\\..\\x", "evil" } }), "Opening file failed", "leads out" },
        { "absolute", makeZip ({ global, { "/abs/x", "evil" } }), "Opening file failed", "\"/abs/x\": the entry has an absolute path" },
        { "drive letter", makeZip ({ global, { "C:/x", "evil" } }), "Opening file failed", "absolute path" },
        { "symbolic link", makeZip ({ global, { "link", "/etc/passwd", 0xa1ff0000 } }), "Opening file failed", "\"link\": the entry is a symbolic link" },
        { "fifo", makeZip ({ global, { "fifo", "", 0x11a40000 } }), "Opening file failed", "\"fifo\": the entry is not a regular file" },
        { "device", makeZip ({ global, { "dev", "", 0x21a40000 } }), "Opening file failed", "not a regular file" },
        { "socket", makeZip ({ global, { "sock", "", 0xc1a40000 } }), "Opening file failed", "not a regular file" },
        { "header understates", makeZip ({ global, { "small", std::string (1 << 20, 'a'), 0x81a40000, true, 10 } }),
          "Opening file failed", "\"small\": the file's size differs" },
        { "header hides a bomb", makeZip ({ global, { "bomb", zeros16, 0x81a40000, true, 100 } }), "Opening file failed", "\"bomb\": the file is larger than 16 MiB" },
        { "too much in total", makeZip (tooMuchInTotal), "Opening file failed", "more than 64 MiB" },
        { "too many entries", makeZip (manyEntries), "Opening file failed", "more than 10000 entries" },
        { "name not UTF-8", makeZip ({ global, { "bad\xf0\x9f", "x" } }), "Opening file failed", "not valid UTF-8" },
        { "name out of Unicode", makeZip ({ global, { "\xfb\xbf\xbf\xbf\xbfx", "x" } }), "Opening file failed", "not valid UTF-8" },
        { "file in the way", makeZip ({ global, { "a", "x" }, { "a/b", "y" } }), "Opening file failed", "\"a/b\": the file could not be written" },
        { "global.conf in a folder", makeZip ({ { "settings/global.conf", "g" } }), "Invalid local data package", "Only packages created via the export function" },
        { "global.conf a folder", makeZip ({ { "global.conf/", "", 0x41ed0000 }, { "global.conf/x", "x" } }),
          "Invalid local data package", "valid local data package" },
        { "no entries", makeZip ({}), "Invalid local data package", "valid local data package" },
        { "text named .zip", "just some text, no archive at all\n", "Invalid local data package", "valid local data package" },
    };

    // The data folder holds files, so any change the import made would show in the tree
    // comparison.
    write (data, "global.conf", "<mine/>");
    write (data, "VLK Brisemont.conf", "<presets/>");
    const auto package = inHome ("package.zip");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (writeBytes (package, c.bytes));
        // The snapshot is retaken each round, because writing a new package changes the home.
        const auto before = treeOf (home.getFolder());

        const auto outcome = LocalDataPackage::importPackage (package, data);

        EXPECT_FALSE (outcome.succeeded);
        EXPECT_EQ (outcome.title, c.title);
        EXPECT_TRUE (outcome.message.contains (c.says)) << outcome.message;
        // An unchanged home tree also means no staging folder, backup or partial file was left
        // behind.
        EXPECT_EQ (treeOf (home.getFolder()), before) << describe (treeOf (home.getFolder()));
    }
}

// A package that cannot be opened as a file is an input or output failure, named with its path,
// not a verdict on its contents.
TEST_F (LocalDataPackageTest, AFileThatCannotBeReadIsNotCalledAnInvalidPackage)
{
    write (data, "global.conf", "<mine/>");
    ASSERT_TRUE (inHome ("folder.zip").createDirectory());

    // A missing path and a folder named like a package must both end in "Opening file failed".
    for (const auto& package : { inHome ("missing.zip"), inHome ("folder.zip") })
    {
        SCOPED_TRACE (package.getFileName());
        const auto before = treeOf (home.getFolder());
        const auto outcome = LocalDataPackage::importPackage (package, data);
        EXPECT_EQ (outcome.title, "Opening file failed");
        EXPECT_TRUE (outcome.message.contains (package.getFullPathName()));
        EXPECT_EQ (treeOf (home.getFolder()), before);
    }
}

// Random damage to a valid package must never reach anything outside the data folder and its
// backup, whatever the import decides.
TEST_F (LocalDataPackageTest, FuzzedPackagesWriteNothingOutsideTheDataFolderAndItsBackup)
{
    write (data, "global.conf", "<mine/>");
    write (home.getFolder(), "elsewhere/file.txt", "untouched");
    const auto package = inHome ("fuzzed.zip");
    const auto base = makeZip ({ { "global.conf", "<global/>" },
                                 { "sub/a.conf", std::string (3000, 'a'), 0x81a40000, true },
                                 { "b.txt", "bbbbbbbbbbbbbbbb" },
                                 { "sub/", "", 0x41ed0000 } });

    // The home tree without everything under ".config/" and without the package itself; everything
    // left is what the fuzzed imports must never change.
    const auto outside = [this]
    {
        auto tree = treeOf (home.getFolder());
        for (auto it = tree.begin(); it != tree.end();)
            it = (it->first.rfind (".config/", 0) == 0 || it->first == "fuzzed.zip") ? tree.erase (it) : std::next (it);
        return tree;
    };
    ASSERT_TRUE (writeBytes (package, base));
    const auto before = outside();

    // The fixed seed makes every round's bytes the same on each run, so a failing round number can
    // be replayed.
    juce::Random random (20240611);
    for (int round = 0; round < 2000; ++round)
    {
        auto bytes = base;
        // Each round overwrites 1 to 12 random bytes with random values.
        const int changes = 1 + random.nextInt (12);
        for (int k = 0; k < changes; ++k)
            bytes[(size_t) random.nextInt ((int) bytes.size())] = (char) random.nextInt (256);
        // About one round in five also cuts the package to a random shorter length, from 0 up to
        // one byte less than its size.
        if (random.nextInt (5) == 0)
            bytes.resize ((size_t) random.nextInt ((int) bytes.size()));

        ASSERT_TRUE (writeBytes (package, bytes));
        const auto outcome = LocalDataPackage::importPackage (package, data);

        // Success or failure, every outcome must carry a title to show the user.
        ASSERT_FALSE (outcome.title.isEmpty()) << "round " << round;
        ASSERT_FALSE (leftoversBesideData()) << "round " << round;
        ASSERT_EQ (outside(), before) << "round " << round;
        // Whatever the round did, global.conf must still be there: either the import put in a
        // package that held it, or it changed nothing.
        ASSERT_TRUE (data.getChildFile ("global.conf").existsAsFile()) << "round " << round;
    }
}

// Without global.conf the folder is not taken as local data, and no package file may be created.
TEST_F (LocalDataPackageTest, ExportNeedsGlobalConf)
{
    write (data, "VLK Brisemont.conf", "<presets/>");
    const auto package = inHome ("package.zip");

    const auto outcome = LocalDataPackage::exportPackage (data, package);
    EXPECT_EQ (outcome.title, "Can't find local data");
    EXPECT_EQ (outcome.message, "Error: Invalid local data structure.");
    EXPECT_FALSE (package.exists());
}

// A failed export must keep the file already at the target and name the target path.
TEST_F (LocalDataPackageTest, ExportThatCannotBeCompletedKeepsTheOldFileAndSaysSo)
{
    write (data, "global.conf", "<global/>");
    write (data, "VLK Brisemont.conf", "<presets/>");
    const auto locked = inHome ("locked");
    write (locked, "package.zip", "the old package");
    // Mode 0755 on the home lets the other user reach the folders inside it without writing in it.
    ASSERT_TRUE (chmodTo (home.getFolder(), 0755));

    struct Case
    {
        const char* name;
        std::function<void()> arrange;
    };
    // The first case relies on the "locked" folder not being writable by the other user. The
    // second makes a settings file unreadable to that user but opens the folder to all, so the
    // failure comes from reading, not from writing.
    const std::vector<Case> cases {
        { "folder not writable", [] {} },
        { "a file not readable", [&]
          { chmodTo (data.getChildFile ("VLK Brisemont.conf"), 0600); chmodTo (locked, 0777); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.arrange();

        const auto said = runAsNobody ([&]
                                       {
            const auto outcome = LocalDataPackage::exportPackage (data, locked.getChildFile ("package.zip"));
            return (outcome.title + "\n" + outcome.message).toStdString(); });

        EXPECT_TRUE (juce::String (said).startsWith ("Export failed\n")) << said;
        EXPECT_TRUE (juce::String (said).contains (locked.getChildFile ("package.zip").getFullPathName())) << said;
        EXPECT_EQ (readAll (locked.getChildFile ("package.zip")), "the old package");
        // One child left means the failed export left no partial or temporary file beside the old
        // package.
        EXPECT_EQ (locked.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }
}

// Delete must tell apart a removed folder, a missing one, a removed link and a partial removal,
// and must never follow links out of the data folder.
TEST_F (LocalDataPackageTest, DeleteSaysWhatHappened)
{
    write (home.getFolder(), "outside/keep.txt", "keep");
    ASSERT_TRUE (chmodTo (home.getFolder(), 0755));

    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        bool asNobody;
        const char* title;
        juce::String says;
        bool gone;
    };
    // "gone" says whether the data path must be empty afterwards; only the partly undeletable case
    // expects files to remain.
    const std::vector<Case> cases {
        { "present, with links inside", [&]
          {
              write (data, "global.conf", "g");
              write (data, "sub/x", "x");
              // Links to a folder and to a file outside: deleting the data must remove the links
              // and leave "outside/keep.txt" untouched.
              inHome ("outside").createSymbolicLink (data.getChildFile ("sub/linked folder"), false);
              inHome ("outside/keep.txt").createSymbolicLink (data.getChildFile ("linked file"), false); },
          false, "Local data deleted", "Local data has been deleted.\n\nThese were links", true },
        { "absent", [] {}, false, "Nothing to delete", "There was no local data to delete.", true },
        { "the folder a link", [&]
          { inHome ("outside").createSymbolicLink (data, false); },
          false, "Local data link removed", "the data where it leads was not deleted", true },
        { "partly undeletable", [&]
          {
              write (data, "global.conf", "g");
              write (data, "locked/stays.txt", "s");
              // The other user owns the data folder and global.conf but not the "locked"
              // sub-folder, so it can remove the file it owns but not "stays.txt", which the
              // message must name.
              chownTo (data, nobody);
              chownTo (data.getChildFile ("global.conf"), nobody); },
          true, "Local data not fully deleted", data.getChildFile ("locked/stays.txt").getFullPathName(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.arrange();

        std::string said;
        if (c.asNobody)
        {
            said = runAsNobody ([&]
                                {
                const auto o = LocalDataPackage::deleteLocalData (data);
                return (o.title + "\n" + o.message).toStdString(); });
        }
        else
        {
            const auto o = LocalDataPackage::deleteLocalData (data);
            said = (o.title + "\n" + o.message).toStdString();
        }

        EXPECT_TRUE (juce::String (said).startsWith (juce::String (c.title) + "\n")) << said;
        EXPECT_TRUE (juce::String (said).contains (c.says)) << said;
        // For the link case, treeOf of the removed link is empty too.
        EXPECT_EQ (treeOf (data).empty(), c.gone);
        EXPECT_EQ (readAll (inHome ("outside/keep.txt")), "keep");

        // Clears the data path between cases; the unlink covers the case where the data path is a
        // link.
        data.deleteRecursively();
        ::unlink (data.getFullPathName().toRawUTF8());
    }
}

// The data folder belongs to another user (root, here) in a folder of the
// user's own: the import can move it aside but not empty it, and says where
// it is left rather than leaving it untold.
TEST_F (LocalDataPackageTest, AReplacedFolderThatCannotBeRemovedIsToldWithWhereItIs)
{
    write (data, "global.conf", "root's");
    ASSERT_TRUE (chmodTo (home.getFolder(), 0755));
    // The other user owns the parent and so can rename the data folder inside it, but cannot empty
    // the folder, which stays owned by the test's user.
    ASSERT_TRUE (chownTo (data.getParentDirectory(), nobody));
    const auto package = inHome ("package.zip");
    ASSERT_TRUE (writeBytes (package, makeZip ({ { "global.conf", "imported" } })));
    // The package must be readable by the other user, who runs the import.
    ASSERT_TRUE (chmodTo (package, 0644));

    const auto said = juce::String (runAsNobody ([&]
                                                 {
        const auto o = LocalDataPackage::importPackage (package, data);
        return (o.title + "\n" + o.message).toStdString(); }));

    EXPECT_TRUE (said.startsWith ("Local data import complete\n")) << said;
    EXPECT_EQ (readAll (data.getChildFile ("global.conf")), "imported");

    juce::File left;
    // The folder moved aside is found by its name pattern; if several match, the last one listed
    // is kept.
    for (const auto& f : data.getParentDirectory().findChildFiles (juce::File::findDirectories, false, "Velkorin.replaced-*"))
        left = f;
    ASSERT_TRUE (left.isDirectory()) << said;
    EXPECT_TRUE (said.contains ("could not be removed completely")) << said;
    EXPECT_TRUE (said.contains (left.getFullPathName())) << said;
    // The message must pass on the system's reason as well as the path.
    EXPECT_TRUE (said.contains ("Permission denied")) << said;
    // The backup still gets the replaced contents, even though the moved-aside folder could not be
    // removed.
    EXPECT_EQ (readAll (backup.getChildFile ("global.conf")), "root's");
}

// A sub-folder moved elsewhere and linked back is exported with its files;
// an import replaces the link by the package's folder (as GNU tar and rsync
// do), leaves where it led alone and keeps the link in the backup. A link
// back up to the data folder is not followed round.
TEST_F (LocalDataPackageTest, ALinkedSubFolderIsExportedAndAnImportReplacesTheLinkNotWhereItLeads)
{
    write (data, "global.conf", "g");
    write (home.getFolder(), "elsewhere/presets/a.conf", "a");
    const auto elsewhere = inHome ("elsewhere/presets");
    // "presets" is a link to a folder outside the data folder; "loop" leads back to the data
    // folder itself.
    ASSERT_TRUE (elsewhere.createSymbolicLink (data.getChildFile ("presets"), false));
    ASSERT_TRUE (data.createSymbolicLink (data.getChildFile ("loop"), false));

    const auto package = inHome ("package.zip");
    const auto exported = LocalDataPackage::exportPackage (data, package);
    ASSERT_TRUE (exported.succeeded) << exported.message;
    {
        juce::ZipFile zip (package);
        juce::StringArray names;
        for (int i = 0; i < zip.getNumEntries(); ++i)
            names.add (zip.getEntry (i)->filename);
        names.sort (false);
        // The linked folder is packed under its link name, and "loop" adds no entries, so the
        // cycle is not followed.
        EXPECT_EQ (names, juce::StringArray ({ "global.conf", "presets/a.conf" }));
    }

    // Changing the linked folder after the export lets the test tell the package's files from the
    // ones it points to.
    write (elsewhere, "a.conf", "changed");
    write (elsewhere, "b.conf", "only before");
    const auto elsewhereBefore = treeOf (inHome ("elsewhere"));
    const auto previous = treeOf (data);

    const auto imported = LocalDataPackage::importPackage (package, data);
    ASSERT_TRUE (imported.succeeded) << imported.message;
    EXPECT_EQ (imported.title, "Local data import complete");

    EXPECT_FALSE (data.getChildFile ("presets").isSymbolicLink());
    EXPECT_EQ (readAll (data.getChildFile ("presets/a.conf")), "a");
    EXPECT_FALSE (data.getChildFile ("presets/b.conf").exists());
    // The folder the link led to is exactly as before the import: nothing was written through the
    // link.
    EXPECT_EQ (treeOf (inHome ("elsewhere")), elsewhereBefore);

    EXPECT_EQ (treeOf (backup), previous) << describe (treeOf (backup));
    // The backup keeps "presets" as a link, still leading to the same folder.
    EXPECT_TRUE (backup.getChildFile ("presets").isSymbolicLink());
    EXPECT_EQ (backup.getChildFile ("presets").getLinkedTarget(), elsewhere);
    EXPECT_FALSE (leftoversBesideData());
}

// Only a link to a settings file is written through, as the product's saves
// write through it; the backup keeps what that file held.
TEST_F (LocalDataPackageTest, ALinkedSettingsFileIsWrittenThroughAndItsContentBackedUp)
{
    write (data, "global.conf", "g");
    write (home.getFolder(), "dotfiles/VLK Brisemont.conf", "<presets mine=\"1\"/>");
    write (home.getFolder(), "dotfiles/notes.txt", "notes");
    // Two links into "dotfiles": one to a settings file, one to a plain text file, which the
    // import must treat differently.
    ASSERT_TRUE (inHome ("dotfiles/VLK Brisemont.conf").createSymbolicLink (data.getChildFile ("VLK Brisemont.conf"), false));
    ASSERT_TRUE (inHome ("dotfiles/notes.txt").createSymbolicLink (data.getChildFile ("notes.txt"), false));

    const auto package = inHome ("package.zip");
    ASSERT_TRUE (writeBytes (package, makeZip ({ { "global.conf", "imported" },
                                                 { "VLK Brisemont.conf", "<presets imported=\"1\"/>" },
                                                 { "notes.txt", "the package's notes" } })));

    const auto imported = LocalDataPackage::importPackage (package, data);
    ASSERT_TRUE (imported.succeeded) << imported.message;

    EXPECT_TRUE (data.getChildFile ("VLK Brisemont.conf").isSymbolicLink());
    // The import wrote the package's settings through the link into its target, and the link
    // itself stayed.
    EXPECT_EQ (readAll (inHome ("dotfiles/VLK Brisemont.conf")), "<presets imported=\"1\"/>");
    EXPECT_FALSE (data.getChildFile ("notes.txt").isSymbolicLink());
    EXPECT_EQ (readAll (data.getChildFile ("notes.txt")), "the package's notes");
    // The text file's link was replaced by a plain file, so the file it led to still holds its old
    // notes.
    EXPECT_EQ (readAll (inHome ("dotfiles/notes.txt")), "notes");

    // The backup holds a real copy of what the settings file held before the import, not a link to
    // it.
    EXPECT_FALSE (backup.getChildFile ("VLK Brisemont.conf").isSymbolicLink());
    EXPECT_EQ (readAll (backup.getChildFile ("VLK Brisemont.conf")), "<presets mine=\"1\"/>");
    EXPECT_TRUE (backup.getChildFile ("notes.txt").isSymbolicLink());
    EXPECT_FALSE (leftoversBesideData());
}

// The saves' lock files are runtime files, as the moments files: never
// carried into a package, nor out of one.
TEST_F (LocalDataPackageTest, LockFilesAreLeftOutOfPackagesBothWays)
{
    write (data, "global.conf", "g");
    write (data, ".global.conf.lock", "");
    write (data, ".VLK Brisemont.conf.lock", "");
    const auto package = inHome ("package.zip");
    ASSERT_TRUE (LocalDataPackage::exportPackage (data, package).succeeded);
    {
        juce::ZipFile zip (package);
        // The two lock files beside the settings are not packed; global.conf is the only entry.
        ASSERT_EQ (zip.getNumEntries(), 1);
        EXPECT_EQ (zip.getEntry (0)->filename, "global.conf");
    }

    ASSERT_TRUE (writeBytes (package, makeZip ({ { "global.conf", "imported" }, { ".VLK Brisemont.conf.lock", "from elsewhere" } })));
    ASSERT_TRUE (LocalDataPackage::importPackage (package, data).succeeded);
    // A lock file inside a package is not unpacked either.
    EXPECT_FALSE (data.getChildFile (".VLK Brisemont.conf.lock").exists());
    EXPECT_EQ (readAll (data.getChildFile ("global.conf")), "imported");
}

// What the import refuses (a file over 16 MiB, 64 MiB in all, more than
// 10,000 entries) is never written as a complete package: a backup that
// could not be restored. The export names the limit.
TEST_F (LocalDataPackageTest, ExportRefusesWhatAnImportWouldRefuseAndNamesTheLimit)
{
    // ftruncate gives the file its size without writing the bytes, so files over the size limits
    // are made quickly. Returns false if either the open or the resize fails.
    const auto sparse = [] (const juce::File& f, juce::int64 size)
    {
        f.getParentDirectory().createDirectory();
        const int fd = ::open (f.getFullPathName().toRawUTF8(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
        const bool ok = fd >= 0 && ::ftruncate (fd, (off_t) size) == 0;
        if (fd >= 0)
            ::close (fd);
        return ok;
    };

    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        const char* says;
    };
    // The sizes: maxEntryBytes + 1 bytes, reached through a linked folder; five files of 15 MiB,
    // 75 MiB in all; and maxEntries empty files, which with global.conf make one more than the
    // limit.
    const std::vector<Case> cases {
        { "one file over 16 MiB, through a link", [&]
          {
              ASSERT_TRUE (sparse (inHome ("big/huge.wav"), LocalDataPackage::maxEntryBytes + 1));
              ASSERT_TRUE (inHome ("big").createSymbolicLink (data.getChildFile ("samples"), false)); },
          "\"samples/huge.wav\" is larger than 16 MiB" },
        { "more than 64 MiB in all", [&]
          {
              for (int i = 0; i < 5; ++i)
                  ASSERT_TRUE (sparse (data.getChildFile ("presets/p" + juce::String (i)), 15 * 1024 * 1024)); },
          "more than 64 MiB" },
        { "more than 10,000 files", [&]
          {
              for (int i = 0; i < LocalDataPackage::maxEntries; ++i)
                  ASSERT_TRUE (data.getChildFile ("many/f" + juce::String (i)).create().wasOk()); },
          "more than 10000 files" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from an emptied data folder holding only global.conf, so the limits do
        // not add up across cases.
        data.deleteRecursively();
        write (data, "global.conf", "g");
        c.arrange();
        const auto package = inHome ("package.zip");
        // The older content must survive each refused export.
        ASSERT_TRUE (writeBytes (package, "older"));

        const auto outcome = LocalDataPackage::exportPackage (data, package);
        EXPECT_FALSE (outcome.succeeded);
        EXPECT_EQ (outcome.title, "Export failed");
        EXPECT_TRUE (outcome.message.contains (c.says)) << outcome.message;
        EXPECT_TRUE (outcome.message.contains ("An older file of that name was kept.")) << outcome.message;
        EXPECT_TRUE (readAll (package) == "older") << "the older file was not kept";
    }
}

// Unpacking onto a full disk is the disk's fault, not the package's: the box
// says which folder and why.
TEST_F (LocalDataPackageTest, AnImportOntoAFullDiskNamesTheDiskNotThePackage)
{
    // The config folder is mounted on a small file system that can be filled; without root it
    // cannot be mounted and the test is skipped.
    FullDisk disk (home.getConfigFolder());
    if (! disk.mounted)
        GTEST_SKIP() << "no small file system could be mounted to fill (" << disk.why << "); this needs root";

    write (data, "global.conf", "mine");
    const auto package = inHome ("package.zip");
    // An 8192-byte entry cannot fit once the disk has been filled.
    ASSERT_TRUE (writeBytes (package, makeZip ({ { "global.conf", std::string (8192, 'g') } })));
    ASSERT_TRUE (disk.fill());
    const auto before = treeOf (home.getFolder());

    const auto outcome = LocalDataPackage::importPackage (package, data);
    EXPECT_EQ (outcome.title, "Import failed");
    EXPECT_TRUE (outcome.message.contains (home.getConfigFolder().getFullPathName())) << outcome.message;
    EXPECT_TRUE (outcome.message.contains ("No space left on device")) << outcome.message;
    // The message must blame the disk, not call the package broken.
    EXPECT_FALSE (outcome.message.contains ("Failed to unzip")) << outcome.message;
    EXPECT_TRUE (outcome.message.contains ("Your local data was not changed.")) << outcome.message;
    EXPECT_EQ (treeOf (home.getFolder()), before);
}

// Links inside the folder that lead to a folder above it, or to its backup,
// are never written through: an import neither moves nor empties what they
// lead to, and the backup holds the data from before the import.
TEST_F (LocalDataPackageTest, LinksToAFolderAboveOrToTheBackupAreNeverWrittenThrough)
{
    // "other" stands for another program's folder beside the data folder, which no import may
    // touch.
    const auto config = data.getParentDirectory();
    write (config, "other/settings.conf", "another program's");
    write (data, "global.conf", "first");
    const auto first = inHome ("first.zip");
    ASSERT_TRUE (LocalDataPackage::exportPackage (data, first).succeeded);
    // The first export and import give the data folder a backup for the "old" link below to lead
    // to.
    ASSERT_TRUE (LocalDataPackage::importPackage (first, data).succeeded);
    ASSERT_TRUE (backup.isDirectory());

    // "up" leads to the folder holding the data folder; "old" leads to the backup.
    ASSERT_TRUE (config.createSymbolicLink (data.getChildFile ("up"), false));
    ASSERT_TRUE (backup.createSymbolicLink (data.getChildFile ("old"), false));
    const auto package = inHome ("package.zip");
    const auto exported = LocalDataPackage::exportPackage (data, package);
    ASSERT_TRUE (exported.succeeded) << exported.message;
    {
        juce::ZipFile zip (package);
        for (int i = 0; i < zip.getNumEntries(); ++i)
            EXPECT_FALSE (zip.getEntry (i)->filename.startsWith ("up/")) << zip.getEntry (i)->filename;
    }

    write (data, "global.conf", "before the import");
    const auto imported = LocalDataPackage::importPackage (package, data);
    EXPECT_TRUE (imported.succeeded) << imported.message;

    EXPECT_EQ (readAll (config.getChildFile ("other/settings.conf")), "another program's");
    EXPECT_TRUE (data.isDirectory());
    // The package was made while global.conf held "first", so the import brings that back.
    EXPECT_EQ (readAll (data.getChildFile ("global.conf")), "first");
    EXPECT_EQ (readAll (backup.getChildFile ("global.conf")), "before the import");
    // Exactly three children remain: no link target was moved, and no leftover stays.
    EXPECT_EQ (config.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 3) << "the folder, its backup and the other";
}

namespace
{
    // Another process that holds a folder locked, as an import running
    // there holds what it makes, until release() or its end.
    class LockingProcess
    {
    public:
        // The child opens the folder, takes an exclusive flock on it and reports 'y' or 'n'
        // through the ready pipe. It then blocks reading the release pipe until the parent's write
        // end closes, and exits, which drops the lock. The constructor waits for that report, so
        // locked is true only once the lock is held. If a pipe cannot be made, pid stays -1 and
        // locked stays false.
        explicit LockingProcess (const juce::File& folder)
        {
            int ready[2], release[2];
            if (::pipe (ready) != 0 || ::pipe (release) != 0)
                return;

            pid = ::fork();
            if (pid == 0)
            {
                ::close (ready[0]);
                ::close (release[1]);
                const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                // The lock lasts as long as the child keeps this descriptor open, which is until
                // it exits.
                const char said = fd >= 0 && ::flock (fd, LOCK_EX) == 0 ? 'y' : 'n';
                (void) ! ::write (ready[1], &said, 1);
                char ignored;
                (void) ! ::read (release[0], &ignored, 1);
                ::_exit (0);
            }

            ::close (ready[1]);
            ::close (release[0]);
            // Holding the write end open keeps the child blocked; closing it is what lets the
            // child exit.
            releaseEnd = release[1];
            char said = 'n';
            // A fork that failed leaves no child to write, so the read gets end-of-file and locked
            // stays false.
            locked = ::read (ready[0], &said, 1) == 1 && said == 'y';
            ::close (ready[0]);
        }

        // The destructor also ends the child when a test returns early after an assertion.
        ~LockingProcess() { release(); }

        // Closing the write end gives the child end-of-file, and waitpid reaps it. Resetting pid
        // makes a second call, such as the destructor's after an explicit release, do nothing.
        void release()
        {
            if (pid <= 0)
                return;
            ::close (releaseEnd);
            int status = 0;
            ::waitpid (pid, &status, 0);
            pid = -1;
        }

        // The child's id, or -1 when there is no child to wait for.
        pid_t pid = -1;
        int releaseEnd = -1;
        bool locked = false;
    };
}

// What an import that was killed left beside the data folder goes at the
// next export or import, but not while another process works on it, nor
// what may hold the only copy of the data; what stays is named. A user's
// own folder with a name like theirs is none of them: it is exported
// through its link and never removed.
TEST_F (LocalDataPackageTest, LeftoversOfAnInterruptedImportGoUnlessAProcessHoldsThemOrTheyMayBeTheOnlyCopy)
{
    write (data, "global.conf", "g");
    write (backup, "global.conf", "older");
    const auto config = data.getParentDirectory();
    const auto staging = config.getChildFile ("Velkorin.import-Ab3xZ9");
    const auto replaced = config.getChildFile ("Velkorin.replaced-1f2e");
    const auto newBackup = config.getChildFile ("Velkorin.old.new-Qw7Er2");
    // "Velkorin.archive" is a folder of the user's own, linked from the data folder, whose name
    // only looks like an import leftover.
    const auto archive = config.getChildFile ("Velkorin.archive");
    for (const auto& f : { staging, replaced, newBackup, archive })
        write (f, "a.txt", "left");
    ASSERT_TRUE (archive.createSymbolicLink (data.getChildFile ("archive"), false));
    const auto package = inHome ("package.zip");

    // An import of another process still works on the unpacked folder.
    LockingProcess other (staging);
    // The test needs the lock to be held before exporting, otherwise it would not show that a
    // locked folder is spared.
    ASSERT_TRUE (other.locked);
    // With a backup present, the export clears the replaced folder and the unfinished backup,
    // spares the locked staging folder and names it in its message.
    auto outcome = LocalDataPackage::exportPackage (data, package);
    ASSERT_TRUE (outcome.succeeded) << outcome.message;
    EXPECT_TRUE (staging.isDirectory());
    EXPECT_TRUE (outcome.message.contains (staging.getFullPathName())) << outcome.message;
    EXPECT_FALSE (replaced.exists());
    EXPECT_FALSE (newBackup.exists());
    EXPECT_EQ (readAll (archive.getChildFile ("a.txt")), "left");
    // The user's folder is exported through its link like any other sub-folder.
    EXPECT_EQ (entriesOf<juce::String> (package).count ("archive/a.txt"), 1u);

    // Once that process has ended, the next import takes it away.
    other.release();
    // With the lock gone, the staging folder is removed and no longer mentioned, while the user's
    // own folder stays.
    outcome = LocalDataPackage::importPackage (package, data);
    ASSERT_TRUE (outcome.succeeded) << outcome.message;
    EXPECT_FALSE (staging.exists());
    EXPECT_FALSE (outcome.message.contains (staging.getFullPathName())) << outcome.message;
    EXPECT_TRUE (archive.isDirectory());

    // Without a backup, the data an import replaced may be the only copy.
    ASSERT_TRUE (backup.deleteRecursively());
    // A replaced folder comes back while no backup exists, so it may hold the only copy of the
    // data.
    write (replaced, "a.txt", "maybe the only copy");
    outcome = LocalDataPackage::exportPackage (data, package);
    ASSERT_TRUE (outcome.succeeded) << outcome.message;
    // The folder must be kept untouched and named in the message rather than removed.
    EXPECT_EQ (readAll (replaced.getChildFile ("a.txt")), "maybe the only copy");
    EXPECT_TRUE (outcome.message.contains (replaced.getFullPathName())) << outcome.message;
}
