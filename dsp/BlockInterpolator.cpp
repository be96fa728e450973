/*
 * Runs the detector's polyphase interpolators over blocks of key samples: BlockPolyphase with up
 * to four double phases, and BlockFloatInterpolator with two float phases of 16 taps. Each call
 * appends the block after the kept history and runs the FIR kernels. It then writes each key
 * sample's phase outputs consecutively, or stride apart, and advances the history. Both entry
 * points go through processChannels, and the two-channel form reads taps from the first channel
 * only, so both channels must be built alike.
 */
#include "BlockInterpolator.h"

#include "FirKernels.h"

#include <algorithm>
#include <cstddef>

namespace vlk::dsp
{

void BlockPolyphase::init (const MonoPolyphaseResampler& source) noexcept
{
    phases = std::min (source.getPhaseCount(), maxPhases);
    unsigned longest = 0;
    for (unsigned k = 0; k < phases; ++k)
    {
        const auto& p = source.getPhase (k);
        lengths[k] = std::min (static_cast<unsigned> (p.coefficientCount), maxTaps);
        for (unsigned j = 0; j < lengths[k]; ++j)
            coefficients[k][j] = p.coefficients[j];
        longest = std::max (longest, lengths[k]);
    }
    // kept is one less than the longest phase, which is the history a window of that length needs;
    // with no phases it is 0.
    kept = longest > 0 ? longest - 1 : 0;
    phaseZeroIsDelay = source.isPhaseZeroPureDelay();
    centreValue = source.getCentreValue();
    // Phase zero's middle tap index serves as its delay, so a 31-tap phase zero gives a delay of
    // 15 key samples.
    centreOffset = lengths[0] / 2;

    // The lane layout needs exactly four phases, with phases 1 to 3 of equal length. Phase zero
    // may differ only when it is a pure delay, because its lane is then overwritten.
    phasesInLanes = phases == maxPhases && lengths[1] == lengths[2] && lengths[2] == lengths[3]
                    && (phaseZeroIsDelay || lengths[0] == lengths[1]);
    // Zeroing first leaves unused lanes, and taps past a shorter phase zero, at 0. Tap j of phase
    // k goes to entry 4j + k, so tap 2 of phase 3 is entry 11.
    interleaved.fill (0.0);
    if (phasesInLanes)
        for (unsigned k = 0; k < phases; ++k)
            for (unsigned j = 0; j < lengths[1] && j < lengths[k]; ++j)
                interleaved[maxPhases * j + k] = coefficients[k][j];
    reset();
}

void BlockPolyphase::reset() noexcept
{
    history.clear();
}

void BlockPolyphase::process (const double* x, double* out, unsigned count) noexcept
{
    BlockPolyphase* const self = this;
    processChannels (&self, &x, &out, 1, count, 1);
}

void BlockPolyphase::processTwo (BlockPolyphase& a, BlockPolyphase& b, const double* xa, const double* xb,
                                 double* outA, double* outB, unsigned count, unsigned stride) noexcept
{
    BlockPolyphase* const channels[2] = { &a, &b };
    const double* const x[2] = { xa, xb };
    double* const out[2] = { outA, outB };
    processChannels (channels, x, out, 2, count, stride);
}

void BlockPolyphase::processChannels (BlockPolyphase* const* channels, const double* const* x, double* const* out,
                                      unsigned channelCount, unsigned count, unsigned stride) noexcept
{
    // The fast path needs both outputs interleaved in one buffer and a's lane layout; every other
    // case, any stride included, goes to the general path below.
    if (channelCount == 2 && stride == 2 && out[1] == out[0] + 1 && channels[0]->phasesInLanes)
    {
        // Two channels interleaved: every key sample's phases side by side in
        // lanes, both channels' stored together, so nothing is rearranged.
        auto& a = *channels[0];
        auto& b = *channels[1];
        double* nowA = a.history.begin() + a.kept;
        double* nowB = b.history.begin() + b.kept;
        std::copy (x[0], x[0] + count, nowA);
        std::copy (x[1], x[1] + count, nowB);
        kernels::firOneAccumulatorPhasesTwo (a.interleaved.data(), a.lengths[1], nowA, nowB, out[0], count);
        if (a.phaseZeroIsDelay)
            for (unsigned c = 0; c < 2; ++c)
            {
                const double* now = c == 0 ? nowA : nowB;
                // Each key sample fills eight values, four phases per channel side by side, so
                // phase zero of channel c sits at 8m + c. This overwrites what the kernel wrote in
                // that lane.
                for (unsigned m = 0; m < count; ++m)
                    out[0][8 * m + c] = a.centreValue * now[static_cast<std::ptrdiff_t> (m) - static_cast<std::ptrdiff_t> (a.centreOffset)];
            }
        a.history.advance (count);
        b.history.advance (count);
        return;
    }

    // The key samples a register of them leaves over, of every channel at once.
    const double* jobTaps[2 * maxBlock];
    const double* jobInput[2 * maxBlock];
    double* jobOutput[2 * maxBlock];
    // Spread outputs go through here: the kernel writes each key sample's phases side by side.
    double spread[2 * maxBlock][maxPhases];
    double* jobSpread[2 * maxBlock];
    std::size_t jobs = 0;
    for (unsigned c = 0; c < channelCount; ++c)
    {
        auto& p = *channels[c];
        double* now = p.history.begin() + p.kept;
        std::copy (x[c], x[c] + count, now);
        // With lanes, the key samples that fill whole registers go to phaseSums and the rest
        // become per-sample jobs. Without lanes, whole equals count and phaseSums does everything.
        const unsigned whole = p.phasesInLanes ? static_cast<unsigned> (kernels::oneAccumulatorRegisterFrames (count))
                                               : count;
        for (unsigned m = whole; m < count; ++m)
        {
            jobTaps[jobs] = p.interleaved.data();
            jobInput[jobs] = now + m;
            // jobSpread points at key sample m's first phase value. With stride 2 and four phases,
            // m = 3 starts at out[c] + 24, and its phase k lands at out[c][24 + 2k].
            jobSpread[jobs] = out[c] + stride * p.phases * m;
            // The kernel writes four consecutive values, so with stride 1 it writes in place;
            // otherwise it writes into spread, which is scattered below.
            jobOutput[jobs] = stride == 1 ? jobSpread[jobs] : spread[jobs];
            ++jobs;
        }
        p.phaseSums (out[c], whole, stride);
    }
    if (jobs > 0)
    {
        // All channels' leftover key samples share one kernel call, which uses channel 0's phase
        // length for all of them.
        kernels::firOneAccumulatorPhases (jobTaps, channels[0]->lengths[1], jobInput, jobOutput, jobs);
        if (stride != 1)
            for (std::size_t j = 0; j < jobs; ++j)
                for (unsigned k = 0; k < maxPhases; ++k)
                    jobSpread[j][stride * k] = spread[j][k];
    }

    for (unsigned c = 0; c < channelCount; ++c)
    {
        auto& p = *channels[c];
        const double* now = p.history.begin() + p.kept;
        // This runs after every kernel write, so the pure-delay value replaces any sum left in
        // phase zero's slot.
        if (p.phaseZeroIsDelay)
            for (unsigned m = 0; m < count; ++m)
                out[c][stride * p.phases * m] = p.centreValue * now[static_cast<std::ptrdiff_t> (m) - static_cast<std::ptrdiff_t> (p.centreOffset)];
        p.history.advance (count);
    }
}

void BlockPolyphase::phaseSums (double* out, unsigned count, unsigned stride) noexcept
{
    if (count == 0)
        return;
    const double* now = history.begin() + kept;
    double sums[maxBlock], moreSums[maxBlock];
    // Phase zero is skipped when it is a pure delay, because processChannels fills it.
    for (unsigned k = phaseZeroIsDelay ? 1 : 0; k < phases;)
    {
        // Two phases of one length run together.
        if (k + 1 < phases && lengths[k + 1] == lengths[k])
        {
            kernels::firOneAccumulatorTwice (coefficients[k].data(), coefficients[k + 1].data(), lengths[k], now, sums,
                                             moreSums, count);
            for (unsigned m = 0; m < count; ++m)
            {
                // The output index is stride (phases m + k); with four phases, stride 2, m = 1 and
                // k = 2 it is out[12].
                out[stride * (phases * m + k)] = sums[m];
                out[stride * (phases * m + k + 1)] = moreSums[m];
            }
            k += 2;
            continue;
        }
        kernels::firOneAccumulator (coefficients[k].data(), lengths[k], now, sums, count);
        for (unsigned m = 0; m < count; ++m)
            out[stride * (phases * m + k)] = sums[m];
        ++k;
    }
}

void BlockFloatInterpolator::init (const double* taps) noexcept
{
    for (unsigned k = 0; k < tapsPerPhase; ++k)
    {
        phaseZero[k] = static_cast<float> (taps[2 * k]);
        phaseOne[k] = static_cast<float> (taps[2 * k + 1]);
    }
    for (unsigned i = 0; i < tapsPerPhase; i += 4)
        for (unsigned l = 0; l < 4; ++l)
        {
            // Each group of four taps is stored reversed, phase zero's first and then phase one's.
            // For i = 4, entries 8 to 11 are phaseZero[7], [6], [5], [4], and entries 12 to 15 are
            // the same from phaseOne.
            pairTaps[2 * i + l] = phaseZero[i + 3 - l];
            pairTaps[2 * i + 4 + l] = phaseOne[i + 3 - l];
        }
    reset();
}

void BlockFloatInterpolator::reset() noexcept
{
    history.clear();
}

void BlockFloatInterpolator::process (const float* x, double* out, unsigned count) noexcept
{
    BlockFloatInterpolator* const self = this;
    processChannels (&self, &x, &out, 1, count, 1);
}

void BlockFloatInterpolator::processTwo (BlockFloatInterpolator& a, BlockFloatInterpolator& b, const float* xa,
                                         const float* xb, double* outA, double* outB, unsigned count,
                                         unsigned stride) noexcept
{
    BlockFloatInterpolator* const channels[2] = { &a, &b };
    const float* const x[2] = { xa, xb };
    double* const out[2] = { outA, outB };
    processChannels (channels, x, out, 2, count, stride);
}

void BlockFloatInterpolator::processChannels (BlockFloatInterpolator* const* channels, const float* const* x,
                                              double* const* out, unsigned channelCount, unsigned count,
                                              unsigned stride) noexcept
{
    // The input arrays hold two entries, so channelCount is at most 2; count must stay within
    // maxBlock for sums and the history's room.
    constexpr unsigned kept = tapsPerPhase - 1;
    const float* input[2] {};
    float sums[2][2][maxBlock];
    float* phaseZeroOut[2] {};
    float* phaseOneOut[2] {};
    for (unsigned c = 0; c < channelCount; ++c)
    {
        auto& p = *channels[c];
        float* now = p.history.begin() + kept;
        std::copy (x[c], x[c] + count, now);
        input[c] = now;
        phaseZeroOut[c] = sums[c][0];
        phaseOneOut[c] = sums[c][1];
    }
    // Every channel's interpolator has the same taps.
    const auto& first = *channels[0];
    const float* const phases[2] = { first.phaseZero.data(), first.phaseOne.data() };
    kernels::firFourAccumulatorsPhases (phases, first.pairTaps.data(), tapsPerPhase, input, phaseZeroOut, phaseOneOut,
                                        channelCount, count);
    if (channelCount == 2 && stride == 2 && out[1] == out[0] + 1)
    {
        // Interleaved channels: four consecutive outputs per key sample.
        double* both = out[0];
        for (unsigned m = 0; m < count; ++m)
        {
            both[4 * m] = static_cast<double> (sums[0][0][m]);
            both[4 * m + 1] = static_cast<double> (sums[1][0][m]);
            both[4 * m + 2] = static_cast<double> (sums[0][1][m]);
            both[4 * m + 3] = static_cast<double> (sums[1][1][m]);
        }
    }
    else
    {
        for (unsigned c = 0; c < channelCount; ++c)
            for (unsigned m = 0; m < count; ++m)
            {
                // Sub-samples 2m and 2m + 1 of channel c sit stride apart, so with stride 2, m = 1
                // writes out[c][4] and out[c][6].
                out[c][stride * 2 * m] = static_cast<double> (sums[c][0][m]);
                out[c][stride * (2 * m + 1)] = static_cast<double> (sums[c][1][m]);
            }
    }
    for (unsigned c = 0; c < channelCount; ++c)
        channels[c]->history.advance (count);
}

} // namespace vlk::dsp
