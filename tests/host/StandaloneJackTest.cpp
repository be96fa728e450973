// The built Standalone on a JACK server, as a Linux user runs it: it opens the
// JACK device chosen in its settings, plays what comes into its ports as the
// VST3 renders it, and keeps JACK chosen when it is quit and started again.
// The server is jackd on its dummy back end, one of the test's own.

#include "host/FactoryPrograms.h"
#include "host/JackLoopClient.h"
#include "host/JackServer.h"
#include "host/SpawnedProcess.h"
#include "host/WavFiles.h"
#include "support/ScopedEnvironment.h"
#include "support/TempHome.h"
#include "support/UiTestWindow.h"
#include "support/X11Probe.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <optional>

using namespace vlk::test;

namespace
{
    constexpr int sampleRate = 48000;
    constexpr int period = 256;

    // JUCE names the Standalone's JACK client after the product.
    const juce::StringArray standaloneInputs { "VLK Brisemont:in_1", "VLK Brisemont:in_2" };
    const juce::StringArray standaloneOutputs { "VLK Brisemont:out_1", "VLK Brisemont:out_2" };

    juce::StringArray standalonePorts()
    {
        auto all = standaloneInputs;
        all.addArray (standaloneOutputs);
        return all;
    }

    // Where JUCE's Standalone keeps its own state ("~/.config" in its code).
    juce::File settingsFile (const TempHome& home)
    {
        return home.getFolder().getChildFile (".config").getChildFile ("VLK Brisemont.settings");
    }

    std::unique_ptr<juce::PropertiesFile> openSettings (const TempHome& home)
    {
        return std::make_unique<juce::PropertiesFile> (settingsFile (home), juce::PropertiesFile::Options());
    }

    // The audio set-up JUCE writes when JACK's "system" ports are chosen in
    // the Standalone's Audio/MIDI Settings, the input unmuted, and, when given,
    // the processor's state.
    bool writeJackSettings (const TempHome& home, const juce::String& processorState = {})
    {
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "JACK");
        setup.setAttribute ("audioOutputDeviceName", "system");
        setup.setAttribute ("audioInputDeviceName", "system");
        setup.setAttribute ("audioDeviceRate", (double) sampleRate);

        settingsFile (home).deleteFile();
        auto settings = openSettings (home);
        settings->setValue ("audioSetup", &setup);
        settings->setValue ("shouldMuteInput", false);
        if (processorState.isNotEmpty())
            settings->setValue ("filterState", processorState);
        return settings->save();
    }

    // The processor's state at a factory program, as a host keeps it: the
    // program's values on the root and the program current.
    juce::String stateAtProgram (const FactoryProgram& program, int number, bool bypass)
    {
        juce::XmlElement root ("VLKBrisemont");
        for (const auto& id : program.texts.getAllKeys())
            root.setAttribute (id, program.texts[id]);
        if (bypass)
            root.setAttribute ("bypassParam", "On");
        root.createNewChildElement ("presets")->setAttribute ("active", number + 1);

        juce::MemoryBlock data;
        juce::AudioProcessor::copyXmlToBinary (root, data);
        return data.toBase64Encoding();
    }

    // Loud and quiet stretches on each channel, unlike each other, so the
    // compressor works and a swapped or dropped channel shows.
    juce::AudioBuffer<float> testSignal (int length)
    {
        juce::AudioBuffer<float> b (2, length);
        juce::Random noise (77);

        for (int i = 0; i < length; ++i)
        {
            const double t = (double) i / sampleRate;
            const double left = ((i / (sampleRate / 4)) % 2 == 0 ? 0.7 : 0.05) * std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * t);
            const double right = ((i / (sampleRate / 3)) % 2 == 0 ? 0.2 : 0.9) * std::sin (2.0 * juce::MathConstants<double>::pi * 311.0 * t)
                                 + 0.05 * (noise.nextDouble() * 2.0 - 1.0);
            b.setSample (0, i, (float) left);
            b.setSample (1, i, (float) right);
        }

        return b;
    }

    // The host tool's output, once it ended well; nullopt otherwise.
    std::optional<juce::String> runHostTool (const std::vector<std::string>& arguments, const juce::File& output)
    {
        std::vector<std::string> all { VLK_HOST_TOOL };
        all.insert (all.end(), arguments.begin(), arguments.end());
        SpawnedProcess tool (all, output.getFullPathName().toStdString());
        if (! tool.started() || tool.waitForExit (120000) != 0)
            return std::nullopt;
        return output.loadFileAsString();
    }

    // The program's largest viewable window, as the X server has it; 0 while
    // there is none.
    X11Probe::WindowId mainWindowOf (const SpawnedProcess& program)
    {
        X11Probe::WindowId found = 0;
        int area = 0;
        for (auto id : X11Probe::windowsOfProcess ((long) program.getPid()))
            if (const auto shown = X11Probe::placementOf (id); shown.viewable && shown.screenBounds.getWidth() * shown.screenBounds.getHeight() > area)
            {
                found = id;
                area = shown.screenBounds.getWidth() * shown.screenBounds.getHeight();
            }
        return found;
    }

    // Runs until its window shows: JUCE's Standalone shows it once the device
    // is open and the processor plays.
    bool waitUntilShown (SpawnedProcess& program)
    {
        return UiTestWindow::pumpUntil ([&]
                                        { return mainWindowOf (program) != 0 || ! program.isRunning(); },
                                        12000)
               && program.isRunning();
    }

    // Closed as a person closes it (JUCE saves its state then), and ended.
    int close (SpawnedProcess& program)
    {
        X11Probe::askToClose (mainWindowOf (program));
        return program.waitForExit (60000);
    }

    double toDb (double gain) { return juce::Decibels::gainToDecibels (gain, -400.0); }
}

// The recording through the Standalone's ports equals the VST3's render of the
// same signal at the same program, delayed by one JACK period (the loop from
// our client through the Standalone back to it) plus the plug-in's latency.
TEST (StandaloneJack, PlaysThroughItsPortsAsTheVst3Renders)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());

    const auto serverName = JackServer::uniqueName();
    const ScopedEnvironment defaultServer ("JACK_DEFAULT_SERVER", serverName);
    const ScopedEnvironment noAutostart ("JACK_NO_START_SERVER", "1");
    JackServer server (serverName, home.getFolder().getChildFile ("jackd.log"), sampleRate, period);
    if (const auto why = server.waitUntilUp (60000); why.isNotEmpty())
        GTEST_SKIP() << "no JACK server: " << why;

    const auto programs = readFactoryPrograms();
    ASSERT_FALSE (programs.empty());

    const auto info = runHostTool ({ "info", VLK_BUILT_VST3, "--rate", std::to_string (sampleRate), "--block", std::to_string (period) },
                                   home.getFolder().getChildFile ("info.txt"));
    ASSERT_TRUE (info.has_value());
    const auto latencyLine = info->fromFirstOccurrenceOf ("latency: ", false, false);
    ASSERT_TRUE (latencyLine.isNotEmpty()) << *info;
    const int pluginLatency = latencyLine.getIntValue();

    const auto signal = testSignal (sampleRate * 2);
    const auto input = home.getFolder().getChildFile ("in.wav");
    ASSERT_TRUE (writeWav (input, sampleRate, signal));

    struct Case
    {
        const char* name;
        const char* program;
        bool bypass;
        double worstDifferenceDb; // largest sample difference allowed, dBFS
    };
    const Case cases[] = {
        // The Standalone runs blocks of JACK's size through the same code;
        // only rounding may differ from the offline render.
        { "program", "Drum Bus - Smasher", false, -120.0 },
        // Bypassed, the input comes out unchanged after the latency (the
        // floor of toDb: no difference at all).
        { "program bypassed", "Drum Bus - Smasher", true, -400.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        int number = -1;
        for (int i = 0; i < (int) programs.size(); ++i)
            if (programs[(size_t) i].name == c.program)
                number = i;
        ASSERT_GE (number, 0);

        const auto rendered = home.getFolder().getChildFile ("render.wav");
        std::vector<std::string> render { "render", VLK_BUILT_VST3, input.getFullPathName().toStdString(), rendered.getFullPathName().toStdString(),
                                          "--program", c.program, "--block", std::to_string (period) };
        if (c.bypass)
            render.insert (render.end(), { "--param", "Bypass=On" });
        ASSERT_TRUE (runHostTool (render, home.getFolder().getChildFile ("render.txt")).has_value());
        const auto reference = readWav (rendered);
        ASSERT_TRUE (reference.has_value());
        ASSERT_EQ (reference->getNumSamples(), signal.getNumSamples());

        ASSERT_TRUE (writeJackSettings (home, stateAtProgram (programs[(size_t) number], number, c.bypass)));

        JackLoopClient loop (serverName);
        ASSERT_TRUE (loop.isOpen());
        ASSERT_EQ (loop.getBufferSize(), period);

        const auto log = home.getFolder().getChildFile ("standalone.log");
        SpawnedProcess standalone ({ VLK_BUILT_STANDALONE }, log.getFullPathName().toStdString());
        ASSERT_TRUE (standalone.started());
        ASSERT_TRUE (waitUntilShown (standalone)) << "the Standalone did not show:\n"
                                                  << log.loadFileAsString();
        ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return loop.portsAreConnected (standalonePorts()) || ! standalone.isRunning(); },
                                              12000)
                     && standalone.isRunning())
            << "the Standalone did not open JACK:\n"
            << log.loadFileAsString();
        ASSERT_TRUE (loop.connect (standaloneInputs, standaloneOutputs));
        ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return loop.isConnected (standaloneInputs, standaloneOutputs); },
                                              12000));

        const int delay = period + pluginLatency;
        const int length = signal.getNumSamples();
        loop.start (signal, length + delay);
        ASSERT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return loop.finished() || ! standalone.isRunning(); },
                                              12000))
            << "the recording did not complete";
        ASSERT_TRUE (standalone.isRunning()) << log.loadFileAsString();

        const auto& recording = loop.getRecording();

        // Nothing can have come back before the signal went round the loop.
        EXPECT_EQ (recording.getMagnitude (0, period), 0.0f);

        // The largest difference from the expected samples, with the
        // recording shifted back by the loop's delay.
        const auto largestDifference = [&] (const juce::AudioBuffer<float>& expected)
        {
            double worst = 0.0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    worst = std::max (worst, std::abs ((double) recording.getSample (ch, i + delay) - (double) expected.getSample (ch, i)));
            return worst;
        };

        EXPECT_GT (toDb (reference->getMagnitude (0, length)), -20.0) << "the render is all but silent";
        const auto worst = largestDifference (*reference);
        EXPECT_LE (toDb (worst), c.worstDifferenceDb)
            << "largest difference " << toDb (worst) << " dBFS with the recording " << period << " + " << pluginLatency
            << " samples late; the client saw " << loop.getXRuns() << " xruns";

        if (c.bypass)
        {
            EXPECT_EQ (largestDifference (signal), 0.0) << "bypassed, the input does not come out unchanged";
        }

        // Closed, not killed: a client that dies stalls a synchronous server.
        EXPECT_EQ (close (standalone), 0) << log.loadFileAsString();
        // Its client is gone before the next case's Standalone takes the name.
        EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return loop.portsAreGone (standalonePorts()); },
                                              12000));
    }
}

// JACK chosen, the Standalone quit and started again: JACK is still its
// device, also when the JACK server was not running at the first start.
TEST (StandaloneJack, KeepsJackChosenAcrossARestart)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    struct Case
    {
        const char* name;
        bool serverAtFirstStart;
    };
    const Case cases[] = {
        { "server running", true },
        { "server started after the first start", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempHome home;
        ASSERT_TRUE (home.redirectsApplicationData());
        ASSERT_TRUE (writeJackSettings (home));

        const auto serverName = JackServer::uniqueName();
        const ScopedEnvironment defaultServer ("JACK_DEFAULT_SERVER", serverName);
        const ScopedEnvironment noAutostart ("JACK_NO_START_SERVER", "1");
        std::unique_ptr<JackServer> server;
        std::unique_ptr<JackLoopClient> observer;

        const auto startServer = [&]
        {
            server = std::make_unique<JackServer> (serverName, home.getFolder().getChildFile ("jackd.log"), sampleRate, period);
            const auto why = server->waitUntilUp (60000);
            if (why.isEmpty())
                observer = std::make_unique<JackLoopClient> (serverName);
            return why;
        };

        const auto log = home.getFolder().getChildFile ("standalone.log");

        for (int run = 1; run <= 2; ++run)
        {
            SCOPED_TRACE ("run " + std::to_string (run));

            const bool serverUp = run == 2 || c.serverAtFirstStart;
            if (serverUp && server == nullptr)
                if (const auto why = startServer(); why.isNotEmpty())
                    GTEST_SKIP() << "no JACK server: " << why;

            SpawnedProcess standalone ({ VLK_BUILT_STANDALONE }, log.getFullPathName().toStdString());
            ASSERT_TRUE (standalone.started());
            ASSERT_TRUE (waitUntilShown (standalone)) << log.loadFileAsString();

            if (serverUp)
            {
                ASSERT_TRUE (observer != nullptr && observer->isOpen());
                EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                                      { return observer->portsAreConnected (standalonePorts()) || ! standalone.isRunning(); },
                                                      12000)
                             && standalone.isRunning())
                    << "the Standalone is not on JACK:\n"
                    << log.loadFileAsString();
            }

            EXPECT_EQ (close (standalone), 0) << log.loadFileAsString();

            const auto setup = openSettings (home)->getXmlValue ("audioSetup");
            ASSERT_NE (setup, nullptr) << settingsFile (home).loadFileAsString();
            EXPECT_EQ (setup->getStringAttribute ("deviceType"), "JACK") << setup->toString();
        }
    }
}
