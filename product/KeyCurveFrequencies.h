#pragma once

#include <array>
#include <cmath>

// The frequencies of the key-filter curve points, 10 * 10^(k/40) Hz (10 Hz to
// about 1679 Hz), shared by the processor's curve and the editor's plot. The
// plot tells a new x table from the old one by its address, so everybody uses
// this one table.
inline constexpr int keyCurvePointCount = 90;

inline const std::array<double, keyCurvePointCount> keyCurveFrequencies = []
{
    std::array<double, keyCurvePointCount> table {};

    for (int k = 0; k < keyCurvePointCount; ++k)
        table[(size_t) k] = 10.0 * std::pow (10.0, k / 40.0);

    return table;
}();
