// Compiled once per instruction set (see SimdTargets.h).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/DetectorKernels.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep

#include "hwy/contrib/math/math-inl.h"
#include "hwy/highway.h"

#include "dsp/DetectorKernels.h"

#include <algorithm>
#include <cmath>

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

template <class D, class V = hn::Vec<D>>
HWY_INLINE V overshootDb (D d, V level, const LevelSettings& s)
{
    const V knee = hn::Set (d, s.kneeDb);
    const V x = hn::Sub (hn::Sub (level, hn::Set (d, s.thresholdMinusKneeDb)), knee);
    // A hard knee has no soft part. A multiply by 1 / 4k stands in for the
    // division (a rounding apart): divisions hold the whole loop up.
    V above = x;
    if (s.kneeDb > 0.0)
    {
        const V soft = hn::Add (hn::Add (hn::Mul (knee, hn::Set (d, 0.25)), hn::Mul (x, hn::Set (d, 0.5))),
                                hn::Mul (hn::Mul (x, x), hn::Set (d, 1.0 / (4.0 * s.kneeDb))));
        above = hn::IfThenElse (hn::Lt (x, knee), soft, x);
    }
    return hn::IfThenElse (hn::Lt (x, hn::Neg (knee)), hn::Zero (d), above);
}

template <class D>
HWY_INLINE void levelsAt (D d, const LevelSettings& s, std::size_t i, const double* magnitude, const double* meanPower,
                          double* peakLevel, double* rmsLevel, double* peakTarget, double* rmsTarget, double* peakRelease)
{
    using V = hn::Vec<D>;
    const V mag = hn::LoadU (d, magnitude + i);
    const V mp = hn::LoadU (d, meanPower + i);
    const V peak = hn::IfThenElse (hn::Lt (mag, hn::Set (d, levelFloor)), hn::Set (d, peakFloorDb),
                                   hn::Mul (hn::Log (d, mag), hn::Set (d, lnToDb)));
    const V rms = hn::IfThenElse (hn::Lt (mp, hn::Set (d, levelFloor)), hn::Set (d, rmsFloorDb),
                                  hn::Mul (hn::Mul (hn::Log (d, mp), hn::Set (d, lnToDb)), hn::Set (d, 0.5)));
    const V crest = hn::Sub (peak, rms);

    const double c = s.peakCrestDb;
    const V pl = c >= 0.0 ? hn::Sub (peak, hn::Set (d, c)) : peak;
    const V rl = c >= 0.0 ? rms : hn::Add (rms, hn::Set (d, c));
    hn::StoreU (pl, d, peakLevel + i);
    hn::StoreU (rl, d, rmsLevel + i);
    hn::StoreU (hn::Mul (overshootDb (d, pl, s), hn::Set (d, s.ratioSlope)), d, peakTarget + i);
    hn::StoreU (hn::Mul (overshootDb (d, rl, s), hn::Set (d, s.ratioSlope)), d, rmsTarget + i);

    // Transient material (crest 6 dB or more) recovers in 10 ms whatever the setting.
    const V w = clamp01 (d, hn::Mul (hn::Sub (hn::Set (d, 6.0), crest), hn::Set (d, 0.5)));
    const V releaseMs = hn::Add (hn::Set (d, transientReleaseMs),
                                 hn::Mul (hn::Set (d, s.peakReleaseMs - transientReleaseMs), smootherStep (d, w)));
    const double fs = s.detectorRate;
    V release;
    if (s.fastMode)
    {
        release = hn::Div (hn::Set (d, 1.0), hn::Div (hn::Mul (hn::Set (d, twoPi * fs), releaseMs), hn::Set (d, 1000.0)));
    }
    else
    {
        // Second-order series of exp(-k): saves an exponential per sub-sample.
        const V k = hn::Div (hn::Set (d, 1000.0), hn::Mul (releaseMs, hn::Set (d, fs)));
        release = hn::Add (hn::Sub (hn::Set (d, 1.0), k), hn::Mul (hn::Mul (k, k), hn::Set (d, 0.5)));
    }
    hn::StoreU (release, d, peakRelease + i);
}

void LevelsAndTargets (const LevelSettings& s, const double* magnitude, const double* meanPower,
                       double* peakLevel, double* rmsLevel, double* peakTarget, double* rmsTarget,
                       double* peakRelease, std::size_t count)
{
    const hn::ScalableTag<double> d;
    const std::size_t n = hn::Lanes (d);
    std::size_t i = 0;
    for (; i + n <= count; i += n)
        levelsAt (d, s, i, magnitude, meanPower, peakLevel, rmsLevel, peakTarget, rmsTarget, peakRelease);
    // Remainder one lane at a time: the same operations, so a sub-sample's
    // result does not depend on where a block boundary falls.
    const hn::CappedTag<double, 1> d1;
    for (; i < count; ++i)
        levelsAt (d1, s, i, magnitude, meanPower, peakLevel, rmsLevel, peakTarget, rmsTarget, peakRelease);
}

template <class D>
HWY_INLINE void gainAt (D d, std::size_t i, const double* peakGainDb, const double* rmsGainDb, double* gains, int paths)
{
    using V = hn::Vec<D>;
    V gainDb;
    if (paths == 1)
    {
        gainDb = hn::LoadU (d, peakGainDb + i);
    }
    else if (paths == 2)
    {
        gainDb = hn::LoadU (d, rmsGainDb + i);
    }
    else
    {
        // Smooth minimum: the path demanding more reduction wins, blended
        // only where the two lie within 0.125 dB of each other.
        const V a = hn::LoadU (d, rmsGainDb + i);
        const V b = hn::LoadU (d, peakGainDb + i);
        const V fourBa = hn::Mul (hn::Set (d, 4.0), hn::Sub (b, a));
        const V aAbove = hn::Add (b, hn::Mul (hn::Sub (a, b), smootherStep (d, clamp01 (d, hn::Add (fourBa, hn::Set (d, 0.5))))));
        const V aBelow = hn::Add (a, hn::Mul (hn::Sub (b, a), smootherStep (d, clamp01 (d, hn::Sub (hn::Set (d, 0.5), fourBa)))));
        gainDb = hn::IfThenElse (hn::Gt (a, b), aAbove, aBelow);
    }
    hn::StoreU (hn::Exp (d, hn::Mul (gainDb, hn::Set (d, dbToLn))), d, gains + i);
}

void PathGainsToLinear (const double* peakGainDb, const double* rmsGainDb, double* gains, int paths, std::size_t count)
{
    const hn::ScalableTag<double> d;
    const std::size_t n = hn::Lanes (d);
    std::size_t i = 0;
    for (; i + n <= count; i += n)
        gainAt (d, i, peakGainDb, rmsGainDb, gains, paths);
    const hn::CappedTag<double, 1> d1;
    for (; i < count; ++i)
        gainAt (d1, i, peakGainDb, rmsGainDb, gains, paths);
}

// Two stages run through the block together as a wavefront: in step i the
// first works on frame i and the second on frame i - 1 (the first's output
// of the step before), so their recursions overlap while the state of both
// stays in registers. The multiply and subtract fuse where the instruction
// set has fused multiply-adds: a rounding apart, and a shorter recursion.
// in: the first stage's inputs, one frame every inStride values; a: the
// outputs, four values a frame.
template <class D>
HWY_INLINE void hilbertStagePair (D d, HilbertLanes& st, int k, std::size_t offset, const double* in,
                                  std::size_t inStride, double* a, std::size_t count)
{
    using V = hn::Vec<D>;
    const V ca = hn::Load (d, st.c[k] + offset), cb = hn::Load (d, st.c[k + 1] + offset);
    V ax1 = hn::Load (d, st.x1[k] + offset), ax2 = hn::Load (d, st.x2[k] + offset);
    V ay1 = hn::Load (d, st.y1[k] + offset), ay2 = hn::Load (d, st.y2[k] + offset);
    V bx1 = hn::Load (d, st.x1[k + 1] + offset), bx2 = hn::Load (d, st.x2[k + 1] + offset);
    V by1 = hn::Load (d, st.y1[k + 1] + offset), by2 = hn::Load (d, st.y2[k + 1] + offset);

    const auto stageA = [&] (std::size_t i)
    {
        const V x = hn::LoadU (d, in + inStride * i);
        const V y = hn::MulSub (ca, hn::Add (x, ay2), ax2);
        hn::Store (y, d, a + 4 * i);
        ax2 = ax1;
        ax1 = x;
        ay2 = ay1;
        ay1 = y;
    };
    const auto stageB = [&] (std::size_t i)
    {
        const V x = hn::Load (d, a + 4 * i);
        const V y = hn::MulSub (cb, hn::Add (x, by2), bx2);
        hn::Store (y, d, a + 4 * i);
        bx2 = bx1;
        bx1 = x;
        by2 = by1;
        by1 = y;
    };

    if (count > 0)
    {
        stageA (0);
        for (std::size_t i = 1; i < count; ++i)
        {
            stageB (i - 1);
            stageA (i);
        }
        stageB (count - 1);
    }

    hn::Store (ax1, d, st.x1[k] + offset);
    hn::Store (ax2, d, st.x2[k] + offset);
    hn::Store (ay1, d, st.y1[k] + offset);
    hn::Store (ay2, d, st.y2[k] + offset);
    hn::Store (bx1, d, st.x1[k + 1] + offset);
    hn::Store (bx2, d, st.x2[k + 1] + offset);
    hn::Store (by1, d, st.y1[k + 1] + offset);
    hn::Store (by2, d, st.y2[k + 1] + offset);
}

void AnalyticPower (HilbertLanes& st, PowerSmoothing& ps, const double* frames, double* meanPower, double* magnitude,
                    std::size_t count, double powerScale)
{
    double x1 = ps.x1, y1 = ps.y1;
    // Per frame four lanes: the delayed chain's outputs (left, right), then the direct chain's.
    constexpr std::size_t maxFrames = 64;
    alignas (64) double lanes[4 * maxFrames];
    while (count > 0)
    {
        const std::size_t m = std::min (count, maxFrames);
        const hn::CappedTag<double, 4> d;
        constexpr std::size_t n = hn::MaxLanes (d);
        static_assert (HilbertLanes::stages % 2 == 0, "the stages run in pairs");
        for (int k = 0; k < HilbertLanes::stages; k += 2)
        {
            // With fewer lanes a register each part is its own set of chains.
            // The first pair reads the frames in place: frame i's previous
            // and current pair are the four values from 2i - 2 on.
            for (std::size_t g = 0; g < 4; g += n)
            {
                if (k == 0)
                    hilbertStagePair (d, st, k, g, frames - 2 + g, 2, lanes + g, m);
                else
                    hilbertStagePair (d, st, k, g, lanes + g, 4, lanes + g, m);
            }
        }

        for (std::size_t i = 0; i < m; ++i)
        {
            const double* out = lanes + 4 * i;
            const double powerLeft = powerScale * (out[2] * out[2] + out[0] * out[0]);
            const double powerRight = powerScale * (out[3] * out[3] + out[1] * out[1]);
            const double power = std::max (powerLeft, powerRight);
            // The integrator's recursion overlaps the rest of this loop.
            y1 = ps.b0 * power + ps.b1 * x1 + ps.a1 * y1;
            x1 = power;
            meanPower[i] = y1;
            magnitude[i] = std::max (std::abs (frames[2 * i]), std::abs (frames[2 * i + 1]));
        }
        frames += 2 * m;
        meanPower += m;
        magnitude += m;
        count -= m;
    }
    ps.x1 = x1;
    ps.y1 = y1;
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
                       double* peakRelease, std::size_t count) noexcept
{
    HWY_DYNAMIC_DISPATCH (LevelsAndTargets) (s, magnitude, meanPower, peakLevel, rmsLevel, peakTarget, rmsTarget,
                                             peakRelease, count);
}

void pathGainsToLinear (const double* peakGainDb, const double* rmsGainDb, double* gains, int paths,
                        std::size_t count) noexcept
{
    HWY_DYNAMIC_DISPATCH (PathGainsToLinear) (peakGainDb, rmsGainDb, gains, paths, count);
}

void analyticPower (HilbertLanes& state, PowerSmoothing& smoother, const double* frames, double* meanPower,
                    double* magnitude, std::size_t count, double powerScale) noexcept
{
    HWY_DYNAMIC_DISPATCH (AnalyticPower) (state, smoother, frames, meanPower, magnitude, count, powerScale);
}
} // namespace vlk::dsp::kernels
#endif
