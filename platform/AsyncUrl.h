#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>

/*  Fetches one web resource (or local file) on its own thread "url", as text
    or as an image, and reports the result to its listeners.

    Result callbacks run on the worker while it holds the message-manager
    lock, so listeners may touch components; progress callbacks run on the
    worker without that lock and must not.

    Every fetch is bounded: a connection time-out, a time limit for the whole
    fetch and a cap on the body. A text body holding a NUL byte fails as an
    empty one does. Stopping (stopFetch or the destructor) cancels the
    transfer and waits for the worker to end; a stopped fetch calls no
    listener.
*/
class AsyncUrl : public juce::Thread
{
public:
    enum class Mode : int
    {
        text = 0,
        image = 1
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void asyncUrlTextLoaded (AsyncUrl*, const juce::String& text) = 0;
        // The image is null when nothing could be read or decoded.
        virtual void asyncUrlImageLoaded (AsyncUrl*, const juce::Image&) {}
        // status: the HTTP status as decimal text, "0" when no connection was
        // made or a time limit ran out.
        virtual void asyncUrlFailed (AsyncUrl*, const juce::String& status) = 0;
        virtual void asyncUrlProgress (AsyncUrl*, float /*fraction*/) {}
    };

    struct Limits
    {
        int connectTimeoutMs = 10000;
        int totalTimeoutMs = 20000;
        int maxTextBytes = 64 * 1024;
        int maxImageBytes = 4 * 1024 * 1024;
    };

    AsyncUrl();
    ~AsyncUrl() override;

    // A listener already present is not added again.
    void addListener (Listener*);
    void removeListener (Listener*);

    // Ignored while a fetch runs. Set the limits before starting.
    void startTextFetch (const juce::URL&);
    void startImageFetch (const juce::URL&);

    // Cancels a running fetch and waits for the worker to end; no listener
    // is called for it.
    void stopFetch();

    void setLimits (const Limits& newLimits) { limits = newLimits; }
    const Limits& getLimits() const noexcept { return limits; }

    // Result of the last text fetch; read it from a callback or while idle.
    int getStatusCode() const noexcept { return statusCode.load(); }
    const juce::String& getText() const noexcept { return text; }
    Mode getMode() const noexcept { return mode; }

    void run() override;

private:
    enum class Outcome
    {
        ok,
        failed,
        cancelled
    };

    bool start (const juce::URL&, Mode);
    void runText();
    void runImage();

    // Reads the whole resource into body; statusCode takes the HTTP status.
    Outcome readResource (juce::MemoryBlock& body, int maxBytes);
    Outcome readLocalFile (const juce::File&, juce::MemoryBlock& body, int maxBytes);

    // Reports the read progress; false once the fetch is cancelled.
    bool downloadProgress (juce::int64 done, juce::int64 total);

    // Called last to first under the list's lock; a listener may remove
    // itself or others meanwhile.
    juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> listeners;

    Mode mode = Mode::text;
    std::atomic<int> statusCode { 0 };
    juce::URL url;
    juce::String text;
    std::atomic<bool> cancelled { false };
    Limits limits;

    // The stream being read, so that stopFetch can cancel it from the
    // message thread.
    juce::CriticalSection streamLock;
    juce::WebInputStream* currentStream = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncUrl)
};
