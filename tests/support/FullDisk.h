#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>

// A small file system of its own (tmpfs) mounted on a folder, which a test
// fills to the last byte (every write then fails with "No space left on
// device", as on a full disk) or makes read-only. Mounting needs root, as the
// suite runs; mounted says whether it worked and why whether not.
class FullDisk
{
public:
    explicit FullDisk (const juce::File& folder) :
        mountPoint (folder)
    {
        folder.createDirectory();
        if (::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") == 0)
            mounted = true;
        else
            why = std::strerror (errno);
    }

    ~FullDisk()
    {
        if (mounted)
            ::umount2 (mountPoint.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    // Takes every byte left; true once a write has been refused for want
    // of space.
    bool fill()
    {
        juce::FileOutputStream filler (mountPoint.getChildFile ("filler"));
        const std::string block (4096, 'x');
        for (int i = 0; i < 1000; ++i)
        {
            if (! filler.write (block.data(), block.size()))
                break;
            filler.flush();
            if (filler.getStatus().failed())
                break;
        }
        return filler.getStatus().failed() || ! filler.write ("y", 1);
    }

    // Everything on it stays readable; nothing can be written or made.
    bool makeReadOnly()
    {
        return ::mount (nullptr, mountPoint.getFullPathName().toRawUTF8(), nullptr,
                        MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr)
               == 0;
    }

    juce::File mountPoint;
    bool mounted = false;
    juce::String why;

    JUCE_DECLARE_NON_COPYABLE (FullDisk)
};
