// Compiled once per instruction set (see SimdTargets.h).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/DetectorKernels.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep

#include "hwy/contrib/math/math-inl.h"
#include "hwy/highway.h"

#include "dsp/DetectorKernels.h"
#include "dsp/SimdDispatch.h"

#include <algorithm>
#include <cmath>
#include <utility>

HWY_BEFORE_NAMESPACE();
namespace vlk::dsp::kernels::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Every expression keeps the scalar formula's operation order and never fuses
// a multiply into an add, so each lane rounds as the scalar code does; only
// the logarithm and exponential differ from the C library's, by an ulp or two.
constexpr double twoPi = 6.283185307179586;
constexpr double lnToDb = 8.685889638065037;
constexpr double dbToLn = 0.11512925464970228;
constexpr double peakFloorDb = -160.0;
constexpr double rmsFloorDb = -80.0;
constexpr double levelFloor = 1e-8;
constexpr double transientReleaseMs = 10.0;

template <class D, class V = hn::Vec<D>>
HWY_INLINE V clamp01 (D d, V w)
{
    return hn::Min (hn::Max (w, hn::Zero (d)), hn::Set (d, 1.0));
}

template <class D, class V = hn::Vec<D>>
HWY_INLINE V smootherStep (D d, V w)
{
    const V inner = hn::Add (hn::Mul (w, hn::Sub (hn::Mul (hn::Set (d, 6.0), w), hn::Set (d, 15.0))), hn::Set (d, 10.0));
    return hn::Mul (hn::Mul (hn::Mul (w, w), w), inner);
}

// Highway's natural logarithm for normal inputs (the level floors cover the
// rest), step for step, but with the exponent converted through the mantissa
// of 2^52: exact for the eleven exponent bits, and far cheaper than the
// general 64-bit integer conversion AVX2 has to emulate.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V logNormal (D d, V x)
{
    const hn::RebindToUnsigned<D> du;
    using VU = hn::Vec<decltype (du)>;
    const VU magic = hn::Set (du, 0x3FE6A09E00000000ull);
    const VU expBits = hn::Add (hn::BitCast (du, x), hn::Set (du, 0x3FF0000000000000ull - 0x3FE6A09E00000000ull));
    const V exponent = hn::Sub (hn::BitCast (d, hn::Or (hn::ShiftRight<52> (expBits), hn::Set (du, 0x4330000000000000ull))),
                                hn::Set (d, 4503599627370496.0 + 1023.0));
    const V y = hn::Or (hn::And (x, hn::BitCast (d, hn::Set (du, 0xFFFFFFFFull))),
                        hn::BitCast (d, hn::Add (hn::And (expBits, hn::Set (du, 0xFFFFF00000000ull)), magic)));
    const V ym1 = hn::Sub (y, hn::Set (d, 1.0));
    const V z = hn::Div (ym1, hn::Add (y, hn::Set (d, 1.0)));
    hn::impl::LogImpl<double> impl;
    return hn::MulSub (exponent, hn::Set (d, 0.693147180369123816490),
                       hn::Sub (hn::MulSub (z, hn::Sub (ym1, impl.LogPoly (d, z)),
                                            hn::Mul (exponent, hn::Set (d, 1.90821492927058770002e-10))),
                                ym1));
}

// What the settings fix for a whole call, set up once: inside the loop the
// compiler would otherwise redo the scalar work (a division among it) per vector.
template <class D>
struct LevelConstants
{
    using V = hn::Vec<D>;
    V crest, thresholdMinusKnee, knee, negKnee, kneeQuarter, kneeCurve, slope, releaseSpan, rate;

    LevelConstants (D d, const LevelSettings& s) :
        crest (hn::Set (d, s.peakCrestDb)),
        thresholdMinusKnee (hn::Set (d, s.thresholdMinusKneeDb)),
        knee (hn::Set (d, s.kneeDb)),
        negKnee (hn::Neg (knee)),
        kneeQuarter (hn::Mul (knee, hn::Set (d, 0.25))),
        // A multiply by 1 / 4k stands in for the division (a rounding
        // apart): divisions hold the whole loop up.
        kneeCurve (hn::Set (d, s.kneeDb > 0.0 ? 1.0 / (4.0 * s.kneeDb) : 0.0)),
        slope (hn::Set (d, s.ratioSlope)),
        releaseSpan (hn::Set (d, s.peakReleaseMs - transientReleaseMs)),
        rate (hn::Set (d, s.fastMode ? twoPi * s.detectorRate : s.detectorRate))
    {
    }
};

template <bool softKnee, class D, class V = hn::Vec<D>>
HWY_INLINE V overshootDb (D d, V level, const LevelConstants<D>& k)
{
    const V x = hn::Sub (hn::Sub (level, k.thresholdMinusKnee), k.knee);
    // A hard knee has no soft part.
    V above = x;
    if (softKnee)
    {
        const V soft = hn::Add (hn::Add (k.kneeQuarter, hn::Mul (x, hn::Set (d, 0.5))),
                                hn::Mul (hn::Mul (x, x), k.kneeCurve));
        above = hn::IfThenElse (hn::Lt (x, k.knee), soft, x);
    }
    return hn::IfThenZeroElse (hn::Lt (x, k.negKnee), above);
}

// Levels of the sub-samples from i; their crest goes to crest, and with
// unshiftedToo the level the crest shifts, before the shift, to unshifted.
template <bool crestOnPeak, bool unshiftedToo, class D>
HWY_INLINE void levelsAt (D d, const LevelConstants<D>& k, std::size_t i, const double* magnitude,
                          const double* meanPower, double* peakLevel, double* rmsLevel, double* crest,
                          double* unshifted)
{
    using V = hn::Vec<D>;
    const V mag = hn::LoadU (d, magnitude + i);
    const V mp = hn::LoadU (d, meanPower + i);
    const V peak = hn::IfThenElse (hn::Lt (mag, hn::Set (d, levelFloor)), hn::Set (d, peakFloorDb),
                                   hn::Mul (logNormal (d, mag), hn::Set (d, lnToDb)));
    const V rms = hn::IfThenElse (hn::Lt (mp, hn::Set (d, levelFloor)), hn::Set (d, rmsFloorDb),
                                  hn::Mul (hn::Mul (logNormal (d, mp), hn::Set (d, lnToDb)), hn::Set (d, 0.5)));
    hn::StoreU (hn::Sub (peak, rms), d, crest);
    if (unshiftedToo)
        hn::StoreU (crestOnPeak ? peak : rms, d, unshifted);

    const V pl = crestOnPeak ? hn::Sub (peak, k.crest) : peak;
    const V rl = crestOnPeak ? rms : hn::Add (rms, k.crest);
    hn::StoreU (pl, d, peakLevel + i);
    hn::StoreU (rl, d, rmsLevel + i);
}

// Targets and peak release of the sub-samples from i, from their levels and
// crest; with unshiftedTarget, also the target of the level the crest shifts
// as it is before the shift.
template <bool softKnee, bool fastMode, bool unshiftedToo, class D>
HWY_INLINE void targetsAt (D d, const LevelConstants<D>& k, std::size_t i, const double* crest,
                           const double* unshifted, const double* peakLevel, const double* rmsLevel,
                           double* peakTarget, double* rmsTarget, double* unshiftedTarget, double* peakRelease)
{
    using V = hn::Vec<D>;
    hn::StoreU (hn::Mul (overshootDb<softKnee> (d, hn::LoadU (d, peakLevel + i), k), k.slope), d, peakTarget + i);
    hn::StoreU (hn::Mul (overshootDb<softKnee> (d, hn::LoadU (d, rmsLevel + i), k), k.slope), d, rmsTarget + i);
    if (unshiftedToo)
        hn::StoreU (hn::Mul (overshootDb<softKnee> (d, hn::LoadU (d, unshifted), k), k.slope), d, unshiftedTarget + i);

    // Transient material (crest 6 dB or more) recovers in 10 ms whatever the setting.
    const V w = clamp01 (d, hn::Mul (hn::Sub (hn::Set (d, 6.0), hn::LoadU (d, crest)), hn::Set (d, 0.5)));
    const V releaseMs = hn::Add (hn::Set (d, transientReleaseMs), hn::Mul (k.releaseSpan, smootherStep (d, w)));
    V release;
    if (fastMode)
    {
        release = hn::Div (hn::Set (d, 1.0), hn::Div (hn::Mul (k.rate, releaseMs), hn::Set (d, 1000.0)));
    }
    else
    {
        // Second-order series of exp(-k): saves an exponential per sub-sample.
        const V r = hn::Div (hn::Set (d, 1000.0), hn::Mul (releaseMs, k.rate));
        release = hn::Add (hn::Sub (hn::Set (d, 1.0), r), hn::Mul (hn::Mul (r, r), hn::Set (d, 0.5)));
    }
    hn::StoreU (release, d, peakRelease + i);
}

// Where registers hold more than four lanes (AVX-512), four of the values
// left over after the whole registers go through one four-lane register,
// at (tag, i); returns the index of the first value left for one lane at a
// time. Every lane runs the same operations in any register, so a
// sub-sample's result does not depend on where a block boundary falls. An
// odd number of frames leaves AVX-512 four "Eco" sub-samples over, which one
// lane at a time made short blocks slower than on AVX2. (A two-lane register
// for AVX2's two left over measured no faster.)
template <class D, class At>
HWY_INLINE std::size_t fourLaneRegister (D, std::size_t i, std::size_t end, const At& at)
{
    if constexpr (hn::MaxLanes (D {}) > 4)
        if (i + 4 <= end)
        {
            at (hn::CappedTag<hn::TFromD<D>, 4> {}, i);
            i += 4;
        }
    return i;
}

// Two passes over up to 64 sub-samples: the logarithms, then the targets and
// the release's division. One pass chained both per vector, longer than the
// processor can overlap from one vector to the next.
template <bool softKnee, bool crestOnPeak, bool fastMode, bool unshiftedToo>
HWY_NOINLINE void levelsAndTargetsFor (const LevelSettings& s, const double* magnitude, const double* meanPower,
                                       double* peakLevel, double* rmsLevel, double* peakTarget, double* rmsTarget,
                                       double* unshiftedTarget, double* peakRelease, std::size_t count)
{
    using D = hn::ScalableTag<double>;
    using D1 = hn::CappedTag<double, 1>;
    const D d;
    const D1 d1;
    const LevelConstants<D> k (d, s);
    const LevelConstants<D1> k1 (d1, s);
    const std::size_t n = hn::Lanes (d);
    constexpr std::size_t chunk = 64;
    double crest[chunk], unshifted[chunk];
    for (std::size_t start = 0; start < count; start += chunk)
    {
        const std::size_t end = std::min (count, start + chunk);
        std::size_t i = start;
        for (; i + n <= end; i += n)
            levelsAt<crestOnPeak, unshiftedToo> (d, k, i, magnitude, meanPower, peakLevel, rmsLevel,
                                                 crest + (i - start), unshifted + (i - start));
        for (std::size_t j = start; j + n <= end; j += n)
            targetsAt<softKnee, fastMode, unshiftedToo> (d, k, j, crest + (j - start), unshifted + (j - start),
                                                         peakLevel, rmsLevel, peakTarget, rmsTarget, unshiftedTarget,
                                                         peakRelease);
        // What is left: four lanes, then one at a time.
        i = fourLaneRegister (d, i, end, [&] (auto part, std::size_t at)
                              {
            const LevelConstants<decltype (part)> kp (part, s);
            levelsAt<crestOnPeak, unshiftedToo> (part, kp, at, magnitude, meanPower, peakLevel, rmsLevel,
                                                 crest + (at - start), unshifted + (at - start));
            targetsAt<softKnee, fastMode, unshiftedToo> (part, kp, at, crest + (at - start), unshifted + (at - start),
                                                         peakLevel, rmsLevel, peakTarget, rmsTarget,
                                                         unshiftedTarget, peakRelease); });
        for (std::size_t j = i; j < end; ++j)
            levelsAt<crestOnPeak, unshiftedToo> (d1, k1, j, magnitude, meanPower, peakLevel, rmsLevel,
                                                 crest + (j - start), unshifted + (j - start));
        for (; i < end; ++i)
            targetsAt<softKnee, fastMode, unshiftedToo> (d1, k1, i, crest + (i - start), unshifted + (i - start),
                                                         peakLevel, rmsLevel, peakTarget, rmsTarget, unshiftedTarget,
                                                         peakRelease);
    }
}

void LevelsAndTargets (const LevelSettings& settings, const double* magnitude, const double* meanPower,
                       double* peakLevel, double* rmsLevel, double* peakTarget, double* rmsTarget,
                       double* unshiftedTarget, double* peakRelease, std::size_t count)
{
    using Fn = void (*) (const LevelSettings&, const double*, const double*, double*, double*, double*, double*,
                         double*, double*, std::size_t);
    // Index: soft knee, crest taken off the peak level, fast mode, unshifted target.
    static constexpr Fn variants[16] = {
        &levelsAndTargetsFor<false, false, false, false>, &levelsAndTargetsFor<false, false, false, true>,
        &levelsAndTargetsFor<false, false, true, false>,  &levelsAndTargetsFor<false, false, true, true>,
        &levelsAndTargetsFor<false, true, false, false>,  &levelsAndTargetsFor<false, true, false, true>,
        &levelsAndTargetsFor<false, true, true, false>,   &levelsAndTargetsFor<false, true, true, true>,
        &levelsAndTargetsFor<true, false, false, false>,  &levelsAndTargetsFor<true, false, false, true>,
        &levelsAndTargetsFor<true, false, true, false>,   &levelsAndTargetsFor<true, false, true, true>,
        &levelsAndTargetsFor<true, true, false, false>,   &levelsAndTargetsFor<true, true, false, true>,
        &levelsAndTargetsFor<true, true, true, false>,    &levelsAndTargetsFor<true, true, true, true>,
    };
    // A local copy no output can alias.
    const LevelSettings s = settings;
    const int index = (s.kneeDb > 0.0 ? 8 : 0) + (s.peakCrestDb >= 0.0 ? 4 : 0) + (s.fastMode ? 2 : 0)
                      + (unshiftedTarget != nullptr ? 1 : 0);
    variants[index](s, magnitude, meanPower, peakLevel, rmsLevel, peakTarget, rmsTarget, unshiftedTarget, peakRelease,
                    count);
}

// Smooth minimum: the path demanding more reduction wins, blended only where
// the two lie within 0.125 dB of each other. Whichever is lower, the blend is
// min + |a - b| S(0.5 - 4 |a - b|): negating a difference and adding a
// negative are exact, so both sides' formulas round alike.
template <class D>
HWY_INLINE void smoothMinimumAt (D d, std::size_t i, const double* peakGainDb, const double* rmsGainDb,
                                 double* gainDb)
{
    using V = hn::Vec<D>;
    const V a = hn::LoadU (d, rmsGainDb + i);
    const V b = hn::LoadU (d, peakGainDb + i);
    const V distance = hn::Abs (hn::Sub (a, b));
    const V w = clamp01 (d, hn::Sub (hn::Set (d, 0.5), hn::Mul (hn::Set (d, 4.0), distance)));
    hn::StoreU (hn::Add (hn::IfThenElse (hn::Gt (a, b), b, a), hn::Mul (distance, smootherStep (d, w))), d,
                gainDb + i);
}

template <class D>
HWY_INLINE void linearAt (D d, std::size_t i, const double* gainDb, double* gains)
{
    hn::StoreU (hn::Exp (d, hn::Mul (hn::LoadU (d, gainDb + i), hn::Set (d, dbToLn))), d, gains + i);
}

void PathGainsToLinear (const double* peakGainDb, const double* rmsGainDb, double* gains, int paths, std::size_t count)
{
    const hn::ScalableTag<double> d;
    const hn::CappedTag<double, 1> d1;
    const std::size_t n = hn::Lanes (d);
    // The blend and the exponential in separate passes (the blend's result
    // through gains): one chain of both per vector is longer than the
    // processor can overlap from one vector to the next.
    const double* gainDb = paths == 1 ? peakGainDb : rmsGainDb;
    std::size_t i = 0;
    if (paths != 1 && paths != 2)
    {
        for (; i + n <= count; i += n)
            smoothMinimumAt (d, i, peakGainDb, rmsGainDb, gains);
        // Remainders in a four-lane register and one lane at a time: the
        // same operations, so a sub-sample's result does not depend on where
        // a block boundary falls.
        i = fourLaneRegister (d, i, count, [&] (auto part, std::size_t at)
                              { smoothMinimumAt (part, at, peakGainDb, rmsGainDb, gains); });
        for (; i < count; ++i)
            smoothMinimumAt (d1, i, peakGainDb, rmsGainDb, gains);
        gainDb = gains;
    }
    for (i = 0; i + n <= count; i += n)
        linearAt (d, i, gainDb, gains);
    i = fourLaneRegister (d, i, count, [&] (auto part, std::size_t at) { linearAt (part, at, gainDb, gains); });
    for (; i < count; ++i)
        linearAt (d1, i, gainDb, gains);
}

// The four all-pass stages run through the block together. Each stage's
// input history is the previous stage's output history, so only the outputs
// are kept. The section y[n] = c (x[n] + y[n-2]) - x[n-2] reaches two samples
// back: unrolled by two, the even and the odd sample's history each keep
// their registers. The multiply and subtract fuse where the instruction set
// has fused multiply-adds: a rounding apart, and a shorter recursion.
// in: lane g of frame i's input at in[2 i]; output (i, y) receives the last
// stage's output of frame i.
template <class D, class Output>
HWY_INLINE void hilbertChains (D d, HilbertLanes& st, std::size_t g, const double* in, std::size_t count,
                               const Output& output)
{
    using V = hn::Vec<D>;
    static_assert (HilbertLanes::stages == 4, "four stages");
    const V c0 = hn::Load (d, st.c[0] + g), c1 = hn::Load (d, st.c[1] + g);
    const V c2 = hn::Load (d, st.c[2] + g), c3 = hn::Load (d, st.c[3] + g);
    // Odd-named: the newest sample's history, even-named: the one before.
    V x1 = hn::Load (d, st.x1[0] + g), x2 = hn::Load (d, st.x2[0] + g);
    V a1 = hn::Load (d, st.y1[0] + g), a2 = hn::Load (d, st.y2[0] + g);
    V b1 = hn::Load (d, st.y1[1] + g), b2 = hn::Load (d, st.y2[1] + g);
    V e1 = hn::Load (d, st.y1[2] + g), e2 = hn::Load (d, st.y2[2] + g);
    V f1 = hn::Load (d, st.y1[3] + g), f2 = hn::Load (d, st.y2[3] + g);

    // One sample over the history two back, which it then replaces.
    const auto step = [&] (std::size_t i, V& x, V& a, V& b, V& e, V& f)
    {
        const V xn = hn::LoadU (d, in + 2 * i);
        const V an = hn::MulSub (c0, hn::Add (xn, a), x);
        const V bn = hn::MulSub (c1, hn::Add (an, b), a);
        const V en = hn::MulSub (c2, hn::Add (bn, e), b);
        f = hn::MulSub (c3, hn::Add (en, f), e);
        x = xn;
        a = an;
        b = bn;
        e = en;
        output (i, f);
    };

    std::size_t i = 0;
    for (; i + 2 <= count; i += 2)
    {
        step (i, x2, a2, b2, e2, f2);
        step (i + 1, x1, a1, b1, e1, f1);
    }
    if (i < count)
    {
        step (i, x2, a2, b2, e2, f2);
        std::swap (x1, x2);
        std::swap (a1, a2);
        std::swap (b1, b2);
        std::swap (e1, e2);
        std::swap (f1, f2);
    }

    hn::Store (x1, d, st.x1[0] + g);
    hn::Store (x2, d, st.x2[0] + g);
    const V* y1[] = { &a1, &b1, &e1, &f1 };
    const V* y2[] = { &a2, &b2, &e2, &f2 };
    for (int k = 0; k < HilbertLanes::stages; ++k)
    {
        hn::Store (*y1[k], d, st.y1[k] + g);
        hn::Store (*y2[k], d, st.y2[k] + g);
        if (k > 0)
        {
            hn::Store (*y1[k - 1], d, st.x1[k] + g);
            hn::Store (*y2[k - 1], d, st.x2[k] + g);
        }
    }
}

// The louder channel's scaled u^2 + v^2 of frames i on. Scaling after the
// maximum is exact: rounding a product by a positive factor keeps the order.
template <class D>
HWY_INLINE void linkedPowerAt (D d, const double* lanes, double* power, double powerScale, std::size_t i)
{
    using V = hn::Vec<D>;
    V delayedLeft, delayedRight, directLeft, directRight;
    hn::LoadInterleaved4 (d, lanes + 4 * i, delayedLeft, delayedRight, directLeft, directRight);
    const V left = hn::Add (hn::Mul (directLeft, directLeft), hn::Mul (delayedLeft, delayedLeft));
    const V right = hn::Add (hn::Mul (directRight, directRight), hn::Mul (delayedRight, delayedRight));
    hn::StoreU (hn::Mul (hn::Set (d, powerScale), hn::Max (left, right)), d, power + i);
}

// The integrator's input part b0 x + b1 x1 (x: power from index 1 on).
template <class D>
HWY_INLINE void integratorInputAt (D d, const PowerSmoothing& ps, const double* power, double* input, std::size_t i)
{
    using V = hn::Vec<D>;
    const V u = hn::Add (hn::Mul (hn::Set (d, ps.b0), hn::LoadU (d, power + 1 + i)),
                         hn::Mul (hn::Set (d, ps.b1), hn::LoadU (d, power + i)));
    hn::StoreU (u, d, input + i);
}

// The linked magnitude.
template <class D>
HWY_INLINE void magnitudeAt (D d, const double* frames, double* magnitude, std::size_t i)
{
    using V = hn::Vec<D>;
    V left, right;
    hn::LoadInterleaved2 (d, frames + 2 * i, left, right);
    hn::StoreU (hn::Max (hn::Abs (left), hn::Abs (right)), d, magnitude + i);
}

void AnalyticPower (HilbertLanes& st, PowerSmoothing& smoother, const double* frames, double* meanPower,
                    double* magnitude, std::size_t count, double powerScale)
{
    // A local copy no output can alias, so the coefficients stay in registers.
    const PowerSmoothing ps = smoother;
    double y1 = ps.y1;
    // Per frame four lanes: the delayed chain's outputs (left, right), then the direct chain's.
    constexpr std::size_t maxFrames = 64;
    alignas (64) double lanes[4 * maxFrames];
    // The previous frame's power, then this block's.
    double power[maxFrames + 1];
    power[0] = ps.x1;
    const hn::ScalableTag<double> d;
    const std::size_t n = hn::Lanes (d);
    const hn::CappedTag<double, 1> d1;
    const hn::CappedTag<double, 4> d4;
    using V4 = hn::Vec<decltype (d4)>;
    while (count > 0)
    {
        const std::size_t m = std::min (count, maxFrames);
        std::size_t i = 0;
        // Frame i's previous and current pair are the four values from 2i - 2 on.
#if HWY_TARGET != HWY_SCALAR
        if (hn::Lanes (d4) == 4)
        {
            // One register holds a frame's four outputs: the power and the
            // integrator's recursion go along with the filter, overlapping it.
            double x1 = power[0];
            hilbertChains (d4, st, 0, frames - 2, m, [&] (std::size_t k, V4 out)
                           {
                const V4 squares = hn::Mul (out, out);
                const V4 sums = hn::Add (hn::ConcatLowerUpper (d4, squares, squares), squares);
                const double p = powerScale * hn::GetLane (hn::Max (sums, hn::Shuffle01 (sums)));
                y1 = ps.b0 * p + ps.b1 * x1 + ps.a1 * y1;
                x1 = p;
                meanPower[k] = y1; });
            power[m] = x1;
            for (; i + n <= m; i += n)
                magnitudeAt (d, frames, magnitude, i);
            i = fourLaneRegister (d, i, m, [&] (auto part, std::size_t at) { magnitudeAt (part, frames, magnitude, at); });
            for (; i < m; ++i)
                magnitudeAt (d1, frames, magnitude, i);
        }
        else
#endif
        {
            // With fewer lanes a register each part is its own set of chains.
            for (std::size_t g = 0; g < 4; g += hn::Lanes (d4))
                hilbertChains (d4, st, g, frames - 2 + g, m,
                               [&] (std::size_t k, V4 out)
                               { hn::Store (out, d4, lanes + g + 4 * k); });

            // Everything but the integrator's recursion runs over the block.
            for (; i + n <= m; i += n)
                linkedPowerAt (d, lanes, power + 1, powerScale, i);
            for (; i < m; ++i)
                linkedPowerAt (d1, lanes, power + 1, powerScale, i);
            for (i = 0; i + n <= m; i += n)
            {
                integratorInputAt (d, ps, power, meanPower, i);
                magnitudeAt (d, frames, magnitude, i);
            }
            for (; i < m; ++i)
            {
                integratorInputAt (d1, ps, power, meanPower, i);
                magnitudeAt (d1, frames, magnitude, i);
            }
            for (i = 0; i < m; ++i)
            {
                y1 = meanPower[i] + ps.a1 * y1;
                meanPower[i] = y1;
            }
        }

        power[0] = power[m];
        frames += 2 * m;
        meanPower += m;
        magnitude += m;
        count -= m;
    }
    smoother.x1 = power[0];
    smoother.y1 = y1;
}

} // namespace vlk::dsp::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vlk::dsp::kernels
{
HWY_EXPORT (LevelsAndTargets);
HWY_EXPORT (PathGainsToLinear);
HWY_EXPORT (AnalyticPower);

void levelsAndTargets (const LevelSettings& s, const double* magnitude, const double* meanPower,
                       double* peakLevel, double* rmsLevel, double* peakTarget, double* rmsTarget,
                       double* unshiftedTarget, double* peakRelease, std::size_t count) noexcept
{
    VLK_DYNAMIC_DISPATCH (LevelsAndTargets)
    (s, magnitude, meanPower, peakLevel, rmsLevel, peakTarget, rmsTarget, unshiftedTarget, peakRelease, count);
}

void pathGainsToLinear (const double* peakGainDb, const double* rmsGainDb, double* gains, int paths,
                        std::size_t count) noexcept
{
    VLK_DYNAMIC_DISPATCH (PathGainsToLinear)
    (peakGainDb, rmsGainDb, gains, paths, count);
}

void analyticPower (HilbertLanes& state, PowerSmoothing& smoother, const double* frames, double* meanPower,
                    double* magnitude, std::size_t count, double powerScale) noexcept
{
    VLK_DYNAMIC_DISPATCH (AnalyticPower)
    (state, smoother, frames, meanPower, magnitude, count, powerScale);
}
} // namespace vlk::dsp::kernels
#endif
