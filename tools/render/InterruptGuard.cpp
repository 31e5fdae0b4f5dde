#include "InterruptGuard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include <limits.h>
#include <signal.h>
#include <unistd.h>

namespace tamo::tools
{
namespace
{
// The path lives in a fixed buffer whose use is claimed through one lock-free state, so that the
// handler never reads it while the program changes it, and the program never changes it while the
// handler unlinks it.
enum PathState : int
{
    noPath,
    pathReady,
    pathTakenByHandler
};

static_assert (std::atomic<int>::is_always_lock_free, "the handler may only use lock-free atomics");

char pathToRemove[PATH_MAX + 1];
std::atomic<int> pathState{ noPath };
std::atomic<int> receivedSignal{ 0 };
std::atomic<bool> stopRequested{ false };
static_assert (std::atomic<bool>::is_always_lock_free, "the handler may only use lock-free atomics");

// What ends a run cleanly: Ctrl-C, kill, the terminal closing, and a reader of stdout or stderr
// going away (`2>&1 | head`), which would otherwise end the program with its temporaries left.
constexpr int handledSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGPIPE };
struct sigaction previous[std::size (handledSignals)];

extern "C" void onInterrupt (int signalNumber)
{
    const int savedErrno = errno;
    int expected = pathReady;
    if (pathState.compare_exchange_strong (expected, pathTakenByHandler))
        ::unlink (pathToRemove);
    int none = 0;
    receivedSignal.compare_exchange_strong (none, signalNumber);
    stopRequested.store (true);
    errno = savedErrno;
}

void install (int signalNumber, struct sigaction& saved)
{
    struct sigaction action
    {
    };
    action.sa_handler = onInterrupt;
    sigemptyset (&action.sa_mask);
    // Once handled, the signal's default comes back: a second Ctrl-C ends a program that hangs.
    // Not so for SIGPIPE: every later write to the broken pipe raises it again, while the run is
    // still cleaning up; such a write just fails.
    action.sa_flags = signalNumber == SIGPIPE ? 0 : SA_RESETHAND;
    ::sigaction (signalNumber, &action, &saved);
}
} // namespace

InterruptGuard::InterruptGuard()
{
    for (size_t i = 0; i < std::size (handledSignals); ++i)
        install (handledSignals[i], previous[i]);
}

InterruptGuard::~InterruptGuard()
{
    for (size_t i = 0; i < std::size (handledSignals); ++i)
        ::sigaction (handledSignals[i], &previous[i], nullptr);
    removeOnInterrupt (nullptr);
}

void InterruptGuard::removeOnInterrupt (const char* path) noexcept
{
    int state = pathState.load();
    do
    {
        if (state == pathTakenByHandler)
            return; // the handler has it: the run is ending anyway
    } while (! pathState.compare_exchange_weak (state, noPath));

    if (path == nullptr || *path == '\0' || std::strlen (path) > PATH_MAX)
        return;
    std::memcpy (pathToRemove, path, std::strlen (path) + 1);
    pathState.store (pathReady);
}

const std::atomic<bool>& InterruptGuard::stopFlag() noexcept { return stopRequested; }

int InterruptGuard::signalReceived() noexcept { return receivedSignal.load(); }

int InterruptGuard::exitStatus() noexcept
{
    const int signalNumber = signalReceived();
    return signalNumber != 0 ? 128 + signalNumber : 0;
}

const char* InterruptGuard::signalName() noexcept
{
    switch (signalReceived())
    {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        case SIGPIPE: return "SIGPIPE";
        default: return "";
    }
}
} // namespace tamo::tools
