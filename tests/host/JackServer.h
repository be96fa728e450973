#pragma once

#include "host/SpawnedProcess.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

// A JACK server of the test's own: jackd on its dummy back end (no sound card
// needed) as a process of its own, under a name no other server on the
// machine has, so the test neither meets nor disturbs a user's server. It
// runs synchronously: each cycle waits for every client, so a busy machine
// slows the graph down instead of dropping a client's samples. A client
// that dies without closing stalls such a server for seconds, so the tests
// close their programs instead of killing them. Ended (and its files in
// shared memory removed by itself) when the object goes.
class JackServer
{
public:
    // A server name no other test run on the machine uses.
    static juce::String uniqueName();

    // driverArguments go to the dummy back end after rate and period (its
    // ports: "--capture", "0" leaves the server without "system" inputs).
    JackServer (const juce::String& serverName, const juce::File& logFile, int sampleRate, int periodFrames,
                const std::vector<std::string>& driverArguments = {});
    ~JackServer();

    const juce::String& getName() const noexcept { return name; }

    // Empty once the server accepts clients; otherwise why it cannot be used
    // (jackd missing, ended, or not answering within the time).
    juce::String waitUntilUp (int timeoutMs);

    // Ends the server by the signal (SIGKILL leaves its files behind, as a
    // crash does) and waits until it has ended; false if it had not in time.
    bool end (int signalNumber, int timeoutMs);

private:
    juce::String name;
    juce::File log;
    std::unique_ptr<SpawnedProcess> process;
    juce::String startFailure;

    JUCE_DECLARE_NON_COPYABLE (JackServer)
};
