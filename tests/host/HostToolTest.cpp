// The host tool's play command: the built VST3 with its editor in a window,
// a file played through it at its real pace, every parameter's value text
// printed at the end.

#include "host/FactoryPrograms.h"
#include "host/HostedPlugin.h"
#include "host/SpawnedProcess.h"
#include "host/X11Windows.h"
#include "support/TempHome.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

using namespace vlk::test;

namespace
{
    bool writeSine (const juce::File& file, double rate, double seconds)
    {
        const int length = (int) (rate * seconds);
        juce::AudioBuffer<float> b (2, length);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                b.setSample (c, i, 0.5f * (float) std::sin (0.0712 * i));

        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
        if (stream == nullptr)
            return false;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();
        return writer->writeFromAudioSampleBuffer (b, 0, length);
    }
}

TEST (HostTool, PlaysAFileThroughTheEditorAndPrintsEveryParameter)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());

    constexpr double seconds = 2.0;
    const auto input = home.getFolder().getChildFile ("in.wav");
    ASSERT_TRUE (writeSine (input, 48000.0, seconds));
    const auto output = home.getFolder().getChildFile ("play.txt");

    const auto started = juce::Time::getMillisecondCounterHiRes();
    SpawnedProcess tool ({ VLK_HOST_TOOL, "play", VLK_BUILT_VST3, input.getFullPathName().toStdString(),
                           "--param", "Threshold=-20.0", "--param", "Mode=Sum" },
                         output.getFullPathName().toStdString());
    ASSERT_TRUE (tool.started());

    // The editor shows in a window of its own size at the stored scale (1.0
    // in a fresh home) while the file plays.
    X11Windows::Size window;
    UiTestWindow::pumpUntil ([&]
                             {
        for (auto s : X11Windows::viewableWindowsOf (tool.getPid()))
            if (s.width >= window.width)
                window = s;
        // The window is shown once it holds the editor, at the editor's
        // size; until the X server has mapped it, none of its size is there.
        return (window.width == 734 && window.height == 308) || ! tool.isRunning(); },
                             30000);
    EXPECT_EQ (window.width, 734);
    EXPECT_EQ (window.height, 308);

    ASSERT_EQ (tool.waitForExit (60000), 0) << output.loadFileAsString();
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 1000.0 * seconds) << "not played at its real pace";

    // Every parameter with a value text the plug-in reads back as the same
    // value (the meter may have changed its own range parameter meanwhile),
    // and the settings given on the command line.
    const auto printed = juce::StringArray::fromLines (output.loadFileAsString());
    auto reference = loadBuiltPlugin (Format::vst3);
    ASSERT_NE (reference, nullptr);

    for (auto* p : reference->getParameters())
    {
        const auto name = p->getName (256);
        SCOPED_TRACE (name);
        juce::StringArray texts;
        for (const auto& line : printed)
            if (line.startsWith (name + ": "))
                texts.add (line.fromFirstOccurrenceOf (": ", false, false));

        ASSERT_EQ (texts.size(), 1);
        EXPECT_TRUE (texts[0].isNotEmpty());
        EXPECT_EQ (p->getText (p->getValueForText (texts[0]), 256), texts[0]);
    }
    EXPECT_TRUE (printed.contains ("Threshold: -20.0"));
    EXPECT_TRUE (printed.contains ("Mode: Sum"));
}

TEST (HostTool, PlayPrintsTheValuesOfTheProgramItWasGiven)
{
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());
    const auto input = home.getFolder().getChildFile ("in.wav");
    ASSERT_TRUE (writeSine (input, 48000.0, 0.25));
    auto view = loadBuiltPlugin (Format::vst3);
    ASSERT_NE (view, nullptr);

    const auto programs = readFactoryPrograms();
    ASSERT_EQ (programs.size(), 10u);

    for (int n = 0; n < (int) programs.size(); ++n)
    {
        SCOPED_TRACE (programs[(size_t) n].name.toStdString());
        const auto output = home.getFolder().getChildFile ("play" + juce::String (n) + ".txt");
        SpawnedProcess tool ({ VLK_HOST_TOOL, "play", VLK_BUILT_VST3, input.getFullPathName().toStdString(),
                               "--program", std::to_string (n) },
                             output.getFullPathName().toStdString());
        ASSERT_TRUE (tool.started());
        ASSERT_EQ (tool.waitForExit (60000), 0) << output.loadFileAsString();

        const auto printed = juce::StringArray::fromLines (output.loadFileAsString());
        for (const auto& e : expectedParameters)
        {
            // The open editor's meter sets its own range.
            if (juce::String (e.id) == "grDispScaleParam")
                continue;

            SCOPED_TRACE (e.name);
            auto* p = findParameter (*view, e.id, e.name);
            const auto expected = p->getText (p->getValueForText (programs[(size_t) n].texts[e.id]), 256);
            EXPECT_TRUE (printed.contains (juce::String (e.name) + ": " + expected)) << output.loadFileAsString();
        }
    }
}
