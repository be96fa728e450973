#include "core/parameters/UniqueNumber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

// Threads drawing at the same moment (a save thread naming its temporary
// while another instance links a new preset) never get one number, as two
// draws from JUCE's shared system Random could.
TEST (UniqueNumberConcurrency, ThreadsDrawingAtOnceNeverGetOneNumber)
{
    constexpr int threads = 4;
    constexpr int draws = 20000;
    std::vector<std::vector<std::uint64_t>> drawn ((size_t) threads);
    std::atomic<int> ready { 0 };
    std::vector<std::thread> workers;

    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back ([&, t]
                              {
                                  auto& mine = drawn[(size_t) t];
                                  mine.reserve ((size_t) draws);
                                  // All start together, so that the draws overlap.
                                  ++ready;
                                  while (ready.load() < threads)
                                      std::this_thread::yield();

                                  for (int i = 0; i < draws; ++i)
                                      mine.push_back (nextUniqueNumber());
                              });
    }

    for (auto& w : workers)
        w.join();

    std::vector<std::uint64_t> all;
    for (const auto& mine : drawn)
        all.insert (all.end(), mine.begin(), mine.end());

    std::sort (all.begin(), all.end());
    EXPECT_EQ (std::adjacent_find (all.begin(), all.end()), all.end()) << "a number was drawn twice";

    // Mixed, not a bare count: temporary files are named from the high half,
    // which a count would leave zero in every draw.
    EXPECT_GT (std::count_if (all.begin(), all.end(), [] (std::uint64_t n) { return (n >> 32) != 0; }), (long) all.size() / 2);
}
