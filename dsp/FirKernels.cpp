// Compiled once per instruction set (see SimdTargets.h).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/FirKernels.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep

#include "hwy/highway.h"

#include "dsp/FirKernels.h"
#include "dsp/SimdDispatch.h"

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

// Sums of vectors, and of single values where one output's accumulators sit in lanes.
template <class V>
HWY_INLINE V add (V a, V b)
{
    return hn::Add (a, b);
}
HWY_INLINE float add (float a, float b) { return a + b; }
HWY_INLINE double add (double a, double b) { return a + b; }

// The accumulators' final sums, the same for one register of outputs and for many.
struct CombineOne
{
    template <class V>
    HWY_INLINE V operator() (const V (&s)[1]) const
    {
        return s[0];
    }
};

struct CombineFour
{
    template <class V>
    HWY_INLINE V operator() (const V (&s)[4]) const
    {
        return add (add (s[0], s[1]), add (s[2], s[3]));
    }
};

struct CombineSixteen
{
    template <class V>
    HWY_INLINE V operator() (const V (&s)[16]) const
    {
        // Accumulator 4a + lane: lanes combine (a0 + a1) + (a2 + a3), then the
        // four lanes (0 + 1) + (2 + 3).
        V lane[4];
        for (std::size_t l = 0; l < 4; ++l)
            lane[l] = add (add (s[l], s[4 + l]), add (s[8 + l], s[12 + l]));
        return add (add (lane[0], lane[1]), add (lane[2], lane[3]));
    }
};

// The S accumulators' final sum from memory, accumulator j at lanes[S - 1 - j].
// The sums pair up as `combine` adds them (the two sides of an addition may
// swap: that rounds alike), in 128-bit registers, which every vector target has.
template <std::size_t S, class T, class Combine>
HWY_INLINE T combineStored (const T* lanes, Combine combine)
{
#if HWY_TARGET != HWY_SCALAR
    constexpr bool four = S == 4 && std::is_same_v<Combine, CombineFour>;
    constexpr bool sixteen = S == 16 && std::is_same_v<Combine, CombineSixteen> && std::is_same_v<T, float>;
    if constexpr (four && std::is_same_v<T, double>)
    {
        // (a0 + a1) + (a2 + a3): lanes (3 + 2) + (1 + 0).
        const hn::FixedTag<double, 2> d;
        const auto lo = hn::Load (d, lanes), hi = hn::Load (d, lanes + 2);
        const auto pairs = hn::Add (hn::InterleaveLower (d, lo, hi), hn::InterleaveUpper (d, lo, hi));
        return hn::ExtractLane (pairs, 1) + hn::GetLane (pairs);
    }
    else if constexpr (four || sixteen)
    {
        const hn::FixedTag<float, 4> d;
        auto v = hn::Load (d, lanes);
        if constexpr (sixteen)
        {
            // Lane l's (a_l + a_4+l) + (a_8+l + a_12+l) sits at 3 - l.
            const auto high = hn::Add (hn::Load (d, lanes + 12), hn::Load (d, lanes + 8));
            v = hn::Add (high, hn::Add (hn::Load (d, lanes + 4), v));
        }
        // Then (0 + 1) + (2 + 3) of what sits at 3, 2, 1, 0.
        const auto pairs = hn::Add (v, hn::Shuffle2301 (v));
        return hn::ExtractLane (pairs, 2) + hn::GetLane (pairs);
    }
    else
#endif
    {
        T one[S];
        for (std::size_t j = 0; j < S; ++j)
            one[j] = lanes[S - 1 - j];
        return combine (one);
    }
}

// Outputs with their S accumulators in lanes, for the few outputs a block
// leaves over: output k's newest input is x[k]. Each S inputs are read
// forwards from the oldest, so lane l of register g holds accumulator
// S - 1 - n g - l and meets its taps reversed. Each accumulator sums its taps
// in ascending order from zero and the sums combine as in the register path:
// the same bits, with a fraction of the instructions of one output per lane.
// M outputs at once keep M chains of sums in flight; when they all have the
// same taps (`shared`), each reversed tap vector serves all of them.
template <std::size_t S, std::size_t M, bool shared, class T, class Combine>
HWY_INLINE void accumulatorLanes (const T* const* c, std::size_t taps, const T* const* x, T* const* y, Combine combine)
{
    const hn::CappedTag<T, S> d;
    using V = hn::Vec<decltype (d)>;
    constexpr std::size_t n = hn::MaxLanes (d);
    constexpr std::size_t groups = S / n;
    V s[M][groups];
    for (auto& a : s)
        for (auto& v : a)
            v = hn::Zero (d);
    for (std::size_t i = 0; i < taps; i += S)
        for (std::size_t g = 0; g < groups; ++g)
        {
            const auto taps = [&] (std::size_t m)
            { return hn::Reverse (d, hn::LoadU (d, c[m] + i + S - n * (g + 1))); };
            const V common = shared ? taps (0) : hn::Zero (d);
            for (std::size_t m = 0; m < M; ++m)
                s[m][g] = accumulate (s[m][g], shared ? common : taps (m), hn::LoadU (d, x[m] - (S - 1) - i + n * g));
        }
    for (std::size_t m = 0; m < M; ++m)
    {
        alignas (64) T lanes[S];
        for (std::size_t g = 0; g < groups; ++g)
            hn::Store (s[m][g], d, lanes + n * g);
        *y[m] = combineStored<S> (lanes, combine);
    }
}

// `jobs` such outputs, as many at once as about eight registers of sums allow.
template <std::size_t S, class T, class Combine>
HWY_INLINE void accumulatorLanes (const T* const* c, std::size_t taps, const T* const* x, T* const* y,
                                  std::size_t jobs, Combine combine)
{
    constexpr std::size_t groups = S / hn::MaxLanes (hn::CappedTag<T, S> {});
    constexpr std::size_t M = groups >= 8 ? 1 : (8 / groups > 4 ? 4 : 8 / groups);
    const auto group = [&] (auto size, std::size_t k)
    {
        constexpr std::size_t m = decltype (size)::value;
        bool shared = true;
        for (std::size_t j = 1; j < m; ++j)
            shared = shared && c[k + j] == c[k];
        if (shared)
            accumulatorLanes<S, m, true> (c + k, taps, x + k, y + k, combine);
        else
            accumulatorLanes<S, m, false> (c + k, taps, x + k, y + k, combine);
    };
    std::size_t k = 0;
    for (; k + M <= jobs; k += M)
        group (std::integral_constant<std::size_t, M> {}, k);
    if constexpr (M > 2)
        for (; k + 2 <= jobs; k += 2)
            group (std::integral_constant<std::size_t, 2> {}, k);
    for (; k < jobs; ++k)
        accumulatorLanes<S, 1, true> (c + k, taps, x + k, y + k, combine);
}

// Up to four S-accumulator filters of one length, filter k over input k:
// `whole (k, frames, out)` does the whole registers of outputs for a
// multiple of the lanes. A tail of more than half a register joins them as
// one more register computed past the end (reading x up to the next
// multiple of 32 frames) of which the valid lanes are kept; a shorter one
// goes to the accumulator lanes, the tails of all filters together.
constexpr std::size_t maxFilters = 4;
constexpr std::size_t maxBlockFrames = 32;

template <std::size_t S, class D, class T, class Whole, class Combine>
HWY_INLINE void filterMany (D, const T* const* c, std::size_t taps, const T* const* x, T* const* y, std::size_t filters,
                            std::size_t count, const Whole& whole, Combine combine)
{
    constexpr std::size_t n = hn::MaxLanes (D {});
    constexpr std::size_t maxPadded = 64;
    const T* jobC[maxFilters * n];
    const T* jobX[maxFilters * n];
    T* jobY[maxFilters * n];
    std::size_t jobs = 0;
    for (std::size_t k = 0; k < filters; ++k)
    {
        const std::size_t tail = count % n;
        const std::size_t padded = count - tail + n;
        if (2 * tail > n && padded <= maxPadded)
        {
            alignas (64) T out[maxPadded];
            whole (k, padded, out);
            for (std::size_t i = 0; i < count; ++i)
                y[k][i] = out[i];
            continue;
        }
        whole (k, count - tail, y[k]);
        for (std::size_t f = count - tail; f < count; ++f)
        {
            jobC[jobs] = c[k];
            jobX[jobs] = x[k] + f;
            jobY[jobs++] = y[k] + f;
        }
    }
    accumulatorLanes<S> (jobC, taps, jobX, jobY, jobs, combine);
}

// Lanes are consecutive outputs. One output register at a time.
template <class D, class T>
HWY_INLINE void fourAt (D d, const T* c, std::size_t taps, const T* x, T* y, std::size_t f)
{
    using V = hn::Vec<D>;
    V s[4] = { hn::Zero (d), hn::Zero (d), hn::Zero (d), hn::Zero (d) };
    const T* p = x + f;
    for (std::size_t i = 0; i < taps; i += 4)
        for (std::size_t j = 0; j < 4; ++j)
            s[j] = accumulate (s[j], hn::Set (d, c[i + j]), hn::LoadU (d, p - i - j));
    hn::StoreU (CombineFour {}(s), d, y + f);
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

// The block filters run inside out: accumulators j0 .. j0 + J - 1 (taps
// j, j + stride, ...) for R registers of outputs at once, so each tap is
// broadcast once for all R registers instead of once per register. Every
// accumulator still sums its taps in ascending order from zero.
template <std::size_t J, std::size_t R, class D, class T>
HWY_INLINE void partialSums (D d, const T* c, std::size_t taps, std::size_t stride, const T* x, std::size_t j0,
                             hn::Vec<D> (&s)[J][R])
{
    constexpr std::size_t n = hn::MaxLanes (d);
    for (auto& a : s)
        for (auto& v : a)
            v = hn::Zero (d);
    for (std::size_t i = j0; i < taps; i += stride)
        for (std::size_t k = 0; k < J; ++k)
        {
            const auto ck = hn::Set (d, c[i + k]);
            for (std::size_t r = 0; r < R; ++r)
                s[k][r] = accumulate (s[k][r], ck, hn::LoadU (d, x + r * n - i - k));
        }
}

// The same for one accumulator j when the lanes divide the stride S: the
// vectors of x one tap further are those of this tap moved by q = S / n
// registers, so a ring of R loaded vectors serves all taps with q new loads
// per tap instead of R. The ring's slots are fixed at compile time over a
// period of R / q taps.
template <std::size_t S, std::size_t R, class D>
struct Sliding
{
    static constexpr std::size_t n = hn::MaxLanes (D {});
    static constexpr std::size_t q = S / n;
    static constexpr std::size_t period = R / q;
    using V = hn::Vec<D>;

    // Tap g with g % period == u; W_k = x - j + n k sits in ring[k mod R].
    template <std::size_t u, bool load, class T>
    static HWY_INLINE void step (D d, T coefficient, const T* newest, V (&ring)[R], V (&s)[R])
    {
        if constexpr (load)
            for (std::size_t t = 0; t < q; ++t)
                ring[(R - (q * u) % R + t) % R] = hn::LoadU (d, newest + t * n);
        const V ck = hn::Set (d, coefficient);
        for (std::size_t r = 0; r < R; ++r)
            s[r] = accumulate (s[r], ck, ring[(r + R - (q * u) % R) % R]);
    }

    // Taps g + p, p .. period - 1 (those below `last` unless full); g % period == 1.
    template <std::size_t p, bool full, class T>
    static HWY_INLINE void run (D d, const T* cj, const T* w0, std::size_t g, std::size_t last, V (&ring)[R], V (&s)[R])
    {
        if constexpr (p < period)
        {
            if (! full && g + p >= last)
                return;
            step<(1 + p) % period, true> (d, cj[S * (g + p)], w0 - n * q * (g + p), ring, s);
            run<p + 1, full> (d, cj, w0, g, last, ring, s);
        }
    }

    template <class T>
    static HWY_INLINE void sums (D d, const T* c, std::size_t taps, const T* x, std::size_t j, V (&s)[R])
    {
        const T* cj = c + j;
        const T* w0 = x - j;
        V ring[R];
        for (std::size_t r = 0; r < R; ++r)
        {
            ring[r] = hn::LoadU (d, w0 + r * n);
            s[r] = hn::Zero (d);
        }
        const std::size_t steps = taps / S;
        step<0, false> (d, cj[0], w0, ring, s);
        // Tap 0 needs no new loads; the unrolled periods start at tap 1.
        std::size_t g = 1;
        for (; g + period <= steps; g += period)
            run<0, true> (d, cj, w0, g, steps, ring, s);
        run<0, false> (d, cj, w0, g, steps, ring, s);
    }
};

// R registers of outputs at frame 0 of x and y. All S accumulators at once
// (J == S) stay in registers; otherwise J at a time go to `part` and are
// combined afterwards.
template <std::size_t S, std::size_t J, std::size_t R, bool slide, class D, class T, class Combine>
HWY_INLINE void registersAt (D d, const T* c, std::size_t taps, const T* x, T* y, Combine combine)
{
    using V = hn::Vec<D>;
    constexpr std::size_t n = hn::MaxLanes (d);
    if constexpr (J == S)
    {
        V s[S][R];
        partialSums<S, R> (d, c, taps, S, x, 0, s);
        for (std::size_t r = 0; r < R; ++r)
        {
            V one[S];
            for (std::size_t k = 0; k < S; ++k)
                one[k] = s[k][r];
            hn::StoreU (combine (one), d, y + r * n);
        }
    }
    else
    {
        alignas (64) T part[S][R * n];
        for (std::size_t j = 0; j < S; j += J)
        {
            V s[J][R];
            if constexpr (slide && J == 1 && S % n == 0 && R % (S / n) == 0 && R > S / n)
                Sliding<S, R, D>::sums (d, c, taps, x, j, s[0]);
            else
                partialSums<J, R> (d, c, taps, S, x, j, s);
            for (std::size_t k = 0; k < J; ++k)
                for (std::size_t r = 0; r < R; ++r)
                    hn::Store (s[k][r], d, part[j + k] + r * n);
        }
        for (std::size_t r = 0; r < R; ++r)
        {
            V one[S];
            for (std::size_t k = 0; k < S; ++k)
                one[k] = hn::Load (d, part[k] + r * n);
            hn::StoreU (combine (one), d, y + r * n);
        }
    }
}

// at (integral_constant<R'>, f) with R' = regs (1 .. R), as a compile-time count.
template <std::size_t R, class At>
HWY_INLINE void upTo (std::size_t regs, const At& at, std::size_t f)
{
    if constexpr (R > 1)
        if (regs < R)
            return upTo<R - 1> (regs, at, f);
    at (std::integral_constant<std::size_t, R> {}, f);
}

// The whole registers of outputs from frame 0, R at a time (fewer at the
// end): at (registers, f) for each group; returns the frames done.
template <std::size_t R, class D, class At>
HWY_INLINE std::size_t wholeRegisters (D d, std::size_t count, const At& at)
{
    constexpr std::size_t n = hn::MaxLanes (d);
    std::size_t f = 0;
    while (f + n <= count)
    {
        const std::size_t regs = (count - f) / n < R ? (count - f) / n : R;
        upTo<R> (regs, at, f);
        f += regs * n;
    }
    return f;
}

// Accumulators per pass for fewer than R registers of outputs (a short
// block, or a block's last group): enough for about eight chains of sums.
constexpr std::size_t accumulatorsForFew (std::size_t S, std::size_t registers)
{
    std::size_t j = 1;
    while (2 * j <= S && 2 * j * registers <= 8)
        j *= 2;
    return j;
}

// The whole registers of outputs, R at a time, J of the S accumulators per
// pass (more for fewer registers); returns the frames done.
template <std::size_t S, std::size_t J, std::size_t R, bool slide, class D, class T, class Combine>
HWY_INLINE std::size_t insideOut (D d, const T* c, std::size_t taps, const T* x, T* y, std::size_t count, Combine combine)
{
    static_assert (S % J == 0, "the passes must cover the accumulators");
    return wholeRegisters<R> (d, count, [&] (auto regs, std::size_t f)
                              {
        constexpr std::size_t r = decltype (regs)::value;
        registersAt<S, r == R ? J : accumulatorsForFew (S, r), r, slide> (d, c, taps, x + f, y + f, combine); });
}

// Registers of outputs per pass (R) and accumulators per pass (J) are
// chosen per instruction set by measurement: about eight registers of sums
// in flight, and fewer registers of outputs where two-operand (SSE) code
// would spill. A block is at most 32 frames.
template <class D>
constexpr std::size_t blockRegisters (D d)
{
    return 32 / hn::MaxLanes (d) < 8 ? 32 / hn::MaxLanes (d) : 8;
}

constexpr std::size_t accumulatorsPerPass (std::size_t registers)
{
    return registers >= 8 ? 1 : 8 / registers;
}

// One filter over one or two channels' inputs.
template <std::size_t S, std::size_t J, std::size_t R, std::size_t channels, class D, class T, class Combine>
HWY_INLINE void sameTaps (D d, const T* c, std::size_t taps, const T* const* x, T* const* y, std::size_t count,
                          Combine combine)
{
    const T* const same[2] = { c, c };
    // One or two frames a channel (host blocks of one or two) go to the
    // accumulator lanes as filterMany would send them, without its set-up.
    constexpr std::size_t n = hn::MaxLanes (d);
    if (count == 1 && n >= 2)
    {
        accumulatorLanes<S, channels, true> (same, taps, x, y, combine);
        return;
    }
    if (count == 2 && n >= 4)
    {
        const T* jobC[2 * channels];
        const T* jobX[2 * channels];
        T* jobY[2 * channels];
        for (std::size_t k = 0; k < channels; ++k)
            for (std::size_t f = 0; f < 2; ++f)
            {
                jobC[2 * k + f] = c;
                jobX[2 * k + f] = x[k] + f;
                jobY[2 * k + f] = y[k] + f;
            }
        accumulatorLanes<S> (jobC, taps, jobX, jobY, 2 * channels, combine);
        return;
    }
    filterMany<S> (
        d, same, taps, x, y, channels, count,
        [&] (std::size_t ch, std::size_t frames, T* out)
        {
            insideOut<S, J, R, true> (d, c, taps, x[ch], out, frames, combine);
        },
        combine);
}

template <std::size_t channels>
HWY_INLINE void firFour (const double* c, std::size_t taps, const double* const* x, double* const* y, std::size_t count)
{
    const hn::ScalableTag<double> d;
    // One accumulator at a time slides where the lanes divide four.
    constexpr std::size_t R = hn::MaxLanes (d) == 2 ? 4 : blockRegisters (d);
    constexpr std::size_t J = 4 % hn::MaxLanes (d) == 0 ? 1 : accumulatorsPerPass (R);
    sameTaps<4, J, R, channels> (d, c, taps, x, y, count, CombineFour {});
}

void FirFourAccumulators (const double* c, std::size_t taps, const double* x, double* y, std::size_t count)
{
    firFour<1> (c, taps, &x, &y, count);
}

void FirFourAccumulatorsTwo (const double* c, std::size_t taps, const double* x0, double* y0, const double* x1,
                             double* y1, std::size_t count)
{
    const double* const x[2] = { x0, x1 };
    double* const y[2] = { y0, y1 };
    firFour<2> (c, taps, x, y, count);
}

void FirFourAccumulatorsFloatMany (const float* const* c, std::size_t taps, const float* const* x, float* const* y,
                                   std::size_t filters, std::size_t count)
{
    const hn::ScalableTag<float> d;
    constexpr std::size_t n = hn::MaxLanes (d);
    filterMany<4> (
        d, c, taps, x, y, filters, count,
        [&] (std::size_t k, std::size_t frames, float* out)
        {
            // With eight lanes (16 taps) one register at a time measures as
            // fast as the inside-out passes.
            if constexpr (n == 8)
                for (std::size_t f = 0; f < frames; f += n)
                    fourAt (d, c[k], taps, x[k], out, f);
            else
                insideOut<4, accumulatorsPerPass (blockRegisters (d)), blockRegisters (d), false> (
                    d, c[k], taps, x[k], out, frames, CombineFour {});
        },
        CombineFour {});
}

// Both phases of an interpolator over one input, for the few outputs a
// block leaves over: one eight-lane register holds the four accumulators of
// each phase (lane l of each half accumulator 3 - l, as in the accumulator
// lanes above), so the input window is loaded once for both and the taps
// come reversed from the pair table. M outputs at once.
#if HWY_TARGET <= HWY_AVX2
template <std::size_t M, std::size_t taps>
HWY_INLINE void phasePairsAt (const float* pairTaps, const float* const* x, float* const* y0, float* const* y1)
{
    const hn::FixedTag<float, 8> d;
    const hn::FixedTag<float, 4> d4;
    using V = hn::Vec<decltype (d)>;
    V s[M];
    for (auto& v : s)
        v = hn::Zero (d);
    for (std::size_t i = 0; i < taps; i += 4)
    {
        const V c = hn::Load (d, pairTaps + 2 * i);
        for (std::size_t m = 0; m < M; ++m)
            s[m] = accumulate (s[m], c, hn::LoadDup128 (d, x[m] - 3 - i));
    }
    for (std::size_t m = 0; m < M; ++m)
    {
        // (3 + 2) + (1 + 0) of each half: CombineFour's sums, operands swapped.
        const V pairs = hn::Add (s[m], hn::Shuffle2301 (s[m]));
        const V sums = hn::Add (pairs, hn::Shuffle1032 (pairs));
        *y0[m] = hn::GetLane (sums);
        *y1[m] = hn::GetLane (hn::UpperHalf (d4, sums));
    }
}
#endif

void FirFourAccumulatorsFloatPhases (const float* const* phases, const float* pairTaps, std::size_t taps,
                                     const float* const* x, float* const* y0, float* const* y1, std::size_t channels,
                                     std::size_t count)
{
    const float* c[maxFilters];
    const float* in[maxFilters];
    float* out[maxFilters];
    for (std::size_t ch = 0; ch < channels; ++ch)
        for (std::size_t p = 0; p < 2; ++p)
        {
            c[2 * ch + p] = phases[p];
            in[2 * ch + p] = x[ch];
            out[2 * ch + p] = p == 0 ? y0[ch] : y1[ch];
        }
#if HWY_TARGET <= HWY_AVX2
    // Whole registers as the many-filter code does them; a tail it would
    // give the accumulator lanes comes here instead, both phases together
    // (the interpolators' sixteen taps a phase, unrolled).
    constexpr std::size_t n = hn::MaxLanes (hn::ScalableTag<float> {});
    const std::size_t tail = count % n;
    if (taps == 16 && 4 * tail <= 3 * n)
    {
        if (count > tail)
            FirFourAccumulatorsFloatMany (c, taps, in, out, 2 * channels, count - tail);
        const float* jobX[2 * maxBlockFrames];
        float* jobY0[2 * maxBlockFrames];
        float* jobY1[2 * maxBlockFrames];
        std::size_t jobs = 0;
        for (std::size_t f = count - tail; f < count; ++f)
            for (std::size_t ch = 0; ch < channels; ++ch)
            {
                jobX[jobs] = x[ch] + f;
                jobY0[jobs] = y0[ch] + f;
                jobY1[jobs++] = y1[ch] + f;
            }
        std::size_t k = 0;
        for (; k + 4 <= jobs; k += 4)
            phasePairsAt<4, 16> (pairTaps, jobX + k, jobY0 + k, jobY1 + k);
        for (; k + 2 <= jobs; k += 2)
            phasePairsAt<2, 16> (pairTaps, jobX + k, jobY0 + k, jobY1 + k);
        for (; k < jobs; ++k)
            phasePairsAt<1, 16> (pairTaps, jobX + k, jobY0 + k, jobY1 + k);
        return;
    }
#else
    (void) pairTaps;
#endif
    FirFourAccumulatorsFloatMany (c, taps, in, out, 2 * channels, count);
}

void FirFourAccumulatorsFloat (const float* c, std::size_t taps, const float* x, float* y, std::size_t count)
{
    FirFourAccumulatorsFloatMany (&c, taps, &x, &y, 1, count);
}

void FirOneAccumulator (const double* c, std::size_t taps, const double* x, double* y, std::size_t count)
{
    const hn::ScalableTag<double> d;
    constexpr std::size_t R = hn::MaxLanes (d) == 2 ? 4 : blockRegisters (d);
    std::size_t f = insideOut<1, 1, R, false> (d, c, taps, x, y, count, CombineOne {});
    constexpr std::size_t n = hn::MaxLanes (d);
    if (2 * (count - f) > n)
    {
        // One whole register past the end (x is readable up to the next
        // multiple of 32 frames), its valid lanes kept.
        alignas (64) double last[n];
        oneAt (d, c, taps, x + f, last, 0);
        for (; f < count; ++f)
            y[f] = last[f % n];
        return;
    }
    const hn::CappedTag<double, 1> d1;
    for (; f < count; ++f)
        oneAt (d1, c, taps, x, y, f);
}

// Two filters over the same input, R registers of outputs each: twice the
// independent sums in flight, and each input vector loaded once for both.
template <std::size_t R, class D>
HWY_INLINE void twoAt (D d, const double* c0, const double* c1, std::size_t taps, const double* x, double* y0, double* y1)
{
    using V = hn::Vec<D>;
    constexpr std::size_t n = hn::MaxLanes (d);
    V s0[R], s1[R];
    for (std::size_t r = 0; r < R; ++r)
        s0[r] = s1[r] = hn::Zero (d);
    for (std::size_t i = 0; i < taps; ++i)
    {
        const V a = hn::Set (d, c0[i]), b = hn::Set (d, c1[i]);
        for (std::size_t r = 0; r < R; ++r)
        {
            const V v = hn::LoadU (d, x + r * n - i);
            s0[r] = accumulate (s0[r], a, v);
            s1[r] = accumulate (s1[r], b, v);
        }
    }
    for (std::size_t r = 0; r < R; ++r)
    {
        hn::StoreU (s0[r], d, y0 + r * n);
        hn::StoreU (s1[r], d, y1 + r * n);
    }
}

void FirOneAccumulatorTwice (const double* c0, const double* c1, std::size_t taps, const double* x, double* y0,
                             double* y1, std::size_t count)
{
    const hn::ScalableTag<double> d;
    constexpr std::size_t R = blockRegisters (d) < 4 ? blockRegisters (d) : 4;
    std::size_t f = wholeRegisters<R> (d, count, [&] (auto regs, std::size_t at)
                                       { twoAt<decltype (regs)::value> (d, c0, c1, taps, x + at, y0 + at, y1 + at); });
    if (f >= count)
        return;
    constexpr std::size_t n = hn::MaxLanes (d);
    if (2 * (count - f) > n)
    {
        // One whole register past the end, as FirOneAccumulator does, for both filters.
        alignas (64) double last0[n], last1[n];
        twoAt<1> (d, c0, c1, taps, x + f, last0, last1);
        for (std::size_t k = 0; f + k < count; ++k)
        {
            y0[f + k] = last0[k];
            y1[f + k] = last1[k];
        }
        return;
    }
    const hn::CappedTag<double, 1> d1;
    for (; f < count; ++f)
    {
        oneAt (d1, c0, taps, x, y0, f);
        oneAt (d1, c1, taps, x, y1, f);
    }
}

// Four filters of one length over one input, with one accumulator each and
// the filters in lanes: y[k][p] = sum over ascending i of c[k][4 i + p] *
// x[k][-i]. The same products and sums as the one-accumulator filters, so
// the same bits; for a short block's few outputs, whose single chains of
// sums would otherwise run one lane at a time. M outputs at once.
template <std::size_t M>
HWY_INLINE void phasesAt (const double* const* c, std::size_t taps, const double* const* x, double* const* y)
{
    const hn::CappedTag<double, 4> d;
    using V = hn::Vec<decltype (d)>;
    constexpr std::size_t n = hn::MaxLanes (d);
    constexpr std::size_t groups = 4 / n;
    V s[M][groups];
    for (auto& a : s)
        for (auto& v : a)
            v = hn::Zero (d);
    for (std::size_t i = 0; i < taps; ++i)
        for (std::size_t m = 0; m < M; ++m)
        {
            const V xm = hn::Set (d, x[m][-static_cast<std::ptrdiff_t> (i)]);
            for (std::size_t g = 0; g < groups; ++g)
                s[m][g] = accumulate (s[m][g], hn::LoadU (d, c[m] + 4 * i + n * g), xm);
        }
    for (std::size_t m = 0; m < M; ++m)
        for (std::size_t g = 0; g < groups; ++g)
            hn::StoreU (s[m][g], d, y[m] + n * g);
}

void FirOneAccumulatorPhases (const double* const* c, std::size_t taps, const double* const* x, double* const* y,
                              std::size_t jobs)
{
    std::size_t k = 0;
    for (; k + 4 <= jobs; k += 4)
        phasesAt<4> (c + k, taps, x + k, y + k);
    for (; k + 2 <= jobs; k += 2)
        phasesAt<2> (c + k, taps, x + k, y + k);
    for (; k < jobs; ++k)
        phasesAt<1> (c + k, taps, x + k, y + k);
}

// Two channels' four-phase filters (taps interleaved as above) for count
// key samples, written interleaved: y[8 m + 2 p + ch] is phase p of key
// sample m of channel ch, as the detector takes them. The same sums as
// phasesAt; M key samples of both channels at once.
template <std::size_t M>
HWY_INLINE void phasesTwoAt (const double* c, std::size_t taps, const double* xa, const double* xb, double* y)
{
    const hn::CappedTag<double, 4> d;
    using V = hn::Vec<decltype (d)>;
    constexpr std::size_t n = hn::MaxLanes (d);
    constexpr std::size_t groups = 4 / n;
    V a[M][groups], b[M][groups];
    for (std::size_t m = 0; m < M; ++m)
        for (std::size_t g = 0; g < groups; ++g)
            a[m][g] = b[m][g] = hn::Zero (d);
    for (std::size_t i = 0; i < taps; ++i)
        for (std::size_t g = 0; g < groups; ++g)
        {
            const V cg = hn::Load (d, c + 4 * i + n * g);
            for (std::size_t m = 0; m < M; ++m)
            {
                const auto back = static_cast<std::ptrdiff_t> (m) - static_cast<std::ptrdiff_t> (i);
                a[m][g] = accumulate (a[m][g], cg, hn::Set (d, xa[back]));
                b[m][g] = accumulate (b[m][g], cg, hn::Set (d, xb[back]));
            }
        }
    for (std::size_t m = 0; m < M; ++m)
        for (std::size_t g = 0; g < groups; ++g)
            hn::StoreInterleaved2 (a[m][g], b[m][g], d, y + 8 * m + 2 * n * g);
}

void FirOneAccumulatorPhasesTwo (const double* c, std::size_t taps, const double* xa, const double* xb, double* y,
                                 std::size_t count)
{
    // About eight chains of sums in flight.
    constexpr std::size_t groups = 4 / hn::MaxLanes (hn::CappedTag<double, 4> {});
    constexpr std::size_t M = 4 / groups;
    std::size_t m = 0;
    for (; m + M <= count; m += M)
        phasesTwoAt<M> (c, taps, xa + m, xb + m, y + 8 * m);
    for (; m < count; ++m)
        phasesTwoAt<1> (c, taps, xa + m, xb + m, y + 8 * m);
}

std::size_t RegisterFrames (std::size_t count)
{
    // As FirOneAccumulator and FirOneAccumulatorTwice split a block.
    constexpr std::size_t n = hn::MaxLanes (hn::ScalableTag<double> {});
    const std::size_t whole = count - count % n;
    return 2 * (count - whole) > n ? count : whole;
}

// Lanes are the eight accumulators (in one, two or four registers). The taps
// come reversed, so the window is read forwards from the oldest input: lane l
// then holds the accumulator of k = 7 - l (mod 8), and the blocks of eight
// run from the newest input back, in the scalar sum's order. Several outputs
// at once share each load of the taps.
template <std::size_t M>
HWY_INLINE void decimateAt (const double* reversedTaps, std::size_t taps, const double* x, std::size_t factor,
                            double* y, std::size_t m)
{
    const hn::CappedTag<double, 8> d;
    using V = hn::Vec<decltype (d)>;
    constexpr std::size_t n = hn::MaxLanes (d);
    constexpr std::size_t groups = 8 / n;
    const double* oldest = x + factor * m - (taps - 1);
    V acc[M][groups];
    for (auto& a : acc)
        for (auto& v : a)
            v = hn::Zero (d);
    for (std::size_t j = taps; j >= 8;)
    {
        j -= 8;
        for (std::size_t g = 0; g < groups; ++g)
        {
            const V cg = hn::LoadU (d, reversedTaps + j + g * n);
            for (std::size_t o = 0; o < M; ++o)
                acc[o][g] = hn::Add (acc[o][g], hn::Mul (cg, hn::LoadU (d, oldest + o * factor + j + g * n)));
        }
    }
    // The sums ((7 + 5) + (3 + 1)) + ((6 + 4) + (2 + 0)) of several outputs
    // at once with shuffles (an addition's operands may swap: the same bits).
#if HWY_TARGET != HWY_SCALAR
    if constexpr (n == 4 && M == 4)
    {
        V c[2];
        for (std::size_t o = 0; o < 2; ++o)
        {
            // Outputs o and o + 2: lanes [0 + 2, 1 + 3 | 0 + 2, 1 + 3] of each half.
            const V& a = acc[o][0];
            const V& aq = acc[o + 2][0];
            const V& b = acc[o][1];
            const V& bq = acc[o + 2][1];
            const V low = hn::Add (hn::ConcatLowerLower (d, aq, a), hn::ConcatUpperUpper (d, aq, a));
            const V high = hn::Add (hn::ConcatLowerLower (d, bq, b), hn::ConcatUpperUpper (d, bq, b));
            c[o] = hn::Add (high, low); // [right, left] of o, then of o + 2
        }
        hn::StoreU (hn::Add (hn::InterleaveUpper (d, c[0], c[1]), hn::InterleaveLower (d, c[0], c[1])), d, y + m);
        return;
    }
    if constexpr (n == 2 && M == 2)
    {
        V c[2];
        for (std::size_t o = 0; o < 2; ++o)
            c[o] = hn::Add (hn::Add (acc[o][3], acc[o][2]), hn::Add (acc[o][1], acc[o][0])); // [right, left]
        hn::StoreU (hn::Add (hn::InterleaveUpper (d, c[0], c[1]), hn::InterleaveLower (d, c[0], c[1])), d, y + m);
        return;
    }
#endif
    alignas (64) double lanes[8];
    for (std::size_t o = 0; o < M; ++o)
    {
        for (std::size_t g = 0; g < groups; ++g)
            hn::Store (acc[o][g], d, lanes + g * n);
        const double left = (lanes[7] + lanes[5]) + (lanes[3] + lanes[1]);
        const double right = (lanes[6] + lanes[4]) + (lanes[2] + lanes[0]);
        y[m + o] = left + right;
    }
}

void DecimateEightAccumulators (const double* reversedTaps, std::size_t taps, const double* x, std::size_t factor,
                                double* y, std::size_t count)
{
    constexpr std::size_t groups = 8 / hn::MaxLanes (hn::CappedTag<double, 8> {});
    // About eight registers of sums in flight.
    constexpr std::size_t outputs = groups >= 8 ? 1 : 8 / groups;
    std::size_t m = 0;
    for (; m + outputs <= count; m += outputs)
        decimateAt<outputs> (reversedTaps, taps, x, factor, y, m);
    for (; m < count; ++m)
        decimateAt<1> (reversedTaps, taps, x, factor, y, m);
}

template <std::size_t channels>
HWY_INLINE void firSixteen (const float* c, std::size_t taps, const float* const* x, float* const* y, std::size_t count)
{
    const hn::ScalableTag<float> d;
    constexpr std::size_t R = blockRegisters (d);
    // Eight lanes: one accumulator at a time, sliding.
    constexpr std::size_t J = hn::MaxLanes (d) == 8 ? 1 : accumulatorsPerPass (R);
    sameTaps<16, J, R, channels> (d, c, taps, x, y, count, CombineSixteen {});
}

void FirSixteenAccumulators (const float* c, std::size_t taps, const float* x, float* y, std::size_t count)
{
    firSixteen<1> (c, taps, &x, &y, count);
}

void FirSixteenAccumulatorsTwo (const float* c, std::size_t taps, const float* x0, float* y0, const float* x1, float* y1,
                                std::size_t count)
{
    const float* const x[2] = { x0, x1 };
    float* const y[2] = { y0, y1 };
    firSixteen<2> (c, taps, x, y, count);
}

} // namespace vlk::dsp::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vlk::dsp::kernels
{
HWY_EXPORT (FirFourAccumulators);
HWY_EXPORT (FirSixteenAccumulators);
HWY_EXPORT (FirFourAccumulatorsTwo);
HWY_EXPORT (FirSixteenAccumulatorsTwo);
HWY_EXPORT (FirFourAccumulatorsFloat);
HWY_EXPORT (FirFourAccumulatorsFloatMany);
HWY_EXPORT (FirFourAccumulatorsFloatPhases);
HWY_EXPORT (FirOneAccumulator);
HWY_EXPORT (FirOneAccumulatorTwice);
HWY_EXPORT (FirOneAccumulatorPhases);
HWY_EXPORT (FirOneAccumulatorPhasesTwo);
HWY_EXPORT (RegisterFrames);
HWY_EXPORT (DecimateEightAccumulators);

void firFourAccumulators (const float* c, std::size_t taps, const float* x, float* y, std::size_t count) noexcept
{
    VLK_DYNAMIC_DISPATCH (FirFourAccumulatorsFloat)
    (c, taps, x, y, count);
}

void firFourAccumulators (const float* const* c, std::size_t taps, const float* const* x, float* const* y,
                          std::size_t filters, std::size_t count) noexcept
{
    VLK_DYNAMIC_DISPATCH (FirFourAccumulatorsFloatMany)
    (c, taps, x, y, filters, count);
}

void firFourAccumulatorsPhases (const float* const* phases, const float* pairTaps, std::size_t taps,
                                const float* const* x, float* const* y0, float* const* y1, std::size_t channels,
                                std::size_t count) noexcept
{
    VLK_DYNAMIC_DISPATCH (FirFourAccumulatorsFloatPhases)
    (phases, pairTaps, taps, x, y0, y1, channels, count);
}

void firOneAccumulator (const double* c, std::size_t taps, const double* x, double* y, std::size_t count) noexcept
{
    VLK_DYNAMIC_DISPATCH (FirOneAccumulator)
    (c, taps, x, y, count);
}

void firOneAccumulatorTwice (const double* c0, const double* c1, std::size_t taps, const double* x, double* y0,
                             double* y1, std::size_t count) noexcept
{
    VLK_DYNAMIC_DISPATCH (FirOneAccumulatorTwice)
    (c0, c1, taps, x, y0, y1, count);
}

void firOneAccumulatorPhases (const double* const* c, std::size_t taps, const double* const* x, double* const* y,
                              std::size_t jobs) noexcept
{
    VLK_DYNAMIC_DISPATCH (FirOneAccumulatorPhases)
    (c, taps, x, y, jobs);
}

void firOneAccumulatorPhasesTwo (const double* c, std::size_t taps, const double* xa, const double* xb, double* y,
                                 std::size_t count) noexcept
{
    VLK_DYNAMIC_DISPATCH (FirOneAccumulatorPhasesTwo)
    (c, taps, xa, xb, y, count);
}

std::size_t oneAccumulatorRegisterFrames (std::size_t count) noexcept
{
    return VLK_DYNAMIC_DISPATCH (RegisterFrames) (count);
}

void decimateEightAccumulators (const double* reversedTaps, std::size_t taps, const double* x, std::size_t factor,
                                double* y, std::size_t count) noexcept
{
    VLK_DYNAMIC_DISPATCH (DecimateEightAccumulators)
    (reversedTaps, taps, x, factor, y, count);
}

void firFourAccumulators (const double* c, std::size_t taps, const double* x, double* y, std::size_t count) noexcept
{
    VLK_DYNAMIC_DISPATCH (FirFourAccumulators)
    (c, taps, x, y, count);
}

void firSixteenAccumulators (const float* c, std::size_t taps, const float* x, float* y, std::size_t count) noexcept
{
    VLK_DYNAMIC_DISPATCH (FirSixteenAccumulators)
    (c, taps, x, y, count);
}

void firFourAccumulatorsTwo (const double* c, std::size_t taps, const double* x0, double* y0, const double* x1,
                             double* y1, std::size_t count) noexcept
{
    VLK_DYNAMIC_DISPATCH (FirFourAccumulatorsTwo)
    (c, taps, x0, y0, x1, y1, count);
}

void firSixteenAccumulatorsTwo (const float* c, std::size_t taps, const float* x0, float* y0, const float* x1,
                                float* y1, std::size_t count) noexcept
{
    VLK_DYNAMIC_DISPATCH (FirSixteenAccumulatorsTwo)
    (c, taps, x0, y0, x1, y1, count);
}
} // namespace vlk::dsp::kernels
#endif
