#include "core/processor/HostNews.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
    // Tells three values one at a time as the processor does. In its first
    // pass, before the second value, a host call begins on the host's thread
    // and stays inside until the test lets it return.
    struct Teller : HostNews::Teller
    {
        bool tellChangedValuesWithTheBlock() noexcept override { return true; }
        void askHostToReadEveryValue() override {}
        bool audioRuns() const noexcept override { return false; }
        bool hostTakesEditsForUsersChanges() const noexcept override { return false; }

        void tellEveryValueAsAnEdit() override
        {
            const bool first = passes++ == 0;

            for (int value = 0; value < 3; ++value)
            {
                if (first && value == 1)
                {
                    callWanted = true;
                    while (! hostInside)
                        std::this_thread::yield();
                }

                if (! news->beginTellingOne())
                {
                    news->tellRestLater();
                    return;
                }

                toldWhileInside = toldWhileInside || hostInside;
                ++told;
                news->endTellingOne();
            }
        }

        HostNews* news = nullptr;
        std::atomic<int> passes { 0 }, told { 0 };
        std::atomic<bool> callWanted { false }, hostInside { false }, leave { false }, toldWhileInside { false };
    };

    bool pumpUntil (const std::function<bool()>& done)
    {
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        while (! done() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return done();
    }
}

// From JUCE's own message thread the loop tells a host call's news as edits
// while the host's thread goes on: a host call that begins meanwhile stops it
// before the next value (one read during the call could be from before it),
// and once that call has ended every value is told again.
TEST (HostNews, TheLoopTellsNothingWhileAHostCallIsInsideAndEverythingAfterIt)
{
    juce::MessageManager::getInstance(); // the loop is this thread
    Teller teller;
    HostNews news (teller);
    teller.news = &news;

    std::thread host ([&]
                      {
                          {
                              const HostNews::Call call (news, HostNews::CallKind::plain);
                              news.valuesChanged();
                          }

                          while (! teller.callWanted)
                              std::this_thread::yield();

                          const HostNews::Call call (news, HostNews::CallKind::plain);
                          teller.hostInside = true;
                          while (! teller.leave)
                              std::this_thread::yield();
                          teller.hostInside = false;
                      });

    EXPECT_TRUE (pumpUntil ([&] { return teller.hostInside.load(); }));
    EXPECT_EQ (teller.told.load(), 1);

    teller.leave = true;
    host.join();

    EXPECT_TRUE (pumpUntil ([&] { return teller.told.load() == 4; })) << teller.told.load();
    EXPECT_EQ (teller.passes.load(), 2);
    EXPECT_FALSE (teller.toldWhileInside.load());
}
