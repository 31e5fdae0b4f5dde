#include "InterruptGuard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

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

struct sigaction previousInt, previousTerm;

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

void install (int signalNumber, struct sigaction& previous)
{
    struct sigaction action
    {
    };
    action.sa_handler = onInterrupt;
    sigemptyset (&action.sa_mask);
    // Once handled, the signal's default comes back: a second Ctrl-C ends a program that hangs.
    action.sa_flags = SA_RESETHAND;
    ::sigaction (signalNumber, &action, &previous);
}
} // namespace

InterruptGuard::InterruptGuard()
{
    install (SIGINT, previousInt);
    install (SIGTERM, previousTerm);
}

InterruptGuard::~InterruptGuard()
{
    ::sigaction (SIGINT, &previousInt, nullptr);
    ::sigaction (SIGTERM, &previousTerm, nullptr);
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
        default: return "";
    }
}
} // namespace tamo::tools
