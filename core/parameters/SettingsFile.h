#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

// What every read-modify-write of a settings file ("global.conf", the product
// file) goes through, besides the reader: a lock shared with other processes,
// the rule for where a write lands, and the notices that tell the user once
// when a file had to be kept aside or could not be written.
namespace SettingsFile
{
    // Held from the moment a file is read again until its replacement is in
    // place, so that saves from any number of processes (two Standalones, a
    // sandboxing host's plug-in processes) all end up in the file. An advisory
    // lock (flock) on a hidden lock file beside the file; the system drops it
    // when a process dies. Re-entrant on one thread; other threads and
    // processes wait. Never taken on the audio thread: it waits, and a save
    // in another process can take a second.
    class ScopedLock
    {
    public:
        explicit ScopedLock (const juce::File& file);
        ~ScopedLock();

        // False when the file may not be replaced (see resolveWriteTarget; the
        // user is then told once), the lock file could not be made or the wait
        // ran out; the caller then writes nothing.
        bool isHeld() const noexcept { return held; }

    private:
        std::string key;
        bool held = false;

        JUCE_DECLARE_NON_COPYABLE (ScopedLock)
    };

    // Where a write to file lands: the file itself, or, for a symbolic link
    // (users keep settings in a synced folder and link them), the regular file
    // it points at, so the link stays a link. False for a link that leads
    // nowhere or in a loop, and for a folder or anything else that is not a
    // regular file: such a path is never replaced.
    bool resolveWriteTarget (const juce::File& file, juce::File& target);

    // Writes changed over file, keeping bytes: when original is what the file
    // holds now (read under the caller's ScopedLock), only the elements that
    // differ are written, everything else is copied from the file as it is;
    // otherwise the whole document. Readers then get changed without a parse.
    bool writeDocument (std::shared_ptr<const juce::XmlElement> changed,
                        const std::shared_ptr<const juce::XmlElement>& original, const juce::File& file);

    // Notices for the user, each posted at most once per process under its
    // key, from any thread; an open editor takes them on the message thread
    // and shows them.
    void postNotice (const juce::String& key, const juce::String& message);
    juce::StringArray takeNotices();
}
