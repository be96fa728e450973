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
    explicit DelayLine (std::size_t length) : channelA (length, 0.0), channelB (length, 0.0) {}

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

    void clear() noexcept
    {
        std::fill (channelA.begin(), channelA.end(), 0.0);
        std::fill (channelB.begin(), channelB.end(), 0.0);
        position = 0;
    }

    std::size_t getLength() const noexcept { return channelA.size(); }

private:
    std::vector<double> channelA, channelB;
    std::uint64_t position = 0;
};

} // namespace vlk::dsp
