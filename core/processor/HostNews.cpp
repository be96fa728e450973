#include "core/processor/HostNews.h"

#include <cstdlib>
#include <thread>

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

HostNews::Call::Call (HostNews& n, CallKind kind) :
    news (n)
{
    // Before the save counts as a call of the host's: the news it tells is
    // an earlier call's, and telling waits for no call to be inside.
    if (kind == CallKind::vst3Save)
        news.tellBeforeASave();

    news.callsInside.fetch_add (1);
    news.waitForAValueOnItsWay();
}

HostNews::Call::~Call()
{
    news.callEnds();
}

bool HostNews::loopHasWork() const noexcept
{
    return readAgain.load() || editsDue.load() || saveWaits.load();
}

void HostNews::callEnds()
{
    // The end of the last call is the loop's cue; while one runs it does nothing.
    if (callsInside.fetch_sub (1) == 1 && loopHasWork() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        triggerAsyncUpdate();
}

void HostNews::valuesChanged() noexcept
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm != nullptr && mm->isThisTheMessageThread())
    {
        hostsThread.store (juce::Thread::getCurrentThreadId());
        readAgain.store (true);
    }
    else if (! teller.hostTakesEditsForUsersChanges())
    {
        editsDue.store (true);
    }

    // The block's flag last: a block that takes it finds the rest set.
    forBlock.store (true);
}

void HostNews::blockEnds() noexcept
{
    noteAudioThread();

    if (! forBlock.load() || ! forBlock.exchange (false))
        return;

    if (! teller.tellChangedValuesWithTheBlock())
        forBlock.store (true);
}

// A host may run blocks on several threads, none of which may ever wait: each
// is noted (no allocation, no lock: a thread-local would allocate on first use
// in a plug-in loaded after the thread began).
void HostNews::noteAudioThread() noexcept
{
    const auto self = juce::Thread::getCurrentThreadId();

    if (isAudioThread (self))
        return;

    for (auto& slot : audioThreads)
    {
        juce::Thread::ThreadID empty = nullptr;

        if (slot.compare_exchange_strong (empty, self))
            return;
    }

    // More block threads than places: the oldest noted gives way.
    audioThreads[(size_t) (nextAudioThreadPlace.fetch_add (1) % audioThreads.size())].store (self);
}

bool HostNews::isAudioThread (juce::Thread::ThreadID thread) const noexcept
{
    for (const auto& slot : audioThreads)
        if (slot.load() == thread)
            return true;

    return false;
}

void HostNews::audioStopped()
{
    if (readAgain.load() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        triggerAsyncUpdate();
}

bool HostNews::beginTellingOne() noexcept
{
    // Paired with the call's count and look in the other order (all
    // sequentially consistent): either the call sees this value on its way
    // and waits, or this sees the call and tells nothing.
    tellingThread.store (juce::Thread::getCurrentThreadId());

    if (callsInside.load() == 0)
        return true;

    tellingThread.store (nullptr);
    return false;
}

void HostNews::endTellingOne() noexcept
{
    tellingThread.store (nullptr);
}

void HostNews::tellRestLater() noexcept
{
    editsDue.store (true);

    // The call may have ended meanwhile, finding no work for the loop.
    if (callsInside.load() == 0 && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        triggerAsyncUpdate();
}

void HostNews::waitForAValueOnItsWay() const noexcept
{
    const auto self = juce::Thread::getCurrentThreadId();

    if (isAudioThread (self))
        return;

    const auto end = juce::Time::getMillisecondCounter() + tellWaitMs;

    for (auto teller = tellingThread.load(); teller != nullptr && teller != self; teller = tellingThread.load())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return;

        std::this_thread::yield();
    }
}

void HostNews::handleAsyncUpdate() { deliver(); }
void HostNews::timerCallback() { deliver(); }

void HostNews::deliver()
{
    // From JUCE's own thread the news could overtake the host's call that
    // made it: the end of that call posts again.
    if (callsInside.load() > 0)
    {
        stopTimer();
        return;
    }

    if (holdBeforeTellingMs > 0 && (readAgain.load() || editsDue.load() || saveWaits.load()))
        juce::Thread::sleep (holdBeforeTellingMs);

    const bool saveWaited = saveWaits.exchange (false);

    if (readAgain.load() && juce::Thread::getCurrentThreadId() != hostsThread.load() && readAgain.exchange (false)
        && ! teller.hostTakesEditsForUsersChanges())
        editsDue.store (true);

    if (editsDue.exchange (false))
        teller.tellEveryValueAsAnEdit();

    if (saveWaited)
    {
        saveWaitRanOut.store (false);
        toldForSave.signal();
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

    if (readAgain.exchange (false))
        teller.askHostToReadEveryValue();
}

void HostNews::tellBeforeASave()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (callsInside.load() > 0 || mm == nullptr)
        return;

    // News for a request from the host's thread that is no longer the
    // message thread (the last editor has gone) goes as edits, as the loop
    // would send it, and before the save like any edits.
    if (readAgain.load() && mm->getCurrentMessageThread() != hostsThread.load()
        && ! teller.hostTakesEditsForUsersChanges() && readAgain.exchange (false))
        editsDue.store (true);

    if (! editsDue.load())
        return;

    if (mm->isThisTheMessageThread())
    {
        if (editsDue.exchange (false))
            teller.tellEveryValueAsAnEdit();

        return;
    }

    // A message thread that stays away (held up by something else) is not
    // waited for again until it has told something.
    if (saveWaitRanOut.load())
        return;

    toldForSave.reset();
    saveWaits.store (true);
    triggerAsyncUpdate();

    if (! toldForSave.wait (saveWaitMs))
        saveWaitRanOut.store (true);
}
