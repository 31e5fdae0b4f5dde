/*
 * Keeps one log file per process and runs the watchdog while processors exist. The log opens when
 * a product registers; lines logged earlier are dropped, because writeLine does nothing without an
 * open file. logMutex covers the file and its paths, and a separate watchdogMutex covers starting
 * and stopping the thread.
 */
#include "core/Diagnostics.h"

#include "core/Platform.h"

#include <cstdarg>
#include <new>

namespace tamo::core
{
Diagnostics& Diagnostics::instance()
{
    // Never destroyed: plug-in instances may log while the host tears down static objects.
    static Diagnostics* const diagnostics = new Diagnostics();
    return *diagnostics;
}

void Diagnostics::log (const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start (args, format);
    std::vsnprintf (buffer, sizeof (buffer), format, args);
    va_end (args);

    // Formatting is already done in the caller's own buffer, so the lock is held only for the
    // write.
    std::lock_guard<std::mutex> lock (logMutex);
    writeLine (buffer);
}

void Diagnostics::registerProduct (const std::string& brandName, const std::string& product)
{
    std::lock_guard<std::mutex> lock (logMutex);

    // The name is set before the log is opened, so a failed open is not tried again by later
    // processors.
    if (! productName.empty())
        return;

    brand = brandName;
    productName = product;
    openLog();
}

void Diagnostics::openLog()
{
    const auto separator = std::string (1, platform::pathSeparator());
    const auto appData = platform::environmentVariable ("APPDATA");
    if (! appData.empty())
    {
        if (appData.size() >= 260)
            return;

        const auto brandDir = appData + separator + brand;
        diagDir = brandDir + separator + "diag";
        platform::createFolder (brandDir);
        platform::createFolder (diagDir);
    }
    else
    {
        // Systems without APPDATA keep the log with the user's other state (~/.local/state on Linux).
        const auto stateDir = platform::userStateFolder();
        if (stateDir.empty())
            return;

        diagDir = stateDir + separator + brand + separator + "diag";
        platform::createFolders (diagDir);
    }

    // One file per host process: keep the newest few, so that they do not pile up for good.
    platform::removeAllButNewestFiles (diagDir, productName + "-", ".log", keptLogFiles - 1);

    logPath = diagDir + separator + productName + "-" + std::to_string (platform::currentProcessId()) + ".log";
    // Appending keeps the lines of an earlier process that had the same id.
    logFile = std::fopen (logPath.c_str(), "a");
    writeLine ("=== session start ===");
}

void Diagnostics::writeLine (const char* text)
{
    if (logFile == nullptr)
        return;

    const auto now = platform::localTime();
    std::fprintf (logFile, "%02d:%02d:%02d.%03d [t%5lu] %s\n", now.hour, now.minute, now.second, now.millisecond,
                  platform::currentThreadId(), text);
    std::fflush (logFile);

    // Reopening with "w" empties the file, so the earlier lines are lost. If it fails, logFile is
    // null and later lines are dropped.
    if (std::ftell (logFile) > maxLogBytes)
    {
        std::fclose (logFile);
        logFile = std::fopen (logPath.c_str(), "w");
    }
}

std::string Diagnostics::getLogPath()
{
    std::lock_guard<std::mutex> lock (logMutex);
    return logPath;
}

std::string Diagnostics::getDiagDir()
{
    std::lock_guard<std::mutex> lock (logMutex);
    return diagDir;
}

void Diagnostics::processorCreated()
{
    ++processorCount;
    std::lock_guard<std::mutex> lock (watchdogMutex);
    startWatchdog();
}

void Diagnostics::processorDestroyed()
{
    if (--processorCount != 0)
        return;

    std::lock_guard<std::mutex> lock (watchdogMutex);
    // A new processor may have raised the count between the decrement above and this lock. Reading
    // it again keeps the watchdog running for that one.
    if (processorCount.load() == 0 && watchdogThread.joinable())
        stopWatchdog();
}
} // namespace tamo::core
