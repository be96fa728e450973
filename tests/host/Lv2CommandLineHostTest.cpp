// The built LV2 in the lilv clients Debian ships beyond the DAWs, each a real
// process over a file: GStreamer's lv2 element (audio and control ports only),
// lv2apply and ecasound (no host features at all, not even urid:map). Their
// output must be the VST3's at the same settings, after the latency, which
// none of them takes off.

#include "host/Lilv.h"
#include "host/Lv2DirectHost.h"
#include "host/SpawnedProcess.h"
#include "host/WavFiles.h"
#include "support/ScopedEnvironment.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>

using namespace vlk::test;

namespace
{
    constexpr double rate = 48000.0;
    constexpr const char* pluginUri = "https://velkorin.example/plugins/vlk-brisemont";
    // Far beyond any render here: a wrongly written file is not read whole.
    constexpr juce::int64 maxFileSamples = 10000000;

    // Compressing hard, so a setting that did not reach the plug-in shows.
    struct Setting
    {
        const char* symbol;
        const char* name; // the VST3's
        float value;
    };
    const Setting settings[] = {
        { "thresholdParam", "Threshold", -30.0f },
        { "ratioParam", "Ratio", 4.0f },
        { "makeUpParam", "Makeup", 6.0f },
    };

    // Left and right differ in pitch and in level, and the level steps up and
    // down, so the detector attacks and releases.
    juce::AudioBuffer<float> testSignal()
    {
        const int length = (int) (rate * 2.0);
        juce::AudioBuffer<float> b (2, length);
        for (int i = 0; i < length; ++i)
        {
            const auto step = (i / (length / 4)) % 2 == 0 ? 0.1f : 0.8f;
            const auto t = (double) i / rate;
            b.setSample (0, i, step * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t));
            b.setSample (1, i, 0.6f * step * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * t));
        }
        return b;
    }

    // Runs a program to its end under a time limit; its exit code (-1 when it
    // ran out of time and was killed, -2 when a signal ended it).
    int run (const std::vector<std::string>& command, const juce::File& log)
    {
        SpawnedProcess process (command, log.getFullPathName().toStdString());
        if (! process.started())
            return -3;
        const auto code = process.waitForExit (180000);
        if (code == -1)
            process.terminate (5000);
        return code;
    }

    // How far below the reference the difference lies, in dB, over both
    // channels; the host's output is taken from `delay` frames on.
    double differenceDb (const juce::AudioBuffer<float>& host, const juce::AudioBuffer<float>& reference, int delay)
    {
        double difference = 0.0, signal = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i + delay < host.getNumSamples() && i < reference.getNumSamples(); ++i)
            {
                const auto d = (double) host.getSample (ch, i + delay) - reference.getSample (ch, i);
                difference += d * d;
                signal += (double) reference.getSample (ch, i) * reference.getSample (ch, i);
            }
        return 10.0 * std::log10 ((difference + 1.0e-30) / (signal + 1.0e-30));
    }
} // namespace

TEST (Lv2CommandLineHosts, GStreamerLv2applyAndEcasoundRenderAsTheVst3Does)
{
    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());
    const auto folder = home.getFolder();
    // lilv reads LV2_PATH: the built bundle alone, never the machine's plug-ins.
    const ScopedEnvironment lv2Path ("LV2_PATH", juce::File (VLK_BUILT_LV2).getParentDirectory().getFullPathName());

    const auto input = folder.getChildFile ("in.wav");
    const auto signal = testSignal();
    ASSERT_TRUE (writeWav (input, rate, signal));

    // The latency at this rate, as the LV2 reports it on its port.
    int latency = 0;
    {
        Lv2DirectHost::Setup setup;
        setup.sampleRate = rate;
        Lv2DirectHost probe (setup, Lv2DirectHost::enabled + 1);
        ASSERT_TRUE (probe.instantiated());
        probe.render (std::vector<float> (64, 0.0f), 64);
        latency = (int) probe.control (Lv2DirectHost::latency);
        ASSERT_GT (latency, 0);
    }

    // The reference: the VST3 at the same settings, lined up with the input.
    const auto reference = folder.getChildFile ("vst3.wav");
    {
        std::vector<std::string> command { VLK_HOST_TOOL, "render", VLK_BUILT_VST3, input.getFullPathName().toStdString(),
                                           reference.getFullPathName().toStdString() };
        for (const auto& s : settings)
            command.insert (command.end(), { "--param", std::string (s.name) + "=" + juce::String (s.value).toStdString() });
        const auto log = folder.getChildFile ("vst3.txt");
        ASSERT_EQ (run (command, log), 0) << log.loadFileAsString();
    }
    const auto vst3 = readWav (reference, maxFileSamples);
    ASSERT_TRUE (vst3.has_value());
    ASSERT_EQ (vst3->getNumSamples(), signal.getNumSamples());

    // ecasound takes the control ports' values in their order, the latency
    // output's first, and sets every port it is not given to 0, not to its
    // default: it is given them all.
    Lilv lilv;
    ASSERT_TRUE (lilv.ok) << "lilv (liblilv-0.so.0) did not load";
    Lv2BundleView bundle (lilv);
    ASSERT_TRUE (bundle.found());
    juce::StringArray ecasoundValues;
    {
        for (const auto& p : bundle.controlPorts())
        {
            auto value = p.symbol == "enabled" ? 1.0f : p.input ? p.defaultValue : 0.0f;
            for (const auto& s : settings)
                if (p.symbol == s.symbol)
                    value = s.value;
            ecasoundValues.add (juce::String (value));
        }
    }

    const auto out = [&] (const char* name) { return folder.getChildFile (name).getFullPathName().toStdString(); };

    struct Host
    {
        const char* name;
        std::string output;
        std::vector<std::string> command;
    };
    std::vector<Host> hosts;

    {
        // GStreamer starts toggles at off, the enabled port too.
        const auto file = out ("gstreamer.wav");
        // Without --no-fault a crash would leave it waiting for a debugger.
        std::vector<std::string> command { "/usr/bin/gst-launch-1.0", "-q", "--no-fault", "filesrc", "location=" + input.getFullPathName().toStdString(),
                                           "!", "wavparse", "!", "audioconvert", "!", "velkorin-example-plugins-vlk-brisemont", "enabled=true" };
        for (const auto& s : settings)
            command.push_back (std::string (s.symbol) + "=" + juce::String (s.value).toStdString());
        command.insert (command.end(), { "!", "audioconvert", "!", "audio/x-raw,format=F32LE", "!", "wavenc", "!", "filesink", "location=" + file });
        hosts.push_back ({ "GStreamer", file, command });
    }
    {
        const auto file = out ("lv2apply.wav");
        std::vector<std::string> command { "/usr/bin/lv2apply", "-i", input.getFullPathName().toStdString(), "-o", file };
        for (const auto& s : settings)
            command.insert (command.end(), { "-c", s.symbol, juce::String (s.value).toStdString() });
        command.push_back (pluginUri);
        hosts.push_back ({ "lv2apply", file, command });
    }
    {
        const auto file = out ("ecasound.wav");
        hosts.push_back ({ "ecasound", file,
                           { "/usr/bin/ecasound", "-q", "-i", input.getFullPathName().toStdString(), "-f:f32_le,2,48000", "-o", file,
                             ("-elv2:" + juce::String (pluginUri) + "," + ecasoundValues.joinIntoString (",")).toStdString() } });
    }

    // Each host is judged on its own, also after another one failed.
    const auto check = [&] (const Host& host)
    {
        const auto log = folder.getChildFile (juce::String (host.name) + ".txt");
        ASSERT_TRUE (juce::File (host.command.front()).existsAsFile()) << host.command.front() << " is not installed";
        ASSERT_EQ (run (host.command, log), 0) << log.loadFileAsString();

        const auto rendered = readWav (juce::File (host.output), maxFileSamples);
        ASSERT_TRUE (rendered.has_value()) << "no output file";
        ASSERT_EQ (rendered->getNumChannels(), 2);
        ASSERT_GE (rendered->getNumSamples(), signal.getNumSamples());

        // Far below the signal: the same processing, not just a similar one
        // (the make-up 0.1 dB off lies only 39 dB below, the defaults 4 dB).
        const auto db = differenceDb (*rendered, *vst3, latency);
        std::cout << host.name << ": difference from the VST3 " << db << " dB\n";
        EXPECT_LT (db, -90.0);
    };

    for (const auto& host : hosts)
    {
        SCOPED_TRACE (host.name);
        check (host);
    }
}
