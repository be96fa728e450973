/*
 * Checks Parameter's change flags: each flag constant keeps its bit value, testAndClearChanged
 * clears and reports only the bits of its mask, and several threads setting, testing and clearing
 * bits of one parameter at once neither lose a bit nor find one that was never set.
 */
#include "core/parameters/Parameter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    // One bit per thread in the concurrency test; the values checked below show that all six are
    // distinct, so no two threads share a bit.
    const int consumerBits[] = {
        ParameterChanges::PendingDsp,
        ParameterChanges::PendingEditor,
        ParameterChanges::PendingHost,
        ParameterChanges::RangeChanged,
        ParameterChanges::VisibleRangeChanged,
        ParameterChanges::DefaultChanged,
    };
}

// The three pending bits are the low ones and the rest start at 0x10000; the mask 0x7ffff used
// below covers all six.
TEST (ChangeFlags, BitValuesAreTheDocumentedOnes)
{
    EXPECT_EQ (ParameterChanges::PendingDsp, 0x1);
    EXPECT_EQ (ParameterChanges::PendingEditor, 0x2);
    EXPECT_EQ (ParameterChanges::PendingHost, 0x4);
    EXPECT_EQ (ParameterChanges::RangeChanged, 0x10000);
    EXPECT_EQ (ParameterChanges::VisibleRangeChanged, 0x20000);
    EXPECT_EQ (ParameterChanges::DefaultChanged, 0x40000);
}

TEST (ChangeFlags, TestAndClearClearsOnlyTheMaskedBits)
{
    Parameter p ("p", {}, {}, 0, {}, 0.0, 1.0, 0.0, 0);

    p.setChanged (ParameterChanges::PendingDsp | ParameterChanges::PendingHost | ParameterChanges::RangeChanged);
    EXPECT_TRUE (p.isChanged (ParameterChanges::PendingHost));
    EXPECT_FALSE (p.isChanged (ParameterChanges::PendingEditor));

    EXPECT_FALSE (p.testAndClearChanged (ParameterChanges::PendingEditor));
    // True because PendingDsp was set, though PendingEditor was not: any set bit of the mask is
    // enough.
    EXPECT_TRUE (p.testAndClearChanged (ParameterChanges::PendingDsp | ParameterChanges::PendingEditor));
    EXPECT_FALSE (p.isChanged (ParameterChanges::PendingDsp));
    EXPECT_TRUE (p.isChanged (ParameterChanges::PendingHost)); // untouched by the other consumer
    EXPECT_TRUE (p.isChanged (ParameterChanges::RangeChanged));

    EXPECT_TRUE (p.testAndClearChanged (0x7ffff));
    EXPECT_FALSE (p.isChanged (0x7ffff));
}

// Each thread owns one bit and repeatedly raises it and takes it back while
// the others do the same on the same word. A read-modify-write that is not one
// atomic step loses bits: a thread would then find its own bit missing.
TEST (ChangeFlags, ConcurrentSettersAndConsumersLoseNoBit)
{
    Parameter p ("p", {}, {}, 0, {}, 0.0, 1.0, 0.0, 0);
    std::atomic<int> lostBits { 0 };
    std::atomic<int> ghostBits { 0 };
    std::atomic<bool> go { false };
    constexpr int rounds = 200000;

    std::vector<std::thread> threads;

    for (const int bit : consumerBits)
    {
        // bit is captured by value because the loop variable ends with each iteration while the
        // thread runs on.
        threads.emplace_back ([&, bit]
                              {
            while (! go.load())
                std::this_thread::yield();

            for (int i = 0; i < rounds; ++i)
            {
                p.setChanged (bit);

                if (! p.isChanged (bit))
                    ++lostBits;

                if (! p.testAndClearChanged (bit))
                    ++lostBits;

                // This thread has just cleared its bit and no other thread sets it, so finding it
                // set again means another thread's update wrote back an older word.
                if (p.testAndClearChanged (bit))
                    ++ghostBits;
            } });
    }

    go = true;

    for (auto& t : threads)
        t.join();

    EXPECT_EQ (lostBits.load(), 0);
    EXPECT_EQ (ghostBits.load(), 0);
    EXPECT_FALSE (p.isChanged (0x7ffff));
}
