#include "core/parameters/UniqueNumber.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <sys/random.h>
#include <unistd.h>

namespace
{
    std::uint64_t processSeed() noexcept
    {
        std::uint64_t seed = 0;

        if (::getrandom (&seed, sizeof (seed), GRND_NONBLOCK) != (ssize_t) sizeof (seed))
            seed = (std::uint64_t) juce::Random().nextInt64() ^ ((std::uint64_t) ::getpid() << 32);

        return seed;
    }
}

std::uint64_t nextUniqueNumber() noexcept
{
    static const std::uint64_t seed = processSeed();
    static std::atomic<std::uint64_t> count { 0 };

    // SplitMix64: the step is odd and each stage of the finaliser can be
    // undone, so distinct counts give distinct numbers.
    auto z = seed + count.fetch_add (1, std::memory_order_relaxed) * 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
