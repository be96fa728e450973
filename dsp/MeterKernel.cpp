// Compiled once per instruction set (see SimdTargets.h).
#undef HWY_TARGET_INCLUDE
// foreach_target re-includes this file once per enabled target, and each pass compiles the kernel
// into that target's HWY_NAMESPACE.
#define HWY_TARGET_INCLUDE "dsp/MeterKernel.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep

#include "hwy/highway.h"

#include "dsp/MeterKernel.h"
#include "dsp/SimdDispatch.h"

HWY_BEFORE_NAMESPACE();
namespace vlk::dsp::kernels::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

void MeterLanesKernel (MeterLanes& m, const double* values, std::size_t stride, std::size_t count)
{
    const hn::CappedTag<double, 4> d;
    // n is a power of two up to 4, so the four meters take 4/n passes of the outer loop, each pass
    // over the whole block.
    constexpr std::size_t n = hn::MaxLanes (d);
    for (std::size_t g = 0; g < 4; g += n)
    {
        const auto fb0 = hn::Load (d, m.fastB0 + g), fb1 = hn::Load (d, m.fastB1 + g), fa1 = hn::Load (d, m.fastA1 + g);
        const auto sb0 = hn::Load (d, m.slowB0 + g), sb1 = hn::Load (d, m.slowB1 + g), sa1 = hn::Load (d, m.slowA1 + g);
        // In lanes whose down flag is positive, a fall counts as the fast direction.
        const auto down = hn::Gt (hn::Load (d, m.down + g), hn::Zero (d));
        auto x1 = hn::Load (d, m.x1 + g), y1 = hn::Load (d, m.y1 + g);
        for (std::size_t i = 0; i < count; ++i)
        {
            // Unaligned load: unlike the MeterLanes arrays, values + i·stride + g need not be
            // vector-aligned.
            const auto u = hn::LoadU (d, values + i * stride + g);
            // Both candidates, then the direction test picks one: the test
            // stays off the recursion's critical path.
            const auto fast = hn::Or (hn::And (down, hn::Lt (u, y1)), hn::AndNot (down, hn::Gt (u, y1)));
            // Separate Mul and Add, not fused, keep the rounding of b0 u + b1 x1 + a1 y1 that
            // process has.
            const auto yFast = hn::Add (hn::Add (hn::Mul (fb0, u), hn::Mul (fb1, x1)), hn::Mul (fa1, y1));
            const auto ySlow = hn::Add (hn::Add (hn::Mul (sb0, u), hn::Mul (sb1, x1)), hn::Mul (sa1, y1));
            y1 = hn::IfThenElse (fast, yFast, ySlow);
            x1 = u;
        }
        hn::Store (x1, d, m.x1 + g);
        hn::Store (y1, d, m.y1 + g);
    }
}

} // namespace vlk::dsp::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vlk::dsp::kernels
{
HWY_EXPORT (MeterLanesKernel);

void meterLanes (MeterLanes& meters, const double* values, std::size_t stride, std::size_t count) noexcept
{
    // Indexes the dispatch table with the chosen target, which is read again at each call.
    VLK_DYNAMIC_DISPATCH (MeterLanesKernel)
    (meters, values, stride, count);
}
} // namespace vlk::dsp::kernels
#endif
