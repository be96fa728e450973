#include "core/parameters/DataFolder.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// A settings file is only ever replaced by renaming a complete temporary file
// over it. When that rename fails, whatever the reason, the target keeps its
// bytes and the write fails with the reason: juce::File's moves would have
// deleted the target and copied whatever was left of the temporary (nothing,
// when it had vanished) in its place, and reported success.
namespace
{
    std::string bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return { static_cast<const char*> (block.getData()), block.getSize() };
    }

    struct Case
    {
        const char* name;
        // Runs with the temporary written, just before the rename.
        std::function<void (const juce::File& temporary, const juce::File& target)> spoil;
        const char* reason;
        bool dropsPrivileges; // root may rename in any folder
    };

    bool writeSpoiled (const Case& c, const juce::File& target, juce::String& why)
    {
        return writeFileAtomically (
            target, [] (juce::OutputStream& out)
            { return out.writeText ("new contents", false, false, nullptr); },
            [&c, &target] (const juce::File& temporary)
            {
                c.spoil (temporary, target);
                return true;
            },
            &why);
    }
}

TEST (WriteFileAtomically, AFailedRenameLeavesTheTargetAsItWasAndSaysWhy)
{
    const std::vector<Case> cases {
        { "the temporary file vanished", [] (const juce::File& temporary, const juce::File&)
          { ASSERT_TRUE (temporary.deleteFile()); },
          "No such file", false },
        { "a folder took the target's place", [] (const juce::File&, const juce::File& target)
          {
              ASSERT_TRUE (target.deleteFile());
              ASSERT_TRUE (target.createDirectory().wasOk());
              ASSERT_TRUE (target.getChildFile ("inside").replaceWithText ("kept"));
          },
          "directory", false },
        { "the folder became read-only", [] (const juce::File&, const juce::File& target)
          { ASSERT_EQ (::chmod (target.getParentDirectory().getFullPathName().toRawUTF8(), 0555), 0); },
          "Permission denied", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempHome home;
        const auto folder = home.getFolder().getChildFile ("settings");
        ASSERT_TRUE (folder.createDirectory().wasOk());
        const auto target = folder.getChildFile ("global.conf");
        ASSERT_TRUE (target.replaceWithText ("old contents"));

        juce::String why;
        bool written = true;

        if (c.dropsPrivileges && ::geteuid() == 0)
        {
            // As root, the case runs in a child process that is nobody.
            constexpr uid_t nobody = 65534;
            ASSERT_EQ (::chown (home.getFolder().getFullPathName().toRawUTF8(), nobody, nobody), 0);
            ASSERT_EQ (::chown (folder.getFullPathName().toRawUTF8(), nobody, nobody), 0);
            const pid_t child = ::fork();
            ASSERT_GE (child, 0);

            if (child == 0)
            {
                juce::String childWhy;
                const bool ok = ::setgid (nobody) == 0 && ::setuid (nobody) == 0
                                && ! writeSpoiled (c, target, childWhy) && childWhy.contains (c.reason);
                ::_exit (ok ? 0 : 1);
            }

            int status = 0;
            ASSERT_EQ (::waitpid (child, &status, 0), child);
            written = ! (WIFEXITED (status) && WEXITSTATUS (status) == 0);
            why = c.reason;
        }
        else
        {
            written = writeSpoiled (c, target, why);
        }

        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);

        EXPECT_FALSE (written);
        EXPECT_TRUE (why.contains (c.reason)) << why;

        if (target.isDirectory())
            EXPECT_EQ (bytesOf (target.getChildFile ("inside")), "kept");
        else
            EXPECT_EQ (bytesOf (target), "old contents");
    }
}

// What a successful write leaves: the new bytes under the name, no temporary
// file beside it, and a link still a link.
TEST (WriteFileAtomically, ReplacesTheFileALinkNamesAndLeavesNoTemporary)
{
    TempHome home;
    const auto folder = home.getFolder();
    const auto real = folder.getChildFile ("real.conf");
    const auto link = folder.getChildFile ("global.conf");
    ASSERT_TRUE (real.replaceWithText ("old"));
    ASSERT_EQ (::symlink ("real.conf", link.getFullPathName().toRawUTF8()), 0);

    juce::String why;
    ASSERT_TRUE (writeFileAtomically (link, [] (juce::OutputStream& out)
                                      { return out.writeText ("new", false, false, nullptr); },
                                      {}, &why))
        << why;

    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (bytesOf (real), "new");
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, ".*").size(), 0);
}
