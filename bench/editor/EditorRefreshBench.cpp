#include "product/ProductParameterTable.h"
#include "product/VelkorinTemplateAudioProcessor.h"
#include "product/editor/VelkorinTemplateAudioProcessorEditor.h"
#include "support/SteadyAudioThread.h"
#include "support/TempHome.h"
#include "support/UiTestWindow.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

// What the open editor costs the message thread: the compressor's editor in a
// real window at 25 frames per second while a compressing loop plays through
// the processor from an audio-rate thread, so the meter, the lights and the
// level rings move every tick. Ten seconds per scale; the message thread's
// CPU time over that span is reported as a percentage of one core (the "CPU"
// column is the same time, since the benchmark runs on the message thread).
// Needs an X display with a window manager (Xvfb + openbox will do).

namespace juce
{
    // JUCE's own message-loop step (the one its applications block in).
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    namespace Table = ProductParameterTable;

    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int measuredMs = 10000;

    // Counts the clock's ticks, to show the rate the editor really ran at.
    class CountingEditor : public VelkorinTemplateAudioProcessorEditor
    {
    public:
        using VelkorinTemplateAudioProcessorEditor::VelkorinTemplateAudioProcessorEditor;

        void refresh() override
        {
            ++ticks;
            VelkorinTemplateAudioProcessorEditor::refresh();
        }

        int ticks = 0;
    };

    // Runs the message loop as a host's main loop does, sleeping until the next
    // event. (runDispatchLoopUntil wakes every millisecond to look at the clock,
    // which would cost the thread more than the editor does.) The editor's clock
    // posts 25 messages a second, so the loop never sleeps past the end for long.
    void runMessageLoopFor (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
        while (juce::Time::getMillisecondCounterHiRes() < end)
            juce::dispatchNextMessageOnSystemQueue (false);
    }

    double threadCpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    }

    // arg: scale in percent
    void EditorRefreshAt25Fps (benchmark::State& state)
    {
        if (! UiTestWindow::displayAvailable())
        {
            state.SkipWithError ("no display");
            return;
        }

        TempHome home;
        VelkorinTemplateAudioProcessor processor;
        auto& settings = processor.getStateManager();
        settings.setSetting ("ui_scale", "scale", juce::String (state.range (0) / 100.0, 2));
        settings.setSetting ("refreshRate", "fps", "25");

        // A setting that works hard on the loop: deep peak reduction, moving
        // release lights, the key filter's curve on screen.
        const std::pair<int, double> setting[] = {
            { Table::threshold, -24.0 },
            { Table::peakCrest, 4.0 },
            { Table::softKnee, 6.0 },
            { Table::ratio, 3.0 },
            { Table::attack, 8.0 },
            { Table::releasePeak, 60.0 },
            { Table::releaseRms, 250.0 },
            { Table::makeUp, 4.5 },
            { Table::keyHPFrequency, 120.0 },
            { Table::keyStereoDiff, 60.0 },
            { Table::grDispScale, 2 },
        };
        for (auto [index, value] : setting)
            processor.getParamManager().getParameter (index)->setValue (false, value);

        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
        SteadyAudioThread audio (processor, rate, blockSize);
        audio.startThread (juce::Thread::Priority::high);

        {
            CountingEditor editor (processor);
            UiTestWindow window (editor);
            // Past the start-up cover, with the curve and the meter settled.
            UiTestWindow::pump (1500);

            for (auto _ : state)
            {
                const int ticksBefore = editor.ticks;
                const double cpuBefore = threadCpuSeconds();
                const double wallBefore = juce::Time::getMillisecondCounterHiRes();

                runMessageLoopFor (measuredMs);

                const double wall = 0.001 * (juce::Time::getMillisecondCounterHiRes() - wallBefore);
                const double cpu = threadCpuSeconds() - cpuBefore;
                state.counters["msg_thread_cpu_pct"] = 100.0 * cpu / wall;
                state.counters["ticks_per_s"] = (editor.ticks - ticksBefore) / wall;
            }

            state.counters["width"] = editor.getWidth();
            state.counters["height"] = editor.getHeight();
        }

        audio.stopThread (2000);
        processor.releaseResources();
    }

    BENCHMARK (EditorRefreshAt25Fps)->Arg (100)->Arg (125)->Arg (150)->Iterations (1)->Unit (benchmark::kSecond);
} // namespace

// The benchmark thread has to be JUCE's message thread.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
