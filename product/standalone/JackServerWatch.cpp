#include "product/standalone/JackServerWatch.h"

namespace
{
    const juce::String jackType { "JACK" };

    // The name libjack joins, as a user would name it.
    juce::String serverName()
    {
        return juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", "default");
    }
}

JackServerWatch::JackServerWatch (Owner o) :
    owner (std::move (o))
{
    owner.devices.addChangeListener (this);
    deviceChanged();
}

JackServerWatch::~JackServerWatch()
{
    owner.devices.removeChangeListener (this);
}

bool JackServerWatch::jackChosen() const
{
    // The set-up the user chose, not the type in use: a start without a
    // server falls back to another type that has devices and keeps the choice.
    if (const auto chosen = owner.devices.createStateXml())
        return chosen->getStringAttribute ("deviceType") == jackType;

    return owner.devices.getCurrentAudioDeviceType() == jackType;
}

bool JackServerWatch::jackPlays() const
{
    auto* device = owner.devices.getCurrentAudioDevice();
    return device != nullptr && device->getTypeName() == jackType && device->isOpen();
}

void JackServerWatch::deviceChanged()
{
    if (auto* device = owner.devices.getCurrentAudioDevice())
        device->setCallbackLatencyInSamples (owner.latencySamples());

    if (jackChosen() && ! jackPlays())
    {
        if (! waiting)
        {
            waiting = true;
            startTimer (500);
        }
        return;
    }

    waiting = false;
    stopTimer();
    owner.showStatus ({});
}

void JackServerWatch::changeListenerCallback (juce::ChangeBroadcaster*)
{
    deviceChanged();
}

void JackServerWatch::timerCallback()
{
    auto* type = [this]() -> juce::AudioIODeviceType*
    {
        for (auto* t : owner.devices.getAvailableDeviceTypes())
            if (t->getTypeName() == jackType)
                return t;
        return nullptr;
    }();

    if (type == nullptr)
    {
        stopTimer();
        return;
    }

    type->scanForDevices();

    if (type->getDeviceNames (true).isEmpty() && type->getDeviceNames (false).isEmpty())
    {
        owner.showStatus ("JACK server \"" + serverName() + "\" is not running, waiting for it");
        return;
    }

    // One try per server that comes: a set-up that does not open on it is
    // left to the user's settings, not retried on every tick.
    stopTimer();
    owner.showStatus ({});

    auto chosen = owner.devices.createStateXml();
    owner.devices.closeAudioDevice();
    owner.devices.initialise (owner.inputChannels, owner.outputChannels, chosen.get(), true);

    if (jackPlays())
        deviceChanged();
}
