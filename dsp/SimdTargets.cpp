/*
 * Compiles TargetName once for each Highway target by including this file again through
 * foreach_target, then, in the single HWY_ONCE pass, exports it for dynamic dispatch to list,
 * restrict and report the targets this CPU runs.
 */
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/SimdTargets.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep

#include "hwy/highway.h"

#include "dsp/SimdTargets.h"

HWY_BEFORE_NAMESPACE();
namespace vlk::dsp::simd::HWY_NAMESPACE
{
const char* TargetName()
{
    return hwy::TargetName (HWY_TARGET);
}
} // namespace vlk::dsp::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vlk::dsp::simd
{
HWY_EXPORT (TargetName);

std::vector<Target> availableTargets()
{
    std::vector<Target> targets;
    // Highway numbers better targets with lower bits.
    for (std::int64_t bits = hwy::SupportedTargets() & HWY_TARGETS; bits != 0; bits &= bits - 1)
    {
        // Isolates the lowest set bit, the best remaining target: bits 0b1010 gives 0b0010, and
        // the loop step then clears it, leaving 0b1000.
        const std::int64_t one = bits & -bits;
        targets.push_back ({ one, hwy::TargetName (one) });
    }
    return targets;
}

void restrictToTarget (std::int64_t bits)
{
    hwy::SetSupportedTargetsForTest (bits);
}

const char* activeTargetName()
{
    return HWY_DYNAMIC_DISPATCH (TargetName)();
}
} // namespace vlk::dsp::simd
#endif
