/*
 * Walks a text's bytes once to make it printable. ASCII is copied or escaped, a longer sequence is
 * copied whole if it passes as UTF-8 and is no C1 control, and other bytes are escaped singly.
 * Messages from complain() take this path to stderr.
 */
#include "TerminalText.h"

#include <iostream>

#include "core/Platform.h"

#include <cstring>

namespace tamo::tools
{
namespace
{
// Judges by the lead byte alone; 0 means a continuation byte (80 ... BF). Values such as FF still
// get a length and are left to isValidUtf8.
int sequenceLength (unsigned char lead) noexcept
{
    if (lead >= 0xf0)
        return 4;
    if (lead >= 0xe0)
        return 3;
    return lead >= 0xc0 ? 2 : 0;
}

/** "\\x1b" for a byte, "\\u0085" for a C1 control. */
void appendEscape (std::string& out, const char* prefix, unsigned value, int digits)
{
    static const char hex[] = "0123456789abcdef";
    out += prefix;
    // Highest digit first: 0x85 with four digits gives 0085.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += hex[(value >> shift) & 15];
}
} // namespace

std::string printableText (const juce::String& text)
{
    // The raw bytes, as given: an argument need not be valid UTF-8.
    const char* bytes = text.toRawUTF8();
    const std::size_t size = std::strlen (bytes);
    std::string out;
    out.reserve (size);

    for (std::size_t i = 0; i < size;)
    {
        const auto lead = static_cast<unsigned char> (bytes[i]);
        if (lead < 0x80)
        {
            if (lead < 0x20 || lead == 0x7f)
                appendEscape (out, "\\x", lead, 2);
            else
                out += static_cast<char> (lead);
            ++i;
            continue;
        }
        const auto length = static_cast<std::size_t> (sequenceLength (lead));
        // The length is tested first, so that the validity check stays inside the text.
        if (length == 0 || i + length > size || ! core::platform::isValidUtf8 (bytes + i, length))
        {
            appendEscape (out, "\\x", lead, 2);
            // Only the lead byte is used up: E2 followed by a final 41 gives \xe2 and then A.
            ++i;
            continue;
        }
        // U+0080 ... U+009F are the C1 controls (two bytes: C2 80 ... C2 9F).
        const auto second = static_cast<unsigned char> (bytes[i + 1]);
        if (lead == 0xc2 && second < 0xa0)
            appendEscape (out, "\\u", second, 4);
        else
            out.append (bytes + i, length);
        i += length;
    }
    return out;
}

int complain (const juce::String& message, int exitCode)
{
    std::cerr << "hushwell-render: " << printableText (message) << std::endl;
    return exitCode;
}
} // namespace tamo::tools
