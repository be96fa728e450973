#include "core/parameters/DataFolder.h"
#include "core/parameters/SettingsFile.h"
#include "core/parameters/SettingsFileReader.h"
#include "core/state/ParamManager.h"
#include "core/state/ProductFile.h"
#include "core/state/ProductSettings.h"
#include "product/VelkorinTemplateAudioProcessor.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

// What a large settings file costs an instance: a product file of 100,000
// user presets (15 MiB, under the reader's cap) and a "global.conf" of the same
// size. "First" runs see a new version of the file each time (its time is
// moved on), as after a save by another process; "Further" runs construct
// instance after instance over an unchanged file, as a host loading a session.
// Before them, a first instance in a fresh process of its own, five times.
namespace
{
    constexpr int presetCount = 100000;
    constexpr size_t targetBytes = 15u * 1024 * 1024;

    TempHome& benchmarkHome()
    {
        static TempHome home;
        return home;
    }

    juce::File dataFile (const char* name)
    {
        benchmarkHome();
        const juce::File file (getDataFolderFile (name));
        file.getParentDirectory().createDirectory();
        return file;
    }

    // Presets spread over numbers past the 20 slots, so readers walk all of them.
    std::string makeProductFile()
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Velkorin>\r\n  <presets>\r\n";
        const size_t perPreset = (targetBytes - 200) / presetCount;

        for (int i = 0; i < presetCount; ++i)
        {
            const int number = i < 10 ? 1000 + i : 2000 + i;
            std::string preset = "    <preset _No_=\"" + std::to_string (number) + "\" _Name_=\"Preset "
                                 + std::to_string (i) + "\" thresholdParam=\"-" + std::to_string (i % 50)
                                 + ".0\" ratioParam=\"4.0\" attackParam=\"10.0\" makeUpParam=\"0.0\"";
            preset += " note=\"" + std::string (perPreset > preset.size() + 12 ? perPreset - preset.size() - 12 : 0, 'x') + "\"/>\r\n";
            text += preset;
        }

        return text + "  </presets>\r\n</Velkorin>\r\n";
    }

    std::string makeGlobalFile()
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Velkorin>\r\n"
                           "  <sliderMode>linear</sliderMode>\r\n  <id>1234</id>\r\n";
        const std::string filler = "  <otherProductSetting>" + std::string (100, 'y') + "</otherProductSetting>\r\n";

        while (text.size() + filler.size() < targetBytes)
            text += filler;

        return text + "</Velkorin>\r\n";
    }

    void writeText (const juce::File& file, const std::string& text)
    {
        file.replaceWithData (text.data(), text.size());
    }

    // A new version of the file for every "first" run, without rewriting it.
    void moveTimeOn (const juce::File& file)
    {
        static long nanoseconds = 0;
        nanoseconds += 1000;
        const struct timespec times[2] = { { 0, UTIME_OMIT }, { 1700000000, nanoseconds % 1000000000 } };
        ::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0);
    }

    struct Files
    {
        Files (bool largeProduct, bool largeGlobal)
        {
            const auto product = dataFile ("VLK Brisemont.conf");
            const auto global = dataFile ("global.conf");
            product.deleteFile();
            global.deleteFile();

            if (largeProduct)
                writeText (product, makeProductFile());

            if (largeGlobal)
                writeText (global, makeGlobalFile());
        }
    };

    void FirstParseOfLargeProductFile (benchmark::State& state)
    {
        const Files files (true, false);
        const auto file = dataFile ("VLK Brisemont.conf");
        state.counters["MiB"] = (double) file.getSize() / (1024.0 * 1024.0);

        for (auto _ : state)
        {
            state.PauseTiming();
            moveTimeOn (file);
            state.ResumeTiming();
            benchmark::DoNotOptimize (SettingsFileReader::read (file));
        }
    }

    // args: large product file, large global file, first (new file version each run)
    void Instance (benchmark::State& state)
    {
        const bool largeProduct = state.range (0) != 0, largeGlobal = state.range (1) != 0, first = state.range (2) != 0;
        const Files files (largeProduct, largeGlobal);
        const auto product = dataFile ("VLK Brisemont.conf");
        const auto global = dataFile ("global.conf");

        // The run's first construction adds the tick lists; measured below is what
        // every instance after that costs.
        std::make_unique<VelkorinTemplateAudioProcessor>().reset();
        const auto productSize = product.getSize(), globalSize = global.getSize();

        for (auto _ : state)
        {
            if (first)
            {
                state.PauseTiming();
                moveTimeOn (largeGlobal ? global : product);
                state.ResumeTiming();
            }

            auto processor = std::make_unique<VelkorinTemplateAudioProcessor>();
            benchmark::DoNotOptimize (processor.get());
        }

        state.counters["productMiB"] = (double) productSize / (1024.0 * 1024.0);
        state.counters["globalMiB"] = (double) globalSize / (1024.0 * 1024.0);
        state.counters["rewritten"] = product.getSize() != productSize || global.getSize() != globalSize;
    }
}

BENCHMARK (FirstParseOfLargeProductFile)->Unit (benchmark::kMillisecond)->Iterations (3);
namespace
{
    // One setting changed, or set to the value the file holds (an editor
    // writing back its scale), with no other process about: what the asking
    // thread pays, the file's syncs included.
    void OneSettingChange (benchmark::State& state)
    {
        const Files files (false, false);
        const bool sameValue = state.range (0) != 0;
        ParamManager manager (1, 0, 1);
        manager.setParameter (0, new Parameter ("thresholdParam", "Threshold", "dB", 1, "", -50.0, 0.0, 0.0, 0));
        ProductFile::createFolder();
        ProductSettings settings ("VLK Brisemont.conf", manager);
        settings.setSetting ("ui_scale", "scale", "100");
        int round = 0;

        for (auto _ : state)
            settings.setSetting ("ui_scale", "scale", sameValue ? juce::String ("100") : juce::String (++round % 2 == 0 ? "100" : "150"));

        SettingsFile::waitForQueuedSaves();
        SettingsFile::takeNotices();
    }
}

BENCHMARK (OneSettingChange)->ArgNames ({ "sameValue" })->Args ({ 0 })->Args ({ 1 })->Unit (benchmark::kMillisecond)->Iterations (300);

// A new file version costs a parse each time: five runs. Further instances
// are cheap and noisy one by one: many runs.
BENCHMARK (Instance)->ArgNames ({ "largeProduct", "largeGlobal", "first" })->Args ({ 1, 0, 1 })->Args ({ 0, 1, 1 })->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (Instance)->ArgNames ({ "largeProduct", "largeGlobal", "first" })->Args ({ 0, 0, 0 })->Args ({ 1, 0, 0 })->Args ({ 0, 1, 0 })->Unit (benchmark::kMillisecond)->Iterations (200);

namespace
{
    constexpr const char* freshInstanceFlag = "--fresh-instance";

    // In a process of its own: the first instance, with nothing read or
    // parsed before it, in milliseconds on standard output.
    int runFreshInstance()
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        auto processor = std::make_unique<VelkorinTemplateAudioProcessor>();
        std::printf ("%.1f\n", juce::Time::getMillisecondCounterHiRes() - start);
        return 0;
    }

    // A host starting up (or a plug-in scan) pays for the first instance in a
    // fresh process, which the benchmarks below cannot show: they share one
    // process and its reader's memory.
    void reportFreshInstances (const char* self)
    {
        const Files files (true, false);
        std::make_unique<VelkorinTemplateAudioProcessor>().reset(); // the tick lists are in the file from here on
        SettingsFileReader::read (dataFile ("VLK Brisemont.conf"));

        for (int run = 0; run < 5; ++run)
        {
            juce::ChildProcess child;
            const auto start = juce::Time::getMillisecondCounterHiRes();

            if (! child.start (juce::StringArray { juce::File (self).getFullPathName(), freshInstanceFlag }))
                return;

            const auto inside = child.readAllProcessOutput().trim();
            child.waitForProcessToFinish (60000);
            std::printf ("fresh process, first instance over a %.1f MiB product file: %s ms (whole process %.0f ms)\n",
                         (double) dataFile ("VLK Brisemont.conf").getSize() / (1024.0 * 1024.0), inside.toRawUTF8(),
                         juce::Time::getMillisecondCounterHiRes() - start);
        }
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    if (argc == 2 && std::string (argv[1]) == freshInstanceFlag)
        return runFreshInstance();

    reportFreshInstances ("/proc/self/exe");
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
