/*
 * Tests SettingsFileReader's reads against the files it must refuse and against its cache of
 * results, using files made in a temporary home folder. The first test builds one readable file
 * and one of each refused kind. The second counts parses to show that a failed result is kept
 * until the file changes. The third edits a file in place at the same size, puts its times back,
 * and expects the new contents.
 */
#include "core/parameters/SettingsFileReader.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    juce::String nested (int depth, bool closed)
    {
        // std::string: appending to a juce::String finds its end each time.
        std::string text;
        // Each level adds "<a>" and possibly "</a>", seven bytes in all, so eight per level covers
        // both loops in one allocation.
        text.reserve ((size_t) depth * 8);
        for (int i = 0; i < depth; ++i)
            text += "<a>";
        if (closed)
            for (int i = 0; i < depth; ++i)
                text += "</a>";
        return juce::String (text);
    }
}

TEST (SettingsFileReader, RefusesWhatIsNotASmallRegularWellFormedFile)
{
    TempHome home;
    const auto folder = home.getFolder();
    const auto path = [&] (const char* name)
    { return folder.getChildFile (name); };

    ASSERT_TRUE (path ("good.conf").replaceWithText ("<Velkorin><sliderMode>1</sliderMode></Velkorin>"));
    // deep.conf is well formed yet expected to be refused, so its refusal cannot come from syntax
    // alone.
    ASSERT_TRUE (path ("deep.conf").replaceWithText ("<Velkorin>" + nested (30000, true) + "</Velkorin>"));
    ASSERT_TRUE (path ("unclosed.conf").replaceWithText ("<Velkorin>" + nested (2000, false)));
    ASSERT_TRUE (path ("truncated.conf").replaceWithText ("<Velkorin><sliderMode>1</slider"));
    ASSERT_TRUE (path ("empty.conf").replaceWithText (""));
    ASSERT_TRUE (path ("doctype.conf").replaceWithText ("<!DOCTYPE x [<!ENTITY e SYSTEM \"/etc/passwd\">]><Velkorin>&e;</Velkorin>"));
    // A FIFO and a link to /dev/zero are not regular files. Opening the first for reading blocks
    // without a writer, and the second never ends, so the test would hang if the reader read them.
    ASSERT_EQ (::mkfifo (path ("pipe.conf").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink ("/dev/zero", path ("zero.conf").getFullPathName().toRawUTF8()), 0);

    {
        // Just over the cap: refused before a byte of it is parsed.
        juce::FileOutputStream out (path ("huge.conf"));
        ASSERT_TRUE (out.openedOk());
        // false skips zeroing the block, since fillWith overwrites it at once.
        juce::MemoryBlock chunk (1 << 20, false);
        chunk.fillWith ('x');
        // Whole 1 MiB chunks are written while the running total is at most maxBytes, so the file
        // ends between one byte and one chunk past the cap.
        for (int64_t written = 0; written <= SettingsFileReader::maxBytes; written += (int64_t) chunk.getSize())
            out.write (chunk.getData(), chunk.getSize());
    }

    struct Case
    {
        const char* name;
        bool readable;
    };
    const Case cases[] = {
        { "good.conf", true },
        { "deep.conf", false },
        { "unclosed.conf", false },
        { "truncated.conf", false },
        { "empty.conf", false },
        { "doctype.conf", false },
        { "pipe.conf", false },
        { "zero.conf", false },
        { "huge.conf", false },
        { "missing.conf", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto document = SettingsFileReader::read (path (c.name));
        EXPECT_EQ (document != nullptr, c.readable);
    }

    EXPECT_EQ (SettingsFileReader::read (path ("good.conf"))->getChildByName ("sliderMode")->getAllSubText(), "1");
}

TEST (SettingsFileReader, AFailedParseIsRememberedUntilTheFileChanges)
{
    TempHome home;
    const auto file = home.getFolder().getChildFile ("product.conf");
    // 800,000 bytes that can never parse.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("not xml ", 100000)));

    // The parse count is process-wide, so only its growth from here is compared.
    const auto before = SettingsFileReader::getParseCount();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (SettingsFileReader::read (file), nullptr);
    EXPECT_EQ (SettingsFileReader::getParseCount() - before, 1u);

    // Mended by the user: read at once, and then parsed no more while unchanged.
    ASSERT_TRUE (file.replaceWithText ("<Velkorin/>"));
    EXPECT_NE (SettingsFileReader::read (file), nullptr);
    EXPECT_NE (SettingsFileReader::read (file), nullptr);
    EXPECT_EQ (SettingsFileReader::getParseCount() - before, 2u);
}

// Sync tools and some editors put the modification time back after an edit in
// place; the change time cannot be put back, so the edit is still seen.
TEST (SettingsFileReader, AnInPlaceEditWithItsTimePutBackIsSeen)
{
    TempHome home;
    const auto file = home.getFolder().getChildFile ("edited.conf");
    ASSERT_TRUE (file.replaceWithText ("<Velkorin><preset _Name_=\"Kept\"/></Velkorin>"));

    struct stat before
    {
    };
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &before), 0);
    // first is held while the file is edited, so a cached result is still alive when the second
    // read happens.
    const auto first = SettingsFileReader::readShared (file);
    ASSERT_NE (first, nullptr);

    // The same size, written into the same file, its times put back.
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        // A JUCE FileOutputStream starts at the end of an existing file, so it is moved to the
        // start to overwrite in place. The text has the same length, so no old bytes remain after
        // it.
        out.setPosition (0);
        out.writeText ("<Velkorin><preset _Name_=\"Gone\"/></Velkorin>", false, false, nullptr);
    }

    const struct timespec times[2] = { before.st_atim, before.st_mtim };
    ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
    struct stat after
    {
    };
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &after), 0);
    // The same size, inode and modification time mean the edit matches the first read in all of
    // these.
    ASSERT_EQ (after.st_size, before.st_size);
    ASSERT_EQ (after.st_ino, before.st_ino);

    const auto second = SettingsFileReader::readShared (file);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getChildElement (0)->getStringAttribute ("_Name_"), "Gone");
}
