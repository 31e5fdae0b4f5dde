#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tamo::core
{
/** Timing of the freeze watchdog. The defaults are the product's; tests shorten the period and
    drive the clock so that they need not wait for real seconds. */
struct WatchdogSettings
{
    std::uint64_t checkPeriodMs = 1000;
    std::uint64_t freezeThresholdMs = 5000; // a UI heartbeat older than this is a freeze
    std::uint64_t reportSpacingMs = 30000;  // a further report needs more than this since the last
    std::function<std::uint64_t()> clock;   // millisecond tick; empty: the system's tick
};

/** The process-wide diagnostics: the log file, the UI and audio heartbeats, the counts of
    open editors and live processors, and the freeze watchdog thread.

    Created on first use and never destroyed, so the log stays usable until the process ends.
*/
class Diagnostics
{
public:
    static Diagnostics& instance();

    /** Formats with printf rules (cut to 511 characters) and writes one line. Any thread but the audio thread. */
    void log (const char* format, ...)
#if defined(__GNUC__)
        __attribute__ ((format (printf, 2, 3)))
#endif
        ;

    /** Records the brand and product name of the first processor and opens the log; later calls change nothing. */
    void registerProduct (const std::string& brandName, const std::string& product);

    /** Watchdog life, driven by the processor base (see ProcessorBase). */
    void processorCreated();
    void processorDestroyed();

    /** Writes one formatted line; the caller holds logMutex. */
    void writeLine (const char* text);

    std::string getLogPath();
    std::string getDiagDir();

    std::mutex logMutex;
    std::FILE* logFile = nullptr;
    std::string productName;
    std::string logPath;
    std::string diagDir;
    std::string brand = "Tamo Audio";

    // Plain 64-bit fields: each written by one thread, read only by the watchdog.
    std::uint64_t lastUiBeatMs = 0;
    std::uint64_t lastAudioBeatMs = 0;

    std::atomic<int> editorCount{ 0 };
    std::atomic<int> processorCount{ 0 };

    std::mutex watchdogMutex;
    std::thread watchdogThread;

    /** Takes effect at the next start of the watchdog thread. */
    void setWatchdogSettings (WatchdogSettings settings);

    /** Number of checks the watchdog has finished (reports included), so that tests can wait for the next one. */
    std::atomic<std::uint64_t> watchdogChecks{ 0 };

    /** Log files of the product kept in the folder when the first processor opens a new one. */
    static constexpr std::size_t keptLogFiles = 20;

    /** Restart threshold of the log file. */
    static constexpr long maxLogBytes = 8388608;

private:
    Diagnostics() = default;

    void openLog();
    void startWatchdog();
    void stopWatchdog();
    void watchdogLoop (WatchdogSettings settings);

    /** Waits up to the given time; true when the watchdog is asked to stop. */
    bool waitForStop (std::uint64_t milliseconds);

    // Stop signal of the watchdog (the Windows event's equivalent).
    std::mutex stopMutex;
    std::condition_variable stopCondition;
    bool stopRequested = false;

    WatchdogSettings watchdogSettings; // guarded by watchdogMutex

    friend class Watchdog;
};
} // namespace tamo::core
