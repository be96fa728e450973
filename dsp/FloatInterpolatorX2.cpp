/*
 * Interpolates by two with two polyphase phases. Each input is pushed into a ring that is written
 * twice, and the 16 taps of each phase are dotted with the same 16 newest values to give both
 * sub-samples.
 */
#include "FloatInterpolatorX2.h"

namespace vlk::dsp
{

FloatInterpolatorX2::FloatInterpolatorX2 (const double* taps) noexcept
{
    for (int k = 0; k < tapsPerPhase; ++k)
    {
        // Even prototype taps form phase zero and odd ones phase one, so taps[30] and taps[31] are
        // the last taps of each phase.
        phaseZeroTaps[static_cast<std::size_t> (k)] = static_cast<float> (taps[2 * k]);
        phaseOneTaps[static_cast<std::size_t> (k)] = static_cast<float> (taps[2 * k + 1]);
    }
    reset();
}

void FloatInterpolatorX2::reset() noexcept
{
    leftHistory.fill (static_cast<float> (fillValue));
    rightHistory.fill (static_cast<float> (fillValue));
    writeIndex = 0;
}

float FloatInterpolatorX2::dot (const float* taps, const float* history) noexcept
{
    // Four independent lanes in a fixed order, so the result does not depend
    // on how the compiler vectorises.
    float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    for (int k = 0; k < tapsPerPhase; k += 4)
    {
        a0 += taps[k] * history[k];
        a1 += taps[k + 1] * history[k + 1];
        a2 += taps[k + 2] * history[k + 2];
        a3 += taps[k + 3] * history[k + 3];
    }
    return (a0 + a1) + (a2 + a3);
}

void FloatInterpolatorX2::processStereo (float left, float right, double* frames) noexcept
{
    // advance comes first so that writeIndex names the newest value's slot. Stepping down from 0
    // wraps to 15, and the copy at +16 keeps the 16 values from there contiguous.
    advance();
    write (leftHistory, writeIndex, left);
    write (rightHistory, writeIndex, right);
    const float* l = leftHistory.data() + writeIndex;
    const float* r = rightHistory.data() + writeIndex;
    // Phase zero gives sub-sample 2m and phase one gives 2m + 1, interleaved by channel.
    frames[0] = static_cast<double> (dot (phaseZeroTaps.data(), l));
    frames[1] = static_cast<double> (dot (phaseZeroTaps.data(), r));
    frames[2] = static_cast<double> (dot (phaseOneTaps.data(), l));
    frames[3] = static_cast<double> (dot (phaseOneTaps.data(), r));
}

void FloatInterpolatorX2::processMono (float x, double* out) noexcept
{
    advance();
    write (leftHistory, writeIndex, x);
    const float* l = leftHistory.data() + writeIndex;
    out[0] = static_cast<double> (dot (phaseZeroTaps.data(), l));
    out[1] = static_cast<double> (dot (phaseOneTaps.data(), l));
}

} // namespace vlk::dsp
