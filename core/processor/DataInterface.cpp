#include "core/processor/DataInterface.h"

DataInterface::DataInterface (const juce::CriticalSection& processorCallbackLock, int numValues) :
    callbackLock (processorCallbackLock),
    numValueIds (juce::jmax (0, numValues)),
    slots ((size_t) numValueIds),
    parked ((size_t) numValueIds),
    requestFlags (new std::atomic<int32_t>[(size_t) numValueIds]),
    freshBits (new std::atomic<bool>[(size_t) numValueIds]),
    servedStart (false),
    servedEnd (false)
{
    for (int i = 0; i < numValueIds; ++i)
    {
        requestFlags[(size_t) i].store (0);
        freshBits[(size_t) i].store (false);
    }
}

DataInterface::~DataInterface() = default;

//==============================================================================
juce::int64 DataInterface::reservedStoredValue() { return storedValue; }
int DataInterface::getNumValueNames() { return valueNames.size(); }
juce::String DataInterface::getValueName (int index) { return valueNames[index]; }
double DataInterface::reservedZeroReal() { return 0.0; }
void DataInterface::reservedNoOp() {}
int DataInterface::reservedMinusOne() { return -1; }
int DataInterface::reservedZero() { return 0; }
juce::var DataInterface::getValue (int) { return {}; }
void DataInterface::setValue (int, const juce::var&) {}

void DataInterface::setRemoteEndpoint (RemoteEndpoint* endpoint)
{
    remoteEndpoint.store (endpoint, std::memory_order_release);
}

juce::String DataInterface::valueToText (float value)
{
    return juce::String ((double) value);
}

bool DataInterface::textToValue (int, const juce::String& text, float& value)
{
    value = (float) text.getDoubleValue();
    return true;
}

//==============================================================================
bool DataInterface::handleMessage (int& messageId, juce::var& message)
{
    if (messageId == requestMessage && message.isArray())
    {
        juce::var reply;
        reply.resize (0); // an empty array, not void

        for (const auto& element : *message.getArray())
        {
            if (! element.isInt())
                continue;

            const int id = (int) element;
            reply.append (id);
            reply.append (getValue (id));
        }

        messageId = replyMessage;
        message = reply;
        return true;
    }

    if (messageId == controlMessage && message.isArray() && message.size() == 2 && message[0].isInt())
    {
        setValue ((int) message[0], message[1]);
        messageId = 0;
        message = juce::var();
        return true;
    }

    return false;
}

//==============================================================================
void DataInterface::requestValue (int id)
{
    if (! isValidId (id))
        return;

    freshBits[(size_t) id].store (false, std::memory_order_relaxed);
    requestFlags[(size_t) id].exchange (1, std::memory_order_acq_rel);
}

void DataInterface::clearFreshMarks() noexcept
{
    for (int id = 0; id < numValueIds; ++id)
        freshBits[(size_t) id].store (false, std::memory_order_relaxed);
}

bool DataInterface::isValueFresh (int id) const noexcept
{
    return isValidId (id) && freshBits[(size_t) id].load (std::memory_order_acquire);
}

bool DataInterface::takeValue (int id, juce::var& out) const
{
    if (! isValueFresh (id))
        return false;

    out = slots[(size_t) id];
    return true;
}

bool DataInterface::anyRequestPending() const noexcept
{
    for (int i = 0; i < numValueIds; ++i)
        if (requestFlags[(size_t) i].load (std::memory_order_acquire) != 0)
            return true;

    return false;
}

void DataInterface::serveOne (int id, juce::var& value) noexcept
{
    // The swaps keep every release of a slot's old value off this thread: the
    // old value is parked (the parked place is always empty here, the client
    // empties it after each hand-over) and value is left holding nothing.
    if (! value.isVoid())
    {
        parked[(size_t) id].swapWith (slots[(size_t) id]);
        slots[(size_t) id].swapWith (value);
        freshBits[(size_t) id].store (true, std::memory_order_release);
    }
}

void DataInterface::serveRequests()
{
    for (int id = 0; id < numValueIds; ++id)
    {
        int32_t expected = 1;

        if (requestFlags[(size_t) id].compare_exchange_strong (expected, 0, std::memory_order_acq_rel))
        {
            auto value = getValue (id);
            serveOne (id, value);
        }
    }
}

void DataInterface::serveRequestsIfWaiting()
{
    int expected = waiting;

    if (! handOver.compare_exchange_strong (expected, serving, std::memory_order_acq_rel))
        return;

    servedStart.signal();
    serveRequests();
    handOver.store (served, std::memory_order_release);
    servedEnd.signal();
}

void DataInterface::releaseParkedValues()
{
    for (auto& v : parked)
        v = juce::var();
}

juce::uint32 DataInterface::handOverClockMs() const
{
    return juce::Time::getMillisecondCounter();
}

bool DataInterface::hasPassed (juce::uint32 deadlineMs) const
{
    return (juce::int32) (handOverClockMs() - deadlineMs) >= 0;
}

bool DataInterface::enterCallbackLockBefore (juce::uint32 deadlineMs)
{
    for (;;)
    {
        if (callbackLock.tryEnter())
            return true;

        if (hasPassed (deadlineMs))
            return false;

        juce::Thread::sleep (1);
    }
}

bool DataInterface::waitBefore (juce::WaitableEvent& event, juce::uint32 deadlineMs)
{
    // Short slices, so the clock is looked at again whichever clock it is.
    for (;;)
    {
        const auto remaining = (juce::int32) (deadlineMs - handOverClockMs());

        if (remaining <= 0)
            return event.wait (0);

        if (event.wait (juce::jmin (remaining, 1)))
            return true;
    }
}

void DataInterface::receiveReplies()
{
    if (auto* endpoint = remoteEndpoint.load (std::memory_order_acquire))
        receiveRepliesRemote (*endpoint);
    else
        receiveRepliesLocal();
}

void DataInterface::receiveRepliesLocal()
{
    if (! anyRequestPending())
        return;

    if (callbackLock.tryEnter())
    {
        serveRequests();
        callbackLock.exit();
        releaseParkedValues();
        return;
    }

    // The audio thread is rendering: let it serve at its next 32-sample step.
    // Events left over from an earlier hand-over must not count for this one.
    servedStart.reset();
    servedEnd.reset();
    handOver.store (waiting, std::memory_order_release);

    // Counted from when the audio thread can see the request, not before.
    const auto startMs = handOverClockMs();
    waitBefore (servedStart, startMs + (juce::uint32) serveStartTimeoutMs);

    int expected = waiting;

    if (handOver.compare_exchange_strong (expected, idle, std::memory_order_acq_rel))
    {
        // Withdrawn before the audio thread claimed it: no serve can start now.
        // Serve under the lock if it comes free within the remaining limit;
        // otherwise the requests stay pending, untouched, for the next call.
        if (enterCallbackLockBefore (startMs + (juce::uint32) (serveStartTimeoutMs + serveEndTimeoutMs)))
        {
            serveRequests();
            callbackLock.exit();
        }

        releaseParkedValues();
        return;
    }

    // The audio thread has claimed the hand-over (serving or served).
    const auto endDeadline = handOverClockMs() + (juce::uint32) serveEndTimeoutMs;

    while (handOver.load (std::memory_order_acquire) != served && ! hasPassed (endDeadline))
        waitBefore (servedEnd, endDeadline);

    if (handOver.load (std::memory_order_acquire) != served)
    {
        // The audio thread stalled inside its serve. It holds the callback lock
        // for the whole serve, so once we have the lock the serve is complete
        // and its slots are safe to read.
        const juce::ScopedLock sl (callbackLock);
        serveRequests();
    }

    handOver.store (idle, std::memory_order_release);
    releaseParkedValues();
}

void DataInterface::receiveRepliesRemote (RemoteEndpoint& endpoint)
{
    int messageId = 0;
    juce::var message;

    if (! endpoint.receive (messageId, message) || messageId != replyMessage)
        return;

    const juce::ScopedLock sl (ownMutex);

    if (! message.isArray() || message.size() < 2)
        return;

    const int pairs = message.size() / 2;

    for (int p = 0; p < pairs; ++p)
    {
        const auto& idVar = message[p * 2];

        if (! idVar.isInt() || ! isValidId ((int) idVar))
            continue;

        const int id = (int) idVar;
        int32_t expected = 1;

        if (requestFlags[(size_t) id].compare_exchange_strong (expected, 0, std::memory_order_acq_rel))
        {
            auto value = message[p * 2 + 1];
            serveOne (id, value);
        }
    }

    releaseParkedValues();
}

//==============================================================================
bool DataInterface::sendControl (int id, const juce::var& value)
{
    if (auto* endpoint = remoteEndpoint.load (std::memory_order_acquire))
    {
        juce::var control;
        control.append (id);
        control.append (value);

        for (int attempt = 0; attempt < 100; ++attempt)
        {
            if (endpoint->send (controlMessage, control))
                return true;

            juce::Thread::sleep (1);
            receiveReplies();
        }

        return false;
    }

    if (! enterCallbackLockBefore (handOverClockMs() + (juce::uint32) (serveStartTimeoutMs + serveEndTimeoutMs)))
        return false;

    setValue (id, value);
    callbackLock.exit();
    return true;
}
