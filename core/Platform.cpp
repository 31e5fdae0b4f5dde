#include "core/Platform.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#if defined(_WIN32)
#    include <direct.h>
#    include <io.h>
#    include <process.h>
#    include <windows.h>
// After windows.h, which it needs.
#    include <shlobj.h>
#else
#    include <sys/stat.h>
#    include <sys/syscall.h>
#    include <sys/types.h>
#    include <unistd.h>
#endif

#include <juce_core/juce_core.h>

namespace tamo::core::platform
{
std::uint64_t tickMs() noexcept
{
#if defined(_WIN32)
    return GetTickCount64();
#else
    timespec ts{};
    clock_gettime (CLOCK_MONOTONIC, &ts);
    // Boot-relative like GetTickCount64; +1 keeps 0 free as the "never" marker.
    return static_cast<std::uint64_t> (ts.tv_sec) * 1000u + static_cast<std::uint64_t> (ts.tv_nsec) / 1000000u + 1u;
#endif
}

LocalTime localTime() noexcept
{
    LocalTime result;
#if defined(_WIN32)
    SYSTEMTIME st;
    GetLocalTime (&st);
    result = { st.wHour, st.wMinute, st.wSecond, st.wMilliseconds };
#else
    timespec ts{};
    clock_gettime (CLOCK_REALTIME, &ts);
    std::tm parts{};
    localtime_r (&ts.tv_sec, &parts);
    result = { parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int> (ts.tv_nsec / 1000000) };
#endif
    return result;
}

unsigned long currentThreadId() noexcept
{
#if defined(_WIN32)
    return static_cast<unsigned long> (GetCurrentThreadId());
#else
    return static_cast<unsigned long> (::syscall (SYS_gettid));
#endif
}

unsigned long currentProcessId() noexcept
{
#if defined(_WIN32)
    return static_cast<unsigned long> (GetCurrentProcessId());
#else
    return static_cast<unsigned long> (::getpid());
#endif
}

std::string environmentVariable (const char* name)
{
#if defined(_WIN32)
    // The process environment as it is now; the C runtime's copy misses later changes by the host.
    char value[260];
    const auto length = GetEnvironmentVariableA (name, value, sizeof (value));
    if (length > 0 && length < sizeof (value))
        return std::string (value, length);
    if (length >= sizeof (value))
    {
        std::string longValue (length, '\0');
        const auto written = GetEnvironmentVariableA (name, longValue.data(), length);
        if (written > 0 && written < length)
            return longValue.substr (0, written);
    }
    return {};
#else
    if (const char* value = std::getenv (name))
        return value;
    return {};
#endif
}

std::string userDataFolder()
{
#if defined(_WIN32)
    // The roaming application-data folder as the shell reports it.
    wchar_t folder[MAX_PATH] = {};
    if (SHGetSpecialFolderPathW (nullptr, folder, CSIDL_APPDATA, FALSE) != FALSE)
        return juce::String (folder).toStdString();
    return environmentVariable ("APPDATA");
#else
    auto appData = environmentVariable ("APPDATA");
    if (! appData.empty())
        return appData;

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName().toStdString();
#endif
}

char pathSeparator() noexcept
{
#if defined(_WIN32)
    return '\\';
#else
    return '/';
#endif
}

bool createFolder (const std::string& path) noexcept
{
#if defined(_WIN32)
    return CreateDirectoryA (path.c_str(), nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
#else
    if (::mkdir (path.c_str(), 0755) == 0)
        return true;
    struct stat info
    {
    };
    return ::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
#endif
}

bool standardErrorIsTerminal() noexcept
{
#if defined(_WIN32)
    return _isatty (_fileno (stderr)) != 0;
#else
    return ::isatty (STDERR_FILENO) != 0;
#endif
}
} // namespace tamo::core::platform
