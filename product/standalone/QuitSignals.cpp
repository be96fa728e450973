/*
 * Turns SIGTERM, SIGINT and SIGHUP into a call of onQuit on the message thread. The handler only
 * writes the signal number as one byte into a non-blocking pipe, and the JUCE Linux event loop
 * calls readPipe when the read end has data. If the pipe cannot be made, no handler is installed
 * and the destructor does nothing. The destructor puts back the default actions before it closes
 * the pipe.
 */
#include "product/standalone/QuitSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    constexpr int quitSignals[] { SIGTERM, SIGINT, SIGHUP };

    // Read by the handler: lock-free, so safe there.
    std::atomic<int> writeEnd { -1 };
    static_assert (std::atomic<int>::is_always_lock_free);
}

QuitSignals::QuitSignals (std::function<void()> onQuitSignal) :
    onQuit (std::move (onQuitSignal))
{
    int ends[2];
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readEnd = ends[0];
    writeEnd.store (ends[1]);

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { readPipe(); });

    // Replaces JUCE's own SIGINT handler, which quits without the window's
    // saving of the current values.
    struct sigaction action {};
    action.sa_handler = handle;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (auto s : quitSignals)
        ::sigaction (s, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;

    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset (&action.sa_mask);
    for (auto s : quitSignals)
        ::sigaction (s, &action, nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (writeEnd.exchange (-1));
    ::close (readEnd);
}

void QuitSignals::handle (int signalNumber)
{
    // The interrupted code may be reading errno, and write can change it, so it is put back
    // afterwards.
    const int savedErrno = errno;
    const auto byte = (char) signalNumber;
    if (const int fd = writeEnd.load(); fd >= 0)
    {
        // When the pipe is full the byte is dropped, which loses nothing: the bytes already
        // waiting will still bring a call.
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    }
    errno = savedErrno;
}

void QuitSignals::readPipe()
{
    char bytes[16];
    bool any = false;
    // Drains the pipe until the non-blocking read finds it empty, so several signals that arrive
    // together give a single onQuit.
    while (::read (readEnd, bytes, sizeof (bytes)) > 0)
        any = true;

    if (any && onQuit != nullptr)
        onQuit();
}
