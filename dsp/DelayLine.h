#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace vlk::dsp
{

// Two-channel fixed delay: a pair pushed now comes back out `length` pushes later.
class DelayLine
{
public:
    explicit DelayLine (std::size_t length) :
        channelA (length, 0.0), channelB (length, 0.0) {}

    std::pair<double, double> push (double a, double b) noexcept
    {
        const auto index = static_cast<std::size_t> (position);
        std::pair<double, double> out { channelA[index], channelB[index] };
        channelA[index] = a;
        channelB[index] = b;
        if (++position == channelA.size())
            position = 0;
        return out;
    }

    // count pushes at once: outA/outB receive what each push returns. The
    // outputs may be the inputs themselves (each value is read before its
    // slot is written); a block longer than the line reads back this block's
    // own earlier inputs, as single pushes would.
    void pushBlock (const double* a, const double* b, double* outA, double* outB, std::size_t count) noexcept
    {
        // A short block's few pushes one at a time: the block loop's set-up costs more.
        if (count < 4)
        {
            for (std::size_t i = 0; i < count; ++i)
            {
                const auto out = push (a[i], b[i]);
                outA[i] = out.first;
                outB[i] = out.second;
            }
            return;
        }
        double* ringA = channelA.data();
        double* ringB = channelB.data();
        const std::size_t length = channelA.size();
        auto index = static_cast<std::size_t> (position);
        while (count > 0)
        {
            const std::size_t chunk = std::min (count, length - index);
            for (std::size_t i = 0; i < chunk; ++i)
            {
                const double oldA = ringA[index + i], oldB = ringB[index + i];
                ringA[index + i] = a[i];
                ringB[index + i] = b[i];
                outA[i] = oldA;
                outB[i] = oldB;
            }
            index += chunk;
            if (index == length)
                index = 0;
            a += chunk;
            b += chunk;
            outA += chunk;
            outB += chunk;
            count -= chunk;
        }
        position = index;
    }

    void clear() noexcept
    {
        std::fill (channelA.begin(), channelA.end(), 0.0);
        std::fill (channelB.begin(), channelB.end(), 0.0);
        position = 0;
    }

    std::size_t getLength() const noexcept { return channelA.size(); }

    // The k-th oldest stored pair (k = 0 comes out at the next push).
    std::pair<double, double> oldest (std::size_t k) const noexcept
    {
        const auto index = (static_cast<std::size_t> (position) + k) % channelA.size();
        return { channelA[index], channelB[index] };
    }

    // Replaces every stored pair (a, b) by fn (a, b), keeping the timing.
    template <typename Fn>
    void transform (Fn&& fn) noexcept
    {
        for (std::size_t i = 0; i < channelA.size(); ++i)
        {
            const auto pair = fn (channelA[i], channelB[i]);
            channelA[i] = pair.first;
            channelB[i] = pair.second;
        }
    }

private:
    std::vector<double> channelA, channelB;
    std::uint64_t position = 0;
};

} // namespace vlk::dsp
