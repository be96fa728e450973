// Compiled once per instruction set (see SimdTargets.h).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/KeyFilterKernel.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep

#include "hwy/highway.h"

#include "dsp/KeyFilterKernel.h"
#include "dsp/SimdDispatch.h"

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
// One section's output from its input x, the inputs one and two samples
// back and its outputs one and two samples back.
template <class V>
HWY_INLINE V biquadSum (V b0, V b1, V b2, V a1, V a2, V x, V previous, V x2, V y1, V y2)
{
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
    // Fused (a rounding apart), the terms known a step ahead first: the new
    // input and the last output enter last, so the step's recursion is two
    // fused operations long.
    V y = hn::Mul (b2, x2);
    y = hn::MulAdd (a2, y2, y);
    y = hn::MulAdd (b1, previous, y);
    y = hn::MulAdd (a1, y1, y);
    return hn::MulAdd (b0, x, y);
#else
    // The scalar filter's order and roundings.
    V y = hn::Mul (b0, x);
    y = hn::MulAdd (b1, previous, y);
    y = hn::MulAdd (b2, x2, y);
    y = hn::MulAdd (a1, y1, y);
    return hn::MulAdd (a2, y2, y);
#endif
}

#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
// The steady part with two sections a register: sections 2p and 2p + 1 share
// pair register p (lower half 2p, upper half 2p + 1; a last odd section gets
// a silent partner). Each lane does the two-lane step's arithmetic, so the
// results are the same; the registers per step halve. A pair's input is the
// upper half of the pair before (or the new sample) beside its own lower
// half, one block swap. Runs steps t .. count - 1 and returns count.
template <int sections, class D, class V = hn::Vec<D>>
HWY_INLINE std::size_t steadyInPairs (D d, const V* b0, const V* b1, const V* b2, const V* a1, const V* a2, V& x1,
                                      V* x2, V* y1, V* y2, double* ms, std::size_t t, std::size_t count)
{
    const hn::CappedTag<double, 4> d4;
    using V4 = hn::Vec<decltype (d4)>;
    constexpr int pairs = (sections + 1) / 2;
    const auto part = [&] (const V* v, int k)
    { return k < sections ? v[k] : hn::Zero (d); };
    const auto pack = [&] (const V* v, int p)
    { return hn::Combine (d4, part (v, 2 * p + 1), part (v, 2 * p)); };

    V4 c0[pairs], c1[pairs], c2[pairs], c3[pairs], c4[pairs], in1[pairs], in2[pairs], out1[pairs], out2[pairs];
    for (int p = 0; p < pairs; ++p)
    {
        c0[p] = pack (b0, p), c1[p] = pack (b1, p), c2[p] = pack (b2, p), c3[p] = pack (a1, p), c4[p] = pack (a2, p);
        out1[p] = pack (y1, p), out2[p] = pack (y2, p), in2[p] = pack (x2, p);
        // Each section's previous input: its predecessor's output before the last step.
        const int a = 2 * p;
        in1[p] = hn::Combine (d4, y2[a], a == 0 ? x1 : y2[a - 1]);
    }

    constexpr int last = sections - 1;
    for (; t < count; ++t)
    {
        V4 in[pairs];
        // Pairs t - 1 and t: the upper half is the new sample.
        in[0] = hn::ConcatLowerUpper (d4, out1[0], hn::LoadU (d4, ms + 2 * t - 2));
        for (int p = 1; p < pairs; ++p)
            in[p] = hn::ConcatLowerUpper (d4, out1[p], out1[p - 1]);
        for (int p = 0; p < pairs; ++p)
        {
            const V4 y = biquadSum (c0[p], c1[p], c2[p], c3[p], c4[p], in[p], in1[p], in2[p], out1[p], out2[p]);
            in2[p] = in1[p];
            in1[p] = in[p];
            out2[p] = out1[p];
            out1[p] = y;
        }
        const V4 lastPair = out1[last / 2];
        hn::Store (last % 2 == 0 ? hn::LowerHalf (d, lastPair) : hn::UpperHalf (d, lastPair), d,
                   ms + 2 * (t - static_cast<std::size_t> (last)));
    }

    const auto unpack = [&] (const V4* v, V* to)
    {
        for (int k = 0; k < sections; ++k)
            to[k] = k % 2 == 0 ? hn::LowerHalf (d, v[k / 2]) : hn::UpperHalf (d, v[k / 2]);
    };
    unpack (out1, y1);
    unpack (out2, y2);
    unpack (in2, x2);
    x1 = hn::LowerHalf (d, in1[0]);
    return count;
}
#endif

// A few samples each through the whole chain in turn: the same sums as the
// wavefront below (each section's step depends only on its own inputs and
// state), without its filling and draining, which cost more than a short
// block's filtering. The processor overlaps the samples' chains itself.
template <int sections>
void runChainSampleBySample (BiquadPair* chain, double* ms, std::size_t count)
{
    const hn::CappedTag<double, 2> d;
    using V = hn::Vec<decltype (d)>;
    constexpr std::size_t n = hn::MaxLanes (d);
    constexpr std::size_t groups = 2 / n;
    for (std::size_t g = 0; g < groups; ++g)
    {
        V x1[sections], x2[sections], y1[sections], y2[sections];
        for (int k = 0; k < sections; ++k)
        {
            x1[k] = hn::Load (d, chain[k].x1 + g * n);
            x2[k] = hn::Load (d, chain[k].x2 + g * n);
            y1[k] = hn::Load (d, chain[k].y1 + g * n);
            y2[k] = hn::Load (d, chain[k].y2 + g * n);
        }
        for (std::size_t t = 0; t < count; ++t)
        {
            V x = hn::Load (d, ms + 2 * t + g * n);
            for (int k = 0; k < sections; ++k)
            {
                const auto& c = chain[k];
                const V y = biquadSum (hn::Load (d, c.b0 + g * n), hn::Load (d, c.b1 + g * n), hn::Load (d, c.b2 + g * n),
                                       hn::Load (d, c.a1 + g * n), hn::Load (d, c.a2 + g * n), x, x1[k], x2[k], y1[k],
                                       y2[k]);
                x2[k] = x1[k];
                x1[k] = x;
                y2[k] = y1[k];
                y1[k] = y;
                x = y;
            }
            hn::Store (x, d, ms + 2 * t + g * n);
        }
        for (int k = 0; k < sections; ++k)
        {
            hn::Store (x1[k], d, chain[k].x1 + g * n);
            hn::Store (x2[k], d, chain[k].x2 + g * n);
            hn::Store (y1[k], d, chain[k].y1 + g * n);
            hn::Store (y2[k], d, chain[k].y2 + g * n);
        }
    }
}

// ms: count (mid, side) input pairs; the outputs replace them.
template <int sections>
void runChain (BiquadPair* chain, double* ms, std::size_t count)
{
    if (count <= static_cast<std::size_t> (2 * sections))
        return runChainSampleBySample<sections> (chain, ms, count);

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
            const V y = biquadSum (b0[k], b1[k], b2[k], a1[k], a2[k], x, previous, x2[k], y1[k], y2[k]);
            x2[k] = previous;
            y2[k] = y1[k];
            y1[k] = y;
        };
        // Step t reads pair t before step t - sections + 1 writes its output
        // over pair t - sections + 1: the output never lands on an unread input.
        const auto input = [&] (std::size_t t)
        { return hn::Load (d, ms + 2 * t + g * n); };
        const auto output = [&] (std::size_t i)
        { hn::Store (y1[sections - 1], d, ms + 2 * i + g * n); };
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
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
                t = steadyInPairs<sections> (d, b0, b1, b2, a1, a2, x1, x2, y1, y2, ms, t, count);
#else
                for (; t < count; ++t)
                    step (t, 0, sections - 1);
#endif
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
    VLK_DYNAMIC_DISPATCH (StereoKeyFilters)
    (chain, sections, left, right, stereoDiff, keyA, keyB, count);
}
} // namespace vlk::dsp::kernels
#endif
