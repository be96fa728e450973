#pragma once

#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define VLK_FP_MODE_SSE 1
#elif defined(__aarch64__)
#define VLK_FP_MODE_ARM64 1
#endif

// Sets flush-to-zero (and optionally denormals-are-zero) on the calling thread
// for the object's lifetime and puts the previous floating-point mode back
// afterwards. Host and editor threads that dispatch parameter changes must
// not be left with a mode they did not choose; only the audio block runs with
// both modes set, and restores the host's mode when it ends.
class ScopedFlushToZero
{
public:
    explicit ScopedFlushToZero (bool alsoDenormalsAreZero = false) noexcept
    {
#if VLK_FP_MODE_SSE
        saved = _mm_getcsr();
        _mm_setcsr (saved | ftzBit | (alsoDenormalsAreZero ? dazBit : 0u));
#elif VLK_FP_MODE_ARM64
        // One bit on ARM covers both inputs and results.
        (void) alsoDenormalsAreZero;
        uint64_t fpcr;
        asm volatile("mrs %0, fpcr"
                     : "=r"(fpcr));
        saved = fpcr;
        fpcr |= (uint64_t (1) << 24);
        asm volatile("msr fpcr, %0"
                     :
                     : "r"(fpcr));
#else
        (void) alsoDenormalsAreZero;
#endif
    }

    ~ScopedFlushToZero() noexcept
    {
#if VLK_FP_MODE_SSE
        _mm_setcsr (saved);
#elif VLK_FP_MODE_ARM64
        asm volatile("msr fpcr, %0"
                     :
                     : "r"(saved));
#endif
    }

    // The calling thread's current modes, for tests.
    static bool isFlushToZeroSet() noexcept
    {
#if VLK_FP_MODE_SSE
        return (_mm_getcsr() & ftzBit) != 0;
#elif VLK_FP_MODE_ARM64
        uint64_t fpcr;
        asm volatile("mrs %0, fpcr"
                     : "=r"(fpcr));
        return (fpcr & (uint64_t (1) << 24)) != 0;
#else
        return false;
#endif
    }

    static bool isDenormalsAreZeroSet() noexcept
    {
#if VLK_FP_MODE_SSE
        return (_mm_getcsr() & dazBit) != 0;
#else
        return isFlushToZeroSet();
#endif
    }

private:
#if VLK_FP_MODE_SSE
    static constexpr unsigned int ftzBit = 0x8000;
    static constexpr unsigned int dazBit = 0x0040;
    unsigned int saved = 0;
#elif VLK_FP_MODE_ARM64
    uint64_t saved = 0;
#endif

    ScopedFlushToZero (const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator= (const ScopedFlushToZero&) = delete;
};
