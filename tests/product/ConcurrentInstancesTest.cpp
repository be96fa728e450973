// Two instances in one process, as a host runs them: each has an audio thread
// and a thread of host automation, while a state thread saves each instance's
// state and restores it into the other. Run in the ThreadSanitizer build
// (tools/tsan.sh) this must report nothing; in every build both instances keep
// processing and end up with the state handed to them.

#include "ProductTestSupport.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace ProductTest;

namespace
{
    class ConcurrentInstances : public ProcessorFixture
    {
    };

    // Renders blocks of noise under the callback lock, as a plug-in client
    // does, with a parameter change before each block (VST3 hosts deliver
    // automation on the audio thread).
    class AudioThread
    {
    public:
        AudioThread (juce::AudioProcessor& p, const std::atomic<bool>& stop) :
            thread ([this, &p, &stop]
                    {
                  juce::AudioBuffer<float> buffer (2, 256);
                  juce::Random random (11);
                  const auto& parameters = p.getParameters();

                  while (! stop.load())
                  {
                      parameters[blocks.load (std::memory_order_relaxed) % parameters.size()]->setValue (random.nextFloat());

                      for (int ch = 0; ch < 2; ++ch)
                          for (int i = 0; i < buffer.getNumSamples(); ++i)
                              buffer.setSample (ch, i, random.nextFloat() - 0.5f);

                      render (p, buffer);

                      for (int ch = 0; ch < 2; ++ch)
                          for (int i = 0; i < buffer.getNumSamples(); ++i)
                              finite = finite && std::isfinite (buffer.getSample (ch, i));

                      blocks.fetch_add (1, std::memory_order_release);
                  } })
        {
        }

        ~AudioThread() { join(); }

        void join()
        {
            if (thread.joinable())
                thread.join();
        }

        std::atomic<int> blocks { 0 };
        bool finite = true;

    private:
        static void render (juce::AudioProcessor& p, juce::AudioBuffer<float>& buffer)
        {
            juce::MidiBuffer midi;
            const juce::ScopedLock lock (p.getCallbackLock());
            p.processBlock (buffer, midi);
        }

        std::thread thread;
    };

    // Host automation: every host parameter keeps getting new values.
    class AutomationThread
    {
    public:
        AutomationThread (juce::AudioProcessor& p, const std::atomic<bool>& stop) :
            thread ([&p, &stop]
                    {
                  for (int round = 0; ! stop.load(); ++round)
                  {
                      const auto& parameters = p.getParameters();
                      for (int i = 0; i < parameters.size(); ++i)
                          parameters[i]->setValue ((float) ((round * 13 + i * 7) % 29) / 28.0f);
                  } })
        {
        }

        ~AutomationThread() { join(); }

        void join()
        {
            if (thread.joinable())
                thread.join();
        }

    private:
        std::thread thread;
    };
}

TEST_F (ConcurrentInstances, AudioAutomationAndAStateThreadRunTogether)
{
    auto first = makeProcessor();
    auto second = makeProcessor();

    for (auto* p : { first.get(), second.get() })
    {
        ASSERT_TRUE (setLayout (*p, juce::AudioChannelSet::stereo()));
        p->prepareToPlay (48000.0, 256);
    }

    std::atomic<bool> stop { false };
    AudioThread firstAudio (*first, stop), secondAudio (*second, stop);
    AutomationThread firstAutomation (*first, stop), secondAutomation (*second, stop);

    // On a busy machine an audio thread may not have been scheduled yet: the
    // state work starts once both render, and the test waits for blocks,
    // never for a fixed time.
    const auto bothRenderedPast = [&] (int firstCount, int secondCount)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while (firstAudio.blocks.load (std::memory_order_acquire) <= firstCount
               || secondAudio.blocks.load (std::memory_order_acquire) <= secondCount)
        {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::yield();
        }
        return true;
    };

    EXPECT_TRUE (bothRenderedPast (0, 0)) << "an audio thread rendered no block";

    // Saves one instance and restores the bytes into the other, both ways, and
    // switches programs now and then, as a host's project and preset handling
    // does on its own thread.
    std::thread stateThread ([&]
                             {
        juce::MemoryBlock state;
        for (int round = 0; round < 100; ++round)
        {
            auto& from = round % 2 == 0 ? *first : *second;
            auto& to = round % 2 == 0 ? *second : *first;
            state.reset();
            from.getStateInformation (state);
            to.setStateInformation (state.getData(), (int) state.getSize());
            if (round % 5 == 0)
                to.setCurrentProgram (round % 10);
        } });

    stateThread.join();
    // Both instances keep processing after the state work.
    EXPECT_TRUE (bothRenderedPast (firstAudio.blocks.load(), secondAudio.blocks.load()));
    stop = true;
    firstAutomation.join();
    secondAutomation.join();
    firstAudio.join();
    secondAudio.join();

    EXPECT_GT (firstAudio.blocks.load(), 0);
    EXPECT_GT (secondAudio.blocks.load(), 0);
    EXPECT_TRUE (firstAudio.finite);
    EXPECT_TRUE (secondAudio.finite);

    // Quiet again: a state handed over now arrives whole.
    juce::MemoryBlock state;
    first->getStateInformation (state);
    second->setStateInformation (state.getData(), (int) state.getSize());
    const auto& a = first->getParameters();
    const auto& b = second->getParameters();
    ASSERT_EQ (a.size(), b.size());
    for (int i = 0; i < a.size(); ++i)
    {
        SCOPED_TRACE (a[i]->getName (64).toStdString());
        EXPECT_EQ (b[i]->getText (b[i]->getValue(), 64), a[i]->getText (a[i]->getValue(), 64));
    }
}
