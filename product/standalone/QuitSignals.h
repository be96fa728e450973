#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// SIGTERM, SIGINT and SIGHUP (a session's logout, a service stop, Ctrl+C, a
// closed terminal) turned into a call on the message thread, so that the
// program quits as its window's close button has it quit. The handler only
// writes the signal's number into a pipe (a self-pipe: write is safe in a
// signal handler); the message loop reads the pipe and makes the call.
// One per process.
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitSignal);
    ~QuitSignals();

private:
    static void handle (int signalNumber);
    void readPipe();

    std::function<void()> onQuit;
    int readEnd = -1;

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};
