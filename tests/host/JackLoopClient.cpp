/*
 * Opens a JACK client on a named, already running server and registers two output ports and two
 * input ports. It hands JACK a process callback that plays a copied signal out and records the
 * inputs into a buffer that start() sizes. The test thread and the callback share those buffers
 * through two atomics: playing, stored with release once the buffers are set, and recorded, which
 * the callback advances with release after each copy. If a port or the activation fails, the
 * client is closed and left null, so every query then answers false, zero or nullopt.
 */
#include "host/JackLoopClient.h"

#include <jack/jack.h>

JackLoopClient::JackLoopClient (const juce::String& serverName)
{
    jack_status_t status {};
    // JackNoStartServer leaves client null when no server of that name runs, rather than starting
    // one; JackServerName makes JACK take serverName.
    client = jack_client_open ("vlk-test-loop", (jack_options_t) (JackNoStartServer | JackServerName), &status,
                               serverName.toRawUTF8());

    if (client == nullptr)
        return;

    for (int c = 0; c < 2; ++c)
    {
        outputs[c] = jack_port_register (client, ("play_" + juce::String (c + 1)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE,
                                         JackPortIsOutput, 0);
        inputs[c] = jack_port_register (client, ("record_" + juce::String (c + 1)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE,
                                        JackPortIsInput, 0);
    }

    // Both callbacks are set before jack_activate, as JACK needs the process callback in place
    // before the client runs.
    jack_set_process_callback (client, process, this);
    jack_set_xrun_callback (client, xrun, this);

    // Any missing port or a refused activation closes the client, so isOpen() is false and the
    // destructor skips it.
    if (outputs[0] == nullptr || outputs[1] == nullptr || inputs[0] == nullptr || inputs[1] == nullptr
        || jack_activate (client) != 0)
    {
        jack_client_close (client);
        client = nullptr;
    }
}

JackLoopClient::~JackLoopClient()
{
    if (client != nullptr)
    {
        jack_deactivate (client);
        jack_client_close (client);
    }
}

int JackLoopClient::getBufferSize() const
{
    // A closed client reports 0 frames here and 0.0 Hz below.
    return client != nullptr ? (int) jack_get_buffer_size (client) : 0;
}

double JackLoopClient::getSampleRate() const
{
    return client != nullptr ? (double) jack_get_sample_rate (client) : 0.0;
}

bool JackLoopClient::portsAreConnected (const juce::StringArray& portNames) const
{
    if (client == nullptr)
        return false;

    for (const auto& name : portNames)
    {
        auto* port = jack_port_by_name (client, name.toRawUTF8());

        if (port == nullptr || jack_port_connected (port) == 0)
            return false;
    }

    return true;
}

std::optional<JackLoopClient::LatencyRange> JackLoopClient::latencyOf (const juce::String& portName, bool capture) const
{
    auto* port = client != nullptr ? jack_port_by_name (client, portName.toRawUTF8()) : nullptr;
    if (port == nullptr)
        return std::nullopt;

    jack_latency_range_t range {};
    jack_port_get_latency_range (port, capture ? JackCaptureLatency : JackPlaybackLatency, &range);
    return LatencyRange { range.min, range.max };
}

bool JackLoopClient::portsAreGone (const juce::StringArray& portNames) const
{
    // A closed client cannot look ports up, so it does not report them as gone.
    if (client == nullptr)
        return false;

    for (const auto& name : portNames)
        if (jack_port_by_name (client, name.toRawUTF8()) != nullptr)
            return false;

    return true;
}

bool JackLoopClient::connect (const juce::StringArray& theirInputs, const juce::StringArray& theirOutputs)
{
    if (client == nullptr || theirInputs.size() != 2 || theirOutputs.size() != 2)
        return false;

    // Channel c links outputs[c] to theirInputs[c] and theirOutputs[c] to inputs[c]; it stops at
    // the first refusal, and connections already made stay.
    for (int c = 0; c < 2; ++c)
        if (jack_connect (client, jack_port_name (outputs[c]), theirInputs[c].toRawUTF8()) != 0
            || jack_connect (client, theirOutputs[c].toRawUTF8(), jack_port_name (inputs[c])) != 0)
            return false;

    return true;
}

bool JackLoopClient::isConnected (const juce::StringArray& theirInputs, const juce::StringArray& theirOutputs) const
{
    if (client == nullptr || theirInputs.size() != 2 || theirOutputs.size() != 2)
        return false;

    for (int c = 0; c < 2; ++c)
        if (jack_port_connected_to (outputs[c], theirInputs[c].toRawUTF8()) == 0
            || jack_port_connected_to (inputs[c], theirOutputs[c].toRawUTF8()) == 0)
            return false;

    return true;
}

void JackLoopClient::start (const juce::AudioBuffer<float>& signalToPlay, int samplesToRecord)
{
    // Only one start per client: a second call would resize the buffers while the callback reads
    // them.
    jassert (! started && signalToPlay.getNumChannels() == 2);

    signal.makeCopyOf (signalToPlay);
    recording.setSize (2, samplesToRecord);
    recording.clear();
    recorded.store (0, std::memory_order_relaxed);
    started = true;

    // Release: the callback sees the buffers filled before it sees the flag.
    playing.store (true, std::memory_order_release);
}

int JackLoopClient::process (unsigned int frames, void* self)
{
    auto& me = *static_cast<JackLoopClient*> (self);
    const int n = (int) frames;
    float* out[2];
    const float* in[2];

    for (int c = 0; c < 2; ++c)
    {
        out[c] = static_cast<float*> (jack_port_get_buffer (me.outputs[c], frames));
        in[c] = static_cast<const float*> (jack_port_get_buffer (me.inputs[c], frames));
    }

    // Relaxed is enough: after start() only this callback writes the count.
    const int done = me.recorded.load (std::memory_order_relaxed);

    // Before start() and once the recording is full, the outputs carry silence.
    if (! me.playing.load (std::memory_order_acquire) || done >= me.recording.getNumSamples())
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::clear (out[c], n);

        return 0;
    }

    // Signal of 1000 samples, 1500 to record, 512 frames a cycle: done 0 plays 512 and records
    // 512; done 512 plays 488 and records 512; done 1024 plays 0 and records 476; done 1500 takes
    // the silent branch.
    const int toPlay = juce::jlimit (0, n, me.signal.getNumSamples() - done);
    const int toRecord = juce::jmin (n, me.recording.getNumSamples() - done);

    for (int c = 0; c < 2; ++c)
    {
        juce::FloatVectorOperations::copy (me.recording.getWritePointer (c, done), in[c], toRecord);

        if (toPlay > 0)
            juce::FloatVectorOperations::copy (out[c], me.signal.getReadPointer (c, done), toPlay);

        // Clears what follows the signal's last sample, or the whole buffer when toPlay is 0.
        juce::FloatVectorOperations::clear (out[c] + toPlay, n - toPlay);
    }

    // Release: the test reads the recorded samples once it sees the count.
    me.recorded.store (done + toRecord, std::memory_order_release);
    return 0;
}

int JackLoopClient::xrun (void* self)
{
    // Only counted; the callback goes on as before.
    static_cast<JackLoopClient*> (self)->xruns.fetch_add (1, std::memory_order_relaxed);
    return 0;
}
