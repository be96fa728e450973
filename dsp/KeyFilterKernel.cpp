// Compiled once per instruction set (see SimdTargets.h).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/KeyFilterKernel.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep

#include "hwy/highway.h"

#include "dsp/KeyFilterKernel.h"

HWY_BEFORE_NAMESPACE();
namespace vlk::dsp::kernels::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// A wavefront: in step t section k works on sample t - k, so the sections'
// updates within a step are independent and overlap. Section k's input and
// previous input are section k - 1's two latest outputs (read before that
// section moves on), so each section keeps only its output pair and the
// input two samples back.
// On a one-lane target the two lanes run one after the other.
// ms: count (mid, side) input pairs; the outputs replace them.
template <int sections>
void runChain (BiquadPair* chain, double* ms, std::size_t count)
{
    const hn::CappedTag<double, 2> d;
    using V = hn::Vec<decltype (d)>;
    constexpr std::size_t n = hn::MaxLanes (d);
    constexpr std::size_t groups = 2 / n;

    for (std::size_t g = 0; g < groups; ++g)
    {
        V b0[sections], b1[sections], b2[sections], a1[sections], a2[sections];
        V x2[sections], y1[sections], y2[sections];
        V x1 = hn::Load (d, chain[0].x1 + g * n); // section 0's previous input
        for (int k = 0; k < sections; ++k)
        {
            b0[k] = hn::Load (d, chain[k].b0 + g * n);
            b1[k] = hn::Load (d, chain[k].b1 + g * n);
            b2[k] = hn::Load (d, chain[k].b2 + g * n);
            a1[k] = hn::Load (d, chain[k].a1 + g * n);
            a2[k] = hn::Load (d, chain[k].a2 + g * n);
            x2[k] = hn::Load (d, chain[k].x2 + g * n);
            y1[k] = hn::Load (d, chain[k].y1 + g * n);
            y2[k] = hn::Load (d, chain[k].y2 + g * n);
        }

        const auto section = [&] (int k, V x, V previous)
        {
            // Summed in the scalar filter's order; fused where the target
            // allows (a rounding apart), which shortens the recursion.
            V y = hn::Mul (b0[k], x);
            y = hn::MulAdd (b1[k], previous, y);
            y = hn::MulAdd (b2[k], x2[k], y);
            y = hn::MulAdd (a1[k], y1[k], y);
            y = hn::MulAdd (a2[k], y2[k], y);
            x2[k] = previous;
            y2[k] = y1[k];
            y1[k] = y;
        };
        // Step t reads pair t before step t - sections + 1 writes its output
        // over pair t - sections + 1: the output never lands on an unread input.
        const auto input = [&] (std::size_t t) { return hn::Load (d, ms + 2 * t + g * n); };
        const auto output = [&] (std::size_t i) { hn::Store (y1[sections - 1], d, ms + 2 * i + g * n); };
        // Section 0 first-in-order last: every other section reads the
        // outputs its predecessor had before this step.
        const auto step = [&] (std::size_t t, int lowest, int highest)
        {
            for (int k = highest; k >= lowest; --k)
            {
                if (k == 0)
                {
                    const V x = input (t);
                    section (0, x, x1);
                    x1 = x;
                }
                else
                {
                    section (k, y1[k - 1], y2[k - 1]);
                }
            }
            if (highest == sections - 1)
                output (t - static_cast<std::size_t> (sections - 1));
        };

        constexpr auto fill = static_cast<std::size_t> (sections - 1);
        for (std::size_t t = 0; t < count + fill; ++t)
        {
            const int lowest = t < count ? 0 : static_cast<int> (t - count + 1);
            const int highest = t < fill ? static_cast<int> (t) : sections - 1;
            if (lowest == 0 && highest == sections - 1)
            {
                // The steady part: all sections busy, the loop fully unrolled.
                for (; t < count; ++t)
                    step (t, 0, sections - 1);
                --t;
                continue;
            }
            step (t, lowest, highest);
        }

        hn::Store (x1, d, chain[0].x1 + g * n);
        for (int k = 0; k < sections; ++k)
        {
            if (k > 0)
                hn::Store (y1[k - 1], d, chain[k].x1 + g * n);
            hn::Store (x2[k], d, chain[k].x2 + g * n);
            hn::Store (y1[k], d, chain[k].y1 + g * n);
            hn::Store (y2[k], d, chain[k].y2 + g * n);
        }
    }

}

void StereoKeyFilters (BiquadPair* chain, int sections, const double* left, const double* right, double stereoDiff,
                       double* keyA, double* keyB, std::size_t count)
{
    // The key filter's chain is five sections long.
    if (sections != 5)
        return;
    constexpr std::size_t chunk = 64;
    alignas (16) double ms[2 * chunk];
    while (count > 0)
    {
        const std::size_t m = count < chunk ? count : chunk;
        for (std::size_t t = 0; t < m; ++t)
        {
            ms[2 * t] = (left[t] + right[t]) * 0.5;
            ms[2 * t + 1] = (left[t] - right[t]) * 0.5;
        }
        runChain<5> (chain, ms, m);
        for (std::size_t i = 0; i < m; ++i)
        {
            keyA[i] = ms[2 * i] + ms[2 * i + 1] * stereoDiff;
            keyB[i] = ms[2 * i] - ms[2 * i + 1] * stereoDiff;
        }
        left += m;
        right += m;
        keyA += m;
        keyB += m;
        count -= m;
    }
}

} // namespace vlk::dsp::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vlk::dsp::kernels
{
HWY_EXPORT (StereoKeyFilters);

void stereoKeyFilters (BiquadPair* chain, int sections, const double* left, const double* right, double stereoDiff,
                       double* keyA, double* keyB, std::size_t count) noexcept
{
    HWY_DYNAMIC_DISPATCH (StereoKeyFilters) (chain, sections, left, right, stereoDiff, keyA, keyB, count);
}
} // namespace vlk::dsp::kernels
#endif
