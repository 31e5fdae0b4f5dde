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
#    include <fcntl.h>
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

bool readSmallRegularFile (const std::string& path, std::size_t maxBytes, std::string& text)
{
    text.clear();
#if defined(_WIN32)
    const auto wide = juce::String::fromUTF8 (path.c_str()).toWideCharPointer();
    HANDLE file = CreateFileW (wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;

    LARGE_INTEGER size{};
    bool ok = GetFileType (file) == FILE_TYPE_DISK && GetFileSizeEx (file, &size) != 0 && size.QuadPart >= 0
              && static_cast<unsigned long long> (size.QuadPart) <= maxBytes;
    if (ok)
    {
        text.resize (static_cast<std::size_t> (size.QuadPart));
        DWORD read = 0;
        ok = text.empty()
             || (ReadFile (file, text.data(), static_cast<DWORD> (text.size()), &read, nullptr) != 0
                 && read == text.size());
    }
    CloseHandle (file);
#else
    // Non-blocking open: a pipe in the file's place must not stall the caller.
    const int fd = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;

    struct stat info
    {
    };
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size >= 0
              && static_cast<unsigned long long> (info.st_size) <= maxBytes;
    if (ok)
    {
        text.resize (static_cast<std::size_t> (info.st_size));
        std::size_t done = 0;
        while (ok && done < text.size())
        {
            const auto got = ::read (fd, text.data() + done, text.size() - done);
            if (got > 0)
                done += static_cast<std::size_t> (got);
            else
                ok = false;
        }
    }
    ::close (fd);
#endif
    if (! ok)
        text.clear();
    return ok;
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
