#pragma once

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

/*  What a host's own call changed (a program chosen, a state restored), on
    its way to the host. Its rules, all kept here:

    - Nothing reaches the host while one of its calls that may change values
      is inside the plug-in (a Call counts each). The end of the last one
      hands the message loop its part: nothing polls for it.
    - The next process call tells the changed values with its output changes
      (the audio thread, waiting for no lock: a value it could not tell waits
      for the block after it).
    - Where the message thread is the host's own (the call came on it), the
      loop then asks the host to read every value again. While audio runs,
      that waits until a block has told the values (one timer looks, for two
      seconds at most: a host that prepared the plug-in but runs no blocks is
      asked all the same), so that a host that reads the block's output
      changes finds nothing new: Ardour takes what it finds new for a change
      of the user's and marks its preset as changed.
    - Where it is JUCE's own thread (also where it has become so since:
      JUCE's Linux client goes back to a thread of its own once its last
      editor has gone), a request from it would reach JUCE's VST3 hosting on
      a thread of its own, to be run later, perhaps once the instance is gone
      (pluginval then crashed). There the loop tells every
      value as an edit, the only other way JUCE's hosting hears of values,
      unless the host takes edits for the user's changes (Ardour): that host
      has heard the values with the block.
    - A VST3 host's state save tells news the loop has yet to tell as edits
      (news waiting for the host's thread included, once that is no longer
      the message thread) before it begins, from the message thread, and
      waits for that a bounded time: JUCE's hosting hands its queued program write over at the start
      of a save and reads the values as soon as it returns. Call (vst3Save)
      does it before the save counts as a call, so no save can skip it.

    Every member may be called from any thread unless its comment says
    otherwise; what the audio thread calls neither waits nor allocates.
*/
class HostNews : private juce::AsyncUpdater,
                 private juce::Timer
{
public:
    // The ways of telling, supplied by the owner.
    class Teller
    {
    public:
        virtual ~Teller() = default;
        // Audio thread, at the end of a process call: tells the changed values
        // with its output changes, waiting for no lock. False when some are
        // left for the next call.
        virtual bool tellChangedValuesWithTheBlock() noexcept = 0;
        // Message thread, where it is the host's: asks the host to read every
        // value again.
        virtual void askHostToReadEveryValue() = 0;
        // Message thread: tells the host every value as an edit.
        virtual void tellEveryValueAsAnEdit() = 0;
        // Process calls are to be expected (the plug-in is prepared).
        virtual bool audioRuns() const noexcept = 0;
        // The host takes a value told as an edit for a change of the user's.
        virtual bool hostTakesEditsForUsersChanges() const noexcept = 0;
    };

    explicit HostNews (Teller& teller);
    ~HostNews() override;

    enum class CallKind
    {
        plain,   // a program change, a restore, a save in another format
        vst3Save // a VST3 host's state save
    };

    // One host call while it runs inside the plug-in.
    class Call
    {
    public:
        Call (HostNews& news, CallKind kind);
        ~Call();

    private:
        HostNews& news;
        JUCE_DECLARE_NON_COPYABLE (Call)
    };

    // Inside a Call: the call changed values.
    void valuesChanged() noexcept;

    // Audio thread, at the end of every process call.
    void blockEnds() noexcept;

    // The plug-in is no longer prepared: no block will tell what waits for one.
    void audioStopped();

    // The message loop, around each value it tells as an edit, its value read
    // inside: false while a host call is inside (nothing is to be told; the
    // loop calls tellRestLater instead of endTellingOne). A host call that
    // begins while a value is on its way waits until it has arrived, so that
    // no value read before the call reaches the host after it (JUCE's VST3
    // hosting would take it for newer than the values the call set).
    bool beginTellingOne() noexcept;
    void endTellingOne() noexcept;
    // The loop stopped for a host call: it tells every value once that ends.
    void tellRestLater() noexcept;

private:
    // How long a save waits for the message thread. It needs well under a
    // millisecond, and a few tens on a machine loaded far beyond its cores.
    static constexpr int saveWaitMs = 1000;
    // How often the message loop looks whether a block has told the values,
    // and for how long.
    static constexpr int blockLookMs = 10;
    static constexpr juce::uint32 blockWaitMs = 2000;
    // How long a host call waits for a value on its way to the host: one
    // takes well under a millisecond.
    static constexpr juce::uint32 tellWaitMs = 100;

    void handleAsyncUpdate() override;
    void timerCallback() override;
    // Message thread: does what the loop can do now.
    void deliver();
    void tellBeforeASave();
    void callEnds();
    bool loopHasWork() const noexcept;
    // A new host call, before it does anything: see beginTellingOne. Never
    // on the audio thread, nor on the loop's own while it tells (a host that
    // calls from inside its edit callback).
    void waitForAValueOnItsWay() const noexcept;

    Teller& teller;
    // A test's hold of the loop where it is about to tell, read at construction.
    const int holdBeforeTellingMs;
    // Host calls inside the plug-in now.
    std::atomic<int> callsInside { 0 };
    // The next process call is to tell the changed values.
    std::atomic<bool> forBlock { false };
    // The loop is to ask the host to read every value again, on the thread
    // that was the message thread and the host's when the news came.
    std::atomic<bool> readAgain { false };
    std::atomic<juce::Thread::ThreadID> hostsThread { nullptr };
    // The loop (or a save) is to tell every value as an edit.
    std::atomic<bool> editsDue { false };
    // A save waits for the loop to tell the edits.
    std::atomic<bool> saveWaits { false };
    // A save's wait ran out, and the loop has told nothing since: the next
    // save does not wait again.
    std::atomic<bool> saveWaitRanOut { false };
    juce::WaitableEvent toldForSave;
    // When the loop began to wait for a block (message thread only).
    juce::uint32 blockWaitBegan = 0;
    // The loop's thread while a value it told is on its way to the host.
    std::atomic<juce::Thread::ThreadID> tellingThread { nullptr };
    // The threads that have run blocks, which never wait.
    std::array<std::atomic<juce::Thread::ThreadID>, 16> audioThreads {};
    std::atomic<unsigned> nextAudioThreadPlace { 0 };

    void noteAudioThread() noexcept;
    bool isAudioThread (juce::Thread::ThreadID thread) const noexcept;

    JUCE_DECLARE_NON_COPYABLE (HostNews)
};
