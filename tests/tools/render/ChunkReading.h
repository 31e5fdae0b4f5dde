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
    std::vector<std::pair<std::string, std::string>> list;

    std::vector<std::string> all (const std::string& id) const
    {
        std::vector<std::string> found;
        for (const auto& [chunkId, payload] : list)
            if (chunkId == id)
                found.push_back (payload);
        return found;
    }
    std::string one (const std::string& id) const
    {
        const auto found = all (id);
        return found.size() == 1 ? found[0] : std::string ("<" + std::to_string (found.size()) + " chunks>");
    }
};

inline std::uint32_t number (const std::string& bytes, size_t at, int size, bool littleEndian)
{
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= (std::uint32_t) (unsigned char) bytes[at + (size_t) i] << (8 * (littleEndian ? i : size - 1 - i));
    return value;
}

/** Reads the chunks of a RIFF or AIFF file, and fails unless they fill it exactly as the format
    says: the container's size, each chunk inside it, a pad byte after each odd size. */
inline ::testing::AssertionResult readChunks (const juce::File& file, Chunks& chunks)
{
    juce::MemoryBlock block;
    if (! file.loadFileAsData (block))
        return ::testing::AssertionFailure() << "cannot read " << file.getFullPathName();
    const std::string bytes (static_cast<const char*> (block.getData()), block.getSize());
    const bool littleEndian = bytes.compare (0, 4, "RIFF") == 0;
    if (bytes.size() < 12 || (! littleEndian && bytes.compare (0, 4, "FORM") != 0))
        return ::testing::AssertionFailure() << "neither RIFF nor FORM";
    if (number (bytes, 4, 4, littleEndian) != bytes.size() - 8)
        return ::testing::AssertionFailure() << "container size " << number (bytes, 4, 4, littleEndian)
                                             << " in a file of " << bytes.size() << " bytes";
    for (size_t at = 12; at < bytes.size();)
    {
        if (at + 8 > bytes.size())
            return ::testing::AssertionFailure() << (bytes.size() - at) << " stray bytes at the end";
        const auto size = number (bytes, at + 4, 4, littleEndian);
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
        at += 7 + length + ((length + 1) & 1);
    }
    return cues;
}
} // namespace tamo::test
