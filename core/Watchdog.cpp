#include "core/Diagnostics.h"

#include "core/Platform.h"

#include <chrono>

namespace tamo::core
{
void Diagnostics::startWatchdog()
{
    if (watchdogThread.joinable())
        return;

    {
        std::lock_guard<std::mutex> lock (stopMutex);
        stopRequested = false;
    }
    watchdogThread = std::thread ([this] { watchdogLoop(); });
}

void Diagnostics::stopWatchdog()
{
    {
        std::lock_guard<std::mutex> lock (stopMutex);
        stopRequested = true;
    }
    stopCondition.notify_all();
    watchdogThread.join();
}

void Diagnostics::watchdogLoop()
{
    log ("watchdog started");

    for (;;)
    {
        std::unique_lock<std::mutex> lock (stopMutex);
        if (stopCondition.wait_for (lock, std::chrono::milliseconds (1000), [this] { return stopRequested; }))
            break;
    }

    log ("watchdog stopped");
}
} // namespace tamo::core
