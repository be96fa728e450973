/*
 * Holds one FIR filter's double coefficients and a mirrored history of double or stereo samples,
 * with stereo arithmetic so one filter loop serves both types. Call setHistoryLength before push.
 * Each push moves the write position down one slot, and newest() returns the contiguous window
 * that starts at the latest value.
 */
#pragma once

#include "AlignedBuffer.h"

#include <cstdint>

namespace vlk::dsp
{

struct StereoSample
{
    double left = 0.0;
    double right = 0.0;
};

inline StereoSample operator* (double c, StereoSample s) noexcept { return { c * s.left, c * s.right }; }
inline StereoSample& operator+= (StereoSample& a, StereoSample b) noexcept
{
    a.left += b.left;
    a.right += b.right;
    return a;
}

// One FIR's coefficients plus a mirrored history: every value is stored at
// its position and again `length` elements later, so the newest `length`
// values always form one contiguous window and the inner loops never wrap.
template <typename Element>
struct FirStateT
{
    // window() begins this many elements into the allocation, which leaves slack before the
    // window.
    static constexpr std::uint32_t spareElements = 32;

    AlignedBuffer<double> coefficients;
    std::uint32_t coefficientCount = 0;

    AlignedBuffer<Element> history;
    std::uint32_t historyLength = 0;
    std::uint32_t writePosition = 0;

    void setCoefficientCount (std::uint32_t count)
    {
        coefficients.allocate (count);
        coefficientCount = count;
    }

    void setHistoryLength (std::uint32_t length)
    {
        // Length 4 gives 32 + 2 * 4 = 40 elements, and a length of zero allocates nothing. The
        // first push lands at index length - 1.
        history.allocate (length == 0 ? 0 : spareElements + 2 * static_cast<std::size_t> (length));
        historyLength = length;
        writePosition = length;
    }

    Element* window() noexcept { return history.data() + spareElements; }
    const Element* window() const noexcept { return history.data() + spareElements; }

    void push (Element value) noexcept
    {
        Element* w = window();
        // With length 4, pushes fill w[3], w[2], w[1] and w[0]. The next push copies w[0..3] into
        // w[4..7], then writes w[3], so w[3..6] runs from newest to oldest.
        if (writePosition == 0)
        {
            for (std::uint32_t i = 0; i < historyLength; ++i)
                w[historyLength + i] = w[i];
            writePosition = historyLength;
        }
        --writePosition;
        w[writePosition] = value;
    }

    // The window starting at the newest value.
    const Element* newest() const noexcept { return window() + writePosition; }

    void clearHistory() noexcept
    {
        if (historyLength == 0)
            return;
        history.clear();
        // The next push starts again from the top of the window.
        writePosition = historyLength;
    }

    void assign (const FirStateT& other)
    {
        if (this == &other)
            return;
        if (coefficientCount != other.coefficientCount)
            setCoefficientCount (other.coefficientCount);
        for (std::uint32_t i = 0; i < coefficientCount; ++i)
            coefficients[i] = other.coefficients[i];
        // Only the history length is matched here; the other state's stored samples are not
        // copied.
        if (historyLength != other.historyLength)
            setHistoryLength (other.historyLength);
    }
};

using FirState = FirStateT<double>;
using StereoFirState = FirStateT<StereoSample>;

} // namespace vlk::dsp
