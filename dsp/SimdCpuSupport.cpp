// The three run-time entry points the vector kernels' dispatch needs from
// the SIMD library, defined here so the plug-in carries them itself: a
// plug-in copied into a user's folder must load where that library's shared
// object is not installed, and no static build of it is packaged. Only the
// library's headers are used.

#include "hwy/targets.h"

#include <atomic>
#include <cstdint>

#if HWY_ARCH_X86
#include <cpuid.h>
#endif

namespace
{
// The portable fallback and whatever the compiler flags already assume run
// on every machine this binary starts on.
constexpr std::int64_t alwaysRunnable = HWY_ENABLED_BASELINE | HWY_EMU128 | HWY_SCALAR;

// 0 means no override: dispatch follows the CPU.
std::atomic<std::int64_t> targetsForTest { 0 };

#if HWY_ARCH_X86
struct CpuidRegisters
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
};

CpuidRegisters cpuid (unsigned int leaf, unsigned int subleaf)
{
    CpuidRegisters r;
    __cpuid_count (leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

constexpr bool has (unsigned int reg, int bit) { return ((reg >> bit) & 1u) != 0; }

// Register state the operating system saves on a context switch. Only valid
// once CPUID reports OSXSAVE.
std::uint64_t enabledRegisterState()
{
    unsigned int lo = 0, hi = 0;
    __asm__ volatile("xgetbv"
                     : "=a"(lo), "=d"(hi)
                     : "c"(0u));
    return (static_cast<std::uint64_t> (hi) << 32) | lo;
}

// Each target needs every feature its kernels are compiled with (the
// library's per-target compiler switches), and the wider ones need the
// operating system to save their registers.
std::int64_t detectX86Targets()
{
    const unsigned int maxLeaf = __get_cpuid_max (0, nullptr);
    if (maxLeaf < 1)
        return 0;

    const auto leaf1 = cpuid (1, 0);
    const auto leaf7 = maxLeaf >= 7 ? cpuid (7, 0) : CpuidRegisters {};

    const bool sse2 = has (leaf1.edx, 26);
    const bool pclmul = has (leaf1.ecx, 1);
    const bool ssse3 = has (leaf1.ecx, 9);
    const bool fma = has (leaf1.ecx, 12);
    const bool sse41 = has (leaf1.ecx, 19);
    const bool sse42 = has (leaf1.ecx, 20);
    const bool aes = has (leaf1.ecx, 25);
    const bool osxsave = has (leaf1.ecx, 27);
    const bool avx = has (leaf1.ecx, 28);
    const bool f16c = has (leaf1.ecx, 29);

    const bool bmi1 = has (leaf7.ebx, 3);
    const bool avx2 = has (leaf7.ebx, 5);
    const bool bmi2 = has (leaf7.ebx, 8);
    const bool avx512f = has (leaf7.ebx, 16);
    const bool avx512dq = has (leaf7.ebx, 17);
    const bool avx512bw = has (leaf7.ebx, 30);
    const bool avx512vl = has (leaf7.ebx, 31);

    const std::uint64_t state = osxsave ? enabledRegisterState() : 0;
    constexpr std::uint64_t xmmYmm = (1u << 1) | (1u << 2);
    constexpr std::uint64_t opmaskZmm = (1u << 5) | (1u << 6) | (1u << 7);
    const bool osSavesYmm = (state & xmmYmm) == xmmYmm;
    const bool osSavesZmm = osSavesYmm && (state & opmaskZmm) == opmaskZmm;

    std::int64_t targets = 0;
    const bool ssse3Target = sse2 && ssse3;
    if (ssse3Target)
        targets |= HWY_SSSE3;

    const bool sse4Target = ssse3Target && sse41 && sse42 && pclmul && aes;
    if (sse4Target)
        targets |= HWY_SSE4;

    const bool avx2Target = sse4Target && osSavesYmm && avx && avx2 && bmi1 && bmi2 && fma && f16c;
    if (avx2Target)
        targets |= HWY_AVX2;

    if (avx2Target && osSavesZmm && avx512f && avx512vl && avx512dq && avx512bw)
        targets |= HWY_AVX3;

    return targets;
}
#endif

std::int64_t detectTargets()
{
#if HWY_ARCH_X86
    return alwaysRunnable | detectX86Targets();
#else
    // No detection on other architectures: the baseline and the portable
    // fallback are always safe.
    return alwaysRunnable;
#endif
}
} // namespace

namespace hwy
{
ChosenTarget& GetChosenTarget()
{
    // Constant-initialised (no guard, no allocation): the first dispatch may
    // happen on the audio thread.
    static ChosenTarget chosen;
    return chosen;
}

int64_t SupportedTargets()
{
    // Only reached on a dispatch table's first call after a reset, so the
    // CPU is asked each time rather than cached behind a lock.
    const std::int64_t forTest = targetsForTest.load();
    return forTest != 0 ? forTest : detectTargets();
}

void SetSupportedTargetsForTest (int64_t targets)
{
    targetsForTest.store (targets);
    GetChosenTarget().Update (SupportedTargets());
}
} // namespace hwy
