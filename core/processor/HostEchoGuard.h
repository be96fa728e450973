#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>

/*  A value the plug-in tells a VST3 host with a process call's output
    changes, after the host's call that changed it, can come back as a host
    write: the host takes it as its own, queues it and hands it to the plug-in with its next process call
    (JUCE's VST3 hosting also at its next parameter flush; Ardour only with
    audio). That is harmless while the plug-in still holds the value. A state
    restore in between replaces it, and the echo would then put the value
    from before the restore back behind the host's back: Ardour reopening a
    session restores the program the user chose first and the state after
    it, and handed the program's values over the user's in the first block.

    So a told value is kept until process calls that began after it have
    ended: by then the host has handed back whatever it queued. A restore
    (or the host's next program change, as validators make them in a row)
    turns each kept value it replaced into a stale echo, and a host write of
    exactly that value is dropped until such blocks have ended, or until the
    host writes another value for that parameter (which takes the queued
    echo's place). State calls end nothing: hosts save between a restore and
    their next block (Ardour does), and their queues still hold the echo.

    A dropped echo has still set the host's control to the old value: the
    plug-in tells the host its own value again after the block.

    Host values are compared exactly: a float the host got from the plug-in
    comes back as the same float. Every operation is lock-free and
    allocation-free; isStaleEcho, blockBegins and blockEnds may run on the
    audio thread.
*/
class HostEchoGuard
{
public:
    explicit HostEchoGuard (int numParameters);

    // hostValue of parameter index was told to the host outside the host's
    // call that changed it (after it, or from another thread).
    void noteTold (int index, float hostValue) noexcept;

    // The host's process calls (audio thread): the number blockBegins returns
    // goes to the matching blockEnds.
    std::uint32_t blockBegins() noexcept;
    void blockEnds (std::uint32_t block) noexcept;

    // A restore or a program change is about to replace the values:
    // everything told and not yet handed back becomes a stale echo, until
    // endReplace keeps only the ones the values replaced.
    void beginReplace() noexcept;

    // currentHostValue (int index) -> float: the value as the host sees it
    // now. An echo of a value the change kept is harmless. A value told
    // meanwhile (a block on another thread) may have been read before the
    // values changed: it is stale too where it differs.
    template <typename CurrentHostValue>
    void endReplace (CurrentHostValue&& currentHostValue) noexcept
    {
        for (int index = 0; index < count; ++index)
        {
            auto& slot = slots[index];
            const auto current = currentHostValue (index);
            auto told = slot.told.load();

            if (isPending (told) && valueOf (told) != current && slot.told.compare_exchange_strong (told, none))
                slot.stale.store (told);

            auto entry = slot.stale.load();

            if (isPending (entry) && current == valueOf (entry))
                slot.stale.compare_exchange_strong (entry, none);
        }
    }

    // A host write: true when it is the stale echo of a value a restore or
    // program change replaced, which the caller drops.
    bool isStaleEcho (int index, float hostValue) noexcept;

    // tell (int index) -> bool for every parameter whose echo was dropped
    // since the last call: the host took the echo for its own value and shows
    // it, so it must hear the value the plug-in holds. One that tell returns
    // false for (not told) comes again with the next call.
    template <typename Tell>
    void forEachDroppedEcho (Tell&& tell)
    {
        if (! anyDropped.exchange (false))
            return;

        bool left = false;

        for (int index = 0; index < count; ++index)
        {
            if (slots[index].dropped.exchange (false) && ! tell (index))
            {
                slots[index].dropped.store (true);
                left = true;
            }
        }

        if (left)
            anyDropped.store (true);
    }

private:
    // A value and the number of process calls begun when it was told, in one
    // word so that the two are always read together.
    using Entry = std::uint64_t;
    static constexpr Entry none = ~Entry (0);
    struct Slot
    {
        std::atomic<Entry> told { none };
        std::atomic<Entry> stale { none };
        std::atomic<bool> dropped { false };
    };

    static Entry makeEntry (float value, std::uint32_t blocksBegun) noexcept;
    static float valueOf (Entry entry) noexcept;
    // Not empty, and the host may still hand it back.
    bool isPending (Entry entry) const noexcept;

    const int count;
    std::unique_ptr<Slot[]> slots;
    std::atomic<std::uint32_t> blocksBegun { 0 };
    std::atomic<std::uint32_t> lastBlockEnded { 0 };
    std::atomic<bool> anyDropped { false };
};
