#include "platform/AsyncUrl.h"

#include <juce_events/juce_events.h>

#include <cstring>

AsyncUrl::AsyncUrl() :
    juce::Thread ("url")
{
}

AsyncUrl::~AsyncUrl()
{
    stopFetch();
}

void AsyncUrl::addListener (Listener* listener)
{
    listeners.add (listener);
}

void AsyncUrl::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void AsyncUrl::startTextFetch (const juce::URL& address)
{
    start (address, Mode::text);
}

void AsyncUrl::startImageFetch (const juce::URL& address)
{
    start (address, Mode::image);
}

bool AsyncUrl::start (const juce::URL& address, Mode newMode)
{
    // One fetch at a time: a start while one runs is ignored.
    if (isThreadRunning())
        return false;

    // A worker that has just finished may not have been joined yet.
    waitForThreadToExit (-1);

    mode = newMode;
    cancelled = false;
    url = address;
    return startThread();
}

void AsyncUrl::stopFetch()
{
    cancelled = true;

    {
        const juce::ScopedLock sl (streamLock);
        if (currentStream != nullptr)
            currentStream->cancel();
    }

    // JUCE's stopThread kills a worker that overruns its time-out; this one
    // ends by itself once the stream is cancelled and the lock request is
    // given up, so it is only told and waited for.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

//==============================================================================
void AsyncUrl::run()
{
    if (mode == Mode::text)
        runText();
    else
        runImage();
}

void AsyncUrl::runText()
{
    statusCode = 0;
    text = {};

    juce::MemoryBlock body;
    const auto outcome = readResource (body, limits.maxTextBytes);

    if (outcome == Outcome::cancelled || cancelled)
        return;

    // A body holding a NUL byte is no text: the string would end at the NUL
    // and pass on only the part before it. Such a body counts as empty, so
    // the fetch fails with its status.
    if (outcome == Outcome::ok && (body.getSize() == 0 || std::memchr (body.getData(), 0, body.getSize()) == nullptr))
        text = body.toString();

    // Given up when the thread is told to stop, so a message thread waiting
    // for this worker never deadlocks with it.
    const juce::MessageManagerLock mml (this);
    if (! mml.lockWasGained() || cancelled)
        return;

    const int status = statusCode.load();

    if (outcome == Outcome::ok && text.isNotEmpty() && status <= 399)
        listeners.call ([this] (Listener& l)
                        { l.asyncUrlTextLoaded (this, text); });
    else
    {
        const auto statusText = juce::String (status);
        listeners.call ([this, &statusText] (Listener& l)
                        { l.asyncUrlFailed (this, statusText); });
    }
}

void AsyncUrl::runImage()
{
    statusCode = 0;

    juce::MemoryBlock body;
    const auto outcome = readResource (body, limits.maxImageBytes);

    if (outcome == Outcome::cancelled || cancelled)
        return;

    juce::Image image;
    // JUCE tells PNG, JPEG and GIF apart by their contents; anything else is null.
    if (outcome == Outcome::ok && statusCode.load() <= 399)
        image = juce::ImageFileFormat::loadFrom (body.getData(), body.getSize());

    const juce::MessageManagerLock mml (this);
    if (! mml.lockWasGained() || cancelled)
        return;

    listeners.call ([this, &image] (Listener& l)
                    { l.asyncUrlImageLoaded (this, image); });
}

//==============================================================================
AsyncUrl::Outcome AsyncUrl::readResource (juce::MemoryBlock& body, int maxBytes)
{
    if (url.isLocalFile())
        return readLocalFile (url.getLocalFile(), body, maxBytes);

    const auto startMs = juce::Time::getMillisecondCounter();

    juce::WebInputStream stream (url, false);
    stream.withConnectionTimeout (limits.connectTimeoutMs)
        .withNumRedirectsToFollow (5);

    {
        const juce::ScopedLock sl (streamLock);
        if (cancelled)
            return Outcome::cancelled;
        currentStream = &stream;
    }

    // The stream leaves the reach of stopFetch before it is destroyed.
    struct Release
    {
        AsyncUrl& owner;
        ~Release()
        {
            const juce::ScopedLock sl (owner.streamLock);
            owner.currentStream = nullptr;
        }
    } release { *this };

    const bool connected = stream.connect (nullptr);

    if (cancelled)
        return Outcome::cancelled;

    if (! connected)
        return Outcome::failed;

    statusCode = stream.getStatusCode();

    const auto total = stream.getTotalLength();
    if (total > maxBytes)
        return Outcome::failed;

    // Small reads, so the time limit is looked at often even when the server
    // sends slowly.
    char chunk[256];

    for (;;)
    {
        const int got = stream.read (chunk, (int) sizeof (chunk));

        if (cancelled)
            return Outcome::cancelled;

        if (got > 0)
        {
            if ((juce::int64) body.getSize() + got > maxBytes)
                return Outcome::failed;

            body.append (chunk, (size_t) got);

            if (! downloadProgress ((juce::int64) body.getSize(), total))
                return Outcome::cancelled;
        }

        if (stream.isError())
        {
            // A transfer broken off or timed out is no reply at all.
            statusCode = 0;
            return Outcome::failed;
        }

        if (got <= 0 || stream.isExhausted())
            break;

        if (juce::Time::getMillisecondCounter() - startMs > (juce::uint32) limits.totalTimeoutMs)
        {
            statusCode = 0;
            return Outcome::failed;
        }
    }

    return Outcome::ok;
}

AsyncUrl::Outcome AsyncUrl::readLocalFile (const juce::File& file, juce::MemoryBlock& body, int maxBytes)
{
    if (! file.existsAsFile() || file.getSize() > maxBytes)
        return Outcome::failed;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return Outcome::failed;

    // The size is read again: the file may have grown since.
    if (in.readIntoMemoryBlock (body, maxBytes + 1) > (size_t) maxBytes)
        return Outcome::failed;

    return cancelled ? Outcome::cancelled : Outcome::ok;
}

bool AsyncUrl::downloadProgress (juce::int64 done, juce::int64 total)
{
    if (total > 0)
    {
        const float fraction = (float) done / (float) total;
        listeners.call ([this, fraction] (Listener& l)
                        { l.asyncUrlProgress (this, fraction); });
    }

    return ! cancelled;
}
