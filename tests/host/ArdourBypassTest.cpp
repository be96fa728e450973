// The built LV2 in Ardour 7, a DAW nobody here wrote, headless with its Dummy
// backend: the plug-in's own Bypass set from Ardour's control of it or played
// from its automation lane, and Ardour's own bypass of the plug-in (its
// lv2:enabled port), each in a render of a sine whose phase is fixed to the
// timeline, so the render shows exactly how far the plug-in delayed it.

#include "host/SpawnedProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>
#include <memory>

namespace
{
    constexpr int rate = 48000;
    constexpr int seconds = 2;
    // Reported below 70 kHz; a bypassed plug-in keeps it.
    constexpr int latency = 184;
    // Ardour's first cycles after it locates for the export are not the
    // signal's yet; everything from a tenth of a second on is.
    constexpr int judgedFrom = rate / 10;

    // The test sine's frequency: a period of no whole number of samples
    // (48.14), so no other delay than the right one lines it up again.
    constexpr double frequency = 997.0;

    // What tests/host/ardour/data/scripts/vlk_test_sine.lua plays at timeline
    // sample n: a -1 dBFS sine whose phase follows the transport.
    double signalAt (juce::int64 n)
    {
        const double phase = std::fmod ((double) n * (frequency / rate), 1.0);
        return std::pow (10.0, -1.0 / 20.0) * std::sin (2.0 * juce::MathConstants<double>::pi * (phase < 0.0 ? phase + 1.0 : phase));
    }

    juce::File ardourLua()
    {
        for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
            if (const auto f = juce::File::createFileWithoutCheckingPath (folder).getChildFile ("ardour7-lua"); f.existsAsFile())
                return f;
        return {};
    }

    // The id of tests/host/ardour/data/vlk-float.preset, a float WAV export
    // without normalisation based on Ardour's own format.
    const char* const exportPresetId = "5d0c4f40-8d1e-4b7c-9a63-2f0b8a1c9e11";

    struct Render
    {
        juce::AudioBuffer<float> audio;
        juce::String failure;
    };

    // One run of tests/host/ardour/bypass.lua in a fresh Ardour with its own
    // home folder. False when Ardour died by a signal before the render was
    // written.
    bool runArdour (const juce::String& ardourCase, Render& render)
    {
        TempHome home;
        const auto config = home.getConfigFolder().getChildFile ("ardour7");
        const auto scripts = juce::File (VLK_ARDOUR_SCRIPTS);
        const auto out = home.getFolder().getChildFile ("out");
        const auto log = home.getFolder().getChildFile ("ardour.log");

        // Ardour looks for scripts only when it starts.
        if (! (config.getChildFile ("scripts").createDirectory() && config.getChildFile ("export").createDirectory() && out.createDirectory()
               && scripts.getChildFile ("data/scripts/vlk_test_sine.lua").copyFileTo (config.getChildFile ("scripts/vlk_test_sine.lua"))
               && scripts.getChildFile ("data/vlk-float.preset").copyFileTo (config.getChildFile ("export/vlk-float.preset"))))
        {
            render.failure = "cannot set up Ardour's configuration folder";
            return true;
        }

        const ScopedEnvironment cache ("XDG_CACHE_HOME", home.getFolder().getChildFile (".cache").getFullPathName());
        const ScopedEnvironment lv2Path ("LV2_PATH", juce::File (VLK_BUILT_LV2).getParentDirectory().getFullPathName());
        const ScopedEnvironment session ("VLK_SESSION_DIR", home.getFolder().getChildFile ("session").getFullPathName());
        const ScopedEnvironment plugin ("VLK_PLUGIN_ID", "https://velkorin.example/plugins/vlk-brisemont");
        const ScopedEnvironment which ("VLK_CASE", ardourCase);
        const ScopedEnvironment rateVariable ("VLK_RATE", juce::String (rate));
        const ScopedEnvironment length ("VLK_SECONDS", juce::String (seconds));
        const ScopedEnvironment sine ("VLK_FREQUENCY", juce::String (frequency));
        const ScopedEnvironment outDir ("VLK_OUT_DIR", out.getFullPathName());
        const ScopedEnvironment preset ("VLK_EXPORT_PRESET", exportPresetId);

        SpawnedProcess ardour ({ ardourLua().getFullPathName().toStdString(), scripts.getChildFile ("bypass.lua").getFullPathName().toStdString() },
                               log.getFullPathName().toStdString());
        if (! ardour.started())
        {
            render.failure = "ardour7-lua did not start";
            return true;
        }

        const int code = ardour.waitForExit (300000);
        const auto file = out.getChildFile ("render.wav");

        // Under a heavy load Ardour 7.3 now and then stalls before its output
        // (as the session scripts see too): its threads' stacks show where it
        // stood, and the run is started once more.
        if (code == -1)
        {
            std::cout << "[ Ardour  ] case \"" << ardourCase << "\": Ardour still ran after 300 s; its threads' stacks:\n";
            juce::ChildProcess gdb;
            if (gdb.start (juce::StringArray { "gdb", "-p", juce::String (ardour.getPid()), "-batch", "-ex", "thread apply all bt 25" }))
            {
                for (const auto& line : juce::StringArray::fromLines (gdb.readAllProcessOutput()))
                    if (line.startsWith ("Thread") || line.startsWith ("#"))
                        std::cout << line << "\n";
            }
            ardour.terminate (5000);
        }

        if (! out.getChildFile ("rendered").existsAsFile() || ! file.existsAsFile())
        {
            if (code == -2 || code == -1)
                return false;

            render.failure = "Ardour rendered nothing (exit code " + juce::String (code) + "):\n" + log.loadFileAsString();
            return true;
        }

        if (code == -2)
            std::cout << "[ Ardour  ] case \"" << ardourCase << "\": Ardour died by a signal while closing, after it wrote its render\n";

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr || reader->numChannels != 2 || reader->lengthInSamples != (juce::int64) rate * seconds)
        {
            render.failure = "the render is not a stereo file of the length asked for";
            return true;
        }

        render.audio.setSize (2, (int) reader->lengthInSamples);
        reader->read (&render.audio, 0, (int) reader->lengthInSamples, 0, true, true);
        return true;
    }

    // Started once more when Ardour dies by a signal or stalls before it
    // wrote its render (it sometimes does, in its own code); a second time fails.
    Render renderInArdour (const juce::String& ardourCase)
    {
        Render render;

        if (runArdour (ardourCase, render))
            return render;

        std::cout << "[ Ardour  ] case \"" << ardourCase << "\": Ardour died by a signal or stalled before it wrote its render; starting it once more\n";

        if (! runArdour (ardourCase, render))
            render.failure = "Ardour died by a signal or stalled twice before it wrote its render";

        return render;
    }
} // namespace

TEST (ArdourBypass, TheLv2sBypassAndArdoursBypassBothKeepTheLatency)
{
    ASSERT_TRUE (ardourLua().existsAsFile()) << "ardour7-lua is not installed";

    struct Case
    {
        const char* ardourCase;
        const char* description;
        bool bypassed;
    };

    const Case cases[] = {
        { "off", "Bypass Off: compresses", false },
        { "on", "Bypass On from Ardour's control", true },
        { "lane", "Bypass On played from its automation lane", true },
        { "host", "Ardour's own bypass of the plug-in", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto render = renderInArdour (c.ardourCase);
        ASSERT_EQ (render.failure, juce::String());

        // Both channels carry the sine; the output is judged against it
        // delayed by the latency, sample by sample (the sine's script
        // computes in double and writes float: within 1e-6).
        double worst = 0.0, inSum = 0.0, outSum = 0.0;
        const int length = render.audio.getNumSamples();

        for (int n = judgedFrom; n < length; ++n)
        {
            const double delayed = signalAt (n - latency);
            for (int ch = 0; ch < 2; ++ch)
                worst = std::max (worst, std::abs (render.audio.getSample (ch, n) - delayed));
            inSum += delayed * delayed;
            outSum += (double) render.audio.getSample (0, n) * render.audio.getSample (0, n);
        }

        const double inDb = 10.0 * std::log10 (inSum / (length - judgedFrom));
        const double outDb = 10.0 * std::log10 (outSum / (length - judgedFrom));
        std::cout << "[ Ardour  ] " << c.description << ": output " << juce::String (outDb, 2) << " dB (input " << juce::String (inDb, 2)
                  << " dB), largest difference from the input delayed by " << latency << " samples " << worst << "\n";

        if (c.bypassed)
        {
            EXPECT_LT (worst, 1e-6);
        }
        else
        {
            EXPECT_LT (outDb, inDb - 10.0);
        }
    }
}

TEST (ArdourBypass, LiftingArdoursBypassWhileTheSinePlaysSendsNoBurst)
{
    ASSERT_TRUE (ardourLua().existsAsFile()) << "ardour7-lua is not installed";

    // Ardour's lane bypasses the plug-in, lifts the bypass at a quarter of
    // the render, bypasses it at half and lifts it at three quarters, while
    // it compresses with +18 dB of make-up: a lift that found the engine
    // stale would let that make-up through without the reduction.
    const auto render = renderInArdour ("lifted");
    ASSERT_EQ (render.failure, juce::String());

    const int length = render.audio.getNumSamples();
    const int quarter = length / 4;
    // Ardour applies the lane at its cycle boundaries: the stretches judged
    // keep clear of them.
    const int margin = 2048;
    const double inputPeak = std::pow (10.0, -1.0 / 20.0);

    double loudest = 0.0, bypassedWorst = 0.0, inSum = 0.0, outSum = 0.0;
    int compressedCount = 0;

    for (int n = judgedFrom; n < length; ++n)
    {
        const double delayed = signalAt (n - latency);
        const int stretch = n / quarter;
        const bool nearSwitch = n % quarter < margin || n % quarter >= quarter - margin;

        for (int ch = 0; ch < 2; ++ch)
        {
            const double y = render.audio.getSample (ch, n);
            loudest = std::max (loudest, std::abs (y));
            if (! nearSwitch && (stretch == 0 || stretch == 2))
                bypassedWorst = std::max (bypassedWorst, std::abs (y - delayed));
        }

        if (! nearSwitch && (stretch == 1 || stretch == 3))
        {
            inSum += delayed * delayed;
            outSum += (double) render.audio.getSample (0, n) * render.audio.getSample (0, n);
            ++compressedCount;
        }
    }

    const double loudestDb = 20.0 * std::log10 (loudest / inputPeak);
    const double reductionDb = 10.0 * std::log10 (inSum / outSum);
    std::cout << "[ Ardour  ] bypass lifted twice: loudest sample " << juce::String (loudestDb, 2)
              << " dB against the input's peak, compressed stretches " << juce::String (reductionDb, 2)
              << " dB under the input, bypassed stretches within " << bypassedWorst << " of the delayed input\n";

    // Bypassed, the output is the input's -1 dBFS sine; compressed, it is
    // well under it: nothing in between may be louder.
    EXPECT_LE (loudestDb, 1.0);
    EXPECT_LT (bypassedWorst, 1e-6);
    ASSERT_GT (compressedCount, 0);
    EXPECT_GT (reductionDb, 3.0);
}
