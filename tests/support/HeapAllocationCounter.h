#pragma once

// Counts heap allocations and frees made by threads that asked to be watched,
// at the level of the C allocator: JUCE's HeapBlock (audio buffers, arrays)
// calls malloc directly, and operator new ends in malloc as well, so nothing
// that reaches the heap escapes the count.
//
// The replacements must exist exactly once per test executable: one source
// file of the executable writes
//     VLK_DEFINE_HEAP_ALLOCATION_COUNTER
// at global scope (glibc only). Everything else only includes this header.
//
//     {
//         HeapAllocationCounter::Watch watch;      // this thread, from here on
//         processor.processBlock (buffer, midi);
//         EXPECT_EQ (watch.allocations(), 0);
//         EXPECT_EQ (watch.frees(), 0);
//     }

#include <atomic>
#include <cstddef>
#include <string>

// glibc's own allocator entry points, which the replacements forward to.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

// A sanitizer build brings its own allocator, which these replacements would
// hide from it: there the counter counts nothing.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define VLK_HEAP_ALLOCATION_COUNTER_AVAILABLE 0
#else
#define VLK_HEAP_ALLOCATION_COUNTER_AVAILABLE 1
#endif

namespace HeapAllocationCounter
{
    constexpr bool available = VLK_HEAP_ALLOCATION_COUNTER_AVAILABLE != 0;

    // Defined here, not by the macro below: GCC 12 with UBSan at -O2 checks an
    // extern thread_local for null with flags its own address computation no
    // longer sets, and reports a store to null that never happens.
    inline thread_local bool watching = false;

    // Defined by VLK_DEFINE_HEAP_ALLOCATION_COUNTER.
    extern std::atomic<long> allocationCount;
    extern std::atomic<long> freeCount;

    // Optional: when set, a watched allocation or free counts only when this
    // says so (the host tests count only what the loaded plug-in does, not
    // what the hosting code around its call does). Set it before watching.
    extern bool (*countOnlyWhen)() noexcept;

    inline bool counts() noexcept
    {
        return watching && (countOnlyWhen == nullptr || countOnlyWhen());
    }

    inline void noteAllocation() noexcept
    {
        if (counts())
            allocationCount.fetch_add (1, std::memory_order_relaxed);
    }

    inline void noteFree (void* p) noexcept
    {
        if (p != nullptr && counts())
            freeCount.fetch_add (1, std::memory_order_relaxed);
    }

    // Watches the calling thread for the object's lifetime and counts what
    // watched threads allocate and free meanwhile.
    class Watch
    {
    public:
        Watch() noexcept
            :
            allocationsBefore (allocationCount.load()),
            freesBefore (freeCount.load())
        {
            watching = true;
        }

        ~Watch() noexcept { watching = false; }

        long allocations() const noexcept { return allocationCount.load() - allocationsBefore; }
        long frees() const noexcept { return freeCount.load() - freesBefore; }

    private:
        long allocationsBefore, freesBefore;

        Watch (const Watch&) = delete;
        Watch& operator= (const Watch&) = delete;
    };

    // The rates and block sizes a sound card gives, from one sample to a long
    // block: every allocation test of an audio callback runs all of them.
    struct DeviceSetting
    {
        double rate;
        int blockSize;
    };

    inline constexpr DeviceSetting deviceSettings[] = {
        { 44100.0, 1 },
        { 44100.0, 64 },
        { 44100.0, 512 },
        { 44100.0, 4096 },
        { 48000.0, 1 },
        { 48000.0, 64 },
        { 48000.0, 512 },
        { 48000.0, 4096 },
        { 96000.0, 1 },
        { 96000.0, 64 },
        { 96000.0, 512 },
        { 96000.0, 4096 },
    };

    inline std::string describe (const DeviceSetting& s)
    {
        return std::to_string ((int) s.rate) + " Hz, blocks of " + std::to_string (s.blockSize);
    }
}

#define VLK_DEFINE_HEAP_ALLOCATION_COUNTER_VARIABLES                \
    std::atomic<long> HeapAllocationCounter::allocationCount { 0 }; \
    std::atomic<long> HeapAllocationCounter::freeCount { 0 };       \
    bool (*HeapAllocationCounter::countOnlyWhen)() noexcept = nullptr;

#if ! VLK_HEAP_ALLOCATION_COUNTER_AVAILABLE
#define VLK_DEFINE_HEAP_ALLOCATION_COUNTER VLK_DEFINE_HEAP_ALLOCATION_COUNTER_VARIABLES
#else
#define VLK_DEFINE_HEAP_ALLOCATION_COUNTER                                            \
    VLK_DEFINE_HEAP_ALLOCATION_COUNTER_VARIABLES                                      \
    extern "C" void* malloc (std::size_t n) noexcept                                  \
    {                                                                                 \
        HeapAllocationCounter::noteAllocation();                                      \
        return __libc_malloc (n);                                                     \
    }                                                                                 \
    extern "C" void* calloc (std::size_t n, std::size_t s) noexcept                   \
    {                                                                                 \
        HeapAllocationCounter::noteAllocation();                                      \
        return __libc_calloc (n, s);                                                  \
    }                                                                                 \
    extern "C" void* realloc (void* p, std::size_t n) noexcept                        \
    {                                                                                 \
        HeapAllocationCounter::noteAllocation();                                      \
        return __libc_realloc (p, n);                                                 \
    }                                                                                 \
    extern "C" void* memalign (std::size_t a, std::size_t n) noexcept                 \
    {                                                                                 \
        HeapAllocationCounter::noteAllocation();                                      \
        return __libc_memalign (a, n);                                                \
    }                                                                                 \
    extern "C" void* aligned_alloc (std::size_t a, std::size_t n) noexcept            \
    {                                                                                 \
        HeapAllocationCounter::noteAllocation();                                      \
        return __libc_memalign (a, n);                                                \
    }                                                                                 \
    extern "C" int posix_memalign (void** out, std::size_t a, std::size_t n) noexcept \
    {                                                                                 \
        HeapAllocationCounter::noteAllocation();                                      \
        void* p = __libc_memalign (a, n);                                             \
        if (p == nullptr) return 12; /* ENOMEM */                                     \
        *out = p;                                                                     \
        return 0;                                                                     \
    }                                                                                 \
    extern "C" void free (void* p) noexcept                                           \
    {                                                                                 \
        HeapAllocationCounter::noteFree (p);                                          \
        __libc_free (p);                                                              \
    }
#endif
