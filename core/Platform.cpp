#include "core/Platform.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#if defined(_WIN32)
#    include <direct.h>
#    include <io.h>
#    include <process.h>
#    include <windows.h>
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
    if (const char* value = std::getenv (name))
        return value;
    return {};
}

std::string userDataFolder()
{
    auto appData = environmentVariable ("APPDATA");
    if (! appData.empty())
        return appData;

    // JUCE answers CSIDL_APPDATA on Windows and ~/.config on Linux.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName().toStdString();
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

bool isRegularFile (const std::string& path) noexcept
{
#if defined(_WIN32)
    const DWORD attributes = GetFileAttributesA (path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES
           && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
#else
    struct stat info
    {
    };
    return ::stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}

bool isReadOnlyFile (const std::string& path) noexcept
{
#if defined(_WIN32)
    const DWORD attributes = GetFileAttributesA (path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
#else
    struct stat info
    {
    };
    if (::stat (path.c_str(), &info) != 0)
        return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access (path.c_str(), W_OK) != 0;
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
