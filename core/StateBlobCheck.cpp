/*
 * Walks a serialised value tree with one cursor and reports whether its structure holds together,
 * building nothing on the way. A tree is a type string, a count of name and value pairs, then a
 * count of nested trees. Children recurse through tree() and array elements through array(), both
 * charged against the same depth limit. Each helper moves pos past what it accepts, and the first
 * false ends the whole scan, so pos need not be restored after a failure.
 */
#include "core/StateBlobCheck.h"

#include <cstdint>
#include <cstring>

namespace tamo::core
{
namespace
{
// Value markers of the framework's var stream form.
enum : std::uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8,
    markerUndefined = 9
};

class Scanner
{
public:
    Scanner (const std::uint8_t* bytes, std::size_t size, int depthLimit) noexcept
        : data (bytes)
        , end (size)
        , maxDepth (depthLimit)
    {
    }

    bool tree (int depth) noexcept
    {
        // The root is depth 0, so a limit of 32 admits 33 levels of trees. The check also bounds
        // the recursion and with it the stack used.
        if (depth > maxDepth)
            return false;

        std::size_t typeLength = 0;
        if (! string (typeLength) || typeLength == 0)
            return false;

        int numProperties = 0;
        // A property takes at least a one-character name, its terminator and a size byte.
        if (! compressedInt (numProperties) || numProperties < 0 || ! fits (numProperties, 3))
            return false;

        for (int i = 0; i < numProperties; ++i)
        {
            std::size_t nameLength = 0;
            if (! string (nameLength) || nameLength == 0 || ! value (depth))
                return false;
        }

        int numChildren = 0;
        // A child takes at least a one-character type, its terminator and two counts.
        if (! compressedInt (numChildren) || numChildren < 0 || ! fits (numChildren, 4))
            return false;

        for (int i = 0; i < numChildren; ++i)
            if (! tree (depth + 1))
                return false;

        return true;
    }

private:
    std::size_t remaining() const noexcept { return end - pos; }

    bool fits (int count, std::size_t minimumBytesEach) const noexcept
    {
        // Dividing avoids a product that could overflow. With 10 bytes left and a minimum of 3
        // each, a count of 3 passes and 4 fails.
        return static_cast<std::size_t> (count) <= remaining() / minimumBytesEach;
    }

    bool string (std::size_t& length) noexcept
    {
        // The search stops at the current end; with no bytes left it finds nothing and the string
        // is refused.
        const auto* terminator = static_cast<const std::uint8_t*> (std::memchr (data + pos, 0, remaining()));
        if (terminator == nullptr)
            return false;

        length = static_cast<std::size_t> (terminator - (data + pos));
        pos += length + 1;
        return true;
    }

    bool compressedInt (int& result) noexcept
    {
        if (remaining() < 1)
            return false;

        const auto sizeByte = data[pos++];
        // The low seven bits give the number of bytes that follow, the top bit the sign: 01 05
        // reads as 5, 81 05 as -5 and a lone 00 as 0. A lone 80, a sign without bytes, is refused.
        const int numBytes = sizeByte & 0x7f;
        if (numBytes == 0)
        {
            result = 0;
            return sizeByte == 0;
        }

        if (numBytes > 4 || remaining() < static_cast<std::size_t> (numBytes))
            return false;

        std::uint32_t magnitude = 0;
        for (int i = 0; i < numBytes; ++i)
            magnitude |= static_cast<std::uint32_t> (data[pos++]) << (8 * i);

        // Keeps the magnitude within int, so both the cast and the negation below are defined.
        if (magnitude > 0x7fffffffu)
            return false;

        result = (sizeByte & 0x80) != 0 ? -static_cast<int> (magnitude) : static_cast<int> (magnitude);
        return true;
    }

    bool value (int depth) noexcept
    {
        int numBytes = 0;
        if (! compressedInt (numBytes) || numBytes < 0)
            return false;

        // An empty value has no marker byte, so nothing may be read here.
        if (numBytes == 0)
            return true;

        if (static_cast<std::size_t> (numBytes) > remaining())
            return false;

        // The size includes the marker, so the end is fixed before the marker is consumed. An int
        // therefore has size 5: one marker and four bytes.
        const auto valueEnd = pos + static_cast<std::size_t> (numBytes);
        const auto marker = data[pos++];

        switch (marker)
        {
            case markerInt: return payload (numBytes, 5, valueEnd);
            case markerInt64:
            case markerDouble: return payload (numBytes, 9, valueEnd);
            case markerBoolTrue:
            case markerBoolFalse:
            case markerUndefined: return payload (numBytes, 1, valueEnd);
            case markerString:
            case markerBinary: pos = valueEnd; return true;
            case markerArray: return array (depth, valueEnd);
            default: pos = valueEnd; return true; // the reader skips unknown values
        }
    }

    bool payload (int numBytes, int expected, std::size_t valueEnd) noexcept
    {
        if (numBytes != expected)
            return false;
        pos = valueEnd;
        return true;
    }

    bool array (int depth, std::size_t valueEnd) noexcept
    {
        // An array uses up a level just as a child tree does, so arrays nested in arrays cannot
        // recurse without limit.
        if (depth + 1 > maxDepth)
            return false;

        // While the elements are scanned, end is the array's own end, so none can read into what
        // follows. It is put back on failure too.
        const auto outerEnd = end;
        end = valueEnd;

        int numElements = 0;
        // An element takes at least its size byte, hence the minimum of 1.
        bool ok = compressedInt (numElements) && numElements >= 0 && fits (numElements, 1);
        for (int i = 0; ok && i < numElements; ++i)
            ok = value (depth + 1);

        // The elements must fill the declared size exactly; leftover bytes are refused.
        ok = ok && pos == valueEnd;
        end = outerEnd;
        return ok;
    }

    const std::uint8_t* data;
    std::size_t pos = 0;
    std::size_t end;
    int maxDepth;
};
} // namespace

bool StateBlobCheck::isSound (const void* data, std::size_t size, int maxDepth) noexcept
{
    if (data == nullptr || size == 0)
        return false;

    Scanner scanner (static_cast<const std::uint8_t*> (data), size, maxDepth);
    return scanner.tree (0);
}
} // namespace tamo::core
