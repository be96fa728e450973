/*
 * Starts a program by posix_spawn with its standard output and error in one truncated file, and
 * follows it by its process id. isRunning polls waitpid without blocking and reaps the process
 * once, keeping its status. waitForExit, signal, terminate and the destructor all go through
 * isRunning, so a reaped id is never signalled.
 */
#include "host/SpawnedProcess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

SpawnedProcess::SpawnedProcess (const std::vector<std::string>& arguments, const std::string& outputFile)
{
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Standard error joins standard output, so the file must be opened on descriptor 1 first.
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    // The environment is the test's own, with its temporary HOME.
    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;

    posix_spawn_file_actions_destroy (&actions);
}

SpawnedProcess::~SpawnedProcess()
{
    if (started() && isRunning())
    {
        ::kill (pid, SIGKILL);
        // Waiting after the kill reaps the process.
        waitForExit (5000);
    }
}

bool SpawnedProcess::isRunning()
{
    if (! started() || reaped)
        return false;

    // WNOHANG gives 0 while the process runs; once reaped, the id is never waited on again.
    if (::waitpid (pid, &status, WNOHANG) == pid)
        reaped = true;

    return ! reaped;
}

int SpawnedProcess::waitForExit (int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (isRunning())
    {
        if (std::chrono::steady_clock::now() > end)
            return -1;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    // Reached without reaping only when the process never started.
    if (! reaped)
        return -1;

    // A process ended by a signal gives -2.
    return WIFEXITED (status) ? WEXITSTATUS (status) : -2;
}

void SpawnedProcess::signal (int signalNumber)
{
    if (isRunning())
        ::kill (pid, signalNumber);
}

int SpawnedProcess::terminate (int timeoutMs)
{
    if (isRunning())
        ::kill (pid, SIGTERM);

    return waitForExit (timeoutMs);
}
