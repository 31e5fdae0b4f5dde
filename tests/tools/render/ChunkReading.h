/*
 * Takes the bytes of a WAV, RF64 or AIFF file apart without an audio library's reader, so that
 * tests can check the container itself. readChunks checks the structure and appends each id and
 * payload to a Chunks; waveCues and aiffMarkers then decode those payloads with number, which is
 * told the byte order. Both give the same Cue type, so one expectation can serve either format.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tamo::test
{
/** A cue point (WAV) or marker (AIFF): its id, position in frames and name. */
struct Cue
{
    std::uint32_t id, frame;
    std::string name;
};

struct Chunks
{
    // Id and payload in file order, without chunk header or pad byte; a vector, since an id such
    // as LIST may come more than once.
    std::vector<std::pair<std::string, std::string>> list;

    std::vector<std::string> all (const std::string& id) const
    {
        std::vector<std::string> found;
        for (const auto& [chunkId, payload] : list)
            if (chunkId == id)
                found.push_back (payload);
        return found;
    }
    // The payload only if the id occurs exactly once; otherwise a text such as "<2 chunks>", which
    // shows the count in a failed comparison.
    std::string one (const std::string& id) const
    {
        const auto found = all (id);
        return found.size() == 1 ? found[0] : std::string ("<" + std::to_string (found.size()) + " chunks>");
    }
};

// Builds the value from single bytes, whatever the host's byte order: 01 02 gives 0x0201
// little-endian and 0x0102 big-endian. The caller keeps at + size within bytes, and size at most
// 4.
inline std::uint32_t number (const std::string& bytes, size_t at, int size, bool littleEndian)
{
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= (std::uint32_t) (unsigned char) bytes[at + (size_t) i] << (8 * (littleEndian ? i : size - 1 - i));
    return value;
}

inline std::uint64_t number64 (const std::string& bytes, size_t at)
{
    return number (bytes, at, 4, true) | (std::uint64_t) number (bytes, at + 4, 4, true) << 32;
}

/** Reads the chunks of a RIFF, RF64 or AIFF file, and fails unless they fill it exactly as the
    format says: the container's size (RF64: in its ds64 chunk, first), each chunk inside it (RF64's
    data: its size in ds64), a pad byte after each odd size. */
inline ::testing::AssertionResult readChunks (const juce::File& file, Chunks& chunks)
{
    juce::MemoryBlock block;
    if (! file.loadFileAsData (block))
        return ::testing::AssertionFailure() << "cannot read " << file.getFullPathName();
    const std::string bytes (static_cast<const char*> (block.getData()), block.getSize());
    const bool rf64 = bytes.compare (0, 4, "RF64") == 0;
    const bool littleEndian = bytes.compare (0, 4, "RIFF") == 0 || rf64;
    if (bytes.size() < 12 || (! littleEndian && bytes.compare (0, 4, "FORM") != 0))
        return ::testing::AssertionFailure() << "neither RIFF, RF64 nor FORM";
    // 48 bytes are the 12-byte container header, the 8-byte ds64 header and its 28 fixed bytes, so
    // that number64 can read at 20 and 28.
    if (rf64 && (number (bytes, 4, 4, true) != 0xffffffffu || bytes.size() < 48 || bytes.compare (12, 4, "ds64") != 0))
        return ::testing::AssertionFailure() << "an RF64 file without its ds64 chunk first";
    const std::uint64_t containerSize = rf64 ? number64 (bytes, 20) : number (bytes, 4, 4, littleEndian);
    if (containerSize != bytes.size() - 8)
        return ::testing::AssertionFailure()
               << "container size " << containerSize << " in a file of " << bytes.size() << " bytes";
    for (size_t at = 12; at < bytes.size();)
    {
        if (at + 8 > bytes.size())
            return ::testing::AssertionFailure() << (bytes.size() - at) << " stray bytes at the end";
        std::uint64_t size = number (bytes, at + 4, 4, littleEndian);
        if (rf64 && size == 0xffffffffu && bytes.compare (at, 4, "data") == 0)
            size = number64 (bytes, 28);
        // A chunk of 5 bytes must take 8 + 5 + 1 = 14, its pad byte included.
        if (at + 8 + size + (size & 1) > bytes.size())
            return ::testing::AssertionFailure() << "chunk " << bytes.substr (at, 4) << " runs past the end";
        chunks.list.emplace_back (bytes.substr (at, 4), bytes.substr (at + 8, size));
        at += 8 + size + (size & 1);
    }
    return ::testing::AssertionSuccess();
}

/** The cue points of a WAV output with their labels (ids must be unique to be named). */
inline std::vector<Cue> waveCues (const Chunks& chunks)
{
    std::vector<Cue> cues;
    const auto cue = chunks.one ("cue ");
    if (cue.size() < 4)
        return cues;
    // After a 4-byte count, each entry has 24 bytes: the id first, the frame at offset 20. The
    // size test ends the loop even if the count promises more entries.
    for (size_t i = 0; i < number (cue, 0, 4, true) && 4 + 24 * (i + 1) <= cue.size(); ++i)
        cues.push_back ({ number (cue, 4 + 24 * i, 4, true), number (cue, 4 + 24 * i + 20, 4, true), {} });
    for (const auto& list : chunks.all ("LIST"))
        if (list.compare (0, 4, "adtl") == 0)
            for (size_t at = 4; at + 8 <= list.size();)
            {
                const auto size = number (list, at + 4, 4, true);
                if (list.compare (at, 4, "labl") == 0)
                    for (auto& c : cues)
                        if (c.id == number (list, at + 8, 4, true))
                            c.name = list.substr (at + 12, size - 4).c_str();
                at += 8 + size + (size & 1);
            }
    return cues;
}

inline std::vector<Cue> aiffMarkers (const Chunks& chunks)
{
    std::vector<Cue> cues;
    const auto mark = chunks.one ("MARK");
    if (mark.size() < 2)
        return cues;
    for (size_t at = 2, i = 0; i < number (mark, 0, 2, false) && at + 7 <= mark.size(); ++i)
    {
        const size_t length = (unsigned char) mark[at + 6];
        cues.push_back ({ number (mark, at, 2, false), number (mark, at + 2, 4, false), mark.substr (at + 7, length) });
        // The length byte and the text are padded to an even size together: 5 characters make 6
        // bytes and need no pad, 8 make 9 and get one.
        at += 7 + length + ((length + 1) & 1);
    }
    return cues;
}
} // namespace tamo::test
