#include "core/processor/HostNews.h"

#include <cstdlib>

namespace
{
    // A test holds the message loop back this long where it is about to tell
    // the host (VLK_TEST_HOLD_TELLING_MS): whatever the host reads after its
    // call must not depend on that loop.
    int testHoldMs()
    {
        const auto* text = std::getenv ("VLK_TEST_HOLD_TELLING_MS");
        return text != nullptr ? juce::jlimit (0, 60000, std::atoi (text)) : 0;
    }
}

HostNews::HostNews (Teller& t) :
    teller (t),
    holdBeforeTellingMs (testHoldMs())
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

    if (holdBeforeTellingMs > 0)
        juce::Thread::sleep (holdBeforeTellingMs);

    teller.askHostToReadEveryValue();
}
