#include "core/Platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#if defined(_WIN32)
#    include <direct.h>
#    include <io.h>
#    include <process.h>
#    include <windows.h>
// After windows.h, which it needs.
#    include <shlobj.h>
#else
#    include <dirent.h>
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

std::string userStateFolder()
{
#if defined(_WIN32)
    return {};
#else
    // The XDG base-directory rules: only an absolute $XDG_STATE_HOME counts.
    auto state = environmentVariable ("XDG_STATE_HOME");
    if (! state.empty() && state.front() == '/')
        return state;

    const auto home = environmentVariable ("HOME");
    if (home.empty())
        return {};
    return home + "/.local/state";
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

bool createFolders (const std::string& path) noexcept
{
    std::error_code error;
    std::filesystem::create_directories (std::filesystem::path (path), error);
    return std::filesystem::is_directory (std::filesystem::path (path), error);
}

bool readRegularFile (const std::string& path, std::size_t maxBytes, std::string& contents)
{
    contents.clear();
#if defined(_WIN32)
    const auto widePath = juce::String::fromUTF8 (path.c_str());
    const HANDLE file = CreateFileW (widePath.toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;

    bool ok = false;
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER size{};
    if (GetFileType (file) == FILE_TYPE_DISK && GetFileInformationByHandle (file, &info)
        && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && GetFileSizeEx (file, &size) && size.QuadPart >= 0
        && static_cast<unsigned long long> (size.QuadPart) <= maxBytes)
    {
        contents.resize (static_cast<std::size_t> (size.QuadPart));
        DWORD read = 0;
        ok = contents.empty()
             || (ReadFile (file, contents.data(), static_cast<DWORD> (contents.size()), &read, nullptr) != 0
                 && read == contents.size());
    }
    CloseHandle (file);
    if (! ok)
        contents.clear();
    return ok;
#else
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the type is checked on the open file.
    const int fd = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;

    struct stat info
    {
    };
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size >= 0
              && static_cast<unsigned long long> (info.st_size) <= maxBytes;
    if (ok)
    {
        // Read at most one byte past the cap, so a file that grew meanwhile is refused too.
        contents.resize (static_cast<std::size_t> (info.st_size) + 1);
        std::size_t total = 0;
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
        contents.resize (ok ? total : 0);
    }
    ::close (fd);
    return ok;
#endif
}

void removeAllButNewestFiles (const std::string& folder, const std::string& prefix, const std::string& suffix,
                              std::size_t keep)
{
    namespace fs = std::filesystem;
    struct Entry
    {
        fs::path path;
        fs::file_time_type modified;
    };

    std::vector<Entry> entries;
    std::error_code error;
    for (fs::directory_iterator it (fs::path (folder), error), end; ! error && it != end; it.increment (error))
    {
        const auto name = it->path().filename().string();
        if (name.size() < prefix.size() + suffix.size() || name.compare (0, prefix.size(), prefix) != 0
            || name.compare (name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;

        std::error_code entryError;
        if (! it->is_regular_file (entryError))
            continue;
        const auto modified = it->last_write_time (entryError);
        if (! entryError)
            entries.push_back ({ it->path(), modified });
    }

    if (entries.size() <= keep)
        return;

    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return a.modified > b.modified; });
    for (std::size_t i = keep; i < entries.size(); ++i)
        fs::remove (entries[i].path, error);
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

bool isValidUtf8 (const char* text, std::size_t length) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    std::size_t i = 0;
    while (i < length)
    {
        const unsigned char lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The allowed range of the second byte excludes overlong forms (E0, F0), encoded
        // surrogates (ED) and code points above U+10FFFF (F4); C0, C1 and F5 ... FF never lead.
        std::size_t continuations = 0;
        unsigned char low = 0x80, high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf)
            continuations = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            continuations = 2;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            continuations = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        if (length - i <= continuations || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (std::size_t k = 2; k <= continuations; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xbf)
                return false;
        i += continuations + 1;
    }
    return true;
}

std::string escapedForLog (const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes)
    {
        const auto byte = static_cast<unsigned char> (c);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\')
            text += c;
        else
        {
            text += "\\x";
            text += digits[byte >> 4];
            text += digits[byte & 15];
        }
    }
    return text;
}

namespace
{
bool endsWith (const std::string& name, const std::string& suffix, bool ignoreAsciiCase) noexcept
{
    if (name.size() < suffix.size())
        return false;
    const auto start = name.size() - suffix.size();
    for (std::size_t i = 0; i < suffix.size(); ++i)
    {
        auto a = static_cast<unsigned char> (name[start + i]), b = static_cast<unsigned char> (suffix[i]);
        if (ignoreAsciiCase)
        {
            a = (a >= 'A' && a <= 'Z') ? static_cast<unsigned char> (a + 32) : a;
            b = (b >= 'A' && b <= 'Z') ? static_cast<unsigned char> (b + 32) : b;
        }
        if (a != b)
            return false;
    }
    return true;
}

#if defined(_WIN32)
/** UTF-16 to UTF-8; false for an unpaired surrogate, which NTFS allows in file names. */
bool utf16ToUtf8 (const wchar_t* text, std::string& utf8)
{
    utf8.clear();
    for (std::size_t i = 0; text[i] != 0; ++i)
    {
        std::uint32_t c = static_cast<std::uint16_t> (text[i]);
        if (c >= 0xd800 && c <= 0xdbff)
        {
            const std::uint32_t next = static_cast<std::uint16_t> (text[i + 1]);
            if (next < 0xdc00 || next > 0xdfff)
                return false;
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
#endif
} // namespace

FolderFiles listFiles (const std::string& folder, const std::string& suffix)
{
    FolderFiles files;
#if defined(_WIN32)
    // The wide functions give names as the file system stores them, in UTF-16.
    const auto pattern = juce::String::fromUTF8 (folder.c_str()) + "\\*";
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW (pattern.toWideCharPointer(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return files;
    do
    {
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
#else
    // Names are bytes here: only the checked ones become text.
    DIR* const dir = ::opendir (folder.c_str());
    if (dir == nullptr)
        return files;
    while (const dirent* entry = ::readdir (dir))
    {
        const std::string name (entry->d_name);
        if (! endsWith (name, suffix, false) || ! isRegularFile (folder + "/" + name))
            continue;
        if (isValidUtf8 (name.data(), name.size()))
            files.names.push_back (name);
        else
            files.invalidNames.push_back (escapedForLog (name));
    }
    ::closedir (dir);
#endif
    return files;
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
