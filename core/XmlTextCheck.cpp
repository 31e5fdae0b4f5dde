/*
 * Scans XML text once, front to back, and refuses malformed references, unterminated markup,
 * declarations and nesting beyond a limit, without building a document. The main loop looks at the
 * character under pos and hands each construct to a helper, which starts at its opening and leaves
 * pos just behind its end. A false from a helper ends the scan at once.
 */
#include "core/XmlTextCheck.h"

#include <cstring>
#include <initializer_list>

namespace tamo::core
{
namespace
{
// Borrows the text, which needs no terminating null because reads are bounded by end.
class Scanner
{
public:
    Scanner (const char* text, std::size_t length) noexcept
        : data (text)
        , end (length)
    {
    }

    // The order of the branches matters: comments and CDATA sections also begin with "<!", so they
    // must be tried before the branch that refuses declarations.
    bool run (int maxDepth) noexcept
    {
        int depth = 0;
        while (pos < end)
        {
            const char c = data[pos];
            if (c == '&')
            {
                if (! reference())
                    return false;
            }
            else if (c != '<')
            {
                ++pos;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast ("?>"))
                    return false;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! skipPast ("]]>"))
                    return false;
            }
            else if (startsWith ("<!"))
            {
                return false; // DOCTYPE, ENTITY and the other declarations
            }
            else if (startsWith ("</"))
            {
                if (! skipPast (">"))
                    return false;
                --depth;
            }
            else
            {
                bool selfClosing = false;
                if (! startTag (selfClosing))
                    return false;
                // Self-closing tags add no level: with a limit of 1, <a><b/></a> passes while
                // <a><b></b></a> fails at b.
                if (! selfClosing && ++depth > maxDepth)
                    return false;
            }
        }
        return true;
    }

private:
    bool startsWith (const char* token) const noexcept
    {
        const auto n = std::strlen (token);
        // The length is compared first, so a token cut off by the end of the text is never read
        // past it.
        return end - pos >= n && std::memcmp (data + pos, token, n) == 0;
    }

    bool skipPast (const char* token) noexcept
    {
        const auto n = std::strlen (token);
        // The loop stops while a whole token still fits, which keeps the comparison inside the
        // text.
        for (; pos + n <= end; ++pos)
        {
            if (std::memcmp (data + pos, token, n) == 0)
            {
                pos += n;
                return true;
            }
        }
        return false;
    }

    /** From '<' to the closing '>', skipping quoted attribute values. */
    bool startTag (bool& selfClosing) noexcept
    {
        // The last character outside quotes that is not white space. A slash here at '>' means
        // self-closing, so <a /> is and <a b="/"> is not, because the closing quote was seen last.
        char last = 0;
        for (++pos; pos < end; ++pos)
        {
            const char c = data[pos];
            if (c == '"' || c == '\'')
            {
                // The loop has no step of its own, as reference() already moves pos past the ';'.
                // Angle brackets inside the quotes are passed over.
                for (++pos; pos < end && data[pos] != c;)
                {
                    if (data[pos] != '&')
                        ++pos;
                    else if (! reference())
                        return false;
                }
                // The text ended before the matching quote.
                if (pos >= end)
                    return false;
                last = c;
            }
            else if (c == '>')
            {
                ++pos;
                selfClosing = last == '/';
                return true;
            }
            else if (c == '<')
            {
                return false;
            }
            else if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            {
                last = c;
            }
        }
        return false;
    }

    /** At '&': accepts a predefined entity or a character reference and moves past its ';'. */
    bool reference() noexcept
    {
        const auto start = pos + 1;
        auto semicolon = start;
        // The search is bounded, so a stray '&' does not scan the rest of the text: the ';' must
        // come after at most 11 characters.
        while (semicolon < end && semicolon - start <= 10 && data[semicolon] != ';')
            ++semicolon;
        if (semicolon >= end || data[semicolon] != ';')
            return false;

        const auto length = semicolon - start;
        const char* name = data + start;
        bool ok = false;
        for (const char* predefined : { "amp", "lt", "gt", "quot", "apos" })
            ok = ok || (std::strlen (predefined) == length && std::memcmp (name, predefined, length) == 0);

        if (! ok && length >= 2 && name[0] == '#')
        {
            const bool hex = name[1] == 'x';
            // Built up digit by digit: "#x41" gives 4, then 4 * 16 + 1 = 65.
            unsigned long code = 0;
            std::size_t digits = 0;
            for (auto i = std::size_t (hex ? 2 : 1); i < length; ++i, ++digits)
            {
                const char c = name[i];
                int value = -1;
                if (c >= '0' && c <= '9')
                    value = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    value = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    value = c - 'A' + 10;
                if (value < 0)
                    return false;
                code = code * (hex ? 16u : 10u) + (unsigned long) value;
                // Checked after each digit, so the code stays small enough that the next
                // multiplication cannot overflow, however many leading zeros there are.
                if (code > 0x10ffff)
                    return false;
            }
            // Refuses "#x" without digits and the null character.
            ok = digits > 0 && code != 0;
        }

        pos = semicolon + 1;
        return ok;
    }

    const char* data;
    std::size_t end;
    std::size_t pos = 0;
};
} // namespace

bool XmlTextCheck::isSound (const char* text, std::size_t length, int maxDepth) noexcept
{
    if (text == nullptr)
        return false;
    // A text of length zero passes, as the loop finds nothing to refuse.
    return Scanner (text, length).run (maxDepth);
}
} // namespace tamo::core
