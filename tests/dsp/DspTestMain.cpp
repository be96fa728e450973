#include "dsp/SimdTargets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace
{
    // Runs the whole suite once per instruction set this machine offers, so a
    // fault in one target's kernels is not hidden by the target the CPU prefers.
    class EveryTarget : public ::testing::Environment
    {
    public:
        explicit EveryTarget (std::vector<vlk::dsp::simd::Target> t) :
            targets (std::move (t)) {}

        void SetUp() override
        {
            const auto& target = targets[next++ % targets.size()];
            vlk::dsp::simd::restrictToTarget (target.bits);
            std::printf ("[ TARGET   ] %s\n", vlk::dsp::simd::activeTargetName());
        }

        void TearDown() override { vlk::dsp::simd::restrictToTarget (0); }

    private:
        std::vector<vlk::dsp::simd::Target> targets;
        std::size_t next = 0;
    };
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (! GTEST_FLAG_GET (list_tests))
    {
        auto targets = vlk::dsp::simd::availableTargets();
        GTEST_FLAG_SET (repeat, static_cast<int> (targets.size()));
        GTEST_FLAG_SET (recreate_environments_when_repeating, true);
        ::testing::AddGlobalTestEnvironment (new EveryTarget (std::move (targets)));
    }
    return RUN_ALL_TESTS();
}
