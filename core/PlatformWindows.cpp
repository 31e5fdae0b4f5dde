/*
 * Implements the platform functions with Win32 and C runtime calls, and compiles to nothing
 * elsewhere. Folder listing takes UTF-16 names from the system and passes on only those that
 * convert strictly to UTF-8, with the rest escaped for logging. Functions that open a file or
 * process handle close it before they return. Both identity functions build the same volume and
 * index pair, so a stream can be compared with a path.
 */
#include "core/Platform.h"

// The platform layer on Windows.

#if defined(_WIN32)
#    include <cstdio>
#    include <cstdlib>
#    include <direct.h>
#    include <fcntl.h>
#    include <io.h>
#    include <process.h>
#    include <utility>
#    include <windows.h>
// After windows.h, which it needs.
#    include <shlobj.h>

#    include <juce_core/juce_core.h>

namespace tamo::core::platform
{
namespace
{
/** UTF-16 to UTF-8; false for an unpaired surrogate, which NTFS allows in file names. */
bool utf16ToUtf8 (const wchar_t* text, std::string& utf8)
{
    // On false this holds the part converted so far, so the caller must not use it.
    utf8.clear();
    for (std::size_t i = 0; text[i] != 0; ++i)
    {
        std::uint32_t c = static_cast<std::uint16_t> (text[i]);
        if (c >= 0xd800 && c <= 0xdbff)
        {
            // Reading one unit ahead stays inside the string: at worst it is the terminating 0,
            // which fails the range check.
            const std::uint32_t next = static_cast<std::uint16_t> (text[i + 1]);
            if (next < 0xdc00 || next > 0xdfff)
                return false;
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra step of i then skips the second half.
            c = 0x10000 + ((c - 0xd800) << 10) + (next - 0xdc00);
            ++i;
        }
        else if (c >= 0xdc00 && c <= 0xdfff)
            return false;

        if (c < 0x80)
            utf8 += static_cast<char> (c);
        else if (c < 0x800)
        {
            utf8 += static_cast<char> (0xc0 | (c >> 6));
            utf8 += static_cast<char> (0x80 | (c & 0x3f));
        }
        else if (c < 0x10000)
        {
            // The lead byte takes the top 4 bits and two continuation bytes take 6 each: 0x20AC
            // becomes E2 82 AC.
            utf8 += static_cast<char> (0xe0 | (c >> 12));
            utf8 += static_cast<char> (0x80 | ((c >> 6) & 0x3f));
            utf8 += static_cast<char> (0x80 | (c & 0x3f));
        }
        else
        {
            utf8 += static_cast<char> (0xf0 | (c >> 18));
            utf8 += static_cast<char> (0x80 | ((c >> 12) & 0x3f));
            utf8 += static_cast<char> (0x80 | ((c >> 6) & 0x3f));
            utf8 += static_cast<char> (0x80 | (c & 0x3f));
        }
    }
    return true;
}

/** UTF-16 units for a log line: printable ASCII as it is, everything else as \uXXXX. */
std::string escapedUtf16 (const wchar_t* text)
{
    static const char digits[] = "0123456789abcdef";
    std::string escaped;
    for (std::size_t i = 0; text[i] != 0; ++i)
    {
        const auto unit = static_cast<std::uint16_t> (text[i]);
        if (unit >= 0x20 && unit < 0x7f && unit != '\\')
            escaped += static_cast<char> (unit);
        else
        {
            escaped += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                escaped += digits[(unit >> shift) & 15];
        }
    }
    return escaped;
}
} // namespace

std::uint64_t tickMs() noexcept { return GetTickCount64(); }

LocalTime localTime() noexcept
{
    LocalTime result;
    SYSTEMTIME st;
    GetLocalTime (&st);
    result = { st.wHour, st.wMinute, st.wSecond, st.wMilliseconds };
    return result;
}

unsigned long currentThreadId() noexcept { return static_cast<unsigned long> (GetCurrentThreadId()); }

unsigned long currentProcessId() noexcept { return static_cast<unsigned long> (GetCurrentProcessId()); }

std::string environmentVariable (const char* name)
{
    // The process environment as it is now; the C runtime's copy misses later changes by the host.
    char value[260];
    // The result is the length without the terminator when the value fits, but the needed size
    // including it when it does not. An unset variable gives 0 and ends as an empty string.
    const auto length = GetEnvironmentVariableA (name, value, sizeof (value));
    if (length > 0 && length < sizeof (value))
        return std::string (value, length);
    if (length >= sizeof (value))
    {
        std::string longValue (length, '\0');
        const auto written = GetEnvironmentVariableA (name, longValue.data(), length);
        // A 300-character value asks for 301 and then writes 300. If the value grew between the
        // calls, written is not below length and the result is empty.
        if (written > 0 && written < length)
            return longValue.substr (0, written);
    }
    return {};
}

std::string userDataFolder()
{
    // The roaming application-data folder as the shell reports it.
    wchar_t folder[MAX_PATH] = {};
    // FALSE keeps the shell from creating the folder; if the call fails, the environment variable
    // is used instead.
    if (SHGetSpecialFolderPathW (nullptr, folder, CSIDL_APPDATA, FALSE) != FALSE)
        return juce::String (folder).toStdString();
    return environmentVariable ("APPDATA");
}

std::string userStateFolder() { return {}; }

char pathSeparator() noexcept { return '\\'; }

bool createFolder (const std::string& path) noexcept
{
    return CreateDirectoryA (path.c_str(), nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool readRegularFile (const std::string& path, std::size_t maxBytes, std::string& contents)
{
    contents.clear();
    const auto widePath = juce::String::fromUTF8 (path.c_str());
    // Sharing for writing lets a file be read while another process has it open for writing.
    const HANDLE file = CreateFileW (widePath.toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;

    bool ok = false;
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER size{};
    // Type and size are asked of the open handle, so they describe the very file that is read,
    // even if the path is replaced meanwhile.
    if (GetFileType (file) == FILE_TYPE_DISK && GetFileInformationByHandle (file, &info)
        && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && GetFileSizeEx (file, &size) && size.QuadPart >= 0
        && static_cast<unsigned long long> (size.QuadPart) <= maxBytes)
    {
        contents.resize (static_cast<std::size_t> (size.QuadPart));
        DWORD read = 0;
        // An empty file succeeds without a read. A short read fails the whole call, so a file that
        // shrank after the size check is refused, as is one whose size does not fit a DWORD.
        ok = contents.empty()
             || (ReadFile (file, contents.data(), static_cast<DWORD> (contents.size()), &read, nullptr) != 0
                 && read == contents.size());
    }
    CloseHandle (file);
    if (! ok)
        contents.clear();
    return ok;
}

bool isRegularFile (const std::string& path) noexcept
{
    const DWORD attributes = GetFileAttributesA (path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES
           && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

FolderFiles listFiles (const std::string& folder, const std::string& suffix)
{
    FolderFiles files;
    // The wide functions give names as the file system stores them, in UTF-16.
    const auto pattern = juce::String::fromUTF8 (folder.c_str()) + "\\*";
    WIN32_FIND_DATAW entry{};
    // The pattern also matches "." and "..", which the directory test below drops. A missing
    // folder gives empty lists.
    const HANDLE search = FindFirstFileW (pattern.toWideCharPointer(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return files;
    do
    {
        // In a do-while loop continue jumps to the condition, so FindNextFileW still moves on to
        // the next entry.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        std::string name;
        if (! utf16ToUtf8 (entry.cFileName, name))
        {
            // The escaped form keeps an ASCII suffix as it is.
            if (auto escaped = escapedUtf16 (entry.cFileName); endsWith (escaped, suffix, true))
                files.invalidNames.push_back (std::move (escaped));
            continue;
        }
        if (endsWith (name, suffix, true))
            files.names.push_back (name);
    } while (FindNextFileW (search, &entry) != 0);
    FindClose (search);
    return files;
}

bool isReadOnlyFile (const std::string& path) noexcept
{
    const DWORD attributes = GetFileAttributesA (path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing file would
    // count as read-only.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool standardErrorIsTerminal() noexcept { return _isatty (_fileno (stderr)) != 0; }
bool fileIdentity (const std::string& path, FileIdentity& identity) noexcept
{
    // Opening follows links and junctions; backup semantics lets a folder be opened too.
    const auto wide = juce::String::fromUTF8 (path.c_str());
    // Access 0 asks for metadata only, so a file this process may not read can still be
    // identified, and the full sharing flags avoid getting in the way of other users of the file.
    const HANDLE file =
        CreateFileW (wide.toWideCharPointer(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle (file, &info) != 0;
    CloseHandle (file);
    // The two 32-bit halves form one number: high 1 and low 5 give 0x100000005. On failure the
    // caller's identity stays untouched.
    if (known)
        identity = { info.dwVolumeSerialNumber,
                     (static_cast<std::uint64_t> (info.nFileIndexHigh) << 32) | info.nFileIndexLow };
    return known;
}

bool standardStreamIdentity (int stream, FileIdentity& identity) noexcept
{
    const intptr_t handle = stream >= 0 && stream <= 2 ? _get_osfhandle (stream) : -1;
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == -1 || GetFileInformationByHandle (reinterpret_cast<HANDLE> (handle), &info) == 0)
        return false;
    identity = { info.dwVolumeSerialNumber,
                 (static_cast<std::uint64_t> (info.nFileIndexHigh) << 32) | info.nFileIndexLow };
    return true;
}

unsigned reopenClosedStandardStreams() noexcept
{
    unsigned closed = 0;
    // _open takes the lowest free descriptor, so going upwards normally fills each gap directly.
    // With 0 and 2 closed the result is 1 + 4 = 5.
    for (int fd = 0; fd <= 2; ++fd)
        if (_get_osfhandle (fd) == -1)
        {
            closed |= 1u << fd;
            const int opened = _open ("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
            if (opened >= 0 && opened != fd)
            {
                // Reached when the null device landed on another number: it is copied to fd and
                // the spare descriptor is closed.
                _dup2 (opened, fd);
                _close (opened);
            }
        }
    return closed;
}

int usableProcessorCount() noexcept
{
    DWORD_PTR processMask = 0, systemMask = 0;
    if (GetProcessAffinityMask (GetCurrentProcess(), &processMask, &systemMask) == 0 || processMask == 0)
        return 1;
    int count = 0;
    // Each pass clears the lowest set bit: 1101 becomes 1100, 1000, then 0, which counts 3
    // processors.
    for (; processMask != 0; processMask &= processMask - 1)
        ++count;
    return count;
}

bool processMayBeRunning (unsigned long processId) noexcept
{
    const HANDLE process = OpenProcess (PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD> (processId));
    // Any other error, such as denied access, leaves the process possibly running, so the answer
    // is true.
    if (process == nullptr)
        return GetLastError() != ERROR_INVALID_PARAMETER; // no such process
    DWORD code = 0;
    // An ended process can still be opened while someone holds a handle to it, so the exit code
    // decides. If the code cannot be read, the process counts as running.
    const bool ended = GetExitCodeProcess (process, &code) != 0 && code != STILL_ACTIVE;
    CloseHandle (process);
    return ! ended;
}

void announceEmbeddedWindowSize (void*, int, int) noexcept {}
} // namespace tamo::core::platform
#endif
