/*
 * Installs one handler for SIGINT and SIGTERM that records the signal in file-wide atomics, which
 * the accessors read.
 */
#include "StopRequest.h"

#include <csignal>

namespace tamo::tools
{
namespace
{
// A signal handler may only touch lock-free atomics.
std::atomic<bool> stopRequested{ false };
std::atomic<int> stopSignal{ 0 };
static_assert (std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void requestStop (int signal)
{
    // The number goes in before the flag, so whoever sees the flag set also finds a signal number.
    stopSignal.store (signal);
    stopRequested.store (true);
}
} // namespace

StopRequest::StopRequest()
{
    // Cleared before the handlers go in, so that an early signal is not erased.
    stopRequested = false;
    stopSignal = 0;
    previousInterrupt = std::signal (SIGINT, requestStop);
    previousTerminate = std::signal (SIGTERM, requestStop);
}

StopRequest::~StopRequest()
{
    // SIG_ERR marks a failed installation and cannot be restored as a handler.
    std::signal (SIGINT, previousInterrupt == SIG_ERR ? SIG_DFL : previousInterrupt);
    std::signal (SIGTERM, previousTerminate == SIG_ERR ? SIG_DFL : previousTerminate);
}

const std::atomic<bool>& StopRequest::flag() const noexcept { return stopRequested; }

int StopRequest::signalNumber() const noexcept { return stopSignal.load(); }
} // namespace tamo::tools
