#include "core/processor/HostEchoGuard.h"

#include <cmath>
#include <limits>

static_assert (std::atomic<float>::is_always_lock_free, "the audio thread reads the guard");

HostEchoGuard::HostEchoGuard (int numParameters) :
    count (numParameters > 0 ? numParameters : 0),
    slots (std::make_unique<Slot[]> ((size_t) count))
{
    for (int index = 0; index < count; ++index)
    {
        slots[index].told.store (none());
        slots[index].stale.store (none());
    }
}

// Host values are positions 0..1: NaN marks an empty slot.
float HostEchoGuard::none() noexcept { return std::numeric_limits<float>::quiet_NaN(); }
bool HostEchoGuard::isSet (float value) noexcept { return ! std::isnan (value); }

void HostEchoGuard::noteTold (int index, float hostValue) noexcept
{
    if (index >= 0 && index < count)
        slots[index].told.store (hostValue);
}

void HostEchoGuard::stateCallBegins() noexcept
{
    for (int index = 0; index < count; ++index)
    {
        slots[index].told.store (none());
        slots[index].stale.store (none());
    }
}

void HostEchoGuard::beginRestore() noexcept
{
    for (int index = 0; index < count; ++index)
        slots[index].stale.store (slots[index].told.exchange (none()));
}

bool HostEchoGuard::isStaleEcho (int index, float hostValue) noexcept
{
    if (index < 0 || index >= count)
        return false;

    auto& stale = slots[index].stale;
    float expected = stale.load();

    if (! isSet (expected))
        return false;

    if (expected == hostValue)
        return true;

    // The host has a newer value of its own for this parameter.
    stale.compare_exchange_strong (expected, none());
    return false;
}
