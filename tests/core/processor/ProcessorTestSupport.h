#pragma once

// A small product on top of the framework processor: 21 plain parameters with
// a few flags, four factory presets and four user slots, and a signal path
// that drives the framework's dispatch the way a product's block driver does.
// It records what the framework hands it so the tests can check delivery
// order, block shapes and threads without a real engine.

#include "core/parameters/BooleanParameter.h"
#include "core/parameters/DiscreteParameter.h"
#include "core/processor/FloatingPointMode.h"
#include "core/processor/VelkorinAudioProcessor.h"
#include "core/state/ProductSettings.h"

#include "core/state/StateTestSupport.h"
#include "support/HeapAllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace ProcessorTest
{
    constexpr int numParameters = 21;
    constexpr int numFactory = 4;
    constexpr int numUser = 4;

    // Parameters with something special about them; the rest are 0..10, default 5.
    enum Index
    {
        gain = 0,     // the test signal path's gain: output = input * value
        choice = 2,   // "Low|Mid|High"
        bypass = 3,   // Bypass flag
        inverted = 4, // Inverted flag
        notAutomatable = 5,
        rateDependent = 7, // ResendOnRateChange
        meta = 20          // Meta: delivered before all others
    };

    inline juce::String keyOf (int index) { return "p" + juce::String (index) + "Param"; }

    inline std::unique_ptr<ParamManager> makeParamManager()
    {
        auto pm = std::make_unique<ParamManager> (numParameters, numFactory, numUser);

        for (int i = 0; i < numParameters; ++i)
        {
            Parameter* p = nullptr;

            switch (i)
            {
                case choice: p = new DiscreteParameter (keyOf (i), "Choice", "", 0, 2, 1, "Low|Mid|High", 0); break;
                case bypass: p = new BooleanParameter (keyOf (i), "Bypass", "Off|On", ParameterFlags::Bypass); break;
                case inverted: p = new Parameter (keyOf (i), "Inverted", "%", 1, "", 0.0, 10.0, 5.0, ParameterFlags::Inverted); break;
                case notAutomatable: p = new Parameter (keyOf (i), "Fixed", "", 1, "", 0.0, 10.0, 5.0, ParameterFlags::NotAutomatable); break;
                case rateDependent: p = new Parameter (keyOf (i), "Rate", "Hz", 1, "", 0.0, 10.0, 5.0, ParameterFlags::ResendOnRateChange); break;
                case meta: p = new Parameter (keyOf (i), "Meta", "", 1, "", 0.0, 10.0, 5.0, ParameterFlags::Meta); break;
                default: p = new Parameter (keyOf (i), "Param " + juce::String (i), "dB", 1, "", 0.0, 10.0, 5.0, 0); break;
            }

            pm->setParameter (i, p);
        }

        for (int i = 0; i < numUser; ++i)
            pm->presets[(size_t) (numFactory + i)].name = "USER00" + juce::String (i + 1);

        const auto factory = juce::XmlDocument::parse (R"(<presets>
            <preset _Name_="Default"><Velkorin p0Param="1"/></preset>
            <preset _Name_="Half"><Velkorin p0Param="0.5"/></preset>
            <preset _Name_="Double"><Velkorin p0Param="2"/></preset>
            <preset _Name_="Triple"><Velkorin p0Param="3" p1Param="7"/></preset>
        </presets>)");
        pm->setupPresets (factory.get());
        return pm;
    }

    class TestProcessor : public VelkorinAudioProcessor
    {
    public:
        // JUCE keeps the type protected; tests build layouts of their own.
        using Buses = BusesProperties;

        static Buses stereoBuses()
        {
            return Buses().withInput ("Input", juce::AudioChannelSet::stereo(), true).withOutput ("Output", juce::AudioChannelSet::stereo(), true);
        }

        explicit TestProcessor (const BusesProperties& buses = stereoBuses(), const std::vector<int>& hostOrder = {}) :
            VelkorinAudioProcessor (makeParamManager().release(), buses, hostOrder)
        {
            delivered.reserve (4096);
            blockLengths.reserve (4096);
            updatePositions.reserve (4096);
        }

        // What parameterChanged saw, in order. Reserved so that recording on
        // the audio path does not allocate.
        std::vector<int> delivered;
        std::atomic<bool> ftzDuringDelivery { false };
        std::function<void (int)> onParameterChanged;

        void parameterChanged (int index) override
        {
            ftzDuringDelivery = ScopedFlushToZero::isFlushToZeroSet();

            if (delivered.size() < delivered.capacity())
                delivered.push_back (index);

            if (onParameterChanged)
                onParameterChanged (index);

            if (index == gain)
                currentGain = getParamManager().getParameter (gain)->getValue();
        }

        // The signal path: dispatch first, output = input * gain on every
        // channel, the framework's periodic work after the last sample and
        // every 32 samples before it.
        std::vector<int> blockLengths;
        std::vector<int> updatePositions;
        int lastChannelCount = -1;
        bool lastBypassed = false;
        bool driveDispatch = true;
        std::function<void (juce::AudioBuffer<double>&)> onBlock;

        void processDouble (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&, bool bypassed) override
        {
            lastChannelCount = buffer.getNumChannels();
            lastBypassed = bypassed;

            if (blockLengths.size() < blockLengths.capacity())
                blockLengths.push_back (buffer.getNumSamples());

            if (driveDispatch)
                dispatchParameterChanges();

            if (onBlock)
                onBlock (buffer);

            const int n = buffer.getNumSamples();

            for (int i = 0; i < n; ++i)
            {
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    buffer.getWritePointer (c)[i] *= currentGain;

                if (! bypassed && (n - 1 - i) % 32 == 0)
                {
                    if (updatePositions.size() < updatePositions.capacity())
                        updatePositions.push_back (i);

                    processBlockUpdate();
                    samplesRendered.store (blockStart + i + 1, std::memory_order_release);
                }
            }

            blockStart += n;
        }

        // The audio thread's own time: samples rendered up to its last 32-sample
        // step, and where it stood when it last served a value.
        std::atomic<juce::int64> samplesRendered { 0 };
        std::atomic<juce::int64> servedAtSample { -1 };

        // Replaces the hand-over clock while set; the real one otherwise.
        std::function<juce::uint32()> handOverClock;

        juce::uint32 handOverClockMs() const override
        {
            return handOverClock ? handOverClock() : VelkorinAudioProcessor::handOverClockMs();
        }

        // The value channel: id i answers i * 10 + the number of times it was
        // served, except id 5, which answers whatever valueFive holds (void
        // keeps the slot).
        std::array<std::atomic<int>, numDisplayValueIds> served {};
        juce::var valueFive;
        std::atomic<int> lastControlId { -1 };
        juce::var lastControlValue;
        std::atomic<bool> controlUnderLock { false };
        std::atomic<int> servingThreadIsAudio { 0 };
        std::atomic<juce::Thread::ThreadID> audioThread { nullptr };

        juce::var getValue (int id) override
        {
            if (! juce::isPositiveAndBelow (id, numDisplayValueIds))
                return {};

            const int n = ++served[(size_t) id];

            if (juce::Thread::getCurrentThreadId() == audioThread.load())
            {
                servingThreadIsAudio.fetch_add (1);
                servedAtSample.store (samplesRendered.load());
            }

            if (id == 5)
                return valueFive;

            return id * 10 + n;
        }

        void setValue (int id, const juce::var& value) override
        {
            controlUnderLock = getCallbackLock().tryEnter();

            if (controlUnderLock)
                getCallbackLock().exit();

            lastControlId = id;
            lastControlValue = value;
        }

        int& counter() { return roundRobinCounter; }
        juce::int64 blockStart = 0;
        double currentGain = 1.0;

        // Clears every pending bit of every parameter, so a test starts from a
        // known, quiet state.
        void drainPending()
        {
            for (int i = 0; i < numParameters; ++i)
                getParamManager().getParameter (i)->testAndClearChanged (0xffffffff);

            delivered.clear();
        }

        Parameter& param (int index) { return *getParamManager().getParameter (index); }

        // Marks every parameter changed for the signal path only.
        void markAllPending()
        {
            for (int i = 0; i < numParameters; ++i)
                param (i).setChanged (ParameterChanges::PendingDsp);
        }
    };

    // A temporary home, a fresh settings cache and an empty instance registry
    // for every test.
    class ProcessorFixture : public StateTest::ProductFileFixture
    {
    protected:
        void SetUp() override
        {
            ProductFileFixture::SetUp();
            if (HasFatalFailure())
                return;

            ASSERT_EQ (InstanceRegistry::getProcessRegistry().getNumMembers(), 0);
        }

        juce::File globalFile() const { return dataFolder().getChildFile ("global.conf"); }

        juce::String fileSetting (const juce::String& element, const juce::String& attribute) const
        {
            const auto root = juce::XmlDocument::parse (productFile().loadFileAsString());

            if (root == nullptr)
                return "<no file>";

            if (auto* group = root->getChildByName (element))
                return group->getStringAttribute (attribute, "<missing>");

            return "<missing>";
        }

        // Host order of calls: the block size first, then prepareToPlay.
        static void prepare (TestProcessor& p, double rate, int blockSize)
        {
            p.setRateAndBufferSizeDetails (rate, blockSize);
            p.prepareToPlay (rate, blockSize);
        }
    };

    // Holds a processor's callback lock on a thread of its own, as an audio
    // thread does while it renders, until release() or destruction.
    class LockHolder
    {
    public:
        explicit LockHolder (const juce::CriticalSection& lockToHold) :
            lock (lockToHold), thread ([this]
                                       { run(); })
        {
            locked.wait();
        }

        ~LockHolder() { release(); }

        void release()
        {
            if (thread.joinable())
            {
                done.signal();
                thread.join();
            }
        }

    private:
        void run()
        {
            const juce::ScopedLock sl (lock);
            locked.signal();
            done.wait();
        }

        const juce::CriticalSection& lock;
        juce::WaitableEvent locked, done;
        std::thread thread;
    };

    // Renders float blocks through a processor on a thread of its own, as a
    // host's audio thread does: the callback lock held around each block (or,
    // with holdLockThroughout, for the whole run, so no other thread can ever
    // take it), allocations and frees on the thread counted.
    class RenderingThread
    {
    public:
        RenderingThread (TestProcessor& processorToRender, int blockSizeToUse, bool holdLockThroughout) :
            processor (processorToRender), blockSize (blockSizeToUse), holdLock (holdLockThroughout),
            buffer (2, blockSizeToUse)
        {
            buffer.clear();
            thread = std::thread ([this]
                                  { run(); });
            started.wait();
        }

        ~RenderingThread() { stop(); }

        void stop()
        {
            if (thread.joinable())
            {
                stopping = true;
                thread.join();
            }
        }

        long allocations() const noexcept { return allocationCount.load(); }
        long frees() const noexcept { return freeCount.load(); }
        int blocks() const noexcept { return blockCount.load(); }

    private:
        void run()
        {
            processor.audioThread = juce::Thread::getCurrentThreadId();
            juce::MidiBuffer midi;
            const HeapAllocationCounter::Watch watch;

            const auto renderOne = [&]
            {
                processor.processBlock (buffer, midi);
                ++blockCount;
            };

            if (holdLock)
            {
                const juce::ScopedLock sl (processor.getCallbackLock());
                started.signal();

                while (! stopping)
                    renderOne();
            }
            else
            {
                started.signal();

                while (! stopping)
                {
                    {
                        const juce::ScopedLock sl (processor.getCallbackLock());
                        renderOne();
                    }

                    std::this_thread::yield();
                }
            }

            allocationCount = watch.allocations();
            freeCount = watch.frees();
        }

        TestProcessor& processor;
        const int blockSize;
        const bool holdLock;
        juce::AudioBuffer<float> buffer;
        std::atomic<bool> stopping { false };
        std::atomic<long> allocationCount { 0 }, freeCount { 0 };
        std::atomic<int> blockCount { 0 };
        juce::WaitableEvent started;
        std::thread thread;
    };
}
