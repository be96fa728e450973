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
