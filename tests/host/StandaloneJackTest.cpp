// The built Standalone on a JACK server, as a Linux user runs it: it opens the
// JACK device chosen in its settings, plays what comes into its ports as the
// VST3 renders it, and keeps JACK chosen when it is quit and started again.
// The server is jackd on its dummy back end, one of the test's own.

#include "host/FactoryPrograms.h"
#include "host/JackLoopClient.h"
#include "host/JackServer.h"
#include "host/SpawnedProcess.h"
#include "host/WavFiles.h"
#include "support/Pictures.h"
#include "support/ScopedEnvironment.h"
#include "support/TempHome.h"
#include "support/UiTestWindow.h"
#include "support/X11Probe.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <jack/jack.h>

#include <cmath>
#include <csignal>
#include <cstring>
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

    // The latency the plug-in reports at the rate, as the host tool reads it
    // from the built VST3; -1 when the tool failed.
    int pluginLatencyAt (const TempHome& home, int rate)
    {
        const auto info = runHostTool ({ "info", VLK_BUILT_VST3, "--rate", std::to_string (rate), "--block", std::to_string (period) },
                                       home.getFolder().getChildFile ("info.txt"));
        const auto line = info.has_value() ? info->fromFirstOccurrenceOf ("latency: ", false, false) : juce::String();
        return line.isNotEmpty() ? line.getIntValue() : -1;
    }

    // What JACK holds for the Standalone's ports against what it must hold:
    // each output's capture latency is the largest of what comes into its
    // inputs plus the plug-in's latency, each input's playback latency the
    // largest of what its outputs go on to plus the same. Empty when they
    // agree; otherwise what differs.
    juce::String latencyMismatch (const JackLoopClient& jack, int pluginLatency)
    {
        const auto largest = [&] (const juce::StringArray& ports, bool capture)
        {
            JackLoopClient::LatencyRange r;
            for (const auto& p : ports)
                if (const auto l = jack.latencyOf (p, capture))
                {
                    r.min = std::max (r.min, l->min);
                    r.max = std::max (r.max, l->max);
                }
            return r;
        };

        juce::String differences;
        const auto check = [&] (const juce::StringArray& ports, bool capture, JackLoopClient::LatencyRange from)
        {
            for (const auto& p : ports)
            {
                const auto l = jack.latencyOf (p, capture);
                const JackLoopClient::LatencyRange expected { from.min + (unsigned) pluginLatency, from.max + (unsigned) pluginLatency };
                if (! l.has_value() || ! (*l == expected))
                    differences << p << (capture ? " capture" : " playback") << " latency ["
                                << (l ? juce::String (l->min) + " " + juce::String (l->max) : juce::String ("no port")) << "], not ["
                                << (int) expected.min << " " << (int) expected.max << "]\n";
            }
        };

        check (standaloneOutputs, true, largest (standaloneInputs, true));
        check (standaloneInputs, false, largest (standaloneOutputs, false));
        return differences;
    }

    // The title the manager shows on the program's main window.
    juce::String titleOf (const SpawnedProcess& program) { return X11Probe::titleOfWindow (mainWindowOf (program)); }

    // A server name of the test's own, set where the Standalone (and libjack
    // in the test) reads it; libjack never starts a server itself.
    struct ServerName
    {
        const juce::String name = JackServer::uniqueName();
        const ScopedEnvironment defaultServer { "JACK_DEFAULT_SERVER", name };
        const ScopedEnvironment noAutostart { "JACK_NO_START_SERVER", "1" };
    };

    // The Standalone started, shown, and on the JACK server with its ports
    // connected (it connects them once it has opened its device).
    testing::AssertionResult startsOnJack (SpawnedProcess& standalone, const JackLoopClient& jack, const juce::File& log)
    {
        if (! standalone.started())
            return testing::AssertionFailure() << "the Standalone did not start";
        if (! waitUntilShown (standalone))
            return testing::AssertionFailure() << "the Standalone did not show:\n"
                                               << log.loadFileAsString();
        if (! UiTestWindow::pumpUntil ([&]
                                       { return jack.portsAreConnected (standalonePorts()) || ! standalone.isRunning(); },
                                       12000)
            || ! standalone.isRunning())
            return testing::AssertionFailure() << "the Standalone is not on JACK:\n"
                                               << log.loadFileAsString();
        return testing::AssertionSuccess();
    }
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

    const int pluginLatency = pluginLatencyAt (home, sampleRate);
    ASSERT_GE (pluginLatency, 0);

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

// A recorder on JACK places what it records from the Standalone by the
// latency JACK reports for its ports: the plug-in's latency must be in them
// (they reported only what came in, and a take landed 184 samples late).
TEST (StandaloneJack, TellsJackTheLatencyOfItsPorts)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    // The plug-in's latency drops above 70 kHz.
    for (const int rate : { 48000, 96000 })
    {
        SCOPED_TRACE (rate);
        TempHome home;
        ASSERT_TRUE (home.redirectsApplicationData());
        ASSERT_TRUE (writeJackSettings (home));
        const int pluginLatency = pluginLatencyAt (home, rate);
        ASSERT_GT (pluginLatency, 0);

        const ServerName server;
        JackServer jackd (server.name, home.getFolder().getChildFile ("jackd.log"), rate, period);
        if (const auto why = jackd.waitUntilUp (60000); why.isNotEmpty())
            GTEST_SKIP() << "no JACK server: " << why;
        JackLoopClient jack (server.name);
        ASSERT_TRUE (jack.isOpen());

        const auto log = home.getFolder().getChildFile ("standalone.log");
        SpawnedProcess standalone ({ VLK_BUILT_STANDALONE }, log.getFullPathName().toStdString());
        ASSERT_TRUE (startsOnJack (standalone, jack, log));

        EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return latencyMismatch (jack, pluginLatency).isEmpty(); },
                                              12000))
            << latencyMismatch (jack, pluginLatency);

        EXPECT_EQ (close (standalone), 0) << log.loadFileAsString();
    }
}

// The JACK server goes away under the Standalone, or is not running yet when
// it starts: its window says so, and once a server of that name runs it is
// on it again, with its ports connected as chosen and their latency told,
// without anyone choosing the device again (it stayed without ports until a
// user switched to ALSA and back).
TEST (StandaloneJack, JoinsItsServerAgainWhenItComesBack)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    struct Case
    {
        const char* name;
        int serverEndedBy; // 0: no server at the Standalone's start
        int rateAfter;
    };
    const Case cases[] = {
        // Killed, jackd leaves its files behind and tells no client.
        { "server killed and started again", SIGKILL, sampleRate },
        { "server stopped and started again at another rate", SIGTERM, 96000 },
        { "server started after the Standalone", 0, sampleRate },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempHome home;
        ASSERT_TRUE (home.redirectsApplicationData());
        ASSERT_TRUE (writeJackSettings (home));
        const int latencyAfter = pluginLatencyAt (home, c.rateAfter);
        ASSERT_GT (latencyAfter, 0);

        const ServerName serverName;
        std::unique_ptr<JackServer> server;
        std::unique_ptr<JackLoopClient> jack;
        const auto startServer = [&] (int rate)
        {
            jack = nullptr;
            server = std::make_unique<JackServer> (serverName.name, home.getFolder().getChildFile ("jackd.log"), rate, period);
            const auto why = server->waitUntilUp (60000);
            if (why.isEmpty())
                jack = std::make_unique<JackLoopClient> (serverName.name);
            return why;
        };

        if (c.serverEndedBy != 0)
            if (const auto why = startServer (sampleRate); why.isNotEmpty())
                GTEST_SKIP() << "no JACK server: " << why;

        const auto log = home.getFolder().getChildFile ("standalone.log");
        SpawnedProcess standalone ({ VLK_BUILT_STANDALONE }, log.getFullPathName().toStdString());
        ASSERT_TRUE (standalone.started());
        ASSERT_TRUE (waitUntilShown (standalone)) << log.loadFileAsString();
        const auto shownTitle = titleOf (standalone);

        if (c.serverEndedBy != 0)
        {
            ASSERT_TRUE (jack != nullptr && jack->isOpen());
            ASSERT_TRUE (startsOnJack (standalone, *jack, log));
            jack = nullptr;
            ASSERT_TRUE (server->end (c.serverEndedBy, 30000)) << "jackd did not end";
        }

        // Said plainly in the window's title, naming the server.
        const auto saysServerIsGone = [&]
        {
            const auto title = titleOf (standalone);
            return title.contains (serverName.name) && title.contains ("not running");
        };
        EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return saysServerIsGone() || ! standalone.isRunning(); },
                                              12000)
                     && standalone.isRunning())
            << "the window's title reads \"" << titleOf (standalone) << "\"\n"
            << log.loadFileAsString();

        if (const auto why = startServer (c.rateAfter); why.isNotEmpty())
            GTEST_SKIP() << "no JACK server: " << why;
        ASSERT_TRUE (jack != nullptr && jack->isOpen());

        EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return jack->portsAreConnected (standalonePorts()) || ! standalone.isRunning(); },
                                              30000)
                     && standalone.isRunning())
            << "the Standalone did not join the server again:\n"
            << log.loadFileAsString();
        EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                              { return latencyMismatch (*jack, latencyAfter).isEmpty() && ! saysServerIsGone(); },
                                              12000))
            << latencyMismatch (*jack, latencyAfter) << "the window's title reads \"" << titleOf (standalone) << "\"";
        if (c.serverEndedBy != 0)
        {
            EXPECT_EQ (titleOf (standalone), shownTitle);
        }

        EXPECT_EQ (close (standalone), 0) << log.loadFileAsString();
        const auto setup = openSettings (home)->getXmlValue ("audioSetup");
        ASSERT_NE (setup, nullptr);
        EXPECT_EQ (setup->getStringAttribute ("deviceType"), "JACK") << setup->toString();
        EXPECT_EQ (setup->getStringAttribute ("audioOutputDeviceName"), "system") << setup->toString();
    }
}

// A session's logout or a service stop (SIGTERM), Ctrl+C in a terminal
// (SIGINT) and a closed terminal (SIGHUP) quit the Standalone as its close
// button does: the values set since it started and its audio set-up are
// written, and its JACK client is closed, not left to die (SIGTERM ended it at
// once, writing nothing; SIGINT wrote all but the values).
TEST (StandaloneJack, QuitsOnASignalAsItsCloseButtonQuitsIt)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    const auto programs = readFactoryPrograms();
    ASSERT_FALSE (programs.empty());

    // The BYPASS button on the panel at 100 %, from the panel's bottom right
    // corner, which is the window's inside its one-pixel border.
    const juce::Point<int> bypassFromPanelEnd { 656 + 28 - 734, 242 + 24 - 308 };

    // The processor's state as the settings file holds it, as XML.
    const auto storedState = [] (const TempHome& home) -> std::unique_ptr<juce::XmlElement>
    {
        juce::MemoryBlock data;
        if (! data.fromBase64Encoding (openSettings (home)->getValue ("filterState")))
            return nullptr;
        return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
    };
    const auto bypassed = [&] (const TempHome& home)
    {
        const auto state = storedState (home);
        return state != nullptr && state->getStringAttribute ("bypassParam") == "On";
    };

    for (const int signalNumber : { SIGTERM, SIGINT, SIGHUP })
    {
        SCOPED_TRACE (strsignal (signalNumber));
        TempHome home;
        ASSERT_TRUE (home.redirectsApplicationData());
        ASSERT_TRUE (writeJackSettings (home, stateAtProgram (programs.front(), 0, false)));
        ASSERT_FALSE (bypassed (home));

        const ServerName server;
        JackServer jackd (server.name, home.getFolder().getChildFile ("jackd.log"), sampleRate, period);
        if (const auto why = jackd.waitUntilUp (60000); why.isNotEmpty())
            GTEST_SKIP() << "no JACK server: " << why;
        JackLoopClient jack (server.name);
        ASSERT_TRUE (jack.isOpen());

        const auto log = home.getFolder().getChildFile ("standalone.log");
        {
            SpawnedProcess standalone ({ VLK_BUILT_STANDALONE }, log.getFullPathName().toStdString());
            ASSERT_TRUE (startsOnJack (standalone, jack, log));

            // BYPASS clicked as a person clicks it; the button lights.
            const auto window = X11Probe::placementOf (mainWindowOf (standalone)).screenBounds;
            const auto button = window.getBottomRight() - juce::Point<int> (1, 1) + bypassFromPanelEnd;
            const auto area = juce::Rectangle<int> (20, 20).withCentre (button);
            // The whole panel drawn and holding still (its opening curtain
            // gone), so that a change of the button comes from the click.
            ASSERT_TRUE (X11Probe::waitForStillPicture (window, [] { UiTestWindow::pump (300); }, 30000));
            const auto unlit = X11Probe::screenshot (area);
            X11Probe::click (button);
            EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                                  { return ! Pictures::samePixels (X11Probe::screenshot (area), unlit); },
                                                  12000))
                << "the BYPASS button did not light";

            standalone.signal (signalNumber);
            EXPECT_EQ (standalone.waitForExit (60000), 0) << log.loadFileAsString();
            // Its client closed: its ports are gone from the graph.
            EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                                  { return jack.portsAreGone (standalonePorts()); },
                                                  12000));
        }

        EXPECT_TRUE (bypassed (home)) << "the values set were not written:\n"
                                      << settingsFile (home).loadFileAsString();
        const auto setup = openSettings (home)->getXmlValue ("audioSetup");
        ASSERT_NE (setup, nullptr);
        EXPECT_EQ (setup->getStringAttribute ("deviceType"), "JACK");

        // Started again, it holds them: closed at once, it writes them again.
        SpawnedProcess again ({ VLK_BUILT_STANDALONE }, log.getFullPathName().toStdString());
        ASSERT_TRUE (startsOnJack (again, jack, log));
        EXPECT_EQ (close (again), 0) << log.loadFileAsString();
        EXPECT_TRUE (bypassed (home)) << settingsFile (home).loadFileAsString();
    }
}

namespace
{
    // A sink as PipeWire's JACK shows one where there are no "system" ports:
    // inputs that play into it and monitor outputs that carry what it plays.
    class MonitoredSink
    {
    public:
        explicit MonitoredSink (const juce::String& serverName)
        {
            jack_status_t status {};
            client = jack_client_open ("Test Sink", (jack_options_t) (JackNoStartServer | JackServerName), &status, serverName.toRawUTF8());
            if (client == nullptr)
                return;

            for (const auto* name : { "playback_FL", "playback_FR" })
                jack_port_register (client, name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
            for (const auto* name : { "monitor_FL", "monitor_FR" })
                jack_port_register (client, name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);

            if (jack_activate (client) != 0)
            {
                jack_client_close (client);
                client = nullptr;
            }
        }

        ~MonitoredSink()
        {
            if (client != nullptr)
                jack_client_close (client);
        }

        bool isOpen() const noexcept { return client != nullptr; }

        // The ports connected to one of ours ("playback_FL").
        juce::StringArray connectionsOf (const char* portName) const
        {
            juce::StringArray names;
            if (auto* port = jack_port_by_name (client, ("Test Sink:" + juce::String (portName)).toRawUTF8()))
                if (const char** connections = jack_port_get_all_connections (client, port))
                {
                    for (auto** c = connections; *c != nullptr; ++c)
                        names.add (*c);
                    jack_free (connections);
                }
            return names;
        }

    private:
        jack_client_t* client = nullptr;

        JUCE_DECLARE_NON_COPYABLE (MonitoredSink)
    };
}

// On a JACK server without "system" ports (PipeWire's), the Standalone's
// saved choice is gone and it takes the default: its output plays into the
// sink, and its input must not record the sink's monitor, which carries its
// own output back to it (it did: a feedback loop once the input was unmuted).
TEST (StandaloneJack, NeverTakesTheMonitorOfItsOutputAsItsInput)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());
    ASSERT_TRUE (writeJackSettings (home));

    const ServerName server;
    JackServer jackd (server.name, home.getFolder().getChildFile ("jackd.log"), sampleRate, period,
                      { "--capture", "0", "--playback", "0" });
    if (const auto why = jackd.waitUntilUp (60000); why.isNotEmpty())
        GTEST_SKIP() << "no JACK server: " << why;
    MonitoredSink sink (server.name);
    ASSERT_TRUE (sink.isOpen());

    const auto log = home.getFolder().getChildFile ("standalone.log");
    SpawnedProcess standalone ({ VLK_BUILT_STANDALONE }, log.getFullPathName().toStdString());
    ASSERT_TRUE (standalone.started());
    ASSERT_TRUE (waitUntilShown (standalone)) << log.loadFileAsString();

    // The device connects its inputs before its outputs.
    EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                          { return sink.connectionsOf ("playback_FL").contains (standaloneOutputs[0]) || ! standalone.isRunning(); },
                                          12000)
                 && standalone.isRunning())
        << "the Standalone does not play into the sink:\n"
        << log.loadFileAsString();
    EXPECT_EQ (sink.connectionsOf ("playback_FR"), juce::StringArray (standaloneOutputs[1]));

    for (const auto* monitor : { "monitor_FL", "monitor_FR" })
        EXPECT_TRUE (sink.connectionsOf (monitor).isEmpty()) << monitor << " goes to " << sink.connectionsOf (monitor).joinIntoString (", ");

    EXPECT_EQ (close (standalone), 0) << log.loadFileAsString();
}
