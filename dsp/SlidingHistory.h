#pragma once

#include <algorithm>
#include <array>

namespace vlk::dsp
{

// A block filter's history as a window sliding along a longer line: after
// each block the window moves on by the block's length instead of moving
// its `live` values back, and only when the line runs out (once every
// `slack` frames or more) are they copied to its start. A block of one
// frame would otherwise move the whole history for every frame.
template <class T, unsigned live, unsigned maxBlock, unsigned slack = 256>
class SlidingHistory
{
public:
    static_assert (slack >= live, "the copy back must not overlap");

    // The oldest live value; a block of up to maxBlock frames (and one
    // more value) may follow the live ones.
    T* begin() noexcept { return line.data() + start; }
    const T* begin() const noexcept { return line.data() + start; }

    void advance (unsigned count) noexcept
    {
        start += count;
        if (start > slack)
        {
            std::copy (line.data() + start, line.data() + start + live, line.data());
            start = 0;
        }
    }

    void clear() noexcept
    {
        line.fill (T {});
        start = 0;
    }

private:
    alignas (64) std::array<T, live + maxBlock + 1 + slack> line {};
    unsigned start = 0;
};

} // namespace vlk::dsp
