#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The base of a signal path that runs outside the processor. Empty: no such
// path exists yet, and nothing calls through it.
class AudioProcessorRemoteDSP
{
public:
    virtual ~AudioProcessorRemoteDSP() = default;
};

// The far end of a value channel whose signal path lives elsewhere. Messages
// are a 32-bit id and a juce::var (see DataInterface's message ids).
class RemoteEndpoint
{
public:
    virtual ~RemoteEndpoint() = default;

    // True when the endpoint accepted the message.
    virtual bool send (int messageId, const juce::var& message) = 0;

    // True when a message was taken; messageId and message are then filled.
    virtual bool receive (int& messageId, juce::var& message) = 0;
};

/*  The channel through which the editor gets values that only the signal path
    knows (meters, flags, curves) and sends controls to it. The editor marks
    the ids it wants; whoever holds the processor's callback lock computes
    them. When the editor cannot take the lock at once, the audio thread serves
    it at its next 32-sample step while the editor waits a bounded time.

    Threads:
    - requestValue, receiveReplies, takeValue and sendControl belong to one
      client thread (the editor's refresh, normally the message thread);
    - serveRequestsIfWaiting runs on the audio thread with the callback lock held;
    - getValue and setValue run only with the callback lock held (or, on the
      remote path, on the thread that calls handleMessage).

    The hand-over between client and audio thread is a small state machine
    (idle, waiting, serving, served) changed only by compare-and-swap: the audio
    thread serves only a hand-over it has claimed, and the client never gives
    up on one the audio thread has claimed without first making sure that serve
    has finished (by taking the callback lock). So a request is never left
    half-served, and a late serve never writes a slot the client is reading.
    The audio thread never frees a value either: a slot's previous value is
    parked and released later by the client.
*/
class DataInterface : public AudioProcessorRemoteDSP
{
public:
    // Remote message ids: four ASCII characters, the first in the top byte.
    enum MessageId : int
    {
        requestMessage = 0x72657130, // "req0": array of int ids
        replyMessage = 0x72657030,   // "rep0": [id, value, id, value, ...]
        controlMessage = 0x63747230  // "ctr0": [id, value]
    };

    // How long the client waits for the audio thread: for it to begin serving,
    // then for it to finish. Past them the client serves under the callback lock.
    static constexpr int serveStartTimeoutMs = 10;
    static constexpr int serveEndTimeoutMs = 1000;

    // numValues value ids (0 .. numValues-1), every slot void, no endpoint.
    DataInterface (const juce::CriticalSection& processorCallbackLock, int numValues);
    virtual ~DataInterface();

    //==============================================================================
    virtual juce::int64 reservedStoredValue();

    // Attaches (null detaches) a remote endpoint. While one is attached the
    // processor skips its local parameter dispatch. Attach and detach only
    // while no client call is running.
    virtual void setRemoteEndpoint (RemoteEndpoint* endpoint);

    virtual int getNumValueNames();
    virtual juce::String getValueName (int index);
    virtual double reservedZeroReal();
    virtual void reservedNoOp();

    // The serving side of the remote path: answers a request message with a
    // reply (messageId and message are replaced) and applies a control
    // (messageId becomes 0, message void). False, with both untouched, for
    // anything else.
    virtual bool handleMessage (int& messageId, juce::var& message);

    virtual juce::String valueToText (float value);
    // Parses text as a number (a text that is no number gives 0); always true.
    virtual bool textToValue (int valueId, const juce::String& text, float& value);
    virtual int reservedMinusOne();
    virtual int reservedZero();

    // The current value for id; void means "nothing new". The product overrides
    // both; they run with the processor's callback lock held.
    virtual juce::var getValue (int id);
    virtual void setValue (int id, const juce::var& value);

    //==============================================================================
    // Client side (editor).

    // Asks for a new value of id: clears its fresh bit, then raises its request.
    void requestValue (int id);

    // Collects values for the pending requests. Returns at once when nothing is
    // requested. Never blocks longer than about serveStartTimeoutMs +
    // serveEndTimeoutMs (the last part only while the audio thread is serving).
    // Requests that could not be served stay pending for the next call.
    void receiveReplies();

    // True when the slot of id holds a value delivered since id was last
    // requested; out then receives a copy of it.
    bool takeValue (int id, juce::var& out) const;
    bool isValueFresh (int id) const noexcept;
    // Drops every fresh mark: the editor's refresh has read what it wanted.
    void clearFreshMarks() noexcept;

    // Delivers a control: locally under the callback lock (so it lands between
    // two audio blocks), remotely as a control message. False when it could not
    // be delivered: the lock stayed busy for the hand-over limits, or the
    // endpoint refused it 100 times.
    bool sendControl (int id, const juce::var& value);

    //==============================================================================
    // Server side: called by the audio thread every 32 samples with the
    // callback lock held; serves the requests when the client is waiting.
    // Allocates nothing itself and frees nothing.
    void serveRequestsIfWaiting();

    bool hasRemoteEndpoint() const noexcept { return remoteEndpoint.load (std::memory_order_acquire) != nullptr; }
    int getNumValueIds() const noexcept { return numValueIds; }

protected:
    // The client's millisecond clock for the hand-over limits, read only on
    // the client thread. Tests replace it with one they control, so the limits
    // hold however a busy machine delays either thread.
    virtual juce::uint32 handOverClockMs() const;

private:
    enum HandOver : int
    {
        idle = 0,
        waiting,
        serving,
        served
    };

    bool isValidId (int id) const noexcept { return id >= 0 && id < numValueIds; }
    bool anyRequestPending() const noexcept;

    // Consumes the request of id (1 -> 0) and stores value when it is not void.
    // The caller holds the callback lock or the own mutex.
    void serveOne (int id, juce::var& value) noexcept;
    void serveRequests();

    void receiveRepliesLocal();
    void receiveRepliesRemote (RemoteEndpoint& endpoint);
    // Tries the callback lock until the hand-over clock reaches the deadline.
    bool enterCallbackLockBefore (juce::uint32 deadlineMs);
    // Waits for the event until the hand-over clock reaches the deadline.
    bool waitBefore (juce::WaitableEvent& event, juce::uint32 deadlineMs);
    bool hasPassed (juce::uint32 deadlineMs) const;
    void releaseParkedValues();

    const juce::CriticalSection& callbackLock;
    const int numValueIds;
    std::vector<juce::var> slots;
    // Previous slot values replaced by the audio thread, freed by the client.
    std::vector<juce::var> parked;
    std::unique_ptr<std::atomic<int32_t>[]> requestFlags;
    std::unique_ptr<std::atomic<bool>[]> freshBits;
    juce::CriticalSection ownMutex;
    std::atomic<RemoteEndpoint*> remoteEndpoint { nullptr };
    juce::int64 storedValue = 8192;
    juce::StringArray valueNames;
    std::atomic<int> handOver { idle };
    juce::WaitableEvent servedStart;
    juce::WaitableEvent servedEnd;

    JUCE_DECLARE_NON_COPYABLE (DataInterface)
};
