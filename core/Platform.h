#pragma once

#include <cstdint>
#include <string>

namespace tamo::core::platform
{
/** Milliseconds since an arbitrary fixed point (monotonic); never 0 on a running system. */
std::uint64_t tickMs() noexcept;

struct LocalTime
{
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

LocalTime localTime() noexcept;

/** The operating system's id of the calling thread. */
unsigned long currentThreadId() noexcept;

/** The decimal id of this process. */
unsigned long currentProcessId() noexcept;

/** The value of an environment variable; empty when unset. */
std::string environmentVariable (const char* name);

/** Where per-user files live. Windows: the roaming application-data folder the shell reports
    (CSIDL_APPDATA), else $APPDATA. Elsewhere: $APPDATA when set, else ~/.config. */
std::string userDataFolder();

/** The path separator of this system. */
char pathSeparator() noexcept;

/** Creates one folder level; an existing folder is not an error. */
bool createFolder (const std::string& path) noexcept;

/** True when the standard error stream is an interactive terminal (not a file or a pipe). */
bool standardErrorIsTerminal() noexcept;
} // namespace tamo::core::platform
