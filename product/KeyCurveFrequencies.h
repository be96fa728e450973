#pragma once

#include <array>
#include <cmath>

// The frequencies of the key-filter curve points: 10 * 10^(k/40) Hz for
// k = 0..89, 10 Hz to about 1679 Hz. The processor evaluates its curve there
// and the editor's plot draws that curve over the same table; the plot tells
// a new x table from the old one by its address, so everybody shares this one.
inline constexpr int keyCurvePointCount = 90;

inline const std::array<double, keyCurvePointCount> keyCurveFrequencies = []
{
    std::array<double, keyCurvePointCount> table {};

    for (int k = 0; k < keyCurvePointCount; ++k)
        table[(size_t) k] = 10.0 * std::pow (10.0, k / 40.0);

    return table;
}();
