#include "core/processor/HostNews.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
    // Records when and on which thread the host is asked to read every value
    // again, and what the blocks tell.
    struct Teller : HostNews::Teller
    {
        bool tellChangedValuesWithTheBlock() noexcept override
        {
            ++blockTells;
            return ! listenersBusy;
        }

        void askHostToReadEveryValue() override
        {
            ++asked;
            askedOn = juce::Thread::getCurrentThreadId();
            askedInsideTheCall = askedInsideTheCall || hostInside;
        }

        bool audioRuns() const noexcept override
        {
            ++looks;
            return running;
        }
        bool hostReadsAgainInsideItsCall() const noexcept override { return insideTheCall; }

        bool insideTheCall = false;
        std::atomic<bool> running { false }, listenersBusy { false }, hostInside { false }, askedInsideTheCall { false };
        std::atomic<int> asked { 0 }, blockTells { 0 };
        std::atomic<juce::Thread::ThreadID> askedOn { nullptr };
        // How often the loop looked whether audio runs (it does before it asks).
        mutable std::atomic<int> looks { 0 };
    };

    bool pumpUntil (const std::function<bool()>& done)
    {
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        while (! done() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return done();
    }

    // Every message posted so far handled: what the loop would ask, it has.
    void drainLoop() { UiTestWindow::pump (0); }

    // The loop has looked twice more whether a block told the values (its own
    // look and one of its timer's) or has asked: where it must not ask yet, it
    // would have by then.
    bool loopLookedTwiceOrAsked (const Teller& teller)
    {
        const auto from = teller.looks.load();
        return pumpUntil ([&] { return teller.looks >= from + 2 || teller.asked > 0; });
    }
}

// Who asks the host to read every value again, and when: a host that may be
// asked from inside its call is asked there, on its own thread, wherever the
// message loop runs; one that may not (Ardour) only by its own loop after the
// call, and where its thread is not the message thread never (the request
// would come from JUCE's thread). Every one hears the values from the block.
TEST (HostNews, TheHostIsAskedOnItsOwnThreadInsideOrAfterItsCall)
{
    juce::MessageManager::getInstance(); // the loop is this thread

    struct Case
    {
        const char* name;
        bool insideTheCall;
        bool onTheMessageThread;
        bool askedInside;
        bool askedByTheLoop;
    };
    const Case cases[] = {
        { "inside, the host's thread the message thread", true, true, true, false },
        { "inside, the host's thread another one", true, false, true, false },
        { "after the call, the host's thread the message thread", false, true, false, true },
        { "after the call, the host's thread another one: never", false, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Teller teller;
        teller.insideTheCall = c.insideTheCall;
        HostNews news (teller);
        juce::Thread::ThreadID hostThread = nullptr;

        const auto hostCall = [&]
        {
            hostThread = juce::Thread::getCurrentThreadId();
            teller.hostInside = true;
            news.valuesChanged();
            teller.hostInside = false;
        };

        if (c.onTheMessageThread)
            hostCall();
        else
            std::thread (hostCall).join();

        EXPECT_EQ (teller.asked.load(), c.askedInside ? 1 : 0);
        EXPECT_EQ (teller.askedInsideTheCall.load(), c.askedInside);

        drainLoop();
        EXPECT_EQ (teller.asked.load(), c.askedInside || c.askedByTheLoop ? 1 : 0);

        if (teller.asked > 0)
        {
            EXPECT_EQ (teller.askedOn.load(), hostThread);
        }

        news.blockEnds();
        EXPECT_EQ (teller.blockTells.load(), 1);
        news.blockEnds();
        EXPECT_EQ (teller.blockTells.load(), 1) << "told twice";
    }
}

// While audio runs, the loop asks a host that is asked after its call only
// once a block has told the values (Ardour takes what a block tells anew for
// the user's change), and still asks when blocks stop; a block that could
// not tell every value tells again with the next one.
TEST (HostNews, TheLoopAsksOnceABlockHasToldTheValues)
{
    juce::MessageManager::getInstance();

    {
        SCOPED_TRACE ("a block tells");
        Teller teller;
        teller.running = true;
        HostNews news (teller);
        news.valuesChanged();
        ASSERT_TRUE (loopLookedTwiceOrAsked (teller));
        EXPECT_EQ (teller.asked.load(), 0) << "asked before the block told";

        teller.listenersBusy = true;
        news.blockEnds();
        teller.listenersBusy = false;
        ASSERT_TRUE (loopLookedTwiceOrAsked (teller));
        EXPECT_EQ (teller.asked.load(), 0) << "asked before every value was told";

        news.blockEnds();
        EXPECT_EQ (teller.blockTells.load(), 2);
        EXPECT_TRUE (pumpUntil ([&] { return teller.asked.load() == 1; }));
    }

    {
        SCOPED_TRACE ("audio stops");
        Teller teller;
        teller.running = true;
        HostNews news (teller);
        news.valuesChanged();
        ASSERT_TRUE (pumpUntil ([&] { return teller.looks > 0; })) << "the loop never began to wait for a block";
        teller.running = false;
        news.audioStopped();
        EXPECT_TRUE (pumpUntil ([&] { return teller.asked.load() == 1; }));
    }
}
