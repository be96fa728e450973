// Compiled once per instruction set (see SimdTargets.h).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/FirKernels.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep

#include "hwy/highway.h"

#include "dsp/FirKernels.h"

#include <cstddef>
#include <type_traits>

HWY_BEFORE_NAMESPACE();
namespace vlk::dsp::kernels::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// acc + c * x. Double precision fuses where the target can (a rounding
// apart, and half the arithmetic); single precision never does, so the
// "Eco" filters keep the scalar filters' results exactly.
template <class V>
HWY_INLINE V accumulate (V acc, V c, V x)
{
    if constexpr (std::is_same_v<hn::TFromV<V>, double>)
        return hn::MulAdd (c, x, acc);
    else
        return hn::Add (acc, hn::Mul (c, x));
}

// Lanes are consecutive outputs.
template <class D, class T>
HWY_INLINE void fourAt (D d, const T* c, std::size_t taps, const T* x, T* y, std::size_t f)
{
    using V = hn::Vec<D>;
    V s0 = hn::Zero (d), s1 = hn::Zero (d), s2 = hn::Zero (d), s3 = hn::Zero (d);
    const T* p = x + f;
    for (std::size_t i = 0; i < taps; i += 4)
    {
        s0 = accumulate (s0, hn::Set (d, c[i]), hn::LoadU (d, p - i));
        s1 = accumulate (s1, hn::Set (d, c[i + 1]), hn::LoadU (d, p - i - 1));
        s2 = accumulate (s2, hn::Set (d, c[i + 2]), hn::LoadU (d, p - i - 2));
        s3 = accumulate (s3, hn::Set (d, c[i + 3]), hn::LoadU (d, p - i - 3));
    }
    hn::StoreU (hn::Add (hn::Add (s0, s1), hn::Add (s2, s3)), d, y + f);
}

// Two registers of outputs at once share each tap's broadcast: fewer loads
// per multiply-add, and the same operations per output.
template <class D>
HWY_INLINE void fourAtTwice (D d, const double* c, std::size_t taps, const double* x, double* y, std::size_t f)
{
    using V = hn::Vec<D>;
    const std::size_t n = hn::Lanes (d);
    V s0 = hn::Zero (d), s1 = hn::Zero (d), s2 = hn::Zero (d), s3 = hn::Zero (d);
    V t0 = hn::Zero (d), t1 = hn::Zero (d), t2 = hn::Zero (d), t3 = hn::Zero (d);
    const double* p = x + f;
    const double* q = p + n;
    for (std::size_t i = 0; i < taps; i += 4)
    {
        const V c0 = hn::Set (d, c[i]), c1 = hn::Set (d, c[i + 1]), c2 = hn::Set (d, c[i + 2]), c3 = hn::Set (d, c[i + 3]);
        s0 = accumulate (s0, c0, hn::LoadU (d, p - i));
        t0 = accumulate (t0, c0, hn::LoadU (d, q - i));
        s1 = accumulate (s1, c1, hn::LoadU (d, p - i - 1));
        t1 = accumulate (t1, c1, hn::LoadU (d, q - i - 1));
        s2 = accumulate (s2, c2, hn::LoadU (d, p - i - 2));
        t2 = accumulate (t2, c2, hn::LoadU (d, q - i - 2));
        s3 = accumulate (s3, c3, hn::LoadU (d, p - i - 3));
        t3 = accumulate (t3, c3, hn::LoadU (d, q - i - 3));
    }
    hn::StoreU (hn::Add (hn::Add (s0, s1), hn::Add (s2, s3)), d, y + f);
    hn::StoreU (hn::Add (hn::Add (t0, t1), hn::Add (t2, t3)), d, y + f + n);
}

void FirFourAccumulators (const double* c, std::size_t taps, const double* x, double* y, std::size_t count)
{
    const hn::ScalableTag<double> d;
    const std::size_t n = hn::Lanes (d);
    std::size_t f = 0;
    for (; f + 2 * n <= count; f += 2 * n)
        fourAtTwice (d, c, taps, x, y, f);
    for (; f + n <= count; f += n)
        fourAt (d, c, taps, x, y, f);
    const hn::CappedTag<double, 1> d1;
    for (; f < count; ++f)
        fourAt (d1, c, taps, x, y, f);
}

void FirFourAccumulatorsFloat (const float* c, std::size_t taps, const float* x, float* y, std::size_t count)
{
    const hn::ScalableTag<float> d;
    const std::size_t n = hn::Lanes (d);
    std::size_t f = 0;
    for (; f + n <= count; f += n)
        fourAt (d, c, taps, x, y, f);
    const hn::CappedTag<float, 1> d1;
    for (; f < count; ++f)
        fourAt (d1, c, taps, x, y, f);
}

template <class D>
HWY_INLINE void oneAt (D d, const double* c, std::size_t taps, const double* x, double* y, std::size_t f)
{
    auto s = hn::Zero (d);
    const double* p = x + f;
    for (std::size_t i = 0; i < taps; ++i)
        s = accumulate (s, hn::Set (d, c[i]), hn::LoadU (d, p - i));
    hn::StoreU (s, d, y + f);
}

// Four registers of outputs at once share each tap's broadcast, and their
// four recursions overlap.
template <class D>
HWY_INLINE void oneAtFourTimes (D d, const double* c, std::size_t taps, const double* x, double* y, std::size_t f)
{
    using V = hn::Vec<D>;
    const std::size_t n = hn::Lanes (d);
    V s[4] = { hn::Zero (d), hn::Zero (d), hn::Zero (d), hn::Zero (d) };
    const double* p = x + f;
    for (std::size_t i = 0; i < taps; ++i)
    {
        const V ci = hn::Set (d, c[i]);
        for (std::size_t r = 0; r < 4; ++r)
            s[r] = accumulate (s[r], ci, hn::LoadU (d, p + r * n - i));
    }
    for (std::size_t r = 0; r < 4; ++r)
        hn::StoreU (s[r], d, y + f + r * n);
}

void FirOneAccumulator (const double* c, std::size_t taps, const double* x, double* y, std::size_t count)
{
    const hn::ScalableTag<double> d;
    const std::size_t n = hn::Lanes (d);
    std::size_t f = 0;
    for (; f + 4 * n <= count; f += 4 * n)
        oneAtFourTimes (d, c, taps, x, y, f);
    for (; f + n <= count; f += n)
        oneAt (d, c, taps, x, y, f);
    const hn::CappedTag<double, 1> d1;
    for (; f < count; ++f)
        oneAt (d1, c, taps, x, y, f);
}

// Lanes are the eight accumulators (in one, two or four registers). The taps
// come reversed, so the window is read forwards from the oldest input: lane l
// then holds the accumulator of k = 7 - l (mod 8), and the blocks of eight
// run from the newest input back, in the scalar sum's order.
void DecimateEightAccumulators (const double* reversedTaps, std::size_t taps, const double* x, std::size_t factor,
                                double* y, std::size_t count)
{
    const hn::CappedTag<double, 8> d;
    using V = hn::Vec<decltype (d)>;
    constexpr std::size_t n = hn::MaxLanes (d);
    constexpr std::size_t groups = 8 / n;
    alignas (64) double lanes[8];
    for (std::size_t m = 0; m < count; ++m)
    {
        const double* oldest = x + factor * m - (taps - 1);
        V acc[groups];
        for (auto& a : acc)
            a = hn::Zero (d);
        for (std::size_t j = taps; j >= 8;)
        {
            j -= 8;
            for (std::size_t g = 0; g < groups; ++g)
                acc[g] = hn::Add (acc[g], hn::Mul (hn::LoadU (d, reversedTaps + j + g * n), hn::LoadU (d, oldest + j + g * n)));
        }
        for (std::size_t g = 0; g < groups; ++g)
            hn::Store (acc[g], d, lanes + g * n);
        const double left = (lanes[7] + lanes[5]) + (lanes[3] + lanes[1]);
        const double right = (lanes[6] + lanes[4]) + (lanes[2] + lanes[0]);
        y[m] = left + right;
    }
}

template <class D>
HWY_INLINE void sixteenAt (D d, const float* c, std::size_t taps, const float* x, float* y, std::size_t f)
{
    using V = hn::Vec<D>;
    V s[16];
    for (auto& v : s)
        v = hn::Zero (d);
    const float* p = x + f;
    for (std::size_t i = 0; i < taps; i += 16)
        for (std::size_t j = 0; j < 16; ++j)
            s[j] = hn::Add (s[j], hn::Mul (hn::Set (d, c[i + j]), hn::LoadU (d, p - i - j)));
    // Accumulator 4a + lane: lanes combine (a0 + a1) + (a2 + a3), then the
    // four lanes (0 + 1) + (2 + 3).
    V lane[4];
    for (std::size_t l = 0; l < 4; ++l)
        lane[l] = hn::Add (hn::Add (s[l], s[4 + l]), hn::Add (s[8 + l], s[12 + l]));
    hn::StoreU (hn::Add (hn::Add (lane[0], lane[1]), hn::Add (lane[2], lane[3])), d, y + f);
}

void FirSixteenAccumulators (const float* c, std::size_t taps, const float* x, float* y, std::size_t count)
{
    const hn::ScalableTag<float> d;
    const std::size_t n = hn::Lanes (d);
    std::size_t f = 0;
    for (; f + n <= count; f += n)
        sixteenAt (d, c, taps, x, y, f);
    const hn::CappedTag<float, 1> d1;
    for (; f < count; ++f)
        sixteenAt (d1, c, taps, x, y, f);
}

} // namespace vlk::dsp::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vlk::dsp::kernels
{
HWY_EXPORT (FirFourAccumulators);
HWY_EXPORT (FirSixteenAccumulators);
HWY_EXPORT (FirFourAccumulatorsFloat);
HWY_EXPORT (FirOneAccumulator);
HWY_EXPORT (DecimateEightAccumulators);

void firFourAccumulators (const float* c, std::size_t taps, const float* x, float* y, std::size_t count) noexcept
{
    HWY_DYNAMIC_DISPATCH (FirFourAccumulatorsFloat) (c, taps, x, y, count);
}

void firOneAccumulator (const double* c, std::size_t taps, const double* x, double* y, std::size_t count) noexcept
{
    HWY_DYNAMIC_DISPATCH (FirOneAccumulator) (c, taps, x, y, count);
}

void decimateEightAccumulators (const double* reversedTaps, std::size_t taps, const double* x, std::size_t factor,
                                double* y, std::size_t count) noexcept
{
    HWY_DYNAMIC_DISPATCH (DecimateEightAccumulators) (reversedTaps, taps, x, factor, y, count);
}

void firFourAccumulators (const double* c, std::size_t taps, const double* x, double* y, std::size_t count) noexcept
{
    HWY_DYNAMIC_DISPATCH (FirFourAccumulators) (c, taps, x, y, count);
}

void firSixteenAccumulators (const float* c, std::size_t taps, const float* x, float* y, std::size_t count) noexcept
{
    HWY_DYNAMIC_DISPATCH (FirSixteenAccumulators) (c, taps, x, y, count);
}
} // namespace vlk::dsp::kernels
#endif
