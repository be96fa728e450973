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

// On a one-lane target the two lanes run one after the other.
template <int sections>
void runChain (BiquadPair* chain, const double* left, const double* right, double stereoDiff, double* keyA,
               double* keyB, std::size_t count)
{
    const hn::CappedTag<double, 2> d;
    using V = hn::Vec<decltype (d)>;
    constexpr std::size_t n = hn::MaxLanes (d);
    constexpr std::size_t groups = 2 / n;
    V b0[sections][groups], b1[sections][groups], b2[sections][groups], a1[sections][groups], a2[sections][groups];
    V x1[sections][groups], x2[sections][groups], y1[sections][groups], y2[sections][groups];
    for (int k = 0; k < sections; ++k)
        for (std::size_t g = 0; g < groups; ++g)
        {
            b0[k][g] = hn::Load (d, chain[k].b0 + g * n);
            b1[k][g] = hn::Load (d, chain[k].b1 + g * n);
            b2[k][g] = hn::Load (d, chain[k].b2 + g * n);
            a1[k][g] = hn::Load (d, chain[k].a1 + g * n);
            a2[k][g] = hn::Load (d, chain[k].a2 + g * n);
            x1[k][g] = hn::Load (d, chain[k].x1 + g * n);
            x2[k][g] = hn::Load (d, chain[k].x2 + g * n);
            y1[k][g] = hn::Load (d, chain[k].y1 + g * n);
            y2[k][g] = hn::Load (d, chain[k].y2 + g * n);
        }

    alignas (16) double io[2];
    for (std::size_t i = 0; i < count; ++i)
    {
        io[0] = (left[i] + right[i]) * 0.5;
        io[1] = (left[i] - right[i]) * 0.5;
        for (std::size_t g = 0; g < groups; ++g)
        {
            V x = hn::Load (d, io + g * n);
            for (int k = 0; k < sections; ++k)
            {
                const V y = hn::Add (hn::Add (hn::Add (hn::Add (hn::Mul (b0[k][g], x), hn::Mul (b1[k][g], x1[k][g])),
                                                       hn::Mul (b2[k][g], x2[k][g])),
                                              hn::Mul (a1[k][g], y1[k][g])),
                                     hn::Mul (a2[k][g], y2[k][g]));
                x2[k][g] = x1[k][g];
                x1[k][g] = x;
                y2[k][g] = y1[k][g];
                y1[k][g] = y;
                x = y;
            }
            hn::Store (x, d, io + g * n);
        }
        keyA[i] = io[0] + io[1] * stereoDiff;
        keyB[i] = io[0] - io[1] * stereoDiff;
    }

    for (int k = 0; k < sections; ++k)
        for (std::size_t g = 0; g < groups; ++g)
        {
            hn::Store (x1[k][g], d, chain[k].x1 + g * n);
            hn::Store (x2[k][g], d, chain[k].x2 + g * n);
            hn::Store (y1[k][g], d, chain[k].y1 + g * n);
            hn::Store (y2[k][g], d, chain[k].y2 + g * n);
        }
}

void StereoKeyFilters (BiquadPair* chain, int sections, const double* left, const double* right, double stereoDiff,
                       double* keyA, double* keyB, std::size_t count)
{
    // The key filter's chain is five sections long.
    if (sections == 5)
        runChain<5> (chain, left, right, stereoDiff, keyA, keyB, count);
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
