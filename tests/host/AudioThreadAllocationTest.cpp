// The built plug-in's audio path neither allocates nor frees, in either
// format, counted as a validator counts: the allocator is replaced in this
// executable (the loaded plug-in's calls resolve to it), and a call counts
// only while the plug-in's process call runs and the plug-in's own code is on
// the stack, so what JUCE's hosting code around the call does is left out.

#include "host/HostedPlugin.h"
#include "support/HeapAllocationCounter.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <execinfo.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The one place in this executable that replaces the allocator.
VLK_DEFINE_HEAP_ALLOCATION_COUNTER

using namespace vlk::test;

namespace
{
    struct CodeRange
    {
        std::uintptr_t begin, end;
    };

    // Executable segments of the loaded plug-in binary; filled before watching.
    std::vector<CodeRange> pluginCode;

    std::vector<CodeRange> findLoadedCode (const std::string& pathPrefix)
    {
        struct Search
        {
            const std::string& prefix;
            std::vector<CodeRange> found;
        } search { pathPrefix, {} };

        dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* data)
                         {
        auto& s = *static_cast<Search*> (data);
        if (info->dlpi_name == nullptr || std::strncmp (info->dlpi_name, s.prefix.c_str(), s.prefix.size()) != 0)
            return 0;
        for (int i = 0; i < info->dlpi_phnum; ++i)
        {
            const auto& segment = info->dlpi_phdr[i];
            if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0)
            {
                const auto begin = static_cast<std::uintptr_t> (info->dlpi_addr + segment.p_vaddr);
                s.found.push_back ({ begin, begin + segment.p_memsz });
            }
        }
        return 0; },
                         &search);

        return search.found;
    }

    bool pluginCodeOnTheStack() noexcept
    {
        // backtrace itself may allocate the first time: that call is not the plug-in's.
        thread_local bool inside = false;
        if (inside)
            return false;
        inside = true;

        void* frames[64];
        const int n = backtrace (frames, 64);
        bool found = false;
        for (int i = 0; i < n && ! found; ++i)
        {
            const auto address = reinterpret_cast<std::uintptr_t> (frames[i]);
            for (const auto& range : pluginCode)
                found = found || (address >= range.begin && address < range.end);
        }

        inside = false;
        return found;
    }

    struct Count
    {
        long allocations = 0, frees = 0;
    };

    class AudioThreadAllocation : public ::testing::TestWithParam<Format>
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (HeapAllocationCounter::available);
            ASSERT_TRUE (home.redirectsApplicationData());
            plugin = loadBuiltPlugin (GetParam());
            ASSERT_NE (plugin, nullptr);

            pluginCode = findLoadedCode (GetParam() == Format::vst3 ? VLK_BUILT_VST3 : VLK_BUILT_LV2);
            ASSERT_FALSE (pluginCode.empty()) << "the plug-in binary is not among the loaded objects";

            void* warmUp[4];
            backtrace (warmUp, 4);
            HeapAllocationCounter::countOnlyWhen = pluginCodeOnTheStack;
        }

        void TearDown() override
        {
            HeapAllocationCounter::countOnlyWhen = nullptr;
            pluginCode.clear();
        }

        // Every host-visible parameter gets a new value before each block, as
        // automation of all of them would give (switches and choices included).
        void automate (int block)
        {
            const auto& parameters = plugin->getParameters();
            for (int i = 0; i < parameters.size(); ++i)
            {
                const auto position = static_cast<float> (((block + 1) * 37 + i * 11) % 101) / 100.0f;
                parameters[i]->setValue (position);
            }
        }

        Count run (double rate, int blockSize, int warmUpBlocks, int countedBlocks)
        {
            plugin->prepareToPlay (rate, blockSize);
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            juce::Random random (3);
            Count count;

            for (int b = 0; b < warmUpBlocks + countedBlocks; ++b)
            {
                automate (b);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (ch, i, random.nextFloat() - 0.5f);

                if (b < warmUpBlocks)
                {
                    plugin->processBlock (buffer, midi);
                    continue;
                }

                const HeapAllocationCounter::Watch watch;
                plugin->processBlock (buffer, midi);
                count.allocations += watch.allocations();
                count.frees += watch.frees();
            }

            plugin->releaseResources();
            return count;
        }

        TempHome home;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
    };

    std::string formatLabel (const ::testing::TestParamInfo<Format>& info) { return formatName (info.param); }
} // namespace

TEST_P (AudioThreadAllocation, TheCounterSeesThePluginsOwnAllocations)
{
    // Saving the state builds a document inside the plug-in's code: the
    // counter, with its stack filter, must see that.
    juce::MemoryBlock state;
    const HeapAllocationCounter::Watch watch;
    plugin->getStateInformation (state);
    EXPECT_GT (watch.allocations(), 0);
    EXPECT_GT (watch.frees(), 0);
}

TEST_P (AudioThreadAllocation, ProcessCallsNeitherAllocateNorFreeAtAnyRateAndBlockSize)
{
    for (const auto& c : HeapAllocationCounter::deviceSettings)
    {
        SCOPED_TRACE (HeapAllocationCounter::describe (c));
        // Enough counted blocks for every parameter to take many values,
        // the switches and choices each of theirs.
        const auto count = run (c.rate, c.blockSize, 16, 150);
        EXPECT_EQ (count.allocations, 0);
        EXPECT_EQ (count.frees, 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, AudioThreadAllocation, ::testing::Values (Format::vst3, Format::lv2), formatLabel);
