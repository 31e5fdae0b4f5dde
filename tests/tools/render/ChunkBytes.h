#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tamo::test
{
/** Bytes of a RIFF or AIFF file, built up in either byte order. */
struct Bytes
{
    bool little = true;
    std::vector<std::uint8_t> data;

    Bytes& id (const char* fourCharacters)
    {
        data.insert (data.end(), fourCharacters, fourCharacters + 4);
        return *this;
    }
    Bytes& u8 (std::uint8_t v)
    {
        data.push_back (v);
        return *this;
    }
    Bytes& u16 (std::uint32_t v)
    {
        return little ? u8 (v & 0xff).u8 ((v >> 8) & 0xff) : u8 ((v >> 8) & 0xff).u8 (v & 0xff);
    }
    Bytes& u32 (std::uint32_t v) { return little ? u16 (v & 0xffff).u16 (v >> 16) : u16 (v >> 16).u16 (v & 0xffff); }
    Bytes& u64 (std::uint64_t v)
    {
        return little ? u32 ((std::uint32_t) v).u32 ((std::uint32_t) (v >> 32))
                      : u32 ((std::uint32_t) (v >> 32)).u32 ((std::uint32_t) v);
    }
    Bytes& text (const std::string& s)
    {
        data.insert (data.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& append (const Bytes& other)
    {
        data.insert (data.end(), other.data.begin(), other.data.end());
        return *this;
    }
    Bytes& fill (size_t count, std::uint8_t value = 0)
    {
        data.insert (data.end(), count, value);
        return *this;
    }
    /** A chunk: id, size as given (may lie), then the body, unpadded. */
    Bytes& chunk (const char* chunkId, std::uint32_t declaredSize, const Bytes& body)
    {
        return id (chunkId).u32 (declaredSize).append (body);
    }
    Bytes& chunk (const char* chunkId, const Bytes& body)
    {
        return chunk (chunkId, (std::uint32_t) body.data.size(), body);
    }
    /** A chunk as RIFF and AIFF want it: its size, then a pad byte after an odd one. */
    Bytes& paddedChunk (const char* chunkId, const Bytes& body)
    {
        chunk (chunkId, body);
        return body.data.size() % 2 != 0 ? u8 (0) : *this;
    }

    juce::MemoryBlock block() const { return { data.data(), data.size() }; }
};

inline Bytes little() { return {}; }
inline Bytes big()
{
    Bytes b;
    b.little = false;
    return b;
}
} // namespace tamo::test
