#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

/*  What a host's own call changed (a program chosen, a state restored), on
    its way to the host. Its rules, all kept here:

    - Nothing reaches the host while one of its calls that may change values
      is inside the plug-in (a Call counts each). The end of the last one
      hands the message loop its part: nothing polls for it.
    - The next process call tells the changed values with its output changes
      (the audio thread, waiting for no lock: a value it could not tell waits
      for the block after it).
    - The message loop then asks the host to read every value again, never as
      edits: hosts take an edit for a change of the user's (Ardour marks its
      preset as changed). While audio runs, the request waits until a block
      has told the values (one timer looks, for two seconds at most: a host
      that prepared the plug-in but runs no blocks is asked all the same), so
      that a host that reads the block's output changes finds nothing new in
      it.
    - A VST3 host's state save tells news that neither a block nor the loop
      has told yet before it begins, as edits and from the message thread, and
      waits for that a bounded time: JUCE's hosting hands its queued program
      write over at the start of a save and reads the values as soon as it
      returns, and hears them only as edits. Call (save) does it before the
      save counts as a call, so no save can skip it.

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
        // Message thread: asks the host to read every value again.
        virtual void askHostToReadEveryValue() = 0;
        // Message thread: tells the host every value as an edit.
        virtual void tellEveryValueAsAnEdit() = 0;
        // Process calls are to be expected (the plug-in is prepared).
        virtual bool audioRuns() const noexcept = 0;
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

private:
    // How long a save waits for the message thread. It needs well under a
    // millisecond, and a few tens on a machine loaded far beyond its cores.
    static constexpr int saveWaitMs = 1000;
    // How often the message loop looks whether a block has told the values,
    // and for how long.
    static constexpr int blockLookMs = 10;
    static constexpr juce::uint32 blockWaitMs = 2000;

    void handleAsyncUpdate() override;
    void timerCallback() override;
    // Message thread: does what the loop can do now.
    void deliver();
    void tellBeforeASave();
    void callEnds();

    Teller& teller;
    // Host calls inside the plug-in now.
    std::atomic<int> callsInside { 0 };
    // The next process call is to tell the changed values.
    std::atomic<bool> forBlock { false };
    // The loop is to ask the host to read every value again.
    std::atomic<bool> readAgain { false };
    // Neither a block nor the loop has told the news yet (what a save tells).
    std::atomic<bool> untold { false };
    // A save waits for the loop to tell the news as edits.
    std::atomic<bool> saveWaits { false };
    // A save's wait ran out, and the loop has told nothing since: the next
    // save does not wait again.
    std::atomic<bool> saveWaitRanOut { false };
    juce::WaitableEvent toldForSave;
    // When the loop began to wait for a block (message thread only).
    juce::uint32 blockWaitBegan = 0;

    JUCE_DECLARE_NON_COPYABLE (HostNews)
};
