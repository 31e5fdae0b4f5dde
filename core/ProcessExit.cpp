#include "core/ProcessExit.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace tamo::core
{
namespace
{
// Trivially destructible, so usable until the process is gone.
std::atomic<bool> exitUnderway{ false };
std::atomic<int> callbacksRunning{ 0 };

struct ExitMarker
{
    ~ExitMarker()
    {
        exitUnderway.store (true);
        // A callback that is running finishes with the statics it uses still alive; bounded, so
        // that an exit from inside a callback cannot wait for itself.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (1);
        while (callbacksRunning.load() != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
};
} // namespace

void ProcessExit::arm() { static ExitMarker marker; }

bool ProcessExit::isUnderway() noexcept { return exitUnderway.load(); }

ProcessExit::CallbackScope::CallbackScope() noexcept
{
    ++callbacksRunning;
    proceed = ! exitUnderway.load();
    if (! proceed)
        --callbacksRunning;
}

ProcessExit::CallbackScope::~CallbackScope()
{
    if (proceed)
        --callbacksRunning;
}
} // namespace tamo::core
