/*
 * Starts jackd with the dummy driver as a child process under a given name, with its output in a
 * log file, and waits until a probe client can open on it. The constructor does not throw: it
 * records why the start failed, and waitUntilUp reports that first. If jackd ends or the wait runs
 * out, waitUntilUp returns the log instead. The destructor and end() stop the process with a
 * signal.
 */
#include "host/JackServer.h"

#include <jack/jack.h>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace
{
    // Searches PATH, or /usr/bin:/bin without one, skips relative entries, and returns an empty
    // File when no executable is found.
    juce::File findProgram (const char* program)
    {
        const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin");

        for (const auto& folder : juce::StringArray::fromTokens (path, ":", {}))
            if (juce::File::isAbsolutePath (folder))
                if (const auto candidate = juce::File (folder).getChildFile (program);
                    candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
                    return candidate;

        return {};
    }

    // libjack reports every refused connection on standard error; while the
    // server comes up, those are expected.
    void quiet (const char*) {}
}

juce::String JackServer::uniqueName()
{
    // The process id and a random 64-bit hex value keep servers of test processes running at the
    // same time apart.
    return "vlk-test-" + juce::String (::getpid()) + "-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
}

JackServer::JackServer (const juce::String& serverName, const juce::File& logFile, int sampleRate, int periodFrames,
                        const std::vector<std::string>& driverArguments) :
    name (serverName),
    log (logFile)
{
    const auto jackd = findProgram ("jackd");

    if (jackd == juce::File())
    {
        startFailure = "jackd is not installed (Debian: jackd2)";
        return;
    }

    // No real-time scheduling: a user without the rights to it can run the
    // test too, and the synchronous graph does not need it to stay whole.
    std::vector<std::string> arguments { jackd.getFullPathName().toStdString(), "--no-realtime", "--sync",
                                         "--name", name.toStdString(), "-d", "dummy", "--rate", std::to_string (sampleRate),
                                         "--period", std::to_string (periodFrames) };
    // Set after "-d dummy", these arguments go to the dummy driver.
    arguments.insert (arguments.end(), driverArguments.begin(), driverArguments.end());
    process = std::make_unique<SpawnedProcess> (arguments, log.getFullPathName().toStdString());

    if (! process->started())
        startFailure = "jackd could not be started";
}

JackServer::~JackServer()
{
    // SIGTERM lets jackd remove its shared-memory files; the process object
    // kills it should it hang.
    if (process != nullptr)
        process->terminate (10000);
}

bool JackServer::end (int signalNumber, int timeoutMs)
{
    if (process == nullptr)
        return false;

    process->signal (signalNumber);
    // True unless waitForExit reports -1.
    return process->waitForExit (timeoutMs) != -1;
}

juce::String JackServer::waitUntilUp (int timeoutMs)
{
    if (startFailure.isNotEmpty())
        return startFailure;

    // libjack's error and info functions apply to the whole process, so they stay silenced after
    // this call.
    jack_set_error_function (quiet);
    jack_set_info_function (quiet);

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    for (;;)
    {
        jack_status_t status {};

        if (auto* client = jack_client_open ("vlk-test-probe", (jack_options_t) (JackNoStartServer | JackServerName), &status,
                                             name.toRawUTF8()))
        {
            jack_client_close (client);
            return {};
        }

        if (! process->isRunning())
            return "jackd ended: " + log.loadFileAsString().trim();

        // The seconds are truncated: a timeoutMs of 1500 reads "1 s".
        if (std::chrono::steady_clock::now() > end)
            return "jackd accepted no client within " + juce::String (timeoutMs / 1000) + " s: " + log.loadFileAsString().trim();

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}
