#pragma once

#include "AlignedBuffer.h"
#include "FirState.h"
#include "HalfBandPrototype.h"

#include <array>
#include <cstdint>

namespace vlk::dsp
{

// Double-precision half-band filter for 2x up- or down-sampling. Only the
// even taps and the centre tap are non-zero, so one sub-sample costs 176
// multiplies and the other one.
template <typename Element>
class HalfBandFirT
{
public:
    static constexpr std::uint32_t evenTaps = (halfBandTaps + 1) / 2; // 176
    static constexpr std::uint32_t centreOffset = evenTaps / 2;       // 88

    void init (const double* prototype, double gain)
    {
        for (int i = 0; i < halfBandTaps; ++i)
            prototypeCopy[static_cast<std::size_t> (i)] = prototype[i];

        state.setCoefficientCount (evenTaps);
        for (std::uint32_t i = 0; i < evenTaps; ++i)
            state.coefficients[i] = prototype[2 * i] * gain;
        state.setHistoryLength (evenTaps);
        centreTap = prototype[halfBandCentre] * gain;
    }

    // Up-sampling (built with gain 2): one host-rate input gives the earlier
    // and the later sub-sample at twice the rate.
    void upsample (Element x, Element& earlier, Element& later) noexcept
    {
        state.push (x);
        const Element* w = state.newest();
        earlier = centreTap * w[centreOffset];
        later = evenSum (w);
    }

    // Down-sampling (built with gain 1): pushes the later sub-sample and
    // returns the even-tap sum over the history. The centre-tap delay and
    // the output register belong to the caller (see HalfBandDecimator).
    Element pushAndSumEven (Element later) noexcept
    {
        state.push (later);
        return evenSum (state.newest());
    }

    double getCentreTap() const noexcept { return centreTap; }
    void reset() noexcept { state.clearHistory(); }
    const FirStateT<Element>& getState() const noexcept { return state; }

private:
    // Four independent accumulators in a fixed order: the loop vectorises
    // without fast-math and the result does not depend on the compiler.
    Element evenSum (const Element* w) const noexcept
    {
        static_assert (evenTaps % 4 == 0, "the even taps must fill whole accumulator groups");
        const double* c = state.coefficients.data();
        Element s0 {}, s1 {}, s2 {}, s3 {};
        for (std::uint32_t i = 0; i < evenTaps; i += 4)
        {
            s0 += c[i] * w[i];
            s1 += c[i + 1] * w[i + 1];
            s2 += c[i + 2] * w[i + 2];
            s3 += c[i + 3] * w[i + 3];
        }
        s0 += s1;
        s2 += s3;
        s0 += s2;
        return s0;
    }

    std::array<double, halfBandTaps> prototypeCopy {};
    FirStateT<Element> state;
    double centreTap = 0.0;
};

using HalfBandFir = HalfBandFirT<double>;
using StereoHalfBandFir = HalfBandFirT<StereoSample>;

// The centre-tap delay (87 values) and one-sample output register that turn
// a gain-1 HalfBandFir into a complete decimator:
// output(n) = c * A(n - 88) + sum h(2i) * B(n - 1 - i).
template <typename Element>
struct HalfBandDecimatorT
{
    static constexpr std::size_t centreDelayLength = 87;

    std::array<Element, centreDelayLength> centreDelay {};
    std::size_t centrePosition = 0;
    Element previous {};

    Element process (HalfBandFirT<Element>& filter, Element earlier, Element later) noexcept
    {
        const Element delayedEarlier = centreDelay[centrePosition];
        centreDelay[centrePosition] = earlier;
        if (++centrePosition == centreDelayLength)
            centrePosition = 0;

        Element fresh = filter.pushAndSumEven (later);
        fresh += filter.getCentreTap() * delayedEarlier;
        const Element out = previous;
        previous = fresh;
        return out;
    }

    void reset() noexcept
    {
        centreDelay.fill (Element {});
        centrePosition = 0;
        previous = Element {};
    }
};

using HalfBandDecimator = HalfBandDecimatorT<double>;
using StereoHalfBandDecimator = HalfBandDecimatorT<StereoSample>;

// Single-precision half-band for the "Eco" quality: histories are written
// twice instead of mirrored, and the sums run in four four-wide accumulators.
class FloatHalfBandFir
{
public:
    static constexpr std::int32_t baseLength = 176;
    static constexpr std::int32_t doubledLength = 352;

    // table: 352 entries, a leading 0 then h(0)..h(350).
    void init (const double* table);
    void reset() noexcept;

    void upsample (double x, double& earlier, double& later) noexcept;
    double downsample (double earlier, double later) noexcept;

    // For down-samplers: makes this history ka * a's + kb * b's, each read
    // from its own write position, as if this had been fed that mix of their
    // inputs. Either source may be this filter itself.
    void setHistoryToMix (const FloatHalfBandFir& a, float ka, const FloatHalfBandFir& b, float kb) noexcept;

private:
    float sumHistoryOne() const noexcept;

    float initialValue = 0.0f;
    float centre = 0.0f;
    AlignedBuffer<float> coefficients;
    AlignedBuffer<float> historyOne;
    AlignedBuffer<float> historyTwo;
    std::int32_t positionOne = 0;
    std::int32_t positionTwo = 0;
};

} // namespace vlk::dsp
