#include "core/Watchdog.h"

#include "core/Platform.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace tamo::core
{
void Diagnostics::setWatchdogSettings (WatchdogSettings settings)
{
    std::lock_guard<std::mutex> lock (watchdogMutex);
    watchdogSettings = std::move (settings);
}

void Diagnostics::startWatchdog()
{
    if (watchdogThread.joinable())
        return;

    {
        std::lock_guard<std::mutex> lock (stopMutex);
        stopRequested = false;
    }
    try
    {
        watchdogThread = std::thread ([this, settings = watchdogSettings] { watchdogLoop (settings); });
    }
    catch (...)
    {
        // The processor that counted itself is not built after all; a count left behind would keep
        // the thread of a later processor running after the last one has gone.
        --processorCount;
        throw;
    }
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

bool Diagnostics::waitForStop (std::uint64_t milliseconds)
{
    std::unique_lock<std::mutex> lock (stopMutex);
    return stopCondition.wait_for (lock, std::chrono::milliseconds (milliseconds), [this] { return stopRequested; });
}

void Diagnostics::watchdogLoop (WatchdogSettings settings) { Watchdog (*this, std::move (settings)).run(); }

//==============================================================================
Watchdog::Watchdog (Diagnostics& diagnosticsToWatch, WatchdogSettings watchdogSettings)
    : diagnostics (diagnosticsToWatch)
    , settings (std::move (watchdogSettings))
{
}

void Watchdog::run()
{
    diagnostics.log ("watchdog started");

    // Claimed now, while nothing is frozen; given back before the thread ends.
    stackCapture.open();

    while (! diagnostics.waitForStop (settings.checkPeriodMs))
    {
        const auto nowMs = now();
        if (isFreezeToReport (nowMs))
            report (nowMs);

        ++diagnostics.watchdogChecks;
    }

    stackCapture.close();
    diagnostics.log ("watchdog stopped");
}

std::uint64_t Watchdog::now() const { return settings.clock ? settings.clock() : platform::tickMs(); }

bool Watchdog::isFreezeToReport (std::uint64_t nowMs) const
{
    const auto lastUiBeatMs = diagnostics.lastUiBeatMs;

    // A beat stored after the clock was read is newer than "now": not a freeze.
    return diagnostics.editorCount.load() >= 1 && lastUiBeatMs != 0 && nowMs > lastUiBeatMs
           && nowMs - lastUiBeatMs > settings.freezeThresholdMs
           && (lastReportMs == 0 || nowMs - lastReportMs > settings.reportSpacingMs);
}

void Watchdog::report (std::uint64_t nowMs)
{
    lastReportMs = nowMs;

    const auto ageOf = [nowMs] (std::uint64_t beatMs) { return nowMs > beatMs ? nowMs - beatMs : 0; };
    diagnostics.log ("!!! FREEZE DETECTED: UI-Thread seit %llu ms ohne Herzschlag (Audio vor %llu ms, Editoren %d)",
                     static_cast<unsigned long long> (ageOf (diagnostics.lastUiBeatMs)),
                     static_cast<unsigned long long> (ageOf (diagnostics.lastAudioBeatMs)),
                     diagnostics.editorCount.load());

    try
    {
        writeStackListings();

        std::string productName;
        {
            std::lock_guard<std::mutex> lock (diagnostics.logMutex);
            productName = diagnostics.productName;
        }
        const auto dumpPath = StackCapture::writeMinidump (diagnostics.getDiagDir(), productName);
        if (! dumpPath.empty())
            diagnostics.log ("Minidump: %s", dumpPath.c_str());
    }
    catch (const std::exception&)
    {
        // A host short of memory gets its freeze line without listings rather than be ended.
    }

    diagnostics.log ("!!! Freeze-Daten geschrieben");
}

void Watchdog::writeStackListings()
{
    if (! stackCapture.isOpen() && ! stackCapture.open())
    {
        diagnostics.log ("%s", StackCapture::unavailableReason());
        return;
    }

    // All stacks first, while the threads are where the freeze left them; names come after.
    const auto ownThreadId = platform::currentThreadId();
    std::vector<ThreadStack> stacks;
    for (const auto threadId : StackCapture::listThreads())
    {
        ThreadStack stack;
        if (threadId != ownThreadId && stackCapture.capture (threadId, stack))
            stacks.push_back (std::move (stack));
    }

    StackSymboliser symboliser;
    for (const auto& stack : stacks)
        writeStackListing (stack, symboliser);
}

void Watchdog::writeStackListing (const ThreadStack& stack, StackSymboliser& symboliser)
{
    std::vector<std::string> lines;
    char line[512];

    std::snprintf (line, sizeof (line), "--- Stack Thread %lu ---", stack.threadId);
    lines.emplace_back (line);

    for (size_t i = 0; i < stack.frames.size(); ++i)
    {
        // Every frame but the first is a return address, just behind its call.
        const auto frame = symboliser.describe (stack.frames[i], i > 0);

        if (frame.symbol.empty())
            std::snprintf (line, sizeof (line), "    %-24s 0x%llx", frame.module.c_str(),
                           static_cast<unsigned long long> (frame.address));
        else
            std::snprintf (line, sizeof (line), "    %-24s %s +0x%llx", frame.module.c_str(), frame.symbol.c_str(),
                           static_cast<unsigned long long> (frame.offset));

        lines.emplace_back (line);
    }

    // One listing at a time, with no other line in between.
    std::lock_guard<std::mutex> lock (diagnostics.logMutex);
    for (const auto& text : lines)
        diagnostics.writeLine (text.c_str());
}
} // namespace tamo::core
