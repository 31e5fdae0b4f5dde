#pragma once

#include <atomic>

namespace tamo::tools
{
/** Ends a run cleanly on SIGINT (Ctrl-C), SIGTERM, SIGHUP (the terminal closed) or SIGPIPE (a
    reader of stdout or stderr went away). While a guard exists, the first such signal removes the
    file being written, if one was named, and is noted; the program sees it through
    `signalReceived()`, stops and exits with `exitStatus()` (128 + the signal's number: 130, 143,
    129, 141). A second SIGINT, SIGTERM or SIGHUP ends the program at once, as without the guard;
    a later SIGPIPE only makes its write fail.

    The handler only unlinks a path prepared beforehand and stores a number, both safe in a signal
    handler and from whichever thread the signal reaches. One guard per process (POSIX only). */
class InterruptGuard
{
public:
    InterruptGuard();
    ~InterruptGuard();

    /** The file the handler removes on a signal (e.g. a temporary being written); null or empty:
        none. The path is copied. */
    static void removeOnInterrupt (const char* path) noexcept;

    /** Set by the first signal: what renders running side by side check between blocks
        (RenderOptions::stop), as they leave their temporaries to no handler. */
    static const std::atomic<bool>& stopFlag() noexcept;

    /** The signal's number once one came, else 0. */
    static int signalReceived() noexcept;

    /** What the program exits with after the signal: 128 + its number, or 0. */
    static int exitStatus() noexcept;

    /** "SIGINT", "SIGTERM", "SIGHUP", "SIGPIPE" or "". */
    static const char* signalName() noexcept;

    InterruptGuard (const InterruptGuard&) = delete;
    InterruptGuard& operator= (const InterruptGuard&) = delete;
};
} // namespace tamo::tools
