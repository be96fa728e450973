#pragma once

#include <cstdint>
#include <vector>

namespace vlk::dsp::simd
{

// The vector kernels exist once per instruction set; the best one the CPU
// offers is picked at the first call. Tests and benchmarks narrow the choice
// to run every instruction set the machine has.
struct Target
{
    std::int64_t bits;
    const char* name;
};

// Compiled-in targets this CPU can run, best first. Allocates: never call it
// on the audio thread.
std::vector<Target> availableTargets();

// Restricts dispatch to one target (its bits); 0 returns to the best one.
void restrictToTarget (std::int64_t bits);

// The instruction set the kernels run on now.
const char* activeTargetName();

} // namespace vlk::dsp::simd
