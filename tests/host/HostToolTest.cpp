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
    bool writeWav (const juce::File& file, double rate, const juce::AudioBuffer<float>& b, int bits)
    {
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
        if (stream == nullptr)
            return false;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), rate, (unsigned) b.getNumChannels(), bits, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();
        return writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    }

    bool writeSine (const juce::File& file, double rate, double seconds)
    {
        const int length = (int) (rate * seconds);
        juce::AudioBuffer<float> b (2, length);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                b.setSample (c, i, 0.5f * (float) std::sin (0.0712 * i));
        return writeWav (file, rate, b, 24);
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

namespace
{
    std::unique_ptr<juce::AudioBuffer<float>> readWav (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr || reader->lengthInSamples > 10000000)
            return nullptr;
        auto b = std::make_unique<juce::AudioBuffer<float>> ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (b.get(), 0, b->getNumSamples(), 0, true, true);
        return b;
    }

    // Runs the host tool to its end; its exit code, with everything it
    // printed in printed.
    int runHostTool (const std::vector<std::string>& arguments, const juce::File& log, juce::String& printed)
    {
        std::vector<std::string> command { VLK_HOST_TOOL };
        command.insert (command.end(), arguments.begin(), arguments.end());
        SpawnedProcess tool (command, log.getFullPathName().toStdString());
        if (! tool.started())
            return -3;
        const int code = tool.waitForExit (120000);
        printed = log.loadFileAsString();
        return code;
    }
}

TEST (HostTool, RendersTheProgramItWasGivenInBothFormats)
{
    // JUCE's LV2 hosting lists the bundle's presets in an order of its own
    // that changes from run to run: a program number must still reach the
    // plug-in as that program, as it does through the VST3. It also makes a
    // new instance in prepareToPlay and restores the program into it before
    // the first block; at short block lengths, where the plug-in hands only
    // a few changed values per block to its signal path while audio runs,
    // the program must still play whole from the first frame.
    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());
    const auto input = home.getFolder().getChildFile ("in.wav");
    ASSERT_TRUE (writeSine (input, 48000.0, 0.5));
    const auto programs = readFactoryPrograms();
    ASSERT_EQ (programs.size(), 10u);

    struct Case
    {
        std::string program;
        int factory;
        int block; // 0: the tool's own
    };
    std::vector<Case> cases;
    for (const int block : { 0, 64 })
        for (int n = 0; n < (int) programs.size(); ++n)
            cases.push_back ({ std::to_string (n), n, block });
    cases.push_back ({ programs[6].name.toStdString(), 6, 0 });
    cases.push_back ({ programs[6].name.toStdString(), 6, 128 });
    cases.push_back ({ programs[9].name.toStdString(), 9, 0 });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program + (c.block > 0 ? ", blocks of " + std::to_string (c.block) : std::string()));
        const auto name = programs[(size_t) c.factory].name;
        std::unique_ptr<juce::AudioBuffer<float>> rendered[2];

        for (const auto format : { Format::vst3, Format::lv2 })
        {
            SCOPED_TRACE (formatName (format));
            const auto output = home.getFolder().getChildFile (juce::String ("out-") + formatName (format) + ".wav");
            std::vector<std::string> arguments { "render", format == Format::vst3 ? VLK_BUILT_VST3 : VLK_BUILT_LV2,
                                                 input.getFullPathName().toStdString(), output.getFullPathName().toStdString(),
                                                 "--program", c.program };
            if (c.block > 0)
                arguments.insert (arguments.end(), { "--block", std::to_string (c.block) });
            juce::String printed;
            ASSERT_EQ (runHostTool (arguments, home.getFolder().getChildFile ("render.txt"), printed), 0) << printed;
            EXPECT_TRUE (juce::StringArray::fromLines (printed).contains ("program: " + name)) << printed;
            rendered[format == Format::vst3 ? 0 : 1] = readWav (output);
            ASSERT_NE (rendered[format == Format::vst3 ? 0 : 1], nullptr);
        }

        // Both renders are lined up with the input and as long as it.
        const auto& vst3 = *rendered[0];
        const auto& lv2 = *rendered[1];
        ASSERT_EQ (vst3.getNumChannels(), lv2.getNumChannels());
        ASSERT_EQ (vst3.getNumSamples(), 24000);
        ASSERT_EQ (lv2.getNumSamples(), 24000);
        float largest = 0.0f;
        for (int ch = 0; ch < vst3.getNumChannels(); ++ch)
            for (int i = 0; i < lv2.getNumSamples(); ++i)
                largest = juce::jmax (largest, std::abs (vst3.getSample (ch, i) - lv2.getSample (ch, i)));
        EXPECT_LT (largest, 1.0e-4f);
    }
}

TEST (HostTool, SetsParametersByTextOnlyWhereThePluginCanReadIt)
{
    // JUCE's LV2 hosting would read "-20.0" as a position and clamp it to 0:
    // the tool refuses instead. The VST3 reads the text itself.
    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());
    const auto log = home.getFolder().getChildFile ("info.txt");

    juce::String printed;
    EXPECT_EQ (runHostTool ({ "info", VLK_BUILT_LV2, "--param", "Threshold=-20.0" }, log, printed), 1);
    EXPECT_TRUE (printed.contains ("--param") && printed.contains ("LV2")) << printed;
    EXPECT_FALSE (printed.contains ("name: ")) << "went on with the parameter unset:\n"
                                               << printed;

    ASSERT_EQ (runHostTool ({ "info", VLK_BUILT_VST3, "--param", "Threshold=-20.0", "--param", "Mode=Sum" }, log, printed), 0)
        << printed;
    const auto lines = juce::StringArray::fromLines (printed);
    const auto textOf = [&] (const juce::String& name)
    {
        for (const auto& line : lines)
            if (line.contains ("| " + name + " |"))
                return line.fromFirstOccurrenceOf ("| text ", false, false).upToFirstOccurrenceOf (" |", false, false);
        return juce::String();
    };
    EXPECT_EQ (textOf ("Threshold"), "-20.0");
    EXPECT_EQ (textOf ("Mode"), "Sum");
}

TEST (HostTool, RenderLinesTheOutputUpWithTheInputInBothFormats)
{
    // Below the "Default" program's threshold the plug-in passes its input
    // through bit for bit after its latency: a render that drops exactly the
    // latency gives back the input file, sample for sample and whole. JUCE's
    // LV2 hosting learns the latency only from the first run, after
    // prepareToPlay; host blocks shorter than the latency spread the part to
    // drop over several blocks.
    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());

    struct Case
    {
        double rate;
        int block;
    };
    const Case cases[] = { { 44100.0, 512 }, { 48000.0, 64 }, { 96000.0, 7 }, { 44100.0, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("rate " + juce::String (c.rate) + ", block " + juce::String (c.block));
        constexpr int length = 2000;
        juce::AudioBuffer<float> impulses (2, length);
        impulses.clear();
        impulses.setSample (0, 1000, 0.25f);
        impulses.setSample (1, 1500, -0.125f);
        impulses.setSample (0, length - 1, 0.25f); // the file's last frame comes out too
        const auto input = home.getFolder().getChildFile ("impulses.wav");
        ASSERT_TRUE (writeWav (input, c.rate, impulses, 32));

        for (const auto format : { Format::vst3, Format::lv2 })
        {
            SCOPED_TRACE (formatName (format));
            const auto output = home.getFolder().getChildFile ("rendered.wav");
            juce::String printed;
            ASSERT_EQ (runHostTool ({ "render", format == Format::vst3 ? VLK_BUILT_VST3 : VLK_BUILT_LV2,
                                      input.getFullPathName().toStdString(), output.getFullPathName().toStdString(),
                                      "--block", std::to_string (c.block) },
                                    home.getFolder().getChildFile ("render.txt"), printed),
                       0)
                << printed;

            const auto rendered = readWav (output);
            ASSERT_NE (rendered, nullptr);
            ASSERT_EQ (rendered->getNumChannels(), 2);
            ASSERT_EQ (rendered->getNumSamples(), length);
            int differing = 0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    if (rendered->getSample (ch, i) != impulses.getSample (ch, i))
                    {
                        if (differing++ < 5)
                            ADD_FAILURE() << "channel " << ch << ", frame " << i << ": " << rendered->getSample (ch, i)
                                          << " instead of " << impulses.getSample (ch, i);
                    }
            EXPECT_EQ (differing, 0);
        }
    }
}

TEST (HostTool, InfoPrintsTheLatencyThePluginReportsOncePrepared)
{
    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());

    struct Case
    {
        const char* rate;
        const char* line;
    };
    const Case cases[] = {
        { "44100", "latency: 184 samples at 44100 Hz" },
        { "48000", "latency: 184 samples at 48000 Hz" },
        { "96000", "latency: 16 samples at 96000 Hz" },
    };

    for (const auto& c : cases)
        for (const auto format : { Format::vst3, Format::lv2 })
        {
            SCOPED_TRACE (juce::String (formatName (format)) + " at " + c.rate);
            juce::String printed;
            ASSERT_EQ (runHostTool ({ "info", format == Format::vst3 ? VLK_BUILT_VST3 : VLK_BUILT_LV2, "--rate", c.rate },
                                    home.getFolder().getChildFile ("info.txt"), printed),
                       0)
                << printed;
            EXPECT_TRUE (juce::StringArray::fromLines (printed).contains (c.line)) << printed;
        }
}

TEST (HostTool, PlayThroughTheLv2SaysItPrintsPositions)
{
    // JUCE's LV2 hosting cannot ask the plug-in for a continuous value's text:
    // play says so, and prints such parameters as positions; choices and
    // switches keep their names.
    if (! UiTestWindow::displayAvailable())
        GTEST_SKIP() << "no display";

    TempHome home;
    ASSERT_TRUE (home.redirectsApplicationData());
    const auto input = home.getFolder().getChildFile ("in.wav");
    ASSERT_TRUE (writeSine (input, 48000.0, 0.25));

    juce::String printed;
    ASSERT_EQ (runHostTool ({ "play", VLK_BUILT_LV2, input.getFullPathName().toStdString() },
                            home.getFolder().getChildFile ("play.txt"), printed),
               0)
        << printed;

    auto view = loadBuiltPlugin (Format::lv2);
    ASSERT_NE (view, nullptr);
    const auto lines = juce::StringArray::fromLines (printed);
    EXPECT_TRUE (printed.contains ("positions")) << printed;

    for (const auto& e : expectedParameters)
    {
        // The open editor's meter sets its own range.
        if (juce::String (e.id) == "grDispScaleParam")
            continue;

        SCOPED_TRACE (e.name);
        auto* p = findParameter (*view, e.id, e.name);
        ASSERT_NE (p, nullptr);
        const auto prefix = juce::String (e.name) + ": ";
        juce::String text;
        for (const auto& line : lines)
            if (line.startsWith (prefix))
                text = line.fromFirstOccurrenceOf (prefix, false, false);

        if (p->isDiscrete() || p->isBoolean())
        {
            EXPECT_TRUE (p->getAllValueStrings().contains (text) || text == "On" || text == "Off") << text;
        }
        else
        {
            ASSERT_TRUE (text.startsWith ("position ")) << text;
            const auto position = text.fromFirstOccurrenceOf ("position ", false, false);
            EXPECT_TRUE (position.containsOnly ("0123456789.e-")) << text;
            EXPECT_NEAR (position.getFloatValue(), p->getValue(), 1.0e-6f) << text;
        }
    }
}
