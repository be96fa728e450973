#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A program started with an argument list (never through a shell), its
// standard output and error going to a file. The test knows its process id,
// so it can find the program's windows and end exactly this process, never
// others that share its name. A process still running when the object goes
// is killed.
class SpawnedProcess
{
public:
    SpawnedProcess (const std::vector<std::string>& arguments, const std::string& outputFile);
    ~SpawnedProcess();

    bool started() const noexcept { return pid > 0; }
    pid_t getPid() const noexcept { return pid; }

    bool isRunning();

    // The exit code once the process ended within the time; -1 when it is still
    // running, -2 when a signal ended it.
    int waitForExit (int timeoutMs);

    // Asks the process to end (SIGTERM), then waits for it; the same codes as
    // waitForExit.
    int terminate (int timeoutMs);

    // Sends the signal to the process, if it still runs.
    void signal (int signalNumber);

private:
    pid_t pid = -1;
    bool reaped = false;
    int status = 0;

    SpawnedProcess (const SpawnedProcess&) = delete;
    SpawnedProcess& operator= (const SpawnedProcess&) = delete;
};
