#pragma once

#include <cstdint>

// Numbers for the names of files and for ids, safe to draw on any thread at
// once. juce::Random::getSystemRandom() is one generator shared by every
// thread without a guard: two threads drawing together race on its seed and
// can both get the same number.
//
// A process-wide atomic counter mixed with a seed drawn once per process: no
// two calls in one process ever return the same number, and another
// process's are as unlikely to match as random ones.
std::uint64_t nextUniqueNumber() noexcept;
