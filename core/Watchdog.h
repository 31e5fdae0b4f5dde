#pragma once

#include "core/Diagnostics.h"
#include "core/StackCapture.h"

#include <cstdint>

namespace tamo::core
{
/** The body of the freeze watchdog thread: once a period it checks the UI heartbeat while an
    editor is open and, when the heartbeat has stopped, writes a freeze report with the stack of
    every other thread into the log. It repairs nothing. */
class Watchdog
{
public:
    Watchdog (Diagnostics& diagnostics, WatchdogSettings settings);

    /** Runs until the diagnostics ask the watchdog to stop. */
    void run();

private:
    std::uint64_t now() const;
    bool isFreezeToReport (std::uint64_t nowMs) const;
    void report (std::uint64_t nowMs);
    void writeStackListings();
    void writeStackListing (const ThreadStack& stack, StackSymboliser& symboliser);

    Diagnostics& diagnostics;
    const WatchdogSettings settings;
    StackCapture stackCapture;
    std::uint64_t lastReportMs = 0;
};
} // namespace tamo::core
