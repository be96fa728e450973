/*
 * Runs half-band up- and down-sampling by two over blocks of host frames, in a double-precision
 * form and a float form. Only the even taps go through the vector kernels; the one non-zero odd
 * tap, the centre, is applied separately as a delay times a gain. Each call copies the new frames
 * to now(), just past the kept history, runs the kernel, applies the centre tap and advances the
 * history. The Two forms share one kernel pass and use channel a's coefficients for both channels.
 */
#include "BlockHalfBand.h"

#include "FirKernels.h"

#include <algorithm>
#include <cstddef>

namespace vlk::dsp
{

// Keeps every second prototype tap, so for i = 3 the coefficient is prototype[6] * gain. The gain
// is folded in here, so the per-frame paths do no scaling.
void BlockHalfBand::init (const double* prototype, double gain) noexcept
{
    for (unsigned i = 0; i < evenTaps; ++i)
        coefficients[i] = prototype[2 * i] * gain;
    centreTap = prototype[halfBandCentre] * gain;
    reset();
}

void BlockHalfBand::reset() noexcept
{
    history.clear();
    centreHistory.clear();
    previous = 0.0;
}

void BlockHalfBand::upsample (const double* x, double* earlier, double* later, unsigned count) noexcept
{
    // count must not exceed maxBlock, which bounds both the room after now() and the stack sums
    // arrays.
    std::copy (x, x + count, now());
    kernels::firFourAccumulators (coefficients.data(), evenTaps, now(), later, count);
    finishUpsample (earlier, count);
}

void BlockHalfBand::upsampleTwo (BlockHalfBand& a, BlockHalfBand& b, const double* xa, const double* xb,
                                 double* earlierA, double* laterA, double* earlierB, double* laterB, unsigned count) noexcept
{
    std::copy (xa, xa + count, a.now());
    std::copy (xb, xb + count, b.now());
    // Only a's coefficients are passed, so b's own are never read; b must be built from the same
    // prototype and gain.
    kernels::firFourAccumulatorsTwo (a.coefficients.data(), evenTaps, a.now(), laterA, b.now(), laterB, count);
    a.finishUpsample (earlierA, count);
    b.finishUpsample (earlierB, count);
}

void BlockHalfBand::finishUpsample (double* earlier, unsigned count) noexcept
{
    // The earlier sub-sample is the input centreOffset (88) frames back times the centre tap. For
    // f = 0 it reads now()[-88], which lies inside the 175 kept samples.
    for (unsigned f = 0; f < count; ++f)
        earlier[f] = centreTap * now()[static_cast<std::ptrdiff_t> (f) - static_cast<std::ptrdiff_t> (centreOffset)];
    history.advance (count);
}

void BlockHalfBand::downsample (const double* earlier, const double* later, double* out, unsigned count) noexcept
{
    std::copy (later, later + count, now());
    double sums[maxBlock];
    // The sums cover the even taps over the later sub-samples; the earlier ones meet only the
    // centre tap, in finishDownsample.
    kernels::firFourAccumulators (coefficients.data(), evenTaps, now(), sums, count);
    finishDownsample (earlier, sums, out, count);
}

void BlockHalfBand::downsampleTwo (BlockHalfBand& a, BlockHalfBand& b, const double* earlierA, const double* laterA,
                                   const double* earlierB, const double* laterB, double* outA, double* outB,
                                   unsigned count) noexcept
{
    std::copy (laterA, laterA + count, a.now());
    std::copy (laterB, laterB + count, b.now());
    double sumsA[maxBlock], sumsB[maxBlock];
    kernels::firFourAccumulatorsTwo (a.coefficients.data(), evenTaps, a.now(), sumsA, b.now(), sumsB, count);
    a.finishDownsample (earlierA, sumsA, outA, count);
    b.finishDownsample (earlierB, sumsB, outB, count);
}

void BlockHalfBand::finishDownsample (const double* earlier, const double* sums, double* out, unsigned count) noexcept
{
    // The earlier sub-samples meet the centre tap 87 frames later.
    double* centre = centreHistory.begin();
    // The earlier sub-samples go after the 87 kept ones, so centre[f] is the earlier sub-sample of
    // frame f - 87.
    std::copy (earlier, earlier + count, centre + centreKept);
    for (unsigned f = 0; f < count; ++f)
    {
        double fresh = sums[f];
        fresh += centreTap * centre[f];
        // Emitting the previous frame's sum adds the 88th frame of delay, which lines the earlier
        // path up with the centre position and makes the output one frame late. previous is 0
        // after reset, so the first output is 0.
        out[f] = previous;
        previous = fresh;
    }

    history.advance (count);
    centreHistory.advance (count);
}

void BlockFloatHalfBand::init (const double* table) noexcept
{
    // table[0] is the leading zero: h(i) sits at table[i + 1], so the even
    // taps h(2i) are the odd entries and the centre h(175) is table[176].
    for (unsigned i = 0; i < evenTaps; ++i)
        coefficients[i] = static_cast<float> (table[2 * i + 1]);
    centre = static_cast<float> (table[halfBandCentre + 1]);
    reset();
}

void BlockFloatHalfBand::reset() noexcept
{
    history.clear();
    centreHistory.clear();
}

void BlockFloatHalfBand::upsample (const double* x, double* earlier, double* later, unsigned count) noexcept
{
    startUpsample (x, count);
    float sums[maxBlock];
    kernels::firSixteenAccumulators (coefficients.data(), evenTaps, now(), sums, count);
    finishUpsample (sums, earlier, later, count);
}

void BlockFloatHalfBand::upsampleTwo (BlockFloatHalfBand& a, BlockFloatHalfBand& b, const double* xa, const double* xb,
                                      double* earlierA, double* laterA, double* earlierB, double* laterB,
                                      unsigned count) noexcept
{
    a.startUpsample (xa, count);
    b.startUpsample (xb, count);
    float sumsA[maxBlock], sumsB[maxBlock];
    kernels::firSixteenAccumulatorsTwo (a.coefficients.data(), evenTaps, a.now(), sumsA, b.now(), sumsB, count);
    a.finishUpsample (sumsA, earlierA, laterA, count);
    b.finishUpsample (sumsB, earlierB, laterB, count);
}

void BlockFloatHalfBand::startUpsample (const double* x, unsigned count) noexcept
{
    // The up-sampling gain of 2 is applied to the input before narrowing to float, instead of
    // scaling the taps.
    for (unsigned f = 0; f < count; ++f)
        now()[f] = static_cast<float> (2.0 * x[f]);
}

void BlockFloatHalfBand::finishUpsample (const float* sums, double* earlier, double* later, unsigned count) noexcept
{
    for (unsigned f = 0; f < count; ++f)
    {
        earlier[f] = static_cast<double> (centre * now()[static_cast<std::ptrdiff_t> (f) - static_cast<std::ptrdiff_t> (centreOffset)]);
        // The centre tap of the later sub-sample falls on an inserted zero.
        later[f] = static_cast<double> (sums[f] + centre * 0.0f);
    }
    history.advance (count);
}

void BlockFloatHalfBand::downsample (const double* earlier, const double* later, double* out, unsigned count) noexcept
{
    startDownsample (later, count);
    float sums[maxBlock];
    kernels::firSixteenAccumulators (coefficients.data(), evenTaps, now(), sums, count);
    finishDownsample (earlier, sums, out, count);
}

void BlockFloatHalfBand::downsampleTwo (BlockFloatHalfBand& a, BlockFloatHalfBand& b, const double* earlierA,
                                        const double* laterA, const double* earlierB, const double* laterB,
                                        double* outA, double* outB, unsigned count) noexcept
{
    a.startDownsample (laterA, count);
    b.startDownsample (laterB, count);
    float sumsA[maxBlock], sumsB[maxBlock];
    kernels::firSixteenAccumulatorsTwo (a.coefficients.data(), evenTaps, a.now(), sumsA, b.now(), sumsB, count);
    a.finishDownsample (earlierA, sumsA, outA, count);
    b.finishDownsample (earlierB, sumsB, outB, count);
}

// Each later sub-sample is written one slot past now(), so the window ending at now()[f] ends with
// frame f - 1's sub-sample. This shift, not an output register, is what makes the float decimator
// one frame late.
void BlockFloatHalfBand::startDownsample (const double* later, unsigned count) noexcept
{
    // history[evenTaps - 1] holds the previous block's last later sub-sample.
    for (unsigned f = 0; f < count; ++f)
        now()[f + 1] = static_cast<float> (later[f]);
}

void BlockFloatHalfBand::finishDownsample (const double* earlier, const float* sums, double* out, unsigned count) noexcept
{
    float* delayed = centreHistory.begin();
    // Earlier sub-samples go after the 88 kept ones, so delayed[f] belongs to frame f - 88. That
    // is a plain 88-frame delay here, against 87 frames plus the previous register in the double
    // filter.
    for (unsigned f = 0; f < count; ++f)
        delayed[centreOffset + f] = static_cast<float> (earlier[f]);
    for (unsigned f = 0; f < count; ++f)
        out[f] = static_cast<double> (sums[f] + centre * delayed[f]);

    history.advance (count);
    centreHistory.advance (count);
}

} // namespace vlk::dsp
