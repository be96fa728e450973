#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// How the product's parameters look as an LV2 host's control ports: each in
// its own unit through its own law, rounded so that what a host stores and
// shows reads back as the same value. JUCE's LV2 client asks for it through
// juce::LV2ClientExtensions; everything here is called on the audio thread
// as well, so it neither allocates nor blocks (the descriptions excepted,
// which only the bundle's writer asks for).
namespace Lv2PortPolicy
{
    float toPortValue (const juce::AudioProcessorParameter& param, float normalised) noexcept;
    juce::LV2ClientExtensions::ControlPort describe (const juce::AudioProcessorParameter& param);
}
