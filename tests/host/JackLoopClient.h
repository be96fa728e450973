#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <optional>

struct _jack_client;
struct _jack_port;

// A JACK client of the test's own, as a user's recorder would be: two output
// ports that play a signal into another program's inputs and two input ports
// that record its outputs, sample for sample in the same cycles. Playing
// starts at the first cycle after start(); the recording's sample i is what
// came in while the signal's sample i went out. The process callback only
// copies between the ports and buffers sized beforehand.
class JackLoopClient
{
public:
    explicit JackLoopClient (const juce::String& serverName);
    ~JackLoopClient();

    bool isOpen() const noexcept { return client != nullptr; }
    int getBufferSize() const;
    double getSampleRate() const;

    // True when every named port ("client:port") exists and is connected to
    // at least one other port, as a client's are once it has opened its device.
    bool portsAreConnected (const juce::StringArray& portNames) const;

    // The port's latency range for the direction (JackCaptureLatency: since
    // the sound entered the graph; JackPlaybackLatency: until it leaves it),
    // as JACK has it for any client; nullopt without such a port.
    struct LatencyRange
    {
        unsigned int min = 0, max = 0;
        bool operator== (const LatencyRange& o) const { return min == o.min && max == o.max; }
    };
    std::optional<LatencyRange> latencyOf (const juce::String& portName, bool capture) const;

    // True when none of the named ports exists (any more).
    bool portsAreGone (const juce::StringArray& portNames) const;

    // Our outputs into the named inputs and the named outputs into our
    // inputs, channel by channel; false when a connection was refused.
    bool connect (const juce::StringArray& theirInputs, const juce::StringArray& theirOutputs);

    // True once those connections are in the graph the server runs: a
    // connection made takes effect at a later cycle, and a signal started
    // before would lose its first samples.
    bool isConnected (const juce::StringArray& theirInputs, const juce::StringArray& theirOutputs) const;

    // Plays the stereo signal (then silence) and records samplesToRecord
    // samples of both inputs; finished() says when they are all in.
    void start (const juce::AudioBuffer<float>& signal, int samplesToRecord);
    bool finished() const noexcept { return recorded.load (std::memory_order_acquire) >= recording.getNumSamples() && started; }
    const juce::AudioBuffer<float>& getRecording() const noexcept { return recording; }

    int getXRuns() const noexcept { return xruns.load (std::memory_order_relaxed); }

private:
    static int process (unsigned int frames, void* self);
    static int xrun (void* self);

    _jack_client* client = nullptr;
    _jack_port* outputs[2] {};
    _jack_port* inputs[2] {};

    juce::AudioBuffer<float> signal, recording;
    bool started = false;
    std::atomic<bool> playing { false };
    std::atomic<int> recorded { 0 };
    std::atomic<int> xruns { 0 };

    JUCE_DECLARE_NON_COPYABLE (JackLoopClient)
};
