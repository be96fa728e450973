#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

// Keeps the Standalone on the JACK server it was set to play through. JACK
// tells the device when its server goes away (the device then closes); a
// server may also not run yet when the Standalone starts. While JACK is the
// chosen device type and no JACK device plays, the watch says so through
// showStatus and asks every half second whether a server of that name runs
// (JACK has no notice for a server that comes: a client can only try to
// join), and once one does, opens the chosen set-up again, as a start would.
// It also tells the device the processor's latency, which JACK reports to
// other clients as the latency of its ports. Message thread only.
class JackServerWatch : private juce::ChangeListener,
                        private juce::Timer
{
public:
    struct Owner
    {
        juce::AudioDeviceManager& devices;
        int inputChannels, outputChannels;  // as the Standalone opened its devices
        std::function<int()> latencySamples;
        // Empty when the device plays (or another type is chosen).
        std::function<void (const juce::String& problem)> showStatus;
    };

    explicit JackServerWatch (Owner owner);
    ~JackServerWatch() override;

private:
    bool jackChosen() const;
    bool jackPlays() const;
    void deviceChanged();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    Owner owner;
    bool waiting = false;

    JUCE_DECLARE_NON_COPYABLE (JackServerWatch)
};
