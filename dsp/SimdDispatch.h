#pragma once

// Include after "hwy/highway.h", where the kernels are exported.

namespace vlk::dsp::simd
{
// Highway's own dispatch calls hwy::GetChosenTarget(), which is out of line,
// before every kernel: each wrapper then saves and restores its arguments
// around that call, a few dozen instructions per kernel call that short host
// blocks pay many times over. The object it returns never moves, so it is
// looked up once, at the first kernel call (a local static: also safe for a
// kernel called while other files are still initialised); its mask is still
// read at every call, so a target change (restrictToTarget) is seen at the
// next one.
inline hwy::ChosenTarget& chosenTarget() noexcept
{
    static hwy::ChosenTarget& target = hwy::GetChosenTarget();
    return target;
}
} // namespace vlk::dsp::simd

// HWY_DYNAMIC_DISPATCH with the chosen target read in place.
#define VLK_DYNAMIC_DISPATCH(FUNC_NAME) \
    (*(HWY_DISPATCH_TABLE (FUNC_NAME)[::vlk::dsp::simd::chosenTarget().GetIndex()]))
