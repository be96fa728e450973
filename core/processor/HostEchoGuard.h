#pragma once

#include <atomic>
#include <memory>

/*  A value the plug-in tells a VST3 host from a thread other than the host's
    own can come back: JUCE's VST3 hosting, for one, takes such an edit as a
    write of its own, queues it and hands it back to the plug-in at its next
    parameter flush (the start of its next state call, or its timer). That is
    harmless while the plug-in still holds the value. A state restore in
    between replaces it, and the echo would then put the value from before
    the restore back behind the host's back: the host shows the restored
    value while the plug-in runs with the old one.

    So the values told that way since the host's last state call are kept;
    a restore turns each one it replaced into a stale echo, and a host write
    of exactly that value is dropped until the host's next state call or a
    host write of another value for that parameter (which takes the queued
    echo's place in such a host).

    Host values are compared exactly: a float the host got from the plug-in
    comes back as the same float. Every operation is lock-free and
    allocation-free; isStaleEcho may run on the audio thread.
*/
class HostEchoGuard
{
public:
    explicit HostEchoGuard (int numParameters);

    // hostValue of parameter index was told to the host from a thread other
    // than the one the host called on.
    void noteTold (int index, float hostValue) noexcept;

    // The host's state call has begun: its flush has handed back whatever it
    // held. Forgets every stale echo and what was told.
    void stateCallBegins() noexcept;

    // A restore is about to replace the values: everything told since the
    // host's last state call becomes a stale echo, until endRestore keeps
    // only the ones the restore changed.
    void beginRestore() noexcept;

    // currentHostValue (int index) -> float: the value as the host sees it
    // after the restore. An echo of a value the restore kept is harmless.
    template <typename CurrentHostValue>
    void endRestore (CurrentHostValue&& currentHostValue) noexcept
    {
        for (int index = 0; index < count; ++index)
        {
            auto& stale = slots[index].stale;
            float expected = stale.load();

            if (isSet (expected) && currentHostValue (index) == expected)
                stale.compare_exchange_strong (expected, none());
        }
    }

    // A host write: true when it is the stale echo of a value a restore
    // replaced, which the caller drops.
    bool isStaleEcho (int index, float hostValue) noexcept;

private:
    struct Slot
    {
        std::atomic<float> told;
        std::atomic<float> stale;
    };

    static float none() noexcept;
    static bool isSet (float value) noexcept;

    const int count;
    std::unique_ptr<Slot[]> slots;
};
