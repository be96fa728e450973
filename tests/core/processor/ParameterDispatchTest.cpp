/*
 * Tests how the framework processor hands parameter changes to its signal path and to the host.
 * The cases cover the per-dispatch delivery cap and the situations that lift it, repeat passes for
 * changes raised during delivery, and the 32-sample round-robin counter. Further cases cover host
 * writes with and without the callback lock free, racing host writes, host scale factors,
 * notifications and gestures under a reordered host table, adapter metadata, floating-point mode
 * around delivery, and a remote endpoint that takes over dispatch. Every test starts from
 * drainPending() so that only the bits the test sets are seen.
 */
#include "ProcessorTestSupport.h"

#include <chrono>
#include <future>
#include <numeric>
#include <thread>

using namespace ProcessorTest;

namespace
{
    // Inclusive at both ends: range (16, 19) gives { 16, 17, 18, 19 }, and range (0, 19) gives all
    // 20 ordinary parameters.
    std::vector<int> range (int from, int to)
    {
        std::vector<int> v ((size_t) (to - from + 1));
        std::iota (v.begin(), v.end(), from);
        return v;
    }

    // a is taken by value, so the caller's vector stays as it was and the joined copy is returned.
    std::vector<int> concat (std::vector<int> a, const std::vector<int>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    // What the host hears: parameter values (by JUCE index) and gestures.
    struct HostRecorder : juce::AudioProcessorListener
    {
        // One record per listener callback, kept in arrival order so the tests can check the
        // begin, value, end sequence.
        struct Event
        {
            char kind; // 'v' value, 'b' gesture begin, 'e' gesture end
            int index;
            float value;
        };

        std::vector<Event> events;
        // Counts audioProcessorChanged calls only; they are not pushed into events.
        int displayUpdates = 0;

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            events.push_back ({ 'v', index, value });
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++displayUpdates; }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ({ 'b', index, 0.0f }); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ({ 'e', index, 0.0f }); }

        // Counts value notifications for one host index and ignores gesture records.
        int valueCount (int index) const
        {
            int n = 0;

            for (const auto& e : events)
                n += (e.kind == 'v' && e.index == index) ? 1 : 0;

            return n;
        }
    };

    class ParameterDispatchTest : public ProcessorFixture
    {
    protected:
        // Takes the processor's callback lock around the dispatch, as the block path holds it, so
        // a dispatch called from a test runs under the same conditions.
        void dispatch (TestProcessor& p)
        {
            const juce::ScopedLock sl (p.getCallbackLock());
            p.dispatchParameterChanges();
        }

        // Returns what was delivered and then clears it, so each check sees only the deliveries
        // since the previous call.
        std::vector<int> takeDelivered (TestProcessor& p)
        {
            auto d = p.delivered;
            p.delivered.clear();
            return d;
        }
    };
}

TEST_F (ParameterDispatchTest, PerBlockLimitDependsOnBlockSizeAndWhetherAudioRuns)
{
    enum class Then
    {
        nothing,
        released,
        preparedAgain
    };

    struct Case
    {
        const char* name;
        int blockSize; // 0: never prepared
        bool blockRun; // a block ran after the preparation
        Then then;
        std::vector<std::vector<int>> dispatches;
    };

    // Parameter 20 is the Meta one: always first, never counted. Until the
    // first block after a preparation (where LV2 hosts restore sessions and
    // presets) everything goes at once too: there is no block yet to spread
    // it over, and the restore must play whole from the first frame.
    const auto everything = concat ({ meta }, range (0, 19));
    // Each inner vector is the exact delivery of one dispatch, and a trailing {} proves nothing
    // was left over. In the capped rows the cap equals blockSize / 32: 512 / 32 = 16, 100 / 32 = 3
    // after truncation, and 32 / 32 = 1. Meta rides on top, so the first 512-sample dispatch
    // delivers 17 indices.
    const std::vector<Case> cases {
        { "512 samples: 16 per block", 512, true, Then::nothing, { concat ({ meta }, range (0, 15)), range (16, 19), {} } },
        { "100 samples: 3 per block", 100, true, Then::nothing, { { meta, 0, 1, 2 }, { 3, 4, 5 } } },
        { "32 samples: 1 per block", 32, true, Then::nothing, { { meta, 0 }, { 1 } } },
        { "16 samples: everything at once", 16, true, Then::nothing, { everything, {} } },
        { "never prepared: everything at once", 0, false, Then::nothing, { everything, {} } },
        { "prepared, no block yet: everything at once", 64, false, Then::nothing, { everything, {} } },
        { "released: everything at once", 512, true, Then::released, { everything, {} } },
        { "prepared again, no block since: everything at once", 64, true, Then::preparedAgain, { everything, {} } },
    };

    // A fresh processor per case, so no block flag or prepare state carries between rows.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestProcessor p;

        if (c.blockSize > 0)
            prepare (p, 44100.0, c.blockSize);

        // This single block is what marks audio as running; the rows without it expect the cap not
        // to apply yet.
        if (c.blockRun)
        {
            juce::AudioBuffer<float> buffer (2, c.blockSize);
            buffer.clear();
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
        }

        // Both released and preparedAgain release first; preparedAgain then prepares with no block
        // after it.
        if (c.then != Then::nothing)
            p.releaseResources();

        if (c.then == Then::preparedAgain)
            prepare (p, 44100.0, c.blockSize);

        // Clears whatever construction and prepare left pending, then marks all 21 parameters, so
        // each row starts from the same set.
        p.drainPending();
        p.markAllPending();

        for (size_t d = 0; d < c.dispatches.size(); ++d)
        {
            SCOPED_TRACE (d);
            dispatch (p);
            EXPECT_EQ (takeDelivered (p), c.dispatches[d]);
        }
    }
}

TEST_F (ParameterDispatchTest, ChangesMadeDuringDeliveryGetUpToThreePasses)
{
    TestProcessor p;
    p.drainPending();

    // Delivering 5 makes 1 pending again: the second pass takes it.
    p.onParameterChanged = [&p] (int index)
    {
        if (index == 5)
            p.param (1).setChanged (ParameterChanges::PendingDsp);
    };

    p.param (5).setChanged (ParameterChanges::PendingDsp);
    dispatch (p);
    // Parameter 1 comes after 5 despite its lower index because it was raised during the first
    // pass and taken by the second.
    EXPECT_EQ (takeDelivered (p), (std::vector<int> { 5, 1 }));

    // A parameter that re-arms itself forever is delivered three times, then
    // left for the next dispatch.
    p.onParameterChanged = [&p] (int index)
    {
        if (index == 9)
            p.param (9).setChanged (ParameterChanges::PendingDsp);
    };

    p.param (9).setChanged (ParameterChanges::PendingDsp);
    dispatch (p);
    // Three deliveries and then the pass limit stops, leaving the bit still set, as the next check
    // shows.
    EXPECT_EQ (takeDelivered (p), (std::vector<int> { 9, 9, 9 }));
    EXPECT_TRUE (p.param (9).isChanged (ParameterChanges::PendingDsp));
}

TEST_F (ParameterDispatchTest, RoundRobinChecksOneParameterEvery32Samples)
{
    TestProcessor p;
    prepare (p, 44100.0, 512);
    p.drainPending();
    ASSERT_EQ (p.counter(), 0);

    for (int i = 0; i < numParameters; ++i)
        p.param (i).setChanged (ParameterChanges::PendingDsp);

    // The lock is held for the rest of the test, matching the state processBlockUpdate runs in
    // during a block.
    const juce::ScopedLock sl (p.getCallbackLock());

    // The first call after prepare checks parameter 1; Meta goes out every time.
    p.processBlockUpdate();
    // Every parameter is pending, yet each call delivers only the single parameter its round-robin
    // step checks, plus Meta on the first call.
    EXPECT_EQ (takeDelivered (p), (std::vector<int> { meta, 1 }));
    p.processBlockUpdate();
    EXPECT_EQ (takeDelivered (p), (std::vector<int> { 2 }));

    struct Step
    {
        int before, after;
    };

    // The counter advances by 32 per call and wraps to 0 once it has reached 1000000000: 999999968
    // goes to 1000000000, and the next call gives 0 rather than 1000000032.
    for (const auto& s : std::vector<Step> { { 999999936, 999999968 }, { 999999968, 1000000000 }, { 1000000000, 0 }, { 0, 32 } })
    {
        SCOPED_TRACE (s.before);
        p.counter() = s.before;
        p.processBlockUpdate();
        EXPECT_EQ (p.counter(), s.after);
    }

    // A new prepare resets the counter to 0.
    prepare (p, 44100.0, 512);
    EXPECT_EQ (p.counter(), 0);
}

TEST_F (ParameterDispatchTest, ALimitedChangeStillGoesOutWithinAFewBlocks)
{
    TestProcessor p;
    prepare (p, 44100.0, 64); // 2 per block at the start, plus 2 round-robin checks
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    buffer.clear();
    p.processBlock (buffer, midi); // audio runs from here on
    p.drainPending();
    p.markAllPending();
    const auto anyPending = [&p]
    {
        for (int i = 0; i < numParameters; ++i)
            if (p.param (i).isChanged (ParameterChanges::PendingDsp))
                return true;

        return false;
    };

    // Capped at 20 blocks, so a bit that never clears fails the expectation below instead of
    // looping forever.
    int blocks = 0;

    while (blocks < 20 && anyPending())
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        ++blocks;
    }

    // 20 parameters at two per block and two round-robin checks per block.
    EXPECT_LE (blocks, 10);
}

TEST_F (ParameterDispatchTest, HostWritesDispatchAtOnceOrAtTheNextBlock)
{
    TestProcessor p;
    prepare (p, 44100.0, 512);
    p.drainPending();
    // The host-facing adapter, which writes through the same path a host automation write takes.
    auto* adapter = p.getHostParameter (gain);

    // Lock free: the write reaches the signal path before setValue returns.
    adapter->setValue (p.param (gain).valueToNormalised (2.0));
    // Delivered synchronously inside setValue because nothing holds the callback lock.
    EXPECT_EQ (takeDelivered (p), (std::vector<int> { gain }));
    EXPECT_NEAR (p.currentGain, 2.0, 1e-6);
    EXPECT_FALSE (p.param (gain).isChanged (ParameterChanges::PendingHost)); // no echo to the host
    EXPECT_TRUE (p.param (gain).isChanged (ParameterChanges::PendingEditor));

    // Audio rendering: the write returns while the audio thread still holds
    // the lock (it never waits for it) and waits for the next block. Written
    // from a thread of its own, so a write that did wait would show here as
    // a time-out (far beyond any stall) rather than hang the test.
    {
        // The lock is taken on another thread and held until release(), standing in for an audio
        // thread in the middle of a block.
        LockHolder audio (p.getCallbackLock());
        auto write = std::async (std::launch::async, [&]
                                 { adapter->setValue (p.param (gain).valueToNormalised (4.0)); });
        EXPECT_EQ (write.wait_for (std::chrono::seconds (60)), std::future_status::ready);
        // The write returned without delivering; the change stays pending for the next block.
        EXPECT_TRUE (p.delivered.empty());
        audio.release();
        write.wait();
    }

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    // The gain becomes 4, so a first sample of 0.25 must come out as 1.0 only if dispatch ran
    // before the samples were scaled.
    buffer.setSample (0, 0, 0.25f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    // Gain is the first delivery of the block, ahead of anything the round-robin step adds.
    EXPECT_EQ (p.delivered.front(), gain);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 1.0f); // the first sample already has the new gain
}

TEST_F (ParameterDispatchTest, TheLastOfManyConcurrentHostWritesReachesTheSignalPath)
{
    // The dispatch skips its scan unless the list's change flag is up: a
    // write racing with a block must leave either its bit seen or the flag
    // up for the next block, never both missed.
    TestProcessor p;
    // 32-sample blocks give a per-block cap of 1 and one processBlockUpdate per block, keeping
    // each block short so it overlaps many writes.
    prepare (p, 44100.0, 32);
    p.drainPending();
    auto* adapter = p.getHostParameter (gain);
    const float one = p.param (gain).valueToNormalised (1.0);
    const float two = p.param (gain).valueToNormalised (2.0);
    const float last = p.param (gain).valueToNormalised (3.0);

    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    const auto block = [&]
    {
        // As a wrapper does: the block runs under the callback lock.
        const juce::ScopedLock sl (p.getCallbackLock());
        buffer.clear();
        p.processBlock (buffer, midi);
    };

    std::atomic<bool> done { false };
    // Alternates between one and two 5000 times, then writes 3 last; only the final value is
    // checked.
    std::thread host ([&]
                      {
        for (int i = 0; i < 5000; ++i)
            adapter->setValue ((i & 1) != 0 ? one : two);
        adapter->setValue (last);
        done = true; });

    // Blocks keep rendering on this thread for as long as the writer runs, so writes land between,
    // before and during dispatches.
    while (! done)
        block();
    host.join();

    // One block after join collects a final write that arrived after the last concurrent dispatch;
    // the next line proves it did.
    block();
    EXPECT_NEAR (p.currentGain, 3.0, 1e-6);
    EXPECT_FALSE (p.param (gain).isChanged (ParameterChanges::PendingDsp));
}

TEST_F (ParameterDispatchTest, HostScaleFactorMapsBothDirections)
{
    TestProcessor p;
    // setHostScale reports success; the factors map a host value to a position by multiplying, and
    // positions back to the host by dividing.
    ASSERT_TRUE (p.getStateManager().setHostScale (6, 2.0f));
    ASSERT_TRUE (p.getStateManager().setHostScale (8, 0.5f));
    HostRecorder host;
    p.addListener (&host);

    // Factor 2: host 0.25 is position 0.5.
    auto* a6 = p.getHostParameter (6);
    a6->setValue (0.25f);
    EXPECT_FLOAT_EQ (p.param (6).getNormalisedValue(), 0.5f);
    EXPECT_FLOAT_EQ (a6->getValue(), 0.25f);
    EXPECT_EQ (a6->getText (0.25f, 100), p.param (6).normalisedToText (0.5f));
    EXPECT_NEAR (a6->getValueForText (p.param (6).normalisedToText (0.5f)), 0.25f, 1e-6f);
    // The host default is the parameter's default position divided by the factor, just like any
    // other value.
    EXPECT_FLOAT_EQ (a6->getDefaultValue(), p.param (6).valueToNormalised (p.param (6).getDefaultValue()) / 2.0f);

    // An editor write of position 0.8 under factor 2 reaches the host as 0.8 / 2 = 0.4.
    p.setParameterFromEditor (6, 0.8f);
    ASSERT_EQ (host.events.size(), 1u);
    EXPECT_FLOAT_EQ (host.events[0].value, 0.4f);

    // Factor 0.5: positions above 0.5 are the top of the host's range.
    p.setParameterFromEditor (8, 0.75f);
    ASSERT_EQ (host.events.size(), 2u);
    EXPECT_FLOAT_EQ (host.events[1].value, 1.0f);
    EXPECT_FLOAT_EQ (p.getHostParameter (8)->getValue(), 1.0f);

    p.removeListener (&host);
}

TEST_F (ParameterDispatchTest, HostIsToldEachChangeOnceAndNeverItsOwn)
{
    TestProcessor p;
    prepare (p, 44100.0, 512);
    p.drainPending();
    HostRecorder host;
    p.addListener (&host);

    // The host write reaches the parameter but is not reported back to the host.
    p.getHostParameter (1)->setValue (0.3f); // host write
    p.setParameterFromEditor (2, 1.0f);      // editor write: told at once
    EXPECT_EQ (host.valueCount (1), 0);
    EXPECT_EQ (host.valueCount (2), 1);

    // Pushing after those writes sends nothing new: neither change is pending for the host any
    // more.
    p.pushAllParametersToHost();
    EXPECT_EQ (host.valueCount (1), 0);
    EXPECT_EQ (host.valueCount (2), 1);

    // Changes the host has not heard of (a preset) go out once.
    p.getStateManager().selectPreset (3);
    p.pushAllParametersToHost();
    EXPECT_EQ (host.valueCount (gain), 1);
    // The value pushed is the parameter's current normalised position.
    EXPECT_FLOAT_EQ (host.events.back().value, p.param (host.events.back().index).getNormalisedValue());
    const auto count = host.events.size();
    // A second push finds nothing pending and adds no events.
    p.pushAllParametersToHost();
    EXPECT_EQ (host.events.size(), count);

    p.refreshHost();
    EXPECT_GE (host.displayUpdates, 1);

    p.removeListener (&host);
}

TEST_F (ParameterDispatchTest, GesturesAndNotificationsUseTheHostPosition)
{
    std::vector<int> reversed (numParameters);
    // Filling through reverse iterators puts 0 at the back, so the table reads { 20, 19, ..., 0 }:
    // host position 0 holds parameter 20.
    std::iota (reversed.rbegin(), reversed.rend(), 0);
    TestProcessor p (TestProcessor::stereoBuses(), reversed);
    HostRecorder host;
    p.addListener (&host);

    EXPECT_EQ (p.getHostParameter (0)->getParameterID(), keyOf (numParameters - 1));
    EXPECT_EQ (p.getParameters()[0], p.getHostParameter (0));
    EXPECT_EQ (p.getHostParameter (0)->getParameterIndex(), numParameters - 1);
    // Bypass is parameter 3, which sits at host position 21 - 1 - 3 = 17.
    EXPECT_EQ (p.getBypassParameter(), p.getParameters()[numParameters - 1 - bypass]);

    p.beginParameterGesture (2);
    p.setParameterFromEditor (2, 0.5f);
    p.endParameterGesture (2);

    // Parameter 2 sits at host position 21 - 1 - 2 = 18, and the begin, value and end
    // notifications all use that position.
    const int hostPosition = numParameters - 1 - 2;
    ASSERT_EQ (host.events.size(), 3u);
    EXPECT_EQ (host.events[0].kind, 'b');
    EXPECT_EQ (host.events[1].kind, 'v');
    EXPECT_EQ (host.events[2].kind, 'e');

    for (const auto& e : host.events)
        EXPECT_EQ (e.index, hostPosition);

    // An index outside the table does nothing.
    p.beginParameterGesture (numParameters);
    p.setParameterFromEditor (-1, 0.5f);
    EXPECT_EQ (host.events.size(), 3u);

    p.removeListener (&host);
}

TEST_F (ParameterDispatchTest, AdapterDescribesItsParameter)
{
    TestProcessor p;
    // The value JUCE reports for a continuous parameter: INT_MAX steps.
    const int continuousSteps = 2147483647;

    struct Case
    {
        int index;
        const char* name;
        const char* unit;
        int steps;
        bool discrete, boolean, inverted, automatable, metaFlag;
        juce::StringArray allValues;
    };

    const std::vector<Case> cases {
        { gain, "Param 0", "dB", continuousSteps, false, false, false, true, false, {} },
        { choice, "Choice", "", 3, true, false, false, true, false, { "Low", "Mid", "High" } },
        { bypass, "Bypass", "", 2, true, true, false, true, false, { "Off", "On" } },
        { inverted, "Inverted", "%", continuousSteps, false, false, true, true, false, {} },
        { notAutomatable, "Fixed", "", continuousSteps, false, false, false, false, false, {} },
        { meta, "Meta", "", continuousSteps, false, false, false, true, true, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* a = p.getHostParameter (c.index);
        // A maximum length of 3 still returns the full name.
        EXPECT_EQ (a->getName (3), c.name); // never shortened
        EXPECT_EQ (a->getLabel(), c.unit);
        EXPECT_EQ (a->getNumSteps(), c.steps);
        EXPECT_EQ (a->isDiscrete(), c.discrete);
        EXPECT_EQ (a->isBoolean(), c.boolean);
        EXPECT_EQ (a->isOrientationInverted(), c.inverted);
        EXPECT_EQ (a->isAutomatable(), c.automatable);
        EXPECT_EQ (a->isMetaParameter(), c.metaFlag);
        EXPECT_EQ (a->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (a->getAllValueStrings(), c.allValues);
        EXPECT_EQ (a->getCurrentValueAsText(), p.param (c.index).getText());
        EXPECT_FLOAT_EQ (a->getValue(), p.param (c.index).getNormalisedValue());
        // Text that parses to no value gives -1 for every parameter kind.
        EXPECT_FLOAT_EQ (a->getValueForText ("???"), -1.0f);
    }

    auto* choiceAdapter = p.getHostParameter (choice);
    EXPECT_EQ (choiceAdapter->getText (1.0f, 2), "High");
    // The match ignores case, and Mid is the middle of three positions 0, 0.5 and 1.
    EXPECT_FLOAT_EQ (choiceAdapter->getValueForText ("mid"), 0.5f);
}

TEST_F (ParameterDispatchTest, DispatchOutsideTheAudioBlockRestoresTheFloatingPointMode)
{
    TestProcessor p;
    p.drainPending();
    ASSERT_FALSE (ScopedFlushToZero::isFlushToZeroSet());

    struct Case
    {
        const char* name;
        std::function<void()> run;
    };

    // Each path delivers at least one change outside any block: parameterChanged records whether
    // flush-to-zero was on while it ran, and the mode must be off again once the call returns.
    const std::vector<Case> cases {
        { "dispatch", [&]
          { p.param (1).setChanged (ParameterChanges::PendingDsp); dispatch (p); } },
        { "host write", [&]
          { p.getHostParameter (1)->setValue (0.1f); } },
        { "editor write", [&]
          { p.setParameterFromEditor (1, 0.9f); } },
        { "program change", [&]
          { p.setCurrentProgram (2); } },
        { "push to host", [&]
          { p.param (meta).setChanged (ParameterChanges::PendingDsp); p.pushAllParametersToHost(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both records are reset so a case cannot pass on what the previous case left behind.
        p.delivered.clear();
        p.ftzDuringDelivery = false;
        c.run();
        EXPECT_FALSE (p.delivered.empty());
        EXPECT_TRUE (p.ftzDuringDelivery.load());
        EXPECT_FALSE (ScopedFlushToZero::isFlushToZeroSet());
    }

    // Inside an audio block that set both modes, dispatch leaves them set.
    {
        // Sets both modes for the scope, as an audio block does; the dispatch inside must leave
        // them set.
        const ScopedFlushToZero block (true);
        p.param (1).setChanged (ParameterChanges::PendingDsp);
        dispatch (p);
        EXPECT_TRUE (ScopedFlushToZero::isFlushToZeroSet());
        EXPECT_TRUE (ScopedFlushToZero::isDenormalsAreZeroSet());
    }

    // Leaving the scope restores the mode that was in force before it.
    EXPECT_FALSE (ScopedFlushToZero::isFlushToZeroSet());
}

namespace
{
    // Accepts every send and never has anything to receive.
    struct SilentEndpoint : RemoteEndpoint
    {
        bool send (int, const juce::var&) override { return true; }
        bool receive (int&, juce::var&) override { return false; }
    };
}

TEST_F (ParameterDispatchTest, ARemoteEndpointTakesOverDispatch)
{
    TestProcessor p;
    p.drainPending();
    SilentEndpoint endpoint;
    p.setRemoteEndpoint (&endpoint);

    p.param (1).setChanged (ParameterChanges::PendingDsp);
    dispatch (p);
    p.getHostParameter (2)->setValue (0.9f);
    p.setParameterFromEditor (3, 1.0f);
    // While an endpoint is set, none of the three routes delivers locally.
    EXPECT_TRUE (p.delivered.empty());

    p.setRemoteEndpoint (nullptr);
    dispatch (p);
    // After the endpoint is detached the changes are still pending and go out in one dispatch, in
    // index order.
    EXPECT_EQ (takeDelivered (p), (std::vector<int> { 1, 2, 3 }));
}
