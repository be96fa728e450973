#include "editor/VelkorinEditor.h"

std::atomic<juce::uint32> VelkorinEditor::TimerThread::lastTickMs { 0 };

VelkorinEditor::TimerThread::TimerThread() : juce::Thread ({})
{
}

VelkorinEditor::TimerThread::~TimerThread()
{
    stopThread (5000);
}

void VelkorinEditor::TimerThread::start (VelkorinEditor* editorToTick, int framesPerSecond)
{
    stopThread (5000);
    editor = editorToTick;
    intervalMs = 1000 / juce::jmax (1, framesPerSecond);
    startThread();
}

void VelkorinEditor::TimerThread::run()
{
    while (! threadShouldExit())
    {
        wait (intervalMs);
        if (threadShouldExit())
            return;

        // Keep the ticks of all editors of the process apart.
        const auto now = juce::Time::getMillisecondCounter();
        const auto last = lastTickMs.load();
        if (last == now || last == now - 1)
        {
            wait (2);
            if (threadShouldExit())
                return;
        }

        juce::ReferenceCountedObjectPtr<TimerThreadMessage> message (new TimerThreadMessage (editor));
        message->post();

        // A tick not handled within 500 ms is not waited for any longer; its
        // message stays queued and runs later.
        for (int i = 0; i < 50; ++i)
            if (message->handled.wait (10) || threadShouldExit())
                break;

        if (threadShouldExit())
            return;

        lastTickMs.exchange (juce::Time::getMillisecondCounter());
    }
}

void VelkorinEditor::TimerThreadMessage::messageCallback()
{
    bool live = false;
    {
        const juce::ScopedLock sl (liveEditorsLock);
        live = liveEditors.count (editor) != 0;
        if (live)
            ++editor->refreshesInFlight;
    }

    // The registry lock is never held while refresh runs.
    if (live)
    {
        editor->refresh();

        const juce::ScopedLock sl (liveEditorsLock);
        if (liveEditors.count (editor) != 0)
            --editor->refreshesInFlight;
    }

    handled.signal();
}
