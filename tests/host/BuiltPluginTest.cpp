#include "host/FactoryPrograms.h"
#include "host/BuiltPluginFixture.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <cmath>
#include <vector>

using namespace vlk::test;

namespace
{
    using BuiltPlugin = BuiltPluginFixture;
} // namespace

TEST_P (BuiltPlugin, ExposesTheParameterTable)
{
    ASSERT_EQ (countOwnParameters (*plugin), 21);
    for (const auto& e : expectedParameters)
    {
        SCOPED_TRACE (e.id);
        auto* p = findParameter (*plugin, e.id, e.name);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (64), juce::String (e.name));

        // JUCE's LV2 hosting shows neither units nor value texts.
        if (GetParam() == Format::vst3)
        {
            EXPECT_EQ (p->getLabel(), juce::String (e.unit));
            // A value's text reads back to a value with the same text.
            for (float v : { 0.0f, 0.37f, 1.0f })
            {
                const auto text = p->getText (v, 64);
                EXPECT_EQ (p->getText (p->getValueForText (text), 64), text);
            }
        }
    }
}

TEST_P (BuiltPlugin, DefaultsAreTheDefaultPreset)
{
    // Normalised positions of the "Default" preset's values (threshold and
    // dry/wet are inverted; the rest follow their laws).
    struct Default
    {
        const char* id;
        const char* name;
        const char* text;
    };
    const Default defaults[] = {
        { "thresholdParam", "Threshold", "0.0" },
        { "peakCrestParam", "Peak Crest", "3.0" },
        { "softKneeParam", "Soft Knee", "1.0" },
        { "ratioParam", "Ratio", "2.0" },
        { "attackParam", "Attack", "6.0" },
        { "releasePeakParam", "Release Peak", "80" },
        { "releaseRMSParam", "Release RMS", "220" },
        { "makeUpParam", "Makeup", "0.0" },
        { "outGainParam", "Out Gain", "0.0" },
        { "keyHPFrequencyParam", "SC HP Freq", "100" },
        { "keyStereoDiffParam", "SC Stereo Diff", "80" },
        { "dryWetParam", "Dry Wet", "0.0" },
        { "dryMixParam", "Dry Mix", "off" },
        { "keyHPSlopeParam", "SC HP Slope", "3dB/oct" },
        { "modeParam", "Mode", "Stereo" },
        { "qualityParam", "Quality", "Precise" },
    };
    auto reference = loadBuiltPlugin (Format::vst3);
    ASSERT_NE (reference, nullptr);
    for (const auto& d : defaults)
    {
        SCOPED_TRACE (d.id);
        auto* p = findParameter (*plugin, d.id, d.name);
        ASSERT_NE (p, nullptr);
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1e-6);
        // The texts come from the VST3 view, which shows them.
        auto* r = findParameter (*reference, d.id, d.name);
        EXPECT_EQ (r->getText (pluginPosition (*p, p->getDefaultValue(), *r), 64), juce::String (d.text));
    }
}

TEST_P (BuiltPlugin, ProgramsAreThePresets)
{
    // A VST3 host lists the user slots too; the LV2 bundle, written once, only
    // the factory programs.
    ASSERT_EQ (plugin->getNumPrograms(), GetParam() == Format::vst3 ? 20 : 10);
    juce::StringArray names;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        names.add (plugin->getProgramName (i));

    for (int i = 0; i < 10; ++i)
    {
        // VST3 keeps the slot order; LV2 presets come in the host's order.
        const int at = GetParam() == Format::vst3 ? i : names.indexOf (factoryNames[i]);
        if (i == 4)
        {
            EXPECT_TRUE (names.joinIntoString ("|").contains (factoryNames[4]));
            continue;
        }
        ASSERT_GE (at, 0) << factoryNames[i];
        EXPECT_EQ (names[at], juce::String (factoryNames[i]));
    }

    if (GetParam() == Format::vst3)
    {
        plugin->setCurrentProgram (6); // "Drum Bus - Smasher"
        // The host hands the program change to the plug-in with the next block.
        plugin->prepareToPlay (44100.0, 256);
        juce::AudioBuffer<float> silence (2, 256);
        silence.clear();
        juce::MidiBuffer midi;
        // Blocks and messages until the host has it (a busy machine may take a while).
        const auto until = juce::Time::getMillisecondCounter() + 10000;

        do
        {
            plugin->processBlock (silence, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        } while (plugin->getCurrentProgram() != 6 && juce::Time::getMillisecondCounter() < until);

        EXPECT_EQ (plugin->getCurrentProgram(), 6);
    }
}

TEST_P (BuiltPlugin, ReportsLatencyAndTail)
{
    // Some VST3 hosts ask the plug-in right after loading, before any prepare
    // (JUCE's own host only asks when preparing, so ask the interface directly).
    if (GetParam() == Format::vst3)
    {
        struct FindComponent : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override
            {
                component = static_cast<Steinberg::Vst::IComponent*> (client.getIComponentPtr());
            }
            Steinberg::Vst::IComponent* component = nullptr;
        } visitor;
        plugin->getExtensions (visitor);
        auto* component = visitor.component;
        ASSERT_NE (component, nullptr);
        Steinberg::Vst::IAudioProcessor* audioProcessor = nullptr;
        ASSERT_EQ (component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, (void**) &audioProcessor), Steinberg::kResultOk);
        EXPECT_EQ (audioProcessor->getLatencySamples(), 184u);
        audioProcessor->release();
    }

    struct Case
    {
        double rate;
        int latency;
    };
    for (const auto& c : { Case { 44100.0, 184 }, Case { 48000.0, 184 }, Case { 96000.0, 16 } })
    {
        SCOPED_TRACE (c.rate);
        plugin->prepareToPlay (c.rate, 512);
        // A VST3 host learns the latency through a restart message, an LV2 host
        // from the latency port after a run: process a block and let messages through.
        juce::AudioBuffer<float> silence (2, 512);
        silence.clear();
        juce::MidiBuffer midi;
        const auto until = juce::Time::getMillisecondCounter() + 10000;

        do
        {
            plugin->processBlock (silence, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        } while (plugin->getLatencySamples() != c.latency && juce::Time::getMillisecondCounter() < until);

        EXPECT_EQ (plugin->getLatencySamples(), c.latency);
        if (GetParam() == Format::vst3) // LV2 has no tail
        {
            EXPECT_NEAR (plugin->getTailLengthSeconds(), c.latency / c.rate, 1e-9);
        }
        plugin->releaseResources();
    }
}

TEST_P (BuiltPlugin, AcceptsMonoAndStereoOnly)
{
    using S = juce::AudioChannelSet;
    EXPECT_TRUE (setLayout (*plugin, S::stereo(), S::stereo()));
    if (GetParam() == Format::lv2)
        return; // an LV2 plug-in's ports are fixed: the host cannot ask for other layouts
    EXPECT_TRUE (setLayout (*plugin, S::mono(), S::mono()));
    EXPECT_FALSE (setLayout (*plugin, S::mono(), S::stereo()));
    EXPECT_FALSE (setLayout (*plugin, S::stereo(), S::mono()));
    EXPECT_FALSE (setLayout (*plugin, S::create5point1(), S::create5point1()));
}

TEST_P (BuiltPlugin, CompressesAndParameterChangesReachTheEngine)
{
    plugin->prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    juce::int64 position = 0;
    const auto blockRms = [&] (double amplitude)
    {
        double sum = 0.0;
        for (int b = 0; b < 40; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, static_cast<float> (amplitude * std::sin (0.0712 * static_cast<double> (position + i))));
            position += 256;
            plugin->processBlock (buffer, midi);
            if (b >= 30)
                for (int i = 0; i < 256; ++i)
                    sum += buffer.getSample (0, i) * buffer.getSample (0, i);
        }
        return std::sqrt (sum / (10.0 * 256.0));
    };

    const double uncompressed = blockRms (0.5); // threshold 0 dB: nothing happens
    EXPECT_NEAR (uncompressed, 0.5 / std::sqrt (2.0), 0.01);

    // Threshold -30 dB (inverted range -50..0) and ratio 7:1, as normalised positions.
    findParameter (*plugin, "thresholdParam", "Threshold")->setValueNotifyingHost (0.6f);
    findParameter (*plugin, "ratioParam", "Ratio")->setValueNotifyingHost (1.0f);
    const double compressed = blockRms (0.5);
    EXPECT_LT (compressed, uncompressed * 0.5);
    plugin->releaseResources();
}

// Allocation inside the plug-in's process calls is counted in
// AudioThreadAllocationTest, apart from what JUCE's hosting code does.
TEST_P (BuiltPlugin, LongNoiseAtEveryRateAndBlockSizeStaysFinite)
{
    // About ten minutes of noise in all, spread over the rates and block sizes.
    const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    const int blockSizes[] = { 1, 32, 441, 512, 4096, 0 }; // 0: varying sizes
    const double secondsEach = 600.0 / (5.0 * 6.0);

    findParameter (*plugin, "thresholdParam", "Threshold")->setValueNotifyingHost (0.7f); // -35 dB
    juce::Random random (42);
    for (double rate : rates)
        for (int block : blockSizes)
        {
            SCOPED_TRACE (std::to_string (rate) + " / " + std::to_string (block));
            const int maxBlock = block == 0 ? 2048 : block;
            plugin->prepareToPlay (rate, maxBlock);
            juce::AudioBuffer<float> buffer (2, maxBlock);
            juce::MidiBuffer midi;
            bool finite = true, denormal = false;
            auto remaining = static_cast<juce::int64> (rate * secondsEach);
            int varying = 1;
            while (remaining > 0)
            {
                int n = block == 0 ? (varying = (varying * 37 + 11) % maxBlock + 1) : block;
                n = static_cast<int> (juce::jmin<juce::int64> (n, remaining));
                buffer.setSize (2, n, false, false, true);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * 0.7f);
                plugin->processBlock (buffer, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                    {
                        const float v = buffer.getSample (c, i);
                        finite = finite && std::isfinite (v);
                        denormal = denormal || std::fpclassify (v) == FP_SUBNORMAL;
                    }
                remaining -= n;
            }
            plugin->releaseResources();
            EXPECT_TRUE (finite);
            EXPECT_FALSE (denormal);
        }
}

namespace
{
    // A few parameters moved away from the "Default" preset, as normalised host
    // values: continuous ones, a switch and a choice.
    struct Change
    {
        const char* id;
        const char* name;
        float value;
    };
    const Change stateChanges[] = {
        { "thresholdParam", "Threshold", 0.62f },
        { "ratioParam", "Ratio", 0.81f },
        { "attackParam", "Attack", 0.27f },
        { "keyHPFrequencyParam", "SC HP Freq", 0.44f },
        { "deltaParam", "Delta", 1.0f },
        { "modeParam", "Mode", 1.0f },
    };

    // Lets the plug-in see the host's parameter writes (an LV2 plug-in reads its
    // control ports in run) and the host see the plug-in's messages.
    void runPreparedBlock (juce::AudioPluginInstance& p)
    {
        juce::AudioBuffer<float> silence (2, 256);
        silence.clear();
        juce::MidiBuffer midi;
        p.processBlock (silence, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    void runOneBlock (juce::AudioPluginInstance& p)
    {
        p.prepareToPlay (44100.0, 256);
        juce::AudioBuffer<float> silence (2, 256);
        silence.clear();
        juce::MidiBuffer midi;
        p.processBlock (silence, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    // The host's state with the plug-in's own bytes replaced by payload: VST3 keeps
    // them base64-encoded under "IComponent" of JUCE's host document, LV2 as the
    // base64 text of the plug-in's "StateString" property in the state's Turtle.
    juce::MemoryBlock withPluginBytes (Format format, const juce::MemoryBlock& hostState, const juce::MemoryBlock& payload)
    {
        juce::MemoryBlock result;

        if (format == Format::vst3)
        {
            juce::XmlElement document ("VST3PluginState");
            document.createNewChildElement ("IComponent")->addTextElement (payload.toBase64Encoding());
            juce::AudioProcessor::copyXmlToBinary (document, result);
            return result;
        }

        const auto turtle = hostState.toString();
        const int property = turtle.indexOf ("StateString");
        const int open = turtle.indexOfChar (property, '"');
        const int close = turtle.indexOfChar (open + 1, '"');

        if (property < 0 || open < 0 || close < 0)
            return result;

        const auto replaced = turtle.substring (0, open + 1) + payload.toBase64Encoding() + turtle.substring (close);
        result.append (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
        return result;
    }

    // The plug-in's own bytes in an LV2 host's state (see withPluginBytes).
    juce::MemoryBlock lv2PluginBytes (const juce::MemoryBlock& hostState)
    {
        const auto turtle = hostState.toString();
        const int property = turtle.indexOf ("StateString");
        const int open = turtle.indexOfChar (property, '"');
        const int close = turtle.indexOfChar (open + 1, '"');
        juce::MemoryBlock bytes;
        if (property >= 0 && open >= 0 && close >= 0)
            bytes.fromBase64Encoding (turtle.substring (open + 1, close));
        return bytes;
    }
} // namespace

TEST_P (BuiltPlugin, StateRoundTrip)
{
    // LV2 hosting shows no texts, and the plug-in keeps a value at its display
    // precision while the host keeps what it wrote: both values must show the
    // same text in the VST3 view, that is lie within half a display step.
    auto reference = loadBuiltPlugin (Format::vst3);
    ASSERT_NE (reference, nullptr);

    // JUCE's LV2 hosting makes the plug-in anew each time it is prepared and
    // forgets the control values written before: each instance is prepared first.
    plugin->prepareToPlay (44100.0, 256);
    for (const auto& c : stateChanges)
    {
        auto* p = findParameter (*plugin, c.id, c.name);
        p->setValueNotifyingHost (hostValueFor (*p, c.value, *findParameter (*reference, c.id, c.name)));
    }
    runPreparedBlock (*plugin);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto fresh = loadBuiltPlugin (GetParam());
    ASSERT_NE (fresh, nullptr);
    fresh->prepareToPlay (44100.0, 256);
    fresh->setStateInformation (state.getData(), (int) state.getSize());
    runPreparedBlock (*fresh);

    constexpr float moved = 0.01f;

    // JUCE's LV2 hosting sets the restored control ports but keeps showing its
    // parameters as they were: the plug-in's values are read from the state it
    // gives after the restore, through the VST3.
    std::unique_ptr<juce::AudioPluginInstance> restoredView;
    if (GetParam() == Format::lv2)
    {
        juce::MemoryBlock restoredState;
        fresh->getStateInformation (restoredState);
        restoredView = loadBuiltPlugin (Format::vst3);
        ASSERT_NE (restoredView, nullptr);
        const auto bytes = withPluginBytes (Format::vst3, {}, lv2PluginBytes (restoredState));
        restoredView->setStateInformation (bytes.getData(), (int) bytes.getSize());
    }

    for (const auto& c : stateChanges)
    {
        SCOPED_TRACE (c.id);
        auto* saved = findParameter (*plugin, c.id, c.name);
        auto* restored = findParameter (GetParam() == Format::vst3 ? *fresh : *restoredView, c.id, c.name);
        ASSERT_NE (restored, nullptr);
        EXPECT_GT (std::abs (restored->getValue() - restored->getDefaultValue()), moved) << "still at its default";

        if (GetParam() == Format::vst3)
        {
            EXPECT_EQ (restored->getText (restored->getValue(), 64), saved->getText (saved->getValue(), 64));
        }
        else
        {
            auto* view = findParameter (*reference, c.id, c.name);
            EXPECT_EQ (view->getText (restored->getValue(), 64), view->getText (pluginPosition (*saved, saved->getValue(), *view), 64));
        }
    }
}

TEST_P (BuiltPlugin, GarbageStateResetsToTheDefaultPresetAndKeepsProcessing)
{
    juce::MemoryBlock freshState;
    plugin->getStateInformation (freshState);

    for (const auto& c : stateChanges)
        findParameter (*plugin, c.id, c.name)->setValueNotifyingHost (c.value);
    runOneBlock (*plugin);

    juce::MemoryBlock garbage;
    juce::Random random (7);

    for (int i = 0; i < 1000; ++i)
    {
        const auto byte = (char) random.nextInt (256);
        garbage.append (&byte, 1);
    }

    const auto hostState = withPluginBytes (GetParam(), freshState, garbage);
    ASSERT_GT (hostState.getSize(), 0u);
    plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());
    runOneBlock (*plugin);

    for (const auto& c : stateChanges)
    {
        SCOPED_TRACE (c.id);
        auto* p = findParameter (*plugin, c.id, c.name);
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1e-6);
    }

    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ (plugin->getCurrentProgram(), 0);
    }

    // The "Default" preset's threshold is 0 dB: a sine at half scale passes
    // unchanged (after the plug-in's latency).
    plugin->prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    double sum = 0.0;
    bool finite = true;

    for (int b = 0; b < 40; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, 0.5f * (float) std::sin (0.0712 * (double) (b * 256 + i)));

        plugin->processBlock (buffer, midi);

        for (int i = 0; i < 256; ++i)
        {
            finite = finite && std::isfinite (buffer.getSample (0, i));

            if (b >= 30)
                sum += buffer.getSample (0, i) * buffer.getSample (0, i);
        }
    }

    EXPECT_TRUE (finite);
    EXPECT_NEAR (std::sqrt (sum / (10.0 * 256.0)), 0.5 / std::sqrt (2.0), 0.01);
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, BuiltPlugin, ::testing::Values (Format::vst3, Format::lv2), formatLabel);
