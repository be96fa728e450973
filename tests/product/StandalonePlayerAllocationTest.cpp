// The Standalone's audio path is JUCE's processor player driving the product
// processor from the audio device's callback (the Standalone's holder in front
// of it only splits over-long blocks and swaps in a silent input, with buffers
// sized when the device starts). Driven here by a stand-in device at the
// rates and block sizes a sound card gives, with every parameter moving, the
// callbacks neither allocate nor free.

#include "ProductTestSupport.h"
#include "support/HeapAllocationCounter.h"

#include <juce_audio_utils/juce_audio_utils.h>

using namespace ProductTest;

namespace
{
    // A stereo device that never runs by itself: the test calls the callback.
    class StandInDevice : public juce::AudioIODevice
    {
    public:
        StandInDevice (double rate, int block) :
            juce::AudioIODevice ("stand-in", "test"), sampleRate (rate), blockSize (block) {}

        juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
        juce::StringArray getInputChannelNames() override { return { "L", "R" }; }
        juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
        juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
        int getDefaultBufferSize() override { return blockSize; }
        juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
        void close() override {}
        bool isOpen() override { return true; }
        void start (juce::AudioIODeviceCallback*) override {}
        void stop() override {}
        bool isPlaying() override { return true; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return blockSize; }
        double getCurrentSampleRate() override { return sampleRate; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return stereo(); }
        juce::BigInteger getActiveInputChannels() const override { return stereo(); }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }

    private:
        static juce::BigInteger stereo()
        {
            juce::BigInteger b;
            b.setRange (0, 2, true);
            return b;
        }

        double sampleRate;
        int blockSize;
    };

    using StandalonePlayerAllocation = ProcessorFixture;
}

TEST_F (StandalonePlayerAllocation, DeviceCallbacksNeitherAllocateNorFree)
{
    auto processor = makeProcessor();
    juce::AudioProcessorPlayer player;
    player.setProcessor (processor.get());
    const auto& parameters = processor->getParameters();

    for (const auto& c : HeapAllocationCounter::deviceSettings)
    {
        SCOPED_TRACE (HeapAllocationCounter::describe (c));
        StandInDevice device (c.rate, c.blockSize);
        player.audioDeviceAboutToStart (&device);

        juce::AudioBuffer<float> input (2, c.blockSize), output (2, c.blockSize);
        juce::Random random (5);
        long allocations = 0, frees = 0;

        for (int b = 0; b < 166; ++b)
        {
            for (int i = 0; i < parameters.size(); ++i)
                parameters[i]->setValue ((float) (((b + 1) * 37 + i * 11) % 101) / 100.0f);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.blockSize; ++i)
                    input.setSample (ch, i, random.nextFloat() - 0.5f);

            const juce::AudioIODeviceCallbackContext context {};
            const auto counted = b >= 16; // after a warm-up
            const HeapAllocationCounter::Watch watch;
            player.audioDeviceIOCallbackWithContext (input.getArrayOfReadPointers(), 2, output.getArrayOfWritePointers(), 2,
                                                     c.blockSize, context);
            if (counted)
            {
                allocations += watch.allocations();
                frees += watch.frees();
            }
        }

        player.audioDeviceStopped();
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (frees, 0);
    }

    player.setProcessor (nullptr);
}
