// The refresh clock: its thread, the tick slots it claims and the tick message.

#include "editor/VelkorinEditor.h"

std::atomic<juce::uint32> VelkorinEditor::TimerThread::lastTickMs { 0 };

VelkorinEditor::TimerThread::TimerThread() :
    juce::Thread ({})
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
        ++intervalsWaited;

        juce::uint32 stamp = 0;
        if (! claimTickSlot (stamp))
            return;

        juce::ReferenceCountedObjectPtr<TimerThreadMessage> message (new TimerThreadMessage (editor));
        message->postedMs = stamp;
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

// Keeps the ticks of all editors of the process at least 2 ms apart. The
// stamp is claimed when a tick starts as well as when it ends: with the end
// alone, two clocks started in the same millisecond both post before either
// tick has ended and then stay in step for good.
bool VelkorinEditor::TimerThread::claimTickSlot (juce::uint32& stamp)
{
    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();
        auto last = lastTickMs.load();
        const auto distance = (int) (now - last);

        if (distance > -2 && distance < 2)
        {
            wait (2);
            if (threadShouldExit())
                return false;
            continue;
        }

        if (lastTickMs.compare_exchange_strong (last, now))
        {
            stamp = now;
            return true;
        }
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
        editor->tickPostedMs = postedMs;
        editor->refresh();
        editor->tickPostedMs = 0;

        const juce::ScopedLock sl (liveEditorsLock);
        if (liveEditors.count (editor) != 0)
            --editor->refreshesInFlight;
    }

    handled.signal();
}
