#pragma once

#include <csignal>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

// A tiny HTTP/1.0 server on 127.0.0.1 for network tests: it answers each
// request on its own thread with what the test's handler returns, and notes
// every request line it saw.
class LoopbackHttpServer : private juce::Thread
{
public:
    struct Reply
    {
        int status = 200;
        std::string body;          // bytes, sent as they are (a NUL included)
        juce::String extraHeaders; // each ending in "\r\n"
        bool hold = false;         // keep the connection open, say nothing
        bool contentLength = true; // send a Content-Length header
        int delayMs = 0;           // wait before answering
        int dripMs = 0;            // send the body 16 bytes at a time, this far apart
    };

    using Handler = std::function<Reply (const juce::String& requestLine)>;

    explicit LoopbackHttpServer (Handler h) :
        juce::Thread ("loopback http"), handler (std::move (h))
    {
        // JUCE's sockets write without MSG_NOSIGNAL: a client that gave up
        // (a stopped fetch, a time limit on a loaded machine) must end in a
        // failed write, not in a signal that ends the test program.
        std::signal (SIGPIPE, SIG_IGN);
        listening = listener.createListener (0, "127.0.0.1");
        if (listening)
            startThread();
    }

    ~LoopbackHttpServer() override
    {
        releaseHeld.signal();
        signalThreadShouldExit();
        stopThread (5000);
        listener.close();
    }

    // A handler that gives every request the same status and body.
    static Handler answering (int status, const std::string& body)
    {
        return [status, body] (const juce::String&)
        {
            Reply r;
            r.status = status;
            r.body = body;
            return r;
        };
    }

    bool isListening() const { return listening; }
    int port() const { return listener.getBoundPort(); }

    juce::String url (const juce::String& pathAndQuery) const
    {
        return "http://127.0.0.1:" + juce::String (port()) + pathAndQuery;
    }

    juce::StringArray requests() const
    {
        const juce::ScopedLock sl (lock);
        return seen;
    }

    int connectionsHeld() const { return held.load(); }

    // A port on which nothing listens: connecting to it is refused.
    static int closedPort()
    {
        juce::StreamingSocket s;
        s.createListener (0, "127.0.0.1");
        const int p = s.getBoundPort();
        s.close();
        return p;
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            if (listener.waitUntilReady (true, 50) <= 0)
                continue;

            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr)
                continue;

            serve (*client);
        }
    }

    void serve (juce::StreamingSocket& client)
    {
        juce::MemoryBlock request;
        char buffer[1024];

        while (! request.toString().contains ("\r\n\r\n"))
        {
            if (client.waitUntilReady (true, 2000) <= 0)
                return;
            const int got = client.read (buffer, (int) sizeof (buffer), false);
            if (got <= 0)
                return;
            request.append (buffer, (size_t) got);
        }

        const auto line = request.toString().upToFirstOccurrenceOf ("\r\n", false, false);
        {
            const juce::ScopedLock sl (lock);
            seen.add (line);
        }

        const auto reply = handler (line);

        if (reply.hold)
        {
            ++held;
            // Until released, or until the client hangs up.
            while (! threadShouldExit() && ! releaseHeld.wait (0))
            {
                if (client.waitUntilReady (true, 20) != 0)
                {
                    char c;
                    if (client.read (&c, 1, false) <= 0)
                        break;
                }
            }
            --held;
            return;
        }

        for (int waited = 0; waited < reply.delayMs && ! threadShouldExit(); waited += 10)
            juce::Thread::sleep (10);

        const auto& body = reply.body;
        juce::String head;
        head << "HTTP/1.0 " << reply.status << " Status\r\n"
             << reply.extraHeaders;
        if (reply.contentLength)
            head << "Content-Length: " << (int) body.size() << "\r\n";
        head << "Connection: close\r\n\r\n";

        const auto all = head.toStdString() + (reply.dripMs > 0 ? std::string() : body);
        if (client.write (all.data(), (int) all.size()) < 0 || reply.dripMs <= 0)
            return;

        for (size_t i = 0; i < body.size() && ! threadShouldExit(); i += 16)
        {
            if (client.write (body.data() + i, (int) std::min<size_t> (16, body.size() - i)) < 0)
                return;
            juce::Thread::sleep (reply.dripMs);
        }
    }

    Handler handler;
    juce::StreamingSocket listener;
    bool listening = false;
    juce::WaitableEvent releaseHeld { true };
    std::atomic<int> held { 0 };
    juce::CriticalSection lock;
    juce::StringArray seen;
};
