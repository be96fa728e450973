/*
 * Splits a prototype FIR into interleaved phases and runs every phase on one shared history, so
 * each input yields P outputs. Phase i takes taps i, i + P, i + 2P and so on, each scaled by gain.
 * build sizes that history to the longest phase, trims an odd phase's exactly-zero last tap, and
 * detects a phase 0 whose only non-zero tap is the middle one, which process then serves with one
 * multiply. Instances come only from create, because the constructor is private.
 */
#pragma once

#include "FirState.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace vlk::dsp
{

// Interpolator by an integer factor P: P coefficient sets (phases) that share
// one mirrored input history, each producing one output per input, in time order.
template <typename Element>
class PolyphaseResamplerT
{
public:
    static std::unique_ptr<PolyphaseResamplerT> create (const double* prototype, unsigned taps, unsigned phases, double gain)
    {
        std::unique_ptr<PolyphaseResamplerT> r (new PolyphaseResamplerT());
        r->build (prototype, taps, phases, gain);
        return r;
    }

    void processMono (double* out, double x) noexcept { process (out, x); }
    // Usable only with Element = StereoSample; as a member of a class template it is compiled only
    // where it is called.
    void processStereo (StereoSample* out, double left, double right) noexcept { process (out, StereoSample { left, right }); }

    // Pushes one input and writes one output per phase into out[0 .. phases - 1].
    void process (Element* out, Element x) noexcept
    {
        history.push (x);
        const Element* w = history.newest();
        const auto phaseCount = static_cast<unsigned> (phases.size());
        for (unsigned k = 0; k < phaseCount; ++k)
        {
            const FirStateT<Element>& p = phases[k];
            // Pure-delay phase: only the middle history sample, scaled by the centre tap.
            if (k == 0 && phaseZeroIsDelay)
            {
                out[0] = centreValue * w[p.coefficientCount / 2];
                continue;
            }
            const double* c = p.coefficients.data();
            Element sum {};
            // A phase shorter than the history reads only its first coefficientCount samples.
            for (std::uint32_t j = 0; j < p.coefficientCount; ++j)
                sum += c[j] * w[j];
            out[k] = sum;
        }
    }

    void reset() noexcept
    {
        history.clearHistory();
        for (auto& p : phases)
            p.clearHistory();
    }

    unsigned getPhaseCount() const noexcept { return static_cast<unsigned> (phases.size()); }
    const FirStateT<Element>& getPhase (unsigned k) const noexcept { return phases[k]; }
    std::uint32_t getHistoryLength() const noexcept { return history.historyLength; }
    bool isPhaseZeroPureDelay() const noexcept { return phaseZeroIsDelay; }
    double getCentreValue() const noexcept { return centreValue; }

private:
    PolyphaseResamplerT() = default;

    void build (const double* prototype, unsigned taps, unsigned phaseCount, double gain)
    {
        // Taps are dealt out round-robin. With taps = 10 and P = 4, base is 2 and extra is 2, so
        // phases 0 and 1 get 3 taps, phases 2 and 3 get 2, and the history is 3 long. Phase 0's
        // third tap is prototype[8], which is dropped when it is exactly 0.
        const unsigned base = taps / phaseCount;
        const unsigned extra = taps % phaseCount;
        const unsigned longest = extra > 0 ? base + 1 : base;
        history.setHistoryLength (longest);

        // A fresh vector replaces any previous phases together with their state.
        phases = std::vector<FirStateT<Element>> (phaseCount);
        for (unsigned i = 0; i < phaseCount; ++i)
        {
            unsigned count = i < extra ? base + 1 : base;
            // An odd-length phase whose last tap is exactly zero loses it.
            if (count % 2 == 1 && prototype[i + (count - 1) * phaseCount] == 0.0)
                --count;
            auto& p = phases[i];
            p.setCoefficientCount (count);
            for (unsigned j = 0; j < count; ++j)
                p.coefficients[j] = gain * prototype[i + j * phaseCount];
        }

        // Phase 0 of a Nyquist-style design is a pure delay: one multiply then serves it.
        phaseZeroIsDelay = false;
        auto& zero = phases[0];
        if (zero.coefficientCount > 0)
        {
            // For an even count this is the upper of the two central taps, for example 1 when the
            // count is 2.
            const std::uint32_t middle = zero.coefficientCount / 2;
            bool pure = true;
            for (std::uint32_t j = 0; j < zero.coefficientCount; ++j)
                if (j != middle && std::abs (zero.coefficients[j]) > 1e-10)
                {
                    pure = false;
                    break;
                }
            if (pure)
            {
                phaseZeroIsDelay = true;
                centreValue = zero.coefficients[middle];
                // Near-zero taps are zeroed so that the stored phase matches what process
                // computes.
                for (std::uint32_t j = 0; j < zero.coefficientCount; ++j)
                    if (std::abs (zero.coefficients[j]) < 1e-10)
                        zero.coefficients[j] = 0.0;
            }
        }
    }

    std::vector<FirStateT<Element>> phases;
    FirStateT<Element> history;
    bool phaseZeroIsDelay = false;
    double centreValue = 0.0;
};

using MonoPolyphaseResampler = PolyphaseResamplerT<double>;
using StereoPolyphaseResampler = PolyphaseResamplerT<StereoSample>;

struct PolyphaseResampler
{
    static std::unique_ptr<StereoPolyphaseResampler> createStereo (const double* prototype, unsigned taps, unsigned phases, double gain)
    {
        return StereoPolyphaseResampler::create (prototype, taps, phases, gain);
    }

    static std::unique_ptr<MonoPolyphaseResampler> createMono (const double* prototype, unsigned taps, unsigned phases, double gain)
    {
        return MonoPolyphaseResampler::create (prototype, taps, phases, gain);
    }

    template <typename Element>
    static void resetOwner (std::unique_ptr<PolyphaseResamplerT<Element>>& owner,
                            std::unique_ptr<PolyphaseResamplerT<Element>> replacement = nullptr)
    {
        // Destroys the previous resampler; with no replacement the owner is left empty.
        owner = std::move (replacement);
    }
};

} // namespace vlk::dsp
