#include "core/processor/HostNews.h"

HostNews::HostNews (Teller& t) :
    teller (t)
{
}

HostNews::~HostNews()
{
    cancelPendingUpdate();
    stopTimer();
}

void HostNews::valuesChanged()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (teller.hostReadsAgainInsideItsCall())
    {
        teller.askHostToReadEveryValue();
    }
    else if (mm != nullptr && mm->isThisTheMessageThread())
    {
        hostsThread.store (juce::Thread::getCurrentThreadId());
        readAgain.store (true);
        // Runs once the host's call has returned: the loop is this thread.
        triggerAsyncUpdate();
    }

    // The block's flag last: a block that takes it finds the rest set.
    forBlock.store (true);
}

void HostNews::vst3StateRestored() noexcept
{
    forBlock.store (true);
}

void HostNews::blockEnds() noexcept
{
    if (! forBlock.load() || ! forBlock.exchange (false))
        return;

    if (! teller.tellChangedValuesWithTheBlock())
        forBlock.store (true);
}

void HostNews::audioStopped()
{
    if (readAgain.load() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        triggerAsyncUpdate();
}

void HostNews::handleAsyncUpdate() { deliver(); }
void HostNews::timerCallback() { deliver(); }

void HostNews::deliver()
{
    // The loop has left the host's thread since (JUCE's Linux client goes
    // back to a thread of its own once its last editor has gone): the host
    // has heard the values with the block.
    if (juce::Thread::getCurrentThreadId() != hostsThread.load())
    {
        readAgain.store (false);
        stopTimer();
        return;
    }

    if (! readAgain.load())
    {
        stopTimer();
        return;
    }

    if (forBlock.load() && teller.audioRuns())
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (! isTimerRunning())
        {
            blockWaitBegan = now;
            startTimer (blockLookMs);
            return;
        }

        if (now - blockWaitBegan < blockWaitMs)
            return;
    }

    stopTimer();

    if (! readAgain.exchange (false))
        return;

    teller.askHostToReadEveryValue();
}
