/*
 * Tests the check on the user data folder: for each folder state it compares the boxes shown, any
 * owner change started through pkexec, and the folder opened, then checks modes and owners on
 * disk. RecordingCheck overrides the box, owner-change and open-folder hooks, so a run needs no
 * windows and each box is dismissed at once. RecordingPkexec installs a shell script as the static
 * pkexec program; the script writes its arguments to a file, and the recorder restores the
 * previous program when destroyed. Each case runs the check as nobody inside a temporary home. The
 * read-only test needs a mountable small file system and skips otherwise.
 */
#include "LocalDataTestSupport.h"

#include "overlays/UserDataFolderCheck.h"
#include "support/FullDisk.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace LocalDataTest;

namespace
{
    // The check with its boxes answered at once and everything it shows,
    // starts and opens written down, for a run without windows.
    class RecordingCheck : public UserDataFolderCheck
    {
    public:
        using UserDataFolderCheck::UserDataFolderCheck;

        std::string events;

    protected:
        void showBox (juce::MessageBoxIconType icon, const juce::String& message, std::function<void()> dismissed) override
        {
            // Writes a line prefixed by icon, then calls dismissed immediately as if OK were
            // pressed, so the check's whole flow completes inside start().
            events += std::string (icon == juce::MessageBoxIconType::WarningIcon ? "warning: " : "info: ") + message.toStdString() + "\n";
            dismissed();
        }

        // Runs the command as a child process and waits up to 10 s. A failed start or a timeout
        // adds a line, and finished is called in either case so the check carries on.
        void runOwnerChange (const juce::StringArray& command, std::function<void()> finished) override
        {
            events += "owner change\n";
            juce::ChildProcess child;
            if (! child.start (command, 0) || ! child.waitForProcessToFinish (10000))
                events += "owner change did not run\n";
            finished();
        }

        void openFolder (const juce::File& f) override
        {
            events += "open: " + f.getFullPathName().toStdString() + "\n";
        }
    };

    // A pkexec that writes down its name and arguments and, like a cancelled
    // prompt, changes nothing.
    class RecordingPkexec
    {
    public:
        // The folder is opened up to 0777 so the script, run as nobody, can write the record. Any
        // old record is deleted, so an absent file means pkexec never ran.
        explicit RecordingPkexec (const juce::File& folder) :
            program (folder.getChildFile ("pkexec")), record (folder.getChildFile ("record"))
        {
            folder.createDirectory();
            chmodTo (folder, 0777);
            record.deleteFile();
            // printf '%s\0' writes $0 and every argument each ending in a NUL byte, so paths with
            // spaces, quotes or line breaks come back intact.
            program.replaceWithText ("#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > '" + record.getFullPathName() + "'\nexit 126\n", false, false, "\n");
            chmodTo (program, 0755);
            // The previous static value is kept for the destructor to put back.
            previous = UserDataFolderCheck::pkexecProgram;
            UserDataFolderCheck::pkexecProgram = program;
        }

        ~RecordingPkexec() { UserDataFolderCheck::pkexecProgram = previous; }

        // Splits the record at NUL bytes; each argument ends in one. A missing record gives an
        // empty list.
        juce::StringArray arguments() const
        {
            juce::MemoryBlock m;
            record.loadFileAsData (m);
            juce::StringArray args;
            const auto* p = (const char*) m.getData();
            for (size_t start = 0, i = 0; i < m.getSize(); ++i)
                if (p[i] == '\0')
                {
                    args.add (juce::String::fromUTF8 (p + start, (int) (i - start)));
                    start = i + 1;
                }
            return args;
        }

        juce::File program, record;
        juce::File previous;
    };

    // The expected argument list uses this path, so the check must have chosen the same one:
    // /usr/bin/chown when it exists, otherwise /bin/chown.
    juce::String chownProgram()
    {
        return juce::File ("/usr/bin/chown").existsAsFile() ? "/usr/bin/chown" : "/bin/chown";
    }
}

TEST (UserDataFolderCheck, FolderStatesGiveTheirRepairsBoxesAndOwnerChange)
{
    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());
    // The home folder is made 0755 so nobody can reach folders inside it.
    ASSERT_TRUE (chmodTo (home.getFolder(), 0755));

    const auto config = home.getConfigFolder();
    const auto plain = config.getChildFile ("Velkorin");
    // Quotes, $( ), backticks, ";" and "~" in the path check that the folder reaches chown as a
    // single argument and that no part of it is run.
    const auto oddParent = home.getFolder().getChildFile ("it's a \"quoted\" $(id) `id` name");
    const auto odd = oddParent.getChildFile ("Velkorin; rm -rf ~");
    const auto outside = home.getFolder().getChildFile ("outside.conf");

    const std::string writeAccess = "warning: Can't get write access to config directory: ";
    const std::string foreign = "warning: Warning: The config directory is currently owned by 'root'. "
                                "To function properly, the owner should be 'nobody'. ";

    struct Case
    {
        const char* name;
        juce::File folder;
        std::function<void()> arrange;
        bool withPkexec;
        // {F} and {P} keep the rows independent of the temporary home's path.
        std::string expected; // events, with the folder's path for {F} and its parent's for {P}
        std::function<void()> verify;
    };

    // Replaces every {F} with the folder's full path and every {P} with its parent's. For example,
    // for plain, {P} becomes the config folder.
    const auto fill = [] (std::string text, const juce::File& folder)
    {
        for (const auto& [key, value] : { std::pair<std::string, juce::File> { "{F}", folder }, { "{P}", folder.getParentDirectory() } })
            for (size_t at; (at = text.find (key)) != std::string::npos;)
                text.replace (at, key.size(), value.getFullPathName().toStdString());
        return text;
    };

    const std::vector<Case> cases {
        { "missing, parent writable", plain,
          [&]
          { config.createDirectory(); chownTo (config, nobody); },
          true,
          "",
          [&]
          { EXPECT_TRUE (plain.isDirectory()); EXPECT_EQ (ownerOf (plain), nobody); EXPECT_EQ (plain.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0); } },

        { "missing, parent not writable", plain,
          [&]
          { config.createDirectory(); },
          true,
          writeAccess + "{F}\nPlease verify the access rights for your computer user.\nopen: {P}\n",
          [&]
          { EXPECT_FALSE (plain.exists()); } },

        { "owner without write", plain,
          [&]
          {
              // A file, a subfolder and a symlink to a file outside the folder, all owned by
              // nobody, with owner write bits taken away.
              writeBytes (plain.getChildFile ("global.conf"), "g");
              writeBytes (outside, "o");
              plain.getChildFile ("sub").createDirectory();
              outside.createSymbolicLink (plain.getChildFile ("link"), false);
              for (const auto& f : { plain, plain.getChildFile ("global.conf"), plain.getChildFile ("sub"), plain.getChildFile ("link"), outside })
                  chownTo (f, nobody);
              chmodTo (plain.getChildFile ("global.conf"), 0444);
              chmodTo (plain.getChildFile ("sub"), 0405);
              chmodTo (outside, 0444);
              // plain loses its write bit last, so the children can be created first.
              chmodTo (plain, 0545); },
          true,
          "",
          [&]
          {
              // The repair adds owner write to the folder and its entries: 0545 → 0745, 0444 →
              // 0644, 0405 → 0705. The outside file stays 0444, so the link is not followed.
              EXPECT_EQ (modeOf (plain), 0745u);
              EXPECT_EQ (modeOf (plain.getChildFile ("global.conf")), 0644u);
              EXPECT_EQ (modeOf (plain.getChildFile ("sub")), 0705u);
              EXPECT_EQ (modeOf (outside), 0444u); } },

        { "foreign owner, writable", plain,
          [&]
          { plain.createDirectory(); chmodTo (plain, 0777); },
          true,
          "",
          [&]
          { EXPECT_EQ (ownerOf (plain), 0u); } },

        { "foreign owner, prompt cancelled", plain,
          [&]
          { plain.createDirectory(); },
          true,
          foreign + "Press 'Ok' to fix it.\nowner change\n" + writeAccess + "{F}\nPlease verify the access rights for your computer user.\nopen: {F}\n",
          [&]
          { EXPECT_EQ (ownerOf (plain), 0u); } },

        { "foreign owner, odd names", odd,
          [&]
          { odd.createDirectory(); chmodTo (oddParent, 0755); },
          true,
          foreign + "Press 'Ok' to fix it.\nowner change\n" + writeAccess + "{F}\nPlease verify the access rights for your computer user.\nopen: {F}\n",
          [] {} },

        { "foreign owner, no pkexec", plain,
          [&]
          { plain.createDirectory(); },
          false,
          foreign + "The owner can't be changed from here: please ask an administrator to change it.\n"
              + writeAccess + "{F}\nPlease verify the access rights for your computer user.\nopen: {F}\n",
          [] {} },

        { "stale probe in a folder nobody may write", plain,
          [&]
          { writeBytes (plain.getChildFile (".tmp"), ""); chmodTo (plain.getChildFile (".tmp"), 0666); },
          false,
          foreign + "The owner can't be changed from here: please ask an administrator to change it.\n"
              + writeAccess + "{F}\nPlease verify the access rights for your computer user.\nopen: {F}\n",
          [] {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each row begins with no config folder, no odd-named folder and no outside file; arrange
        // then builds that row's state.
        config.deleteRecursively();
        oddParent.deleteRecursively();
        outside.deleteFile();
        c.arrange();

        // A new recorder for each row; its destructor restores the pkexec program at the end of
        // the iteration.
        RecordingPkexec pkexec (home.getFolder().getChildFile ("pkexec recorder"));
        // Points the static at a missing file. The recorder saved the earlier value, so it is
        // still restored.
        if (! c.withPkexec)
            UserDataFolderCheck::pkexecProgram = home.getFolder().getChildFile ("no such program");

        // The check is built and run as nobody, and its event text is returned from that run.
        const auto events = runAsNobody ([&]
                                         {
            RecordingCheck check (c.folder, nullptr);
            check.start();
            return check.events; });

        EXPECT_EQ (events, fill (c.expected, c.folder));
        c.verify();

        // When an owner change is expected, pkexec must receive itself as $0, then chown, "-h"
        // (change the link itself, not its target), "--" (end of options) and nobody, then the
        // folder path.
        if (c.expected.find ("owner change") != std::string::npos)
        {
            const juce::StringArray expected { pkexec.program.getFullPathName(), chownProgram(), juce::String ("-h"),
                                               juce::String ("--"), juce::String ("nobody"), c.folder.getFullPathName() };
            EXPECT_EQ (pkexec.arguments(), expected) << pkexec.arguments().joinIntoString ("|");
        }
        else
            EXPECT_FALSE (pkexec.record.exists());
    }
}

// A data folder on a read-only disk: the box says so, rather than sending
// the user to check access rights that are fine.
TEST (UserDataFolderCheck, AReadOnlyDiskIsNamedRatherThanTheAccessRights)
{
    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());
    const auto config = home.getConfigFolder();
    const auto folder = config.getChildFile ("Velkorin");

    // Mounts a small file system at the config folder; this needs root, so the test skips when
    // mounting fails.
    FullDisk disk (config);
    if (! disk.mounted)
        GTEST_SKIP() << "no small file system could be mounted (" << disk.why << "); this needs root";
    ASSERT_TRUE (folder.createDirectory());
    // The folder is created before the disk is made read-only, so the check finds the folder but
    // cannot write to it.
    ASSERT_TRUE (disk.makeReadOnly());

    RecordingCheck check (folder, nullptr);
    check.start();
    // The read-only reason stands in place of the access-rights advice, and the folder is still
    // opened.
    EXPECT_EQ (check.events, "warning: Can't get write access to config directory: " + folder.getFullPathName().toStdString()
                                 + "\nThe disk it is on is read-only (Read-only file system).\nopen: " + folder.getFullPathName().toStdString() + "\n");
}
