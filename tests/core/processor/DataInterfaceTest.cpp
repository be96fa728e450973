#include "ProcessorTestSupport.h"

#include <chrono>
#include <deque>
#include <random>

using namespace ProcessorTest;

namespace
{
    using Clock = std::chrono::steady_clock;

    long long elapsedMs (Clock::time_point since)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - since).count();
    }

    // The hand-over limit the client may wait in all.
    constexpr long long handOverLimitMs = DataInterface::serveStartTimeoutMs + DataInterface::serveEndTimeoutMs;

    // A hand-over clock that moves one millisecond each time the client looks
    // at it: the client's waits are counted in its own looks, which a busy
    // machine cannot stretch. The client looks at least once per real
    // millisecond it waits, so it never waits less than with the real clock.
    struct SteppingClock
    {
        std::atomic<juce::uint32> now { 100000 };

        std::function<juce::uint32()> reader()
        {
            return [this]
            { return now.fetch_add (1); };
        }
        long long elapsedSince (juce::uint32 start) const { return (long long) (now.load() - start); }
    };

    // Returning in time costs the client at most a few looks past the deadline.
    constexpr long long lookSlack = 5;

    const std::vector<int> numericIds { 0, 1, 2, 3, 4, 6 };

    int servedCount (TestProcessor& p, int id) { return p.served[(size_t) id].load(); }

    class DataInterfaceTest : public ProcessorFixture
    {
    protected:
        void SetUp() override
        {
            ProcessorFixture::SetUp();
            processor = std::make_unique<TestProcessor>();
            prepare (*processor, 44100.0, 512);
        }

        void TearDown() override
        {
            processor.reset();
            ProcessorFixture::TearDown();
        }

        std::unique_ptr<TestProcessor> processor;
    };
}

TEST_F (DataInterfaceTest, NothingRequestedTouchesNoLock)
{
    auto& p = *processor;
    const LockHolder audio (p.getCallbackLock());
    SteppingClock clock;
    p.handOverClock = clock.reader();

    const auto start = clock.now.load();
    p.receiveReplies();
    EXPECT_EQ (clock.elapsedSince (start), 0) << "the client waited for nothing";
    p.handOverClock = nullptr;

    for (int id = 0; id < VelkorinAudioProcessor::numDisplayValueIds; ++id)
        EXPECT_EQ (servedCount (p, id), 0);
}

TEST_F (DataInterfaceTest, AFreeLockIsServedOnTheCallingThread)
{
    auto& p = *processor;

    for (int id : numericIds)
        p.requestValue (id);

    p.receiveReplies();

    for (int id : numericIds)
    {
        SCOPED_TRACE (id);
        juce::var value;
        ASSERT_TRUE (p.takeValue (id, value));
        EXPECT_EQ ((int) value, id * 10 + 1);
    }

    EXPECT_EQ (p.servingThreadIsAudio.load(), 0);

    // Each request is served once: asking nothing new serves nothing new.
    p.receiveReplies();

    for (int id : numericIds)
        EXPECT_EQ (servedCount (p, id), 1);

    // Ids outside the channel are ignored.
    p.requestValue (-1);
    p.requestValue (VelkorinAudioProcessor::numDisplayValueIds);
    juce::var value;
    EXPECT_FALSE (p.takeValue (VelkorinAudioProcessor::numDisplayValueIds, value));
}

TEST_F (DataInterfaceTest, AVoidAnswerConsumesTheRequestAndKeepsTheSlotStale)
{
    auto& p = *processor;
    juce::var value;

    p.valueFive = 42;
    p.requestValue (5);
    p.receiveReplies();
    ASSERT_TRUE (p.takeValue (5, value));
    EXPECT_EQ ((int) value, 42);

    p.valueFive = juce::var();
    p.requestValue (5);
    p.receiveReplies();
    EXPECT_FALSE (p.isValueFresh (5));
    EXPECT_FALSE (p.takeValue (5, value));
    EXPECT_EQ (servedCount (p, 5), 2);

    p.valueFive = 43;
    p.requestValue (5);
    p.receiveReplies();
    ASSERT_TRUE (p.takeValue (5, value));
    EXPECT_EQ ((int) value, 43);
}

TEST_F (DataInterfaceTest, WhileAudioRendersTheAudioThreadServesWithinTheHandOverLimits)
{
    auto& p = *processor;

    // Hand-over time is the audio thread's own: samples rendered. A starved
    // audio thread then stops the client's clock too, and the limits measure
    // how many steps the audio thread took to serve, not how long the machine
    // kept it from running. The client's first look is right after its request
    // became visible to the audio thread.
    std::atomic<juce::int64> firstLook { -1 };
    p.handOverClock = [&p, &firstLook]
    {
        const auto rendered = p.samplesRendered.load();
        juce::int64 none = -1;
        firstLook.compare_exchange_strong (none, rendered);
        return (juce::uint32) (rendered * 1000 / 44100);
    };

    RenderingThread audio (p, 512, true); // the client can never take the lock

    for (int round = 1; round <= 30; ++round)
    {
        SCOPED_TRACE (round);

        for (int id : numericIds)
            p.requestValue (id);

        firstLook = -1;
        p.receiveReplies();

        // Served at a 32-sample step after the request, within the start limit.
        ASSERT_GE (firstLook.load(), 0);
        const auto serveDelayMs = (p.servedAtSample.load() - firstLook.load()) * 1000 / 44100;
        EXPECT_LT (serveDelayMs, DataInterface::serveStartTimeoutMs);

        for (int id : numericIds)
        {
            juce::var value;
            ASSERT_TRUE (p.takeValue (id, value)) << id;
            EXPECT_EQ ((int) value, id * 10 + round);
        }
    }

    audio.stop();
    p.handOverClock = nullptr;
    EXPECT_EQ (p.servingThreadIsAudio.load(), 30 * (int) numericIds.size());
    EXPECT_EQ (audio.allocations(), 0);
    EXPECT_EQ (audio.frees(), 0);
}

TEST_F (DataInterfaceTest, AStalledAudioThreadNeverHoldsTheClientBeyondTheLimits)
{
    auto& p = *processor;
    p.requestValue (0);

    {
        // Holds the lock and never serves, like an audio thread stuck in a block.
        const LockHolder stuck (p.getCallbackLock());
        SteppingClock clock;
        p.handOverClock = clock.reader();

        const auto start = clock.now.load();
        const auto wallStart = Clock::now();
        p.receiveReplies();
        const auto waited = clock.elapsedSince (start);
        p.handOverClock = nullptr;

        EXPECT_GE (waited, handOverLimitMs);
        EXPECT_LE (waited, handOverLimitMs + lookSlack);
        // A lower bound no busy machine can break: the client never gave up early.
        EXPECT_GE (elapsedMs (wallStart), handOverLimitMs - 20);
        // Not served, and still asked for: nothing was taken half-way.
        EXPECT_FALSE (p.isValueFresh (0));
        EXPECT_EQ (servedCount (p, 0), 0);
    }

    p.receiveReplies();
    juce::var value;
    ASSERT_TRUE (p.takeValue (0, value));
    EXPECT_EQ ((int) value, 1);
}

TEST_F (DataInterfaceTest, NoServeEverLandsAfterTheClientHasReturned)
{
    // An audio thread whose blocks take 0 to 25 ms, so hand-overs are served
    // in time, served late or withdrawn, in random order.
    auto& p = *processor;
    std::atomic<bool> stop { false };
    SteppingClock clock;
    p.handOverClock = clock.reader();

    std::thread audio ([&]
                       {
        std::mt19937 random (1234);
        std::uniform_int_distribution<int> blockMs (0, 25);

        while (! stop)
        {
            {
                const juce::ScopedLock sl (p.getCallbackLock());
                juce::Thread::sleep (blockMs (random));
                p.serveRequestsIfWaiting();
            }

            juce::Thread::sleep (2);
        } });

    const std::vector<int> ids { 0, 1, 2, 3 };
    std::vector<int> countsAfterReturn (ids.size(), 0);

    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE (round);

        for (size_t k = 0; k < ids.size(); ++k)
        {
            // Nobody may have served anything since the last receiveReplies returned.
            EXPECT_EQ (servedCount (p, ids[k]), countsAfterReturn[k]);
            p.requestValue (ids[k]);
        }

        const auto start = clock.now.load();
        p.receiveReplies();
        EXPECT_LE (clock.elapsedSince (start), handOverLimitMs + lookSlack);

        for (size_t k = 0; k < ids.size(); ++k)
        {
            const int count = servedCount (p, ids[k]);
            juce::var value;

            // Either served completely (fresh, with the value of this serve) or
            // not at all (still pending for the next round).
            if (count != countsAfterReturn[k])
            {
                ASSERT_TRUE (p.takeValue (ids[k], value));
                EXPECT_EQ ((int) value, ids[k] * 10 + count);
            }
            else
            {
                EXPECT_FALSE (p.isValueFresh (ids[k]));
            }

            countsAfterReturn[k] = count;
        }
    }

    stop = true;
    audio.join();
    p.handOverClock = nullptr;
}

TEST_F (DataInterfaceTest, ControlsLandUnderTheCallbackLock)
{
    auto& p = *processor;

    EXPECT_TRUE (p.sendControl (0, "curve"));
    EXPECT_EQ (p.lastControlId.load(), 0);
    EXPECT_EQ (p.lastControlValue.toString(), "curve");
    EXPECT_TRUE (p.controlUnderLock.load());

    // Audio stuck in a block: the control is refused once the limits pass.
    p.lastControlId = -1;
    const LockHolder stuck (p.getCallbackLock());
    SteppingClock clock;
    p.handOverClock = clock.reader();
    const auto start = clock.now.load();
    EXPECT_FALSE (p.sendControl (3, 1));
    EXPECT_GE (clock.elapsedSince (start), handOverLimitMs);
    EXPECT_LE (clock.elapsedSince (start), handOverLimitMs + lookSlack);
    p.handOverClock = nullptr;
    EXPECT_EQ (p.lastControlId.load(), -1);
}

TEST_F (DataInterfaceTest, HandleMessageServesRequestsAndControls)
{
    auto& p = *processor;
    const auto array = [] (std::initializer_list<juce::var> items)
    {
        juce::var a;
        a.resize (0);

        for (const auto& item : items)
            a.append (item);

        return a;
    };

    struct Case
    {
        const char* name;
        int messageId;
        juce::var message;
        bool handled;
        int idAfter;
        juce::var messageAfter; // void also for "untouched" cases; compared below
    };

    const std::vector<Case> cases {
        { "request with a text in it", DataInterface::requestMessage, array ({ 4, "text", 5 }), true,
          DataInterface::replyMessage, array ({ 4, 41, 5, juce::var() }) },
        { "control", DataInterface::controlMessage, array ({ 2, "go" }), true, 0, juce::var() },
        { "control of three elements", DataInterface::controlMessage, array ({ 2, "go", 3 }), false,
          DataInterface::controlMessage, array ({ 2, "go", 3 }) },
        { "control whose id is a text", DataInterface::controlMessage, array ({ "2", "go" }), false,
          DataInterface::controlMessage, array ({ "2", "go" }) },
        { "request that is no array", DataInterface::requestMessage, 4, false, DataInterface::requestMessage, 4 },
        { "unknown message", 0x12345678, array ({ 1 }), false, 0x12345678, array ({ 1 }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int id = c.messageId;
        juce::var message = c.message;

        EXPECT_EQ (p.handleMessage (id, message), c.handled);
        EXPECT_EQ (id, c.idAfter);
        EXPECT_TRUE (message.equalsWithSameType (c.messageAfter))
            << juce::JSON::toString (message, true) << " vs " << juce::JSON::toString (c.messageAfter, true);
    }

    EXPECT_EQ (p.lastControlId.load(), 2);
    EXPECT_EQ (p.lastControlValue.toString(), "go");
}

namespace
{
    // A remote signal path: replies queued for the client, controls refused a
    // given number of times before one is accepted.
    struct FakeEndpoint : RemoteEndpoint
    {
        std::deque<std::pair<int, juce::var>> incoming;
        std::vector<juce::var> accepted;
        int refusals = 0;
        int attempts = 0;

        bool send (int messageId, const juce::var& message) override
        {
            ++attempts;

            if (messageId != DataInterface::controlMessage || refusals > 0)
            {
                --refusals;
                return false;
            }

            accepted.push_back (message);
            return true;
        }

        bool receive (int& messageId, juce::var& message) override
        {
            if (incoming.empty())
                return false;

            messageId = incoming.front().first;
            message = incoming.front().second;
            incoming.pop_front();
            return true;
        }
    };
}

TEST_F (DataInterfaceTest, RemoteRepliesFillOnlyRequestedValidIds)
{
    auto& p = *processor;
    FakeEndpoint endpoint;
    p.setRemoteEndpoint (&endpoint);
    ASSERT_TRUE (p.hasRemoteEndpoint());

    p.requestValue (2);
    p.requestValue (3);

    juce::var reply;
    for (const auto& item : { juce::var (2), juce::var ("two"), juce::var (3), juce::var(),
                              juce::var (9), juce::var ("nine"), juce::var ("1"), juce::var ("one"),
                              juce::var (4), juce::var ("not asked") })
        reply.append (item);

    endpoint.incoming.push_back ({ DataInterface::requestMessage, reply }); // wrong id: dropped
    endpoint.incoming.push_back ({ DataInterface::replyMessage, reply });

    p.receiveReplies();
    EXPECT_FALSE (p.isValueFresh (2));
    p.receiveReplies();

    juce::var value;
    ASSERT_TRUE (p.takeValue (2, value));
    EXPECT_EQ (value.toString(), "two");
    EXPECT_FALSE (p.isValueFresh (3)); // void: consumed, nothing new
    EXPECT_FALSE (p.isValueFresh (4)); // never requested
    EXPECT_FALSE (p.isValueFresh (1));

    // Nothing was served locally.
    for (int id = 0; id < VelkorinAudioProcessor::numDisplayValueIds; ++id)
        EXPECT_EQ (servedCount (p, id), 0);

    p.setRemoteEndpoint (nullptr);
}

TEST_F (DataInterfaceTest, RemoteControlsAreRetriedAHundredTimes)
{
    auto& p = *processor;
    FakeEndpoint endpoint;
    p.setRemoteEndpoint (&endpoint);

    endpoint.refusals = 3;
    EXPECT_TRUE (p.sendControl (0, 7));
    EXPECT_EQ (endpoint.attempts, 4);
    ASSERT_EQ (endpoint.accepted.size(), 1u);
    EXPECT_EQ ((int) endpoint.accepted[0][0], 0);
    EXPECT_EQ ((int) endpoint.accepted[0][1], 7);
    EXPECT_EQ (p.lastControlId.load(), -1); // never applied locally

    endpoint.attempts = 0;
    endpoint.refusals = 1000;
    const auto start = Clock::now();
    EXPECT_FALSE (p.sendControl (0, 8));
    EXPECT_EQ (endpoint.attempts, 100);
    EXPECT_GE (elapsedMs (start), 100);

    p.setRemoteEndpoint (nullptr);
}

TEST_F (DataInterfaceTest, TextConversionsAndFixedAnswers)
{
    auto& p = *processor;

    struct Case
    {
        const char* text;
        float expected;
    };

    for (const auto& c : std::vector<Case> { { "12.5", 12.5f }, { "  -3", -3.0f }, { "7dB", 7.0f }, { "none", 0.0f }, { "", 0.0f } })
    {
        SCOPED_TRACE (c.text);
        float value = 99.0f;
        EXPECT_TRUE (p.textToValue (6, c.text, value));
        EXPECT_FLOAT_EQ (value, c.expected);
    }

    EXPECT_EQ (p.valueToText (0.5f), "0.5");
    EXPECT_EQ (p.valueToText (-2.0f), juce::String (-2.0));
    EXPECT_EQ (p.reservedStoredValue(), 8192);
    EXPECT_EQ (p.getNumValueNames(), 0);
    EXPECT_EQ (p.reservedMinusOne(), -1);
    EXPECT_EQ (p.reservedZero(), 0);
    EXPECT_EQ (p.reservedZeroReal(), 0.0);
    EXPECT_TRUE (p.DataInterface::getValue (0).isVoid());
}
