#pragma once

#include <cstddef>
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

/** Where per-user files live: $APPDATA when set, else the user application-data folder. */
std::string userDataFolder();

/** The path separator of this system. */
char pathSeparator() noexcept;

/** Creates one folder level; an existing folder is not an error. */
bool createFolder (const std::string& path) noexcept;

/** Reads a regular file of at most maxBytes into text. False, without waiting, for anything else:
    a missing file, a folder, a pipe or device, a larger file or a read error. */
bool readSmallRegularFile (const std::string& path, std::size_t maxBytes, std::string& text);

/** True when the standard error stream is an interactive terminal (not a file or a pipe). */
bool standardErrorIsTerminal() noexcept;
} // namespace tamo::core::platform
