/*
 * Tests how the SIMD target is chosen. UnrestrictedTargets lifts the one-target restriction for a
 * test, lists the available targets, and on destruction restores the target that was active,
 * matched by name. The tests compare that list with the kernel's CPU flags. They also check that
 * the portable fallback comes last and the first entry is active, and that restricting to each
 * target makes it the active one.
 */
#include "dsp/SimdTargets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace vlk::dsp;

namespace
{
    // The suite runs under a one-target restriction; these tests look at the
    // unrestricted choice and put the restriction back afterwards.
    class UnrestrictedTargets
    {
    public:
        // The active name is read before restrictToTarget(0) lifts the restriction, since lifting
        // it can change the active target.
        UnrestrictedTargets() :
            active (simd::activeTargetName())
        {
            simd::restrictToTarget (0);
            all = simd::availableTargets();
        }

        ~UnrestrictedTargets()
        {
            // If no target matches the saved name, no restriction is put back.
            for (const auto& t : all)
                if (active == t.name)
                    simd::restrictToTarget (t.bits);
        }

        std::vector<simd::Target> all;

    private:
        std::string active;
    };

    // The kernel's own view of the CPU, which also drops the AVX families when
    // the operating system does not save their registers.
    std::set<std::string> kernelCpuFlags()
    {
        std::ifstream in ("/proc/cpuinfo");
        for (std::string line; std::getline (in, line);)
        {
            // rfind from position 0 matches only lines that start with flags; the first such line
            // is the one parsed.
            if (line.rfind ("flags", 0) != 0)
                continue;
            std::istringstream words (line.substr (line.find (':') + 1));
            std::set<std::string> flags;
            for (std::string w; words >> w;)
                flags.insert (w);
            return flags;
        }
        // An empty set makes the x86 test skip rather than fail.
        return {};
    }

    bool contains (const std::vector<simd::Target>& targets, const std::string& name)
    {
        for (const auto& t : targets)
            if (name == t.name)
                return true;
        return false;
    }
} // namespace

#if defined(__x86_64__) || defined(__i386__)
TEST (SimdTargets, OfferedExactlyWhenTheCpuHasEveryFeatureTheKernelsUse)
{
    const auto flags = kernelCpuFlags();
    if (flags.empty())
        GTEST_SKIP() << "no CPU flags in /proc/cpuinfo";

    const std::vector<std::string> sse4 = { "ssse3", "sse4_1", "sse4_2", "pclmulqdq", "aes" };
    std::vector<std::string> avx2 = sse4;
    avx2.insert (avx2.end(), { "avx", "avx2", "bmi1", "bmi2", "fma", "f16c" });
    std::vector<std::string> avx3 = avx2;
    // Each target's needs include all of those of the target below it.
    avx3.insert (avx3.end(), { "avx512f", "avx512vl", "avx512dq", "avx512bw" });

    struct Case
    {
        const char* target;
        std::vector<std::string> needs;
    };
    const Case cases[] = { { "SSE4", sse4 }, { "AVX2", avx2 }, { "AVX3", avx3 } };

    UnrestrictedTargets targets;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target);
        bool cpuHasAll = true;
        for (const auto& f : c.needs)
            cpuHasAll = cpuHasAll && flags.count (f) != 0;
        // A target must be offered exactly when the CPU has every flag it needs.
        EXPECT_EQ (contains (targets.all, c.target), cpuHasAll);
    }
}
#endif

TEST (SimdTargets, PortableFallbackIsAlwaysOfferedLastAndTheBestIsActive)
{
    UnrestrictedTargets targets;
    ASSERT_FALSE (targets.all.empty());
    // Which portable form is compiled depends on the compiler.
    const std::string fallback = targets.all.back().name;
    EXPECT_TRUE (fallback == "SCALAR" || fallback == "EMU128") << fallback;
    EXPECT_STREQ (simd::activeTargetName(), targets.all.front().name);
}

TEST (SimdTargets, RestrictingSwitchesTheActiveTarget)
{
    UnrestrictedTargets targets;
    for (const auto& t : targets.all)
    {
        SCOPED_TRACE (t.name);
        simd::restrictToTarget (t.bits);
        EXPECT_STREQ (simd::activeTargetName(), t.name);
    }
}
