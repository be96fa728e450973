#include "core/processor/HostEchoGuard.h"

#include <cstring>

static_assert (std::atomic<std::uint64_t>::is_always_lock_free, "the audio thread reads the guard");

HostEchoGuard::HostEchoGuard (int numParameters) :
    count (numParameters > 0 ? numParameters : 0),
    slots (std::make_unique<Slot[]> ((size_t) count))
{
}

HostEchoGuard::Entry HostEchoGuard::makeEntry (float value, std::uint32_t blocks) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return (Entry (bits) << 32) | blocks;
}

float HostEchoGuard::valueOf (Entry entry) noexcept
{
    const auto bits = (std::uint32_t) (entry >> 32);
    float value = 0.0f;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

bool HostEchoGuard::isPending (Entry entry) const noexcept
{
    if (entry == none)
        return false;

    // Block numbers wrap. The block that begins next after the tell may
    // already hold the host's parameter changes, built just before the tell
    // (they reach the plug-in before its block begins): only the one after
    // that has surely had the echo.
    const auto toldAfter = (std::uint32_t) entry;
    return (std::int32_t) (lastBlockEnded.load() - toldAfter) <= 1;
}

void HostEchoGuard::noteTold (int index, float hostValue) noexcept
{
    if (index >= 0 && index < count)
        slots[index].told.store (makeEntry (hostValue, blocksBegun.load()));
}

void HostEchoGuard::noteToldAsAnEdit (int index, float hostValue) noexcept
{
    if (index >= 0 && index < count)
    {
        const auto entry = makeEntry (hostValue, blocksBegun.load());
        slots[index].told.store (entry);
        slots[index].editTime.store (juce::Time::getMillisecondCounter());
        // A read-modify-write, paired with the one in hostWrote (see there).
        slots[index].edit.exchange (entry, std::memory_order_acq_rel);
    }
}

std::uint32_t HostEchoGuard::blockBegins() noexcept
{
    return blocksBegun.fetch_add (1) + 1;
}

void HostEchoGuard::blockEnds (std::uint32_t block) noexcept
{
    lastBlockEnded.store (block);
}

void HostEchoGuard::beginReplace() noexcept
{
    for (int index = 0; index < count; ++index)
    {
        const auto told = slots[index].told.exchange (none);
        slots[index].stale.store (isPending (told) ? told : none);
        slots[index].edit.store (none);
    }
}

bool HostEchoGuard::isStaleEcho (int index, float hostValue) noexcept
{
    if (index < 0 || index >= count)
        return false;

    auto& slot = slots[index];
    auto entry = slot.stale.load();

    if (isPending (entry))
    {
        if (valueOf (entry) == hostValue)
        {
            slot.dropped.store (true);
            anyDropped.store (true);
            return true;
        }

        // The host has a newer value of its own for this parameter.
        slot.stale.compare_exchange_strong (entry, none);
    }

    return false;
}

void HostEchoGuard::hostWrote (int index, float hostValue) noexcept
{
    if (index < 0 || index >= count)
        return;

    // Either this sees the edit the loop notes, or the loop sees this write
    // when it reads the value again after noting the edit. Both take the edit
    // with a read-modify-write, which reads the newest entry: if this one
    // comes first, its release hands the write to the loop's acquire; if the
    // loop's comes first, this one reads its edit. (Said with the atomics'
    // own orders rather than a fence, which ThreadSanitizer cannot check.)
    auto& slot = slots[index];
    auto edit = slot.edit.fetch_or (0, std::memory_order_acq_rel);

    if (! isPending (edit) || valueOf (edit) == hostValue || ! slot.edit.compare_exchange_strong (edit, none))
        return;

    // Only a write that was on its way while the edit was told can have
    // crossed it; a later one is the user's, who may well set the program's
    // value again.
    if (juce::Time::getMillisecondCounter() - slot.editTime.load() <= crossingMs)
        slot.stale.store (edit);
}
