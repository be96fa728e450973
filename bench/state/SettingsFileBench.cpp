#include "core/parameters/DataFolder.h"
#include "core/parameters/SettingsFileReader.h"
#include "product/VelkorinTemplateAudioProcessor.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <string>

// What a large settings file costs an instance: a product file of 100,000
// user presets (15 MiB, under the reader's cap) and a "global.conf" of the same
// size. "First" runs see a new version of the file each time (its time is
// moved on), as after a save by another process; "Further" runs construct
// instance after instance over an unchanged file, as a host loading a session.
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
// A new file version costs a parse each time: five runs. Further instances
// are cheap and noisy one by one: many runs.
BENCHMARK (Instance)->ArgNames ({ "largeProduct", "largeGlobal", "first" })->Args ({ 1, 0, 1 })->Args ({ 0, 1, 1 })->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (Instance)->ArgNames ({ "largeProduct", "largeGlobal", "first" })->Args ({ 0, 0, 0 })->Args ({ 1, 0, 0 })->Args ({ 0, 1, 0 })->Unit (benchmark::kMillisecond)->Iterations (200);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
