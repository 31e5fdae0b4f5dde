#include "core/Platform.h"

// The platform layer on Linux (and other POSIX systems).

#if ! defined(_WIN32)
#    include <algorithm>
#    include <cerrno>
#    include <csignal>
#    include <cstdint>
#    include <cstdio>
#    include <cstdlib>
#    include <ctime>
#    include <dirent.h>
#    include <fcntl.h>
#    include <sched.h>
#    include <sys/stat.h>
#    include <sys/syscall.h>
#    include <sys/types.h>
#    include <unistd.h>

#    include <juce_core/juce_core.h>
// The framework's own X11 calls (it loads libX11 at run time), for announceEmbeddedWindowSize.
#    define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#    include <juce_gui_basics/juce_gui_basics.h>

namespace tamo::core::platform
{
std::uint64_t tickMs() noexcept
{
    // Whole milliseconds, the rest cut off: 12 s and 345678901 ns give 12345, returned as 12346.
    timespec ts{};
    clock_gettime (CLOCK_MONOTONIC, &ts);
    // Boot-relative like GetTickCount64; +1 keeps 0 free as the "never" marker.
    return static_cast<std::uint64_t> (ts.tv_sec) * 1000u + static_cast<std::uint64_t> (ts.tv_nsec) / 1000000u + 1u;
}

LocalTime localTime() noexcept
{
    LocalTime result;
    timespec ts{};
    clock_gettime (CLOCK_REALTIME, &ts);
    std::tm parts{};
    // The _r form fills our own struct; plain localtime shares one static buffer between threads.
    localtime_r (&ts.tv_sec, &parts);
    result = { parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int> (ts.tv_nsec / 1000000) };
    return result;
}

unsigned long currentThreadId() noexcept { return static_cast<unsigned long> (::syscall (SYS_gettid)); }

unsigned long currentProcessId() noexcept { return static_cast<unsigned long> (::getpid()); }

std::string environmentVariable (const char* name)
{
    // getenv gives null for an unset variable, from which no std::string may be built. Unset and
    // set-but-empty look the same to callers.
    if (const char* value = std::getenv (name))
        return value;
    return {};
}

std::string userDataFolder()
{
    // A non-empty APPDATA wins on this system too and is used as it stands.
    auto appData = environmentVariable ("APPDATA");
    if (! appData.empty())
        return appData;

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName().toStdString();
}

std::string userStateFolder()
{
    // The XDG base-directory rules: only an absolute $XDG_STATE_HOME counts.
    auto state = environmentVariable ("XDG_STATE_HOME");
    // The empty test must precede front(), which needs at least one character. A relative path
    // falls through to HOME.
    if (! state.empty() && state.front() == '/')
        return state;

    const auto home = environmentVariable ("HOME");
    // Without this, an unset HOME would yield "/.local/state" at the file-system root.
    if (home.empty())
        return {};
    return home + "/.local/state";
}

char pathSeparator() noexcept { return '/'; }

bool createFolder (const std::string& path) noexcept
{
    // mkdir fails for an existing path, so stat then tells a folder (true) from a file of that
    // name (false). A missing parent gives false.
    if (::mkdir (path.c_str(), 0755) == 0)
        return true;
    struct stat info
    {
    };
    return ::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
}

bool readRegularFile (const std::string& path, std::size_t maxBytes, std::string& contents)
{
    contents.clear();
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the type is checked on the open file.
    const int fd = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;

    struct stat info
    {
    };
    // The size is signed, so it is checked for being non-negative before the cast to unsigned.
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size >= 0
              && static_cast<unsigned long long> (info.st_size) <= maxBytes;
    if (ok)
    {
        // Read at most one byte past the cap, so a file that grew meanwhile is refused too.
        contents.resize (static_cast<std::size_t> (info.st_size) + 1);
        std::size_t total = 0;
        // read may deliver less than asked, so it repeats until end of file or a full buffer. An
        // unchanged 10-byte file has an 11-byte buffer: the first read can give 10, the next 0.
        while (total < contents.size())
        {
            const auto n = ::read (fd, contents.data() + total, contents.size() - total);
            if (n < 0)
            {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            total += static_cast<std::size_t> (n);
        }
        ok = ok && total <= maxBytes;
        // Drops the spare byte, or everything on failure, so a false result leaves no partial
        // contents.
        contents.resize (ok ? total : 0);
    }
    ::close (fd);
    return ok;
}

bool isRegularFile (const std::string& path) noexcept
{
    struct stat info
    {
    };
    return ::stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode);
}

FolderFiles listFiles (const std::string& folder, const std::string& suffix)
{
    FolderFiles files;
    // Names are bytes here: only the checked ones become text.
    DIR* const dir = ::opendir (folder.c_str());
    if (dir == nullptr)
        return files;
    while (const dirent* entry = ::readdir (dir))
    {
        const std::string name (entry->d_name);
        // The cheap suffix test spares a stat call for other names. "." and ".." drop out as
        // folders.
        if (! endsWith (name, suffix, false) || ! isRegularFile (std::string (folder).append ("/").append (name)))
            continue;
        if (isValidUtf8 (name.data(), name.size()))
            files.names.push_back (name);
        else
            files.invalidNames.push_back (escapedForLog (name));
    }
    ::closedir (dir);
    return files;
}

bool isReadOnlyFile (const std::string& path) noexcept
{
    struct stat info
    {
    };
    if (::stat (path.c_str(), &info) != 0)
        return false;
    // The mode bits are tested separately because access grants root writing even on a file with
    // mode 0444.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access (path.c_str(), W_OK) != 0;
}

bool standardErrorIsTerminal() noexcept { return ::isatty (STDERR_FILENO) != 0; }

bool fileIdentity (const std::string& path, FileIdentity& identity) noexcept
{
    struct stat info
    {
    };
    if (::stat (path.c_str(), &info) != 0) // stat follows every link of a chain
        return false;
    identity = { static_cast<std::uint64_t> (info.st_dev), static_cast<std::uint64_t> (info.st_ino) };
    return true;
}

bool standardStreamIdentity (int stream, FileIdentity& identity) noexcept
{
    struct stat info
    {
    };
    if (stream < 0 || stream > 2 || ::fstat (stream, &info) != 0)
        return false;
    identity = { static_cast<std::uint64_t> (info.st_dev), static_cast<std::uint64_t> (info.st_ino) };
    return true;
}

unsigned reopenClosedStandardStreams() noexcept
{
    unsigned closed = 0;
    // open() takes the lowest free number, so going up from 0 fills each closed one in turn.
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl (fd, F_GETFD) == -1 && errno == EBADF)
        {
            closed |= 1u << fd;
            const int opened = ::open ("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != fd)
            {
                ::dup2 (opened, fd);
                ::close (opened);
            }
        }
    return closed;
}

int usableProcessorCount() noexcept
{
    cpu_set_t set;
    CPU_ZERO (&set);
    if (::sched_getaffinity (0, sizeof (set), &set) == 0)
        return std::max (1, CPU_COUNT (&set));
    const long online = ::sysconf (_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int> (online) : 1;
}

bool processMayBeRunning (unsigned long processId) noexcept
{
    if (processId == 0 || processId > static_cast<unsigned long> (INT32_MAX))
        return true;
    return ::kill (static_cast<pid_t> (processId), 0) == 0 || errno != ESRCH;
}

void announceEmbeddedWindowSize (void* nativeWindow, int width, int height) noexcept
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (nativeWindow == nullptr || windowSystem == nullptr || windowSystem->getDisplay() == nullptr || width < 1
        || height < 1)
        return;

    auto& x11 = *juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* hints = x11.xAllocSizeHints();
    if (hints == nullptr)
        return;
    // The size the framework gives every window it moves, plus the base size.
    hints->flags = USSize | PBaseSize;
    hints->width = hints->base_width = width;
    hints->height = hints->base_height = height;
    x11.xSetWMNormalHints (windowSystem->getDisplay(),
                           static_cast<::Window> (reinterpret_cast<std::uintptr_t> (nativeWindow)), hints);
    x11.xFree (hints);
    // The host reads the hints through a connection of its own, as it lays its window out next.
    x11.xSync (windowSystem->getDisplay(), False);
}
} // namespace tamo::core::platform
#endif
