#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What every read-modify-write of a settings file ("global.conf", the product
// file) goes through, besides the reader: a lock shared with other processes,
// the rule for where a write lands, the queue that keeps a save from holding
// up the thread that asked for it, and the notices that tell the user when a
// file had to be kept aside or could not be written. The one door to them:
// the locks and writes are in SettingsFile.cpp, the queue and its writer in
// SettingsFileQueue.cpp, the saves kept at a process's end in
// SettingsFileKept.cpp.
namespace SettingsFile
{
    // How long a ScopedLock waits for another process by default. The
    // background writer never gives a save up while its process lives and the
    // lock is only busy: it tries again and again, in turns with other files.
    constexpr int lockWaitMs = 30000;

    // How long any other thread (the host's UI thread, a host thread) waits
    // for another process before its save goes to the background writer.
    constexpr int briefWaitMs = 200;

    // How long the end of the process (the last instance going away) waits
    // for another process's lock before the saves still queued are kept on
    // disk beside their files for the next instance: a host's exit is never
    // held up longer than this (and the writing itself).
    constexpr int exitWaitMs = 2000;

    // Held from the moment a file is read again until its replacement is in
    // place, so that saves from any number of processes (two Standalones, a
    // sandboxing host's plug-in processes) all end up in the file. Advisory
    // locks (flock) on a hidden lock file beside the file, which older writers
    // share, and then on the folder that holds it, which a cleaner that
    // deletes lock files cannot take away; the system drops both when a
    // process dies. Re-entrant on one thread; other threads and
    // processes wait up to waitMs (0: one try). Never taken on the audio
    // thread, and never while holding a state manager's mutex, the settings
    // cache lock or the product-file lock: those are short in-process locks
    // that others wait for.
    class ScopedLock
    {
    public:
        explicit ScopedLock (const juce::File& file, int waitMs = lockWaitMs);
        ~ScopedLock();

        // False when the file may not be replaced (see resolveWriteTarget; the
        // user is then told once), the lock file could not be opened or is not
        // a plain file, or the wait ran out; the caller then writes nothing.
        bool isHeld() const noexcept { return held; }

        // Only another holder kept the lock past the wait: trying later may work.
        bool wasBusy() const noexcept { return busy; }

        // Why the lock is not held, as the end of a sentence ("another program
        // kept ... locked"); empty when held, and when the target itself was
        // refused (that has a notice of its own).
        const juce::String& getReason() const noexcept { return reason; }

    private:
        std::string key, folderKey;
        bool held = false;
        bool busy = false;
        juce::String reason;

        JUCE_DECLARE_NON_COPYABLE (ScopedLock)
    };

    // The hidden lock file that guards file (beside the file a link names).
    juce::File getLockFile (const juce::File& file);

    // Where a write to file lands: the file itself, or, for a symbolic link
    // (users keep settings in a synced folder and link them), the regular file
    // it points at, so the link stays a link. False for a link that leads
    // nowhere or in a loop, and for a folder or anything else that is not a
    // regular file: such a path is never replaced.
    bool resolveWriteTarget (const juce::File& file, juce::File& target);

    // The document a save's change starts from: what the file holds now, or,
    // inside a group of saves that go in together, what the saves before
    // this one made of it. missing tells that there is neither (no file yet):
    // a null document with missing false is a file that could not be read.
    std::shared_ptr<const juce::XmlElement> readForWriting (const juce::File& file, bool& missing);

    // True inside a group of saves of file, where writeDocument only notes
    // the change: whatever mirrors the file waits for the save's outcome.
    bool writesLater (const juce::File& file);

    // Writes changed over file, keeping bytes: when original is what the file
    // holds now (read under the caller's ScopedLock), only the elements that
    // differ are written, everything else is copied from the file as it is;
    // otherwise the whole document. Readers then get changed without a parse.
    // Temporary files that saves killed half-way left beside the file go. The
    // write is dropped (false) when the file no longer is the version
    // original was read from (null: missing or not parsed); a save run by
    // SettingsFile::save then starts over. Inside a save run by this group,
    // the change is only noted: the group writes once, after its last save.
    bool writeDocument (std::shared_ptr<const juce::XmlElement> changed,
                        const std::shared_ptr<const juce::XmlElement>& original, const juce::File& file);

    // The same where the document read from the file (read) is not the one
    // the change starts from (a document of another kind is replaced whole).
    bool writeDocument (std::shared_ptr<const juce::XmlElement> changed,
                        const std::shared_ptr<const juce::XmlElement>& original, const juce::File& file,
                        const std::shared_ptr<const juce::XmlElement>& read);

    //==============================================================================
    // When a change was asked: the machine's clock in microseconds, then the
    // process, to order two processes' changes asked in the same microsecond.
    // Never goes back within a process, so of two changes one process asks,
    // the later one always has the later moment. Clocks of processes may
    // disagree (a clock a day ahead, one set back): a moment orders a change
    // only against one written while its save waited; one written before the
    // save was asked always comes before it (see Save::entries).
    struct Moment
    {
        juce::int64 time = 0;
        juce::int64 process = 0;

        bool isKnown() const noexcept { return time != 0; }
        bool operator< (const Moment& other) const noexcept
        {
            return time != other.time ? time < other.time : process < other.process;
        }
        bool operator== (const Moment& other) const noexcept { return time == other.time && process == other.process; }

        juce::String toString() const;
        static Moment fromString (const juce::String& text);
    };

    // The moment of a change asked now.
    Moment now();

    // Beside each settings file (".<file name>.moments"): per entry the file
    // holds, the moment of the change it holds, with a hash of the entry as
    // written, so that an entry another writer changed since (an older
    // version, a hand edit, a write that failed after the moments went in)
    // counts as having no moment. Written under the file's lock, before the
    // file itself, unsynced: an aid, never a gate. One that cannot be read
    // gives no moments; one that cannot be written stops no save (the user
    // is told once, that file named).
    juce::File getMomentsFile (const juce::File& file);

    //==============================================================================
    // What the saves of one kind of file change, entry by entry (a preset
    // number, a setting, a global entry), given by whoever makes them. A save
    // that waited (queued behind another process's lock, or kept when its
    // process ended) is made only where each entry is still as the file held
    // it when the save was asked: a change another process made since is
    // never overridden, and the user is told which change was left out.
    class Entries
    {
    public:
        virtual ~Entries() = default;

        // The keys of the entries record changes; none when it is of a kind
        // this version does not know.
        virtual juce::StringArray keysOf (const juce::XmlElement& record) const = 0;

        // The form of entry key in document (null: no file), or nothing when
        // the document lacks it.
        virtual std::optional<juce::String> formOf (const juce::XmlElement* document, const juce::String& key) const = 0;

        // A copy of record without the entries of keys; null when none is left.
        virtual std::unique_ptr<juce::XmlElement> without (const juce::XmlElement& record, const juce::StringArray& keys) const = 0;

        // Makes record in file (the file's lock held); false with why in reason.
        virtual bool make (const juce::File& file, const juce::XmlElement& record, juce::String& reason) const = 0;

        // Whether a kept record is one a live save of this version could make
        // (names, numbers); why not in reason.
        virtual bool isValid (const juce::XmlElement& record, juce::String& reason) const = 0;

        // The change of entry key, in words for the user ("preset 1000").
        virtual juce::String describe (const juce::String& key) const = 0;

        // For a save of a new entry that never replaces another (a new user
        // preset): record as it goes into document, in its own place when
        // that is free there, else in the first free place that is none of
        // avoid (keys of saves asked after it); null when no place is free.
        virtual std::unique_ptr<juce::XmlElement> placeInFree (const juce::XmlElement* /*document*/,
                                                               const juce::XmlElement& /*record*/,
                                                               const juce::StringArray& /*avoid*/) const
        {
            return nullptr;
        }
    };

    // What the queue keeps with each save of a file whose Entries are known.
    struct Check;

    //==============================================================================
    // One save of one file. run is called with the file's lock held and does
    // the read-modify-write; it returns true when the file holds the change,
    // else false with why in reason (the end of a sentence). done, when set,
    // gets the outcome afterwards, without the lock, on the thread that ran
    // the save; it must not assume that whoever asked for the save still
    // exists unless it checked. failure starts the sentence that tells the
    // user ("The preset \"Live\" could not be saved").
    // record, when set, describes the change so that another process can
    // make it again (see takeInKeptSaves): a save still queued when the
    // process ends is kept on disk beside its file by it, never dropped.
    struct Save
    {
        juce::File file;
        juce::String failure;
        std::function<bool (juce::String& reason)> run;
        std::function<void (bool saved)> done;
        std::shared_ptr<const juce::XmlElement> record;
        // With record: each entry is written only where the change the file
        // holds there came before this save: the entry is as it was when the
        // save was asked (whatever the clock that wrote it), or it changed
        // since by a change whose moment is earlier (see Moment). One changed
        // since without a moment, or with one beyond this machine's clock,
        // is kept and the save told as left out.
        std::shared_ptr<const Entries> entries;
        std::shared_ptr<Check> check; // the queue's own
        // A new entry (Entries::placeInFree): it never replaces another, and
        // goes to the first free place when its own was taken meanwhile.
        bool takesFreePlace = false;
        // With takesFreePlace: called, before done, with the record as made
        // when it went to another place.
        std::function<void (const juce::XmlElement& made)> placedElsewhere;
    };

    enum class Outcome
    {
        saved,
        queued, // runs on the background writer; its failure is told then
        failed  // told already
    };

    // Runs a save now, waiting at most briefWaitMs for another process, or,
    // when that lock stays busy or earlier saves still wait in the queue, on
    // the background writer. The saves of one file are made in the order
    // asked, always: a file that stays busy lets other files go ahead, never
    // later saves of its own. The writer takes every save queued for one file
    // in one hold of its lock: one read, each change made in order, one
    // write. A save with Entries writes an entry only where the change the
    // file holds there came before it (see Save::entries). Every save that fails or is left out is told once through
    // postNotice, naming the file and why.
    Outcome save (Save job);

    // For a new instance, which must never wait: runs the save only when
    // nothing is queued and the lock is free at once. queued here means it did
    // not run (the caller keeps it for a later save); a failure is not told,
    // except a lock file that cannot be used, once.
    Outcome saveIfFree (const juce::File& file, const std::function<bool (juce::String& reason)>& run);

    // For single-threaded tools and tests: queues the save with the others
    // and waits until it has run, for as long as another process only holds
    // the lock; nothing is told. record as in Save.
    bool saveWaiting (const juce::File& file, const std::function<bool (juce::String& reason)>& run,
                      std::shared_ptr<const juce::XmlElement> record = {}, std::shared_ptr<const Entries> entries = {});

    // Waits until the background writer has run every save queued so far
    // (tests, benchmarks, a tool about to exit).
    void waitForQueuedSaves();

    // For the end of the process (the last instance going away; the writer
    // does it on its own when the program exits): what is queued is written
    // if the lock comes free within exitWaitMs; what is still waiting then is
    // kept beside its file (".<file name>.kept-<hex>") for takeInKeptSaves.
    // A save without a record cannot be kept: its failure is told.
    void finishQueuedSaves();

    // For a new instance: saves other processes kept beside file when they
    // ended are queued on the background writer (the instance never waits),
    // each checked as a live save is and made again from its record, unless
    // a change of its entry asked after it is in the file. A kept file is
    // taken in by one process at a time and made at most once: afterwards it
    // holds only the saves that failed and can still be made later (a write
    // that failed leaves it as it was), or is gone. A
    // kept file that cannot be read is moved aside. The user is told what
    // went in, what was left out or refused, and why.
    void takeInKeptSaves (const juce::File& file, std::shared_ptr<const Entries> entries);

    // The records of the saves of file still queued or running in this
    // process, in the order asked (a new preset's slot must not be one of them).
    std::vector<std::shared_ptr<const juce::XmlElement>> queuedRecords (const juce::File& file);

    // Held in this process while a new version of a settings file takes its
    // place; whoever replaces the whole data folder holds it meanwhile.
    juce::CriticalSection& getPlacementLock();

    //==============================================================================
    // Notices for the user, each posted at most once per process under its
    // key, from any thread; an open editor takes them on the message thread
    // and shows them.
    void postNotice (const juce::String& key, const juce::String& message);
    juce::StringArray takeNotices();
}
