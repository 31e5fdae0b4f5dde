/*
 * Creates and prunes folders through std::filesystem and checks or rewrites strings byte by byte,
 * with no shared state. File-system failures are collected in error codes. The string functions
 * serve folder listings: endsWith picks names by suffix, isValidUtf8 decides whether a name may be
 * used as text, and escapedForLog makes a rejected one printable. They work on unsigned bytes, so
 * the results depend neither on the signedness of char nor on the locale.
 */
#include "core/Platform.h"

// What does not depend on the operating system; the rest lives in PlatformLinux.cpp and
// PlatformWindows.cpp, one per system, behind the same header.

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace tamo::core::platform
{
bool createFolders (const std::string& path) noexcept
{
    std::error_code error;
    std::filesystem::create_directories (std::filesystem::path (path), error);
    // The final state decides, because create_directories also returns false when the folder was
    // already there.
    return std::filesystem::is_directory (std::filesystem::path (path), error);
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
    // A folder that cannot be opened ends the loop at once, so nothing is collected and nothing
    // deleted.
    for (fs::directory_iterator it (fs::path (folder), error), end; ! error && it != end; it.increment (error))
    {
        const auto name = it->path().filename().string();
        // The length test comes first: it keeps the subtraction below from wrapping and stops
        // prefix and suffix from overlapping. With prefix "ab" and suffix "bc", the name "abc" (3
        // < 4) is skipped.
        if (name.size() < prefix.size() + suffix.size() || name.compare (0, prefix.size(), prefix) != 0
            || name.compare (name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;

        // A code of its own, so that one unreadable entry is passed over without ending the loop,
        // which tests `error`.
        std::error_code entryError;
        if (! it->is_regular_file (entryError))
            continue;
        const auto modified = it->last_write_time (entryError);
        if (! entryError)
            entries.push_back ({ it->path(), modified });
    }

    if (entries.size() <= keep)
        return;

    // Newest first: with keep = 2 and five files, indices 2, 3 and 4 are removed. A file that
    // cannot be removed does not stop the rest.
    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return a.modified > b.modified; });
    for (std::size_t i = keep; i < entries.size(); ++i)
        fs::remove (entries[i].path, error);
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

        // length - i counts the lead byte too, so it must exceed the continuations; this also
        // guards the read of bytes[i + 1]. E0 80 80 fails here, as 80 lies below the low bound A0.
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
        // The backslash is escaped as well (\x5c), so an escape in the output cannot be mistaken
        // for literal text.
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
            // Both sides are folded, 'W' (87) to 'w' (119); bytes outside A-Z, including those of
            // UTF-8 sequences, must match exactly.
            a = (a >= 'A' && a <= 'Z') ? static_cast<unsigned char> (a + 32) : a;
            b = (b >= 'A' && b <= 'Z') ? static_cast<unsigned char> (b + 32) : b;
        }
        if (a != b)
            return false;
    }
    return true;
}
} // namespace tamo::core::platform
