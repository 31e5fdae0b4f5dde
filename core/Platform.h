#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

/** Where per-user state such as logs lives when APPDATA is unset: $XDG_STATE_HOME, else
    ~/.local/state on Linux; empty where the system has no such folder. */
std::string userStateFolder();

/** The path separator of this system. */
char pathSeparator() noexcept;

/** Creates one folder level; an existing folder is not an error. */
bool createFolder (const std::string& path) noexcept;

/** Creates a folder with any missing parents; an existing folder is not an error. */
bool createFolders (const std::string& path) noexcept;

/** Reads a whole file into `contents` if it is a regular file (links followed) of at most
    `maxBytes`. Anything else (folder, FIFO, device, socket, larger file, read error) gives
    false at once: the file is opened without waiting for a writer and checked after opening. */
bool readRegularFile (const std::string& path, std::size_t maxBytes, std::string& contents);

/** Deletes the files in `folder` whose names start with `prefix` and end with `suffix`, all but
    the `keep` most recently modified. */
void removeAllButNewestFiles (const std::string& folder, const std::string& prefix, const std::string& suffix,
                              std::size_t keep);

/** True for an existing regular file (after following links): not a folder, device or pipe. */
bool isRegularFile (const std::string& path) noexcept;

/** True for an existing file that may not be written: no write permission for us, or none for
    anybody (a file marked read-only is not replaced even where we could). */
bool isReadOnlyFile (const std::string& path) noexcept;

/** The regular files (links followed) of one folder, as listFiles finds them. */
struct FolderFiles
{
    /** File names as valid UTF-8, in the order the system gives them. */
    std::vector<std::string> names;
    /** Names that are no valid text in the system's encoding (UTF-8 bytes here, UTF-16 on
        Windows), escaped for a log line (bytes as \xNN); never handed out as names. */
    std::vector<std::string> invalidNames;
};

/** True when `name` ends in `suffix`; with ignoreAsciiCase, A-Z and a-z count as the same. */
bool endsWith (const std::string& name, const std::string& suffix, bool ignoreAsciiCase) noexcept;

/** The regular files in `folder` (no recursion) whose names end in `suffix` (case-sensitive,
    except on Windows). Names are checked strictly, so that no caller converts bytes that are no
    valid text: see isValidUtf8. */
FolderFiles listFiles (const std::string& folder, const std::string& suffix);

/** Strict UTF-8: no stray or missing continuation bytes, no overlong forms, no encoded
    surrogates, nothing above U+10FFFF, no FE or FF bytes. */
bool isValidUtf8 (const char* text, std::size_t length) noexcept;

/** The bytes as printable ASCII for a log line: control and non-ASCII bytes as \xNN. */
std::string escapedForLog (const std::string& bytes);

/** True when the standard error stream is an interactive terminal (not a file or a pipe). */
bool standardErrorIsTerminal() noexcept;

/** What tells one file from another whatever path leads to it: the device and the file's number
    on it (Windows: the volume's serial number and the file index). */
struct FileIdentity
{
    std::uint64_t device = 0, file = 0;

    bool operator== (const FileIdentity& other) const noexcept { return device == other.device && file == other.file; }
    bool operator<(const FileIdentity& other) const noexcept
    {
        return device != other.device ? device < other.device : file < other.file;
    }
};

/** The identity of the existing file or folder at `path`, after following every link; false when
    nothing is there (or it cannot be looked at). */
bool fileIdentity (const std::string& path, FileIdentity& identity) noexcept;

/** The identity of what a standard stream (0: input, 1: output, 2: error) is open on; false when
    it cannot be told (e.g. a console). */
bool standardStreamIdentity (int stream, FileIdentity& identity) noexcept;

/** Which of the standard streams (bit 0: input, 1: output, 2: error) were closed when the program
    started; each of those now reads from or writes to the null device, so that no file the
    program opens later takes its number. Call first thing in main, before any library opens a
    file. */
unsigned reopenClosedStandardStreams() noexcept;

/** The processors this process may run on (its affinity mask), at least 1. */
int usableProcessorCount() noexcept;

/** False only when no process with this id runs on this machine (true when unsure). */
bool processMayBeRunning (unsigned long processId) noexcept;

/** Tells the host that embeds a native window (an X11 window, given as the framework's native
    handle) the size the window wants now, as its base size. suil, which Ardour and jalv embed LV2
    windows with, sizes a window that cannot be resized by the user to its base size, and without
    one to the size it opened at. Nothing on Windows, whose hosts ask the plug-in. */
void announceEmbeddedWindowSize (void* nativeWindow, int width, int height) noexcept;
} // namespace tamo::core::platform
