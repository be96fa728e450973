#include "ProcessorTestSupport.h"

// The one place in this executable that replaces the allocator.
VLK_DEFINE_HEAP_ALLOCATION_COUNTER

using namespace ProcessorTest;

namespace
{
    using AudioPathAllocationTest = ProcessorFixture;
}

TEST_F (AudioPathAllocationTest, TheCounterSeesAllocationsAndFrees)
{
    if (! HeapAllocationCounter::available)
        GTEST_SKIP() << "a sanitizer owns the allocator in this build";

    const HeapAllocationCounter::Watch watch;
    {
        juce::AudioBuffer<float> buffer (2, 64); // JUCE's HeapBlock: malloc and free
        std::vector<int> v (10);                 // operator new and delete
    }
    EXPECT_GE (watch.allocations(), 2);
    EXPECT_GE (watch.frees(), 2);
}

TEST_F (AudioPathAllocationTest, TheAudioPathNeitherAllocatesNorFrees)
{
    TestProcessor p;
    prepare (p, 48000.0, 64);
    p.markAllPending();

    // Host-sized buffers are the host's: made before the watch starts.
    juce::AudioBuffer<float> longBlock (2, 1000), shortBlock (2, 7), emptyBlock (2, 0), monoBlock (1, 64);
    juce::AudioBuffer<double> doubleBlock (2, 300);
    longBlock.clear();
    shortBlock.clear();
    monoBlock.clear();
    doubleBlock.clear();
    juce::MidiBuffer midi;

    const float newGain = p.param (gain).valueToNormalised (2.0);
    long allocations = 0, frees = 0;

    {
        const HeapAllocationCounter::Watch watch;
        const juce::ScopedLock sl (p.getCallbackLock());

        p.processBlock (longBlock, midi);              // cut into 64-sample pieces
        p.getHostParameter (gain)->setValue (newGain); // host automation on the audio thread
        p.processBlock (shortBlock, midi);
        p.processBlock (emptyBlock, midi);
        p.processBlock (monoBlock, midi); // fewer channels than the layout
        p.processBlockBypassed (longBlock, midi);
        p.processBlock (doubleBlock, midi);
        p.processBlockBypassed (doubleBlock, midi);

        for (int i = 0; i < 100; ++i)
            p.processBlockUpdate(); // round robin over every parameter

        allocations = watch.allocations();
        frees = watch.frees();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    EXPECT_NEAR (p.currentGain, 2.0, 1e-6);
    EXPECT_FALSE (p.delivered.empty());
}
