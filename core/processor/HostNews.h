#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

/*  What a host's own call changed (a program chosen, a state restored), on
    its way to the host. Every way runs on a thread the host calls from, so
    what the host reads once its call has returned never depends on how soon
    another thread runs:

    - A VST3 host other than Ardour that picked a program is asked, inside
      its call and on its thread, to read every value again (the wrapper
      first brings its controller in line with the processor): its next
      read, right after the call, finds the new values. After a restore the
      host reads them by itself once the wrapper's controller has taken them
      over in the host's next call.
    - The next process call tells the changed values with its output changes
      (the audio thread, waiting for no lock: a value it could not tell waits
      for the block after it). Ardour and LV2 hosts hear them so.
    - Ardour holds a lock of its own around its calls that a request from
      inside would wait on for good, and takes a value an output change tells
      anew for a change of the user's (it marks its preset as changed). Where
      its thread is the message thread (its editor is open), its own loop asks
      it to read every value again after its call, once a block has told them
      (one timer looks, for two seconds at most: a host that prepared the
      plug-in but runs no blocks is asked all the same). Nowhere else is it
      asked: a request from JUCE's own thread would reach it on a thread it
      does not expect.

    valuesChanged runs on the host's thread; blockEnds on the audio thread,
    neither waiting nor allocating; audioStopped on any thread.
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
        // The host's thread: asks the host to read every value again.
        virtual void askHostToReadEveryValue() = 0;
        // Process calls are to be expected (the plug-in is prepared).
        virtual bool audioRuns() const noexcept = 0;
        // The host may be asked to read every value again from inside its
        // own call (a VST3 host other than Ardour).
        virtual bool hostReadsAgainInsideItsCall() const noexcept = 0;
    };

    explicit HostNews (Teller& teller);
    ~HostNews() override;

    // The host's call that is running on this thread changed the values; at
    // its end, once the values are in place.
    void valuesChanged();

    // A VST3 host's restore changed the values: the host follows it with the
    // controller's restore, in which the wrapper takes the values over, and
    // reads them after that. Only the block tells them.
    void vst3StateRestored() noexcept;

    // Audio thread, at the end of every process call.
    void blockEnds() noexcept;

    // The plug-in is no longer prepared: no block will tell what waits for one.
    void audioStopped();

private:
    // How often the loop looks whether a block has told the values, and for
    // how long.
    static constexpr int blockLookMs = 10;
    static constexpr juce::uint32 blockWaitMs = 2000;

    void handleAsyncUpdate() override;
    void timerCallback() override;
    // Message thread: asks the host to read every value again once a block
    // has told them.
    void deliver();

    Teller& teller;
    // The next process call is to tell the changed values.
    std::atomic<bool> forBlock { false };
    // The loop is to ask the host to read every value again, on the thread
    // that was the message thread and the host's when the news came.
    std::atomic<bool> readAgain { false };
    std::atomic<juce::Thread::ThreadID> hostsThread { nullptr };
    // When the loop began to wait for a block (message thread only).
    juce::uint32 blockWaitBegan = 0;

    JUCE_DECLARE_NON_COPYABLE (HostNews)
};
