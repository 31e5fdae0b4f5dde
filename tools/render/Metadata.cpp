#include "Metadata.h"

#include "SoundFile.h"

#include "plugins/Hushwell/Processor.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tamo::tools
{
namespace
{
SNDFILE* asSndFile (void* handle) { return static_cast<SNDFILE*> (handle); }

// libsndfile takes a bext of less than 16 KiB, coding history included.
constexpr int maxCodingHistory = 15 * 1024;
using BroadcastInfo = SF_BROADCAST_INFO_VAR (maxCodingHistory);
using CartInfo = SF_CART_INFO_VAR (16 * 1024);

/** What each of our output containers holds. */
struct Capacity
{
    bool bext = false, cart = false, cues = false, instrument = false;
    bool riffChunks = false; // a WAV's iXML, axml and _PMX
};

Capacity capacityOf (int format)
{
    Capacity holds;
    switch (format & SF_FORMAT_TYPEMASK)
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX: holds.bext = holds.cart = holds.cues = holds.instrument = holds.riffChunks = true; break;
        // libsndfile writes no smpl into an RF64: a WAV input's comes through as a chunk of ours.
        case SF_FORMAT_RF64: holds.bext = holds.cart = holds.cues = holds.riffChunks = true; break;
        case SF_FORMAT_AIFF: holds.cues = true; break; // markers (MARK); libsndfile writes no INST
        default: break;
    }
    return holds;
}

const char* containerName (int format)
{
    switch (format & SF_FORMAT_TYPEMASK)
    {
        case SF_FORMAT_AIFF: return "AIFF";
        case SF_FORMAT_FLAC: return "FLAC";
        case SF_FORMAT_RF64: return "RF64";
        default: return "WAV";
    }
}

const char* stringName (int type)
{
    switch (type)
    {
        case SF_STR_TITLE: return "title";
        case SF_STR_COPYRIGHT: return "copyright";
        case SF_STR_SOFTWARE: return "software";
        case SF_STR_ARTIST: return "artist";
        case SF_STR_COMMENT: return "comment";
        case SF_STR_DATE: return "date";
        case SF_STR_ALBUM: return "album";
        case SF_STR_LICENSE: return "license";
        case SF_STR_TRACKNUMBER: return "track number";
        case SF_STR_GENRE: return "genre";
        default: return "text";
    }
}

/** The LIST/INFO ids libsndfile has a string type for. */
constexpr std::pair<const char*, int> infoTypes[] = {
    { "INAM", SF_STR_TITLE },  { "ICOP", SF_STR_COPYRIGHT },   { "ISFT", SF_STR_SOFTWARE },
    { "IART", SF_STR_ARTIST }, { "ICMT", SF_STR_COMMENT },     { "ICRD", SF_STR_DATE },
    { "IPRD", SF_STR_ALBUM },  { "ITRK", SF_STR_TRACKNUMBER }, { "IGNR", SF_STR_GENRE },
};

/** AIFF's text chunks. */
constexpr std::pair<const char*, int> aiffTextChunks[] = {
    { "NAME", SF_STR_TITLE }, { "AUTH", SF_STR_ARTIST }, { "(c) ", SF_STR_COPYRIGHT }, { "ANNO", SF_STR_COMMENT }
};

/** A text tag: its LIST/INFO id (empty when INFO has none for it), its libsndfile string type (0
    when libsndfile has none) and its bytes. */
struct TextTag
{
    std::string id;
    int type = 0;
    std::string text;
};

int typeOfInfo (const std::string& id)
{
    for (const auto& [infoId, type] : infoTypes)
        if (id == infoId)
            return type;
    return 0;
}

std::string infoIdOf (int type)
{
    for (const auto& [infoId, infoType] : infoTypes)
        if (type == infoType)
            return infoId;
    return {};
}

juce::String tagName (const TextTag& tag)
{
    return tag.type != 0 ? juce::String (stringName (tag.type)) : juce::String (tag.id);
}

// Asks the open handle for its format. The zeroed info makes the result 0, which capacityOf()
// treats as an unknown container, if the command fills nothing in.
int formatOf (SNDFILE* file)
{
    SF_INFO info{};
    sf_command (file, SFC_GET_CURRENT_SF_INFO, &info, sizeof (info));
    return info.format;
}

constexpr std::uint32_t largestCarriedChunk = 4 * 1024 * 1024;
constexpr std::uint64_t mostCarriedBytes = 16 * largestCarriedChunk; // of all chunks of a file together
constexpr size_t bextFixedSize = 602;                                // the fields before the coding history
constexpr size_t aiffMostMarkers = 32767;                            // a marker's id is a positive 16-bit number
constexpr size_t aiffLongestName = 255;                              // a Pascal string
constexpr size_t aiffLongestText = 8188; // libsndfile refuses to open an AIFF with a longer text chunk

// Goes through unsigned char because a plain char may be signed, and a byte of 0x80 or more would
// then spread its sign over the upper bits. The bytes 10 27 00 00 give 0x2710, or 10000.
std::uint32_t littleEndian32 (const char* b)
{
    const auto* u = reinterpret_cast<const unsigned char*> (b);
    return (std::uint32_t) u[0] | (std::uint32_t) u[1] << 8 | (std::uint32_t) u[2] << 16 | (std::uint32_t) u[3] << 24;
}

std::uint32_t bigEndian (const char* b, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | (unsigned char) b[i];
    return value;
}

void appendLittleEndian32 (std::vector<char>& bytes, std::uint32_t value)
{
    // Lowest byte first, the reverse of littleEndian32(): 10 is stored as 0A 00 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back ((char) ((value >> shift) & 0xff));
}

void appendBigEndian (std::vector<char>& bytes, std::uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        bytes.push_back ((char) ((value >> (8 * i)) & 0xff));
}

using Chunk = std::pair<std::string, std::vector<char>>; // id, payload

/** A cue point (WAV) or marker (AIFF), with what a WAV's LIST/adtl says about it. */
struct Cue
{
    std::uint32_t id = 0;
    std::uint32_t frame = 0;
    std::string name;
    std::vector<Chunk> notes; // "ltxt" and "note" payloads after their cue id
};

/** The metadata of the input that the renderer reads itself, from a WAV's or AIFF's chunks. */
struct InputMetadata
{
    bool read = false; // a RIFF, RF64 or AIFF file whose chunks were walked
    std::optional<std::vector<char>> bext, cart;
    std::optional<std::vector<char>> sampler; // a WAV's smpl, as it is
    std::optional<std::vector<Cue>> cues;
    std::vector<Chunk> xmlChunks;
    // A WAV's LIST/INFO (libsndfile drops tags beyond about 2 KB) or an AIFF's text chunks (it
    // refuses those beyond 8189 bytes, and is not shown them).
    std::optional<std::vector<TextTag>> text;
    juce::StringArray otherChunks; // what neither libsndfile nor this file carries over
    juce::StringArray tooLarge;    // carried, but not at this size
    juce::StringArray damaged;     // LIST chunks whose entries stop making sense part of the way
    int namesWithoutCue = 0;
};

// Chunks that are the audio's own description, padding, or carried over by libsndfile or below.
constexpr const char* understoodChunks[] = { "fmt ", "data", "fact", "PEAK", "bext", "cart", "cue ", "smpl", "inst",
                                             "ds64", "JUNK", "junk", "PAD ", "FLLR", "filr", "iXML", "axml", "_PMX" };
constexpr const char* carriedXmlChunks[] = { "iXML", "axml", "_PMX" };
// An AIFF's description of its audio, and what libsndfile carries (INST) or this file reads.
constexpr const char* understoodAiffChunks[] = { "COMM", "SSND", "FVER", "INST", "PEAK", "MARK" };

// Reads exactly four bytes and needs no terminator, as chunk ids in a file have none.
bool isPrintableId (const char* id)
{
    return std::all_of (id, id + 4, [] (char c) { return c >= 0x20 && c <= 0x7e; });
}

// Compares four bytes, so every known id must be four characters long, trailing space included, as
// in "cue ".
bool isOneOf (const char* id, const char* const* begin, const char* const* end)
{
    return std::any_of (begin, end, [id] (const char* known) { return std::memcmp (id, known, 4) == 0; });
}

juce::String sizeText (std::uint64_t bytes)
{
    return bytes >= 1024 * 1024 ? juce::String ((double) bytes / (1024.0 * 1024.0), 1) + " MiB"
                                : juce::String ((juce::int64) bytes) + " bytes";
}

std::vector<Cue> readCueChunk (const std::vector<char>& chunk)
{
    // A count, then 24 bytes a point: id, position, chunk id, chunk start, block start, sample offset.
    std::vector<Cue> cues;
    const auto holds = (chunk.size() - 4) / 24;
    const auto count = juce::jmin ((size_t) littleEndian32 (chunk.data()), holds); // a count may lie
    for (size_t i = 0; i < count; ++i)
    {
        const char* point = chunk.data() + 4 + 24 * i;
        cues.push_back ({ littleEndian32 (point), littleEndian32 (point + 20), {}, {} });
    }
    return cues;
}

/** The sub-chunks of a LIST, in their order: for "adtl", "labl" and "note" (a cue id, then
    zero-terminated text) and "ltxt" (a cue id, a length and text); for "INFO", the tags. An entry
    whose size runs past the LIST ends the reading: what follows is named in `damaged`. */
std::vector<std::pair<std::string, std::vector<char>>> readAssociatedData (const std::vector<char>& list,
                                                                           juce::StringArray& damaged)
{
    std::vector<Chunk> entries;
    for (size_t at = 4; at + 8 <= list.size();)
    {
        const auto size = littleEndian32 (list.data() + at + 4);
        const auto start = at + 8;
        if (size > list.size() - start || ! isPrintableId (list.data() + at))
        {
            if (std::all_of (list.begin() + (std::ptrdiff_t) at, list.end(), [] (char c) { return c == '\0'; }))
                break; // padding
            damaged.add ("the LIST/" + juce::String (list.data(), 4) + " chunk from byte "
                         + juce::String ((juce::int64) at) + " of " + juce::String ((juce::int64) list.size())
                         + " on (damaged)");
            break;
        }
        if (size >= 4)
            entries.emplace_back (std::string (list.data() + at, 4),
                                  std::vector<char> (list.data() + start, list.data() + start + size));
        at = start + size + (size & 1);
    }
    return entries;
}

/** Gives each adtl entry to its cue point: the k-th entry of a kind for an id to the k-th point
    with that id, so points that share an id keep their own names. */
void attachAssociatedData (std::vector<Cue>& cues, const std::vector<Chunk>& entries, InputMetadata& metadata)
{
    std::map<std::uint32_t, std::vector<size_t>> byId;
    for (size_t i = 0; i < cues.size(); ++i)
        byId[cues[i].id].push_back (i);
    std::map<std::pair<std::string, std::uint32_t>, size_t> seen;
    for (const auto& [kind, body] : entries)
    {
        if (kind != "labl" && kind != "note" && kind != "ltxt")
            continue;
        const auto id = littleEndian32 (body.data());
        const auto points = byId.find (id);
        const auto nth = seen[{ kind, id }]++;
        if (points == byId.end() || nth >= points->second.size())
        {
            metadata.namesWithoutCue += kind == "labl" ? 1 : 0;
            continue;
        }
        auto& cue = cues[points->second[nth]];
        if (kind == "labl")
            cue.name = std::string (body.data() + 4, strnlen (body.data() + 4, body.size() - 4));
        else
            cue.notes.emplace_back (kind, std::vector<char> (body.begin() + 4, body.end()));
    }
}

/** Walks the chunks of a RIFF or RF64 WAV (a bounded number, each read only when small). */
void readWaveChunks (juce::FileInputStream& in, bool rf64, InputMetadata& metadata)
{
    std::uint64_t rf64DataSize = 0;
    std::vector<Chunk> associatedData;
    std::uint64_t carriedBytes = 0;
    juce::int64 position = 12;
    for (int count = 0; count < 4096 && position + 8 <= in.getTotalLength(); ++count)
    {
        char chunk[8];
        if (! in.setPosition (position) || in.read (chunk, 8) != 8)
            break;
        std::uint64_t size = littleEndian32 (chunk + 4);
        if (rf64 && std::memcmp (chunk, "ds64", 4) == 0 && size >= 16)
        {
            char ds64[16];
            if (in.read (ds64, 16) == 16)
                rf64DataSize = littleEndian32 (ds64 + 8) | (std::uint64_t) littleEndian32 (ds64 + 12) << 32;
        }
        if (rf64 && std::memcmp (chunk, "data", 4) == 0 && size == 0xffffffffu)
            size = rf64DataSize;
        if (std::memcmp (chunk, "data", 4) == 0 && (size == 0 || size == 0xffffffffu))
            break; // a stream or an unfinished recording: audio to the end, no chunks behind it

        if (! isPrintableId (chunk)) // not a chunk: whatever follows is no metadata
            break;
        const std::string id (chunk, 4);
        const bool isList = id == "LIST";
        const bool isXml = isOneOf (chunk, std::begin (carriedXmlChunks), std::end (carriedXmlChunks));
        const bool carried = isList || isXml || id == "bext" || id == "cart" || id == "cue " || id == "smpl";
        if (carried && (size > largestCarriedChunk || carriedBytes + size > mostCarriedBytes))
            metadata.tooLarge.add ("the " + juce::String (id).trimEnd() + " chunk (" + sizeText (size) + ")");
        else if (carried && size >= 4)
        {
            carriedBytes += size;
            std::vector<char> bytes ((size_t) size);
            if (in.read (bytes.data(), (int) size) != (int) size)
                break;
            if (isList && std::memcmp (bytes.data(), "adtl", 4) == 0)
            {
                auto entries = readAssociatedData (bytes, metadata.damaged);
                associatedData.insert (associatedData.end(), entries.begin(), entries.end());
            }
            else if (isList && std::memcmp (bytes.data(), "INFO", 4) == 0)
            {
                if (! metadata.text)
                    metadata.text.emplace();
                for (const auto& [tagId, text] : readAssociatedData (bytes, metadata.damaged))
                    if (const auto length = strnlen (text.data(), text.size()); length > 0)
                        metadata.text->push_back ({ tagId, typeOfInfo (tagId), std::string (text.data(), length) });
            }
            else if (isList)
                metadata.otherChunks.addIfNotAlreadyThere (
                    "LIST/" + (isPrintableId (bytes.data()) ? juce::String (bytes.data(), 4) : juce::String ("?")));
            else if (isXml)
                metadata.xmlChunks.emplace_back (id, std::move (bytes));
            else if (id == "bext" && ! metadata.bext)
                metadata.bext = std::move (bytes);
            else if (id == "cart" && ! metadata.cart)
                metadata.cart = std::move (bytes);
            else if (id == "smpl" && ! metadata.sampler)
                metadata.sampler = std::move (bytes);
            else if (id == "cue ")
            {
                auto cues = readCueChunk (bytes);
                if (! metadata.cues)
                    metadata.cues.emplace();
                metadata.cues->insert (metadata.cues->end(), cues.begin(), cues.end());
            }
        }
        else if (! isOneOf (chunk, std::begin (understoodChunks), std::end (understoodChunks)) && ! isList)
            metadata.otherChunks.addIfNotAlreadyThere (juce::String (chunk, 4).trimEnd());
        position += 8 + (juce::int64) size + (juce::int64) (size & 1);
    }
    if (metadata.cues)
        attachAssociatedData (*metadata.cues, associatedData, metadata);
    else
        for (const auto& entry : associatedData)
            metadata.namesWithoutCue += entry.first == "labl" ? 1 : 0;
}

/** The markers of an AIFF or AIFC file (its MARK chunk, read as far as it holds markers) and its
    text: NAME, AUTH, (c), ANNO, and the texts of COMT. */
void readAiffChunks (juce::FileInputStream& in, InputMetadata& metadata)
{
    metadata.text.emplace();
    const auto addText = [&metadata] (int type, std::string text)
    {
        text.resize (strnlen (text.data(), text.size()));
        if (text.empty())
            return;
        for (auto& tag : *metadata.text) // several comments become one
            if (tag.type == type)
            {
                tag.text += "\n" + text;
                return;
            }
        metadata.text->push_back ({ infoIdOf (type), type, text });
    };
    juce::int64 position = 12;
    for (int count = 0; count < 4096 && position + 8 <= in.getTotalLength(); ++count)
    {
        char chunk[8];
        if (! in.setPosition (position) || in.read (chunk, 8) != 8 || ! isPrintableId (chunk))
            break;
        const auto size = bigEndian (chunk + 4, 4);
        if (std::memcmp (chunk, "MARK", 4) == 0 && size > largestCarriedChunk)
            metadata.tooLarge.add ("the MARK chunk (" + sizeText (size) + ")");
        else if (std::memcmp (chunk, "MARK", 4) == 0 && size >= 2)
        {
            std::vector<char> bytes (size);
            if (in.read (bytes.data(), (int) size) != (int) size)
                break;
            // Each marker: id (2 bytes), position (4), a Pascal string padded to an even length.
            std::vector<Cue> cues;
            const auto promised = bigEndian (bytes.data(), 2);
            for (size_t at = 2; cues.size() < promised && at + 7 <= bytes.size();)
            {
                const auto length = (size_t) (unsigned char) bytes[at + 6];
                if (at + 7 + length > bytes.size())
                    break;
                cues.push_back ({ bigEndian (bytes.data() + at, 2),
                                  bigEndian (bytes.data() + at + 2, 4),
                                  std::string (bytes.data() + at + 7, length),
                                  {} });
                at += 7 + length + ((length + 1) & 1);
            }
            metadata.cues = std::move (cues);
        }
        else if (const auto text =
                     std::find_if (std::begin (aiffTextChunks), std::end (aiffTextChunks),
                                   [&chunk] (const auto& c) { return std::memcmp (chunk, c.first, 4) == 0; });
                 text != std::end (aiffTextChunks) || std::memcmp (chunk, "COMT", 4) == 0)
        {
            if (size > largestCarriedChunk)
                metadata.tooLarge.add ("the " + juce::String (chunk, 4).trimEnd() + " chunk (" + sizeText (size) + ")");
            else
            {
                std::vector<char> bytes (size);
                if (in.read (bytes.data(), (int) size) != (int) size)
                    break;
                if (text != std::end (aiffTextChunks))
                    addText (text->second, std::string (bytes.begin(), bytes.end()));
                else // a count, then comments: time stamp (4 bytes), marker (2), length (2), text
                    for (size_t at = 2, n = 0; n < bigEndian (bytes.data(), 2) && at + 8 <= bytes.size(); ++n)
                    {
                        const auto length =
                            juce::jmin ((size_t) bigEndian (bytes.data() + at + 6, 2), bytes.size() - at - 8);
                        addText (SF_STR_COMMENT, std::string (bytes.data() + at + 8, length));
                        at += 8 + length + (length & 1);
                    }
            }
        }
        else if (std::memcmp (chunk, "SSND", 4) == 0 && (size == 0 || size == 0xffffffffu))
            break; // audio to the end: no chunks behind it
        else if (! isOneOf (chunk, std::begin (understoodAiffChunks), std::end (understoodAiffChunks)))
            metadata.otherChunks.addIfNotAlreadyThere (juce::String (chunk, 4).trimEnd());
        position += 8 + (juce::int64) size + (juce::int64) (size & 1);
    }
}

/** The bext payload libsndfile reads (from a W64, say), in the chunk's own layout. */
std::vector<char> broadcastPayload (const BroadcastInfo& info)
{
    std::vector<char> bytes;
    const auto add = [&bytes] (const char* field, size_t size) { bytes.insert (bytes.end(), field, field + size); };
    add (info.description, sizeof (info.description));
    add (info.originator, sizeof (info.originator));
    add (info.originator_reference, sizeof (info.originator_reference));
    add (info.origination_date, sizeof (info.origination_date));
    add (info.origination_time, sizeof (info.origination_time));
    appendLittleEndian32 (bytes, info.time_reference_low);
    appendLittleEndian32 (bytes, info.time_reference_high);
    bytes.push_back ((char) (info.version & 0xff));
    bytes.push_back ((char) ((info.version >> 8) & 0xff));
    add (reinterpret_cast<const char*> (info.umid), sizeof (info.umid));
    bytes.resize (bextFixedSize, '\0'); // loudness and reserved: set below
    const auto history = juce::jmin ((size_t) info.coding_history_size, sizeof (info.coding_history));
    add (info.coding_history, strnlen (info.coding_history, history));
    return bytes;
}

InputMetadata readInputMetadata (const juce::File& file, SNDFILE* in)
{
    InputMetadata metadata;
    juce::FileInputStream stream (file);
    char header[12];
    if (! stream.failedToOpen() && stream.read (header, 12) == 12)
    {
        const bool wave = (std::memcmp (header, "RIFF", 4) == 0 || std::memcmp (header, "RF64", 4) == 0)
                          && std::memcmp (header + 8, "WAVE", 4) == 0;
        const bool aiff = std::memcmp (header, "FORM", 4) == 0
                          && (std::memcmp (header + 8, "AIFF", 4) == 0 || std::memcmp (header + 8, "AIFC", 4) == 0);
        if (wave)
            readWaveChunks (stream, std::memcmp (header, "RF64", 4) == 0, metadata);
        else if (aiff)
            readAiffChunks (stream, metadata);
        metadata.read = wave || aiff;
    }
    if (metadata.read)
        return metadata;

    // Other containers: what libsndfile reads of them.
    auto bext = std::make_unique<BroadcastInfo>();
    std::memset (bext.get(), 0, sizeof (BroadcastInfo));
    if (sf_command (in, SFC_GET_BROADCAST_INFO, bext.get(), sizeof (BroadcastInfo)) == SF_TRUE)
        metadata.bext = broadcastPayload (*bext);
    uint32_t cueCount = 0;
    if (sf_command (in, SFC_GET_CUE_COUNT, &cueCount, sizeof (cueCount)) == SF_TRUE && cueCount > 0)
    {
        // SF_CUES with room for every point: the count, then the points.
        const auto bytes = sizeof (uint32_t) + (size_t) cueCount * sizeof (SF_CUE_POINT);
        std::vector<char> storage (bytes + sizeof (SF_CUE_POINT));
        if (sf_command (in, SFC_GET_CUE, storage.data(), (int) bytes) == SF_TRUE)
        {
            const auto* cues = reinterpret_cast<const SF_CUES*> (storage.data());
            metadata.cues.emplace();
            for (uint32_t i = 0; i < juce::jmin (cues->cue_count, cueCount); ++i)
            {
                const auto& point = cues->cue_points[i];
                metadata.cues->push_back ({ (std::uint32_t) point.indx,
                                            point.sample_offset,
                                            std::string (point.name, strnlen (point.name, sizeof (point.name))),
                                            {} });
            }
        }
    }
    return metadata;
}

/** The bext to write: the input's fields, its coding history with our line after it, version 2
    with the loudness figures "not computed" (0x7FFF): de-essing changes the loudness, and in a
    version 0 or 1 chunk those bytes were reserved, where 0 would read as 0.0 LUFS. */
std::vector<char> outputBroadcastChunk (const std::vector<char>& input, const juce::String& line)
{
    const auto fixed = juce::jmin (input.size(), bextFixedSize);
    std::vector<char> bext (input.begin(), input.begin() + (std::ptrdiff_t) fixed);
    bext.resize (bextFixedSize, '\0');
    bext[346] = 2;
    bext[347] = 0;
    for (size_t field = 0; field < 5; ++field)
    {
        bext[412 + 2 * field] = (char) 0xff;
        bext[413 + 2 * field] = 0x7f;
    }
    std::string history (input.begin() + (std::ptrdiff_t) fixed, input.end());
    history.resize (strnlen (history.data(), history.size())); // writers pad it with zeros
    if (! history.empty() && history.back() != '\n')
        history += "\r\n";
    history += line.toStdString();
    bext.insert (bext.end(), history.begin(), history.end());
    return bext;
}

/** Gives each cue point an id no earlier one has; returns how many got a new one. */
int makeIdsUnique (std::vector<Cue>& cues, std::uint32_t lowest, std::uint32_t highest)
{
    std::set<std::uint32_t> used;
    std::vector<size_t> renamed;
    for (size_t i = 0; i < cues.size(); ++i)
        if (cues[i].id < lowest || cues[i].id > highest || ! used.insert (cues[i].id).second)
            renamed.push_back (i);
    // New ids follow the highest one in use, where there is room.
    std::uint32_t next = used.empty() || *used.rbegin() >= highest ? lowest : *used.rbegin() + 1;
    for (const auto i : renamed)
    {
        while (used.count (next) != 0)
            next = next >= highest ? lowest : next + 1;
        cues[i].id = next;
        used.insert (next);
    }
    return (int) renamed.size();
}

std::vector<char> waveCueChunk (const std::vector<Cue>& cues)
{
    std::vector<char> chunk;
    appendLittleEndian32 (chunk, (std::uint32_t) cues.size());
    for (const auto& cue : cues)
    {
        appendLittleEndian32 (chunk, cue.id);
        appendLittleEndian32 (chunk, cue.frame);            // position
        chunk.insert (chunk.end(), { 'd', 'a', 't', 'a' }); // in the data chunk
        appendLittleEndian32 (chunk, 0);                    // chunk start
        appendLittleEndian32 (chunk, 0);                    // block start
        appendLittleEndian32 (chunk, cue.frame);            // sample offset
    }
    return chunk;
}

/** LIST/adtl with each point's name ("labl") and notes; sub-chunks padded to even sizes. */
std::vector<char> waveAssociatedData (const std::vector<Cue>& cues)
{
    std::vector<char> list{ 'a', 'd', 't', 'l' };
    const auto add = [&list] (const char* kind, std::uint32_t id, const char* body, size_t size, bool terminate)
    {
        list.insert (list.end(), kind, kind + 4);
        const auto total = 4 + size + (terminate ? 1 : 0);
        appendLittleEndian32 (list, (std::uint32_t) total);
        appendLittleEndian32 (list, id);
        list.insert (list.end(), body, body + size);
        if (terminate)
            list.push_back ('\0');
        if (total % 2 != 0)
            list.push_back ('\0');
    };
    for (const auto& cue : cues)
    {
        if (! cue.name.empty())
            add ("labl", cue.id, cue.name.data(), cue.name.size(), true);
        for (const auto& [kind, body] : cue.notes)
            add (kind.c_str(), cue.id, body.data(), body.size(), false);
    }
    return list.size() > 4 ? list : std::vector<char>();
}

/** The first `limit` bytes of a name, not ending inside a UTF-8 sequence. */
std::string cutName (const std::string& name, size_t limit)
{
    if (name.size() <= limit)
        return name;
    auto length = limit;
    while (length > 0 && ((unsigned char) name[length] & 0xc0) == 0x80)
        --length;
    return name.substr (0, length);
}

std::vector<char> aiffMarkChunk (const std::vector<Cue>& cues, int& namesCut)
{
    std::vector<char> chunk;
    appendBigEndian (chunk, (std::uint32_t) cues.size(), 2);
    for (const auto& cue : cues)
    {
        const auto name = cutName (cue.name, aiffLongestName);
        namesCut += name.size() < cue.name.size() ? 1 : 0;
        appendBigEndian (chunk, cue.id, 2);
        appendBigEndian (chunk, cue.frame, 4);
        chunk.push_back ((char) name.size());
        chunk.insert (chunk.end(), name.begin(), name.end());
        if (name.size() % 2 == 0) // the count byte and the text together have an even length
            chunk.push_back ('\0');
    }
    return chunk;
}

juce::String plural (size_t count, const char* one, const char* many)
{
    return juce::String ((juce::int64) count) + " " + (count == 1 ? one : many);
}

/** Writes the cue points (WAV) or markers (AIFF): the input's, then `marks` (whose ids are
    chosen here). Behind the audio, they can be written once the render is done. */
void writeCues (SoundFileWriter& writer, int outFormat, std::vector<Cue> cues, const std::vector<Cue>& marks,
                bool behindTheAudio, juce::StringArray& dropped, juce::StringArray& changed)
{
    if (cues.empty() && marks.empty())
        return;
    const bool toAiff = (outFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF;
    const auto lowest = toAiff ? 1u : 0u, highest = toAiff ? 32767u : 0xffffffffu;
    const auto add = [&] (const char* id, const std::vector<char>& bytes, const juce::String& what)
    {
        if (! writer.addChunk (id, bytes, behindTheAudio || std::strcmp (id, "LIST") == 0))
            dropped.add (what);
    };
    const auto given = cues.size();
    for (auto mark : marks)
    {
        mark.id = toAiff ? 0 : lowest; // taken or out of range: the next free id follows
        cues.push_back (std::move (mark));
    }
    if (! capacityOf (outFormat).cues)
    {
        dropped.add (plural (cues.size(), "cue marker", "cue markers"));
        return;
    }
    // AIFF's ids run out beyond its count: cut first.
    if (toAiff && cues.size() > aiffMostMarkers)
    {
        dropped.add (plural (cues.size() - aiffMostMarkers, "cue marker", "cue markers") + " beyond the "
                     + juce::String ((int) aiffMostMarkers) + " AIFF holds");
        cues.resize (aiffMostMarkers);
    }
    // The input's own points first, so that a renamed one is told apart from a new mark.
    std::vector<Cue> input (cues.begin(), cues.begin() + (std::ptrdiff_t) juce::jmin (given, cues.size()));
    const auto renumbered = makeIdsUnique (input, lowest, highest);
    std::move (input.begin(), input.end(), cues.begin());
    makeIdsUnique (cues, lowest, highest);

    if (toAiff)
    {
        size_t notes = 0;
        for (const auto& cue : cues)
            notes += cue.notes.size();
        if (notes > 0)
            dropped.add (plural (notes, "cue note (ltxt, note)", "cue notes (ltxt, note)"));
        if (renumbered > 0)
            changed.add (plural ((size_t) renumbered, "marker", "markers")
                         + " given a new id (AIFF wants each its own, from 1 to 32767)");
        int namesCut = 0;
        add ("MARK", aiffMarkChunk (cues, namesCut), "the markers");
        if (namesCut > 0)
            changed.add (plural ((size_t) namesCut, "marker name", "marker names") + " cut to AIFF's "
                         + juce::String ((int) aiffLongestName) + " bytes");
    }
    else
    {
        if (renumbered > 0)
            changed.add (plural ((size_t) renumbered, "cue point", "cue points")
                         + " that shared an id with an earlier one given ids of their own");
        add ("cue ", waveCueChunk (cues), "the cue markers");
        if (auto names = waveAssociatedData (cues); ! names.empty())
            add ("LIST", names, "the names of the cue markers");
    }
}

/** Whether the bytes are well-formed UTF-8 as FLAC and Vorbis comments require it (no overlong
    forms, surrogates or U+FFFE/U+FFFF). */
bool isStrictUtf8 (const unsigned char* s, size_t size)
{
    for (size_t i = 0; i < size;)
    {
        const auto c = s[i];
        size_t length = c < 0x80                   ? 1
                        : (c >= 0xc2 && c <= 0xdf) ? 2
                        : (c >= 0xe0 && c <= 0xef) ? 3
                        : (c >= 0xf0 && c <= 0xf4) ? 4
                                                   : 0;
        if (length == 0 || i + length > size)
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((s[i + k] & 0xc0) != 0x80)
                return false;
        if ((c == 0xe0 && s[i + 1] < 0xa0) || (c == 0xed && s[i + 1] >= 0xa0) || (c == 0xf0 && s[i + 1] < 0x90)
            || (c == 0xf4 && s[i + 1] >= 0x90) || (c == 0xef && s[i + 1] == 0xbf && s[i + 2] >= 0xbe))
            return false;
        i += length;
    }
    return true;
}

/** A tag's text as UTF-8: as it is when it is UTF-8, else read as Windows-1252 (Latin-1 with
    typographic characters in 0x80 ... 0x9F). Empty when it is neither, or holds control
    characters other than tab and line breaks: then it is no text. */
std::optional<std::string> tagAsUtf8 (const char* text, bool& converted)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    const auto size = std::strlen (text);
    if (std::any_of (bytes, bytes + size,
                     [] (unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }))
        return std::nullopt;
    converted = false;
    if (isStrictUtf8 (bytes, size))
        return std::string (text, size);

    // 0x80 ... 0x9F in Windows-1252; 0 where it has no character.
    static constexpr char16_t windows1252[32] = { 0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
                                                  0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017d, 0,
                                                  0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
                                                  0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178 };
    std::string utf8;
    for (size_t i = 0; i < size; ++i)
    {
        char32_t c = bytes[i];
        if (c >= 0x80 && c < 0xa0)
            if ((c = windows1252[c - 0x80]) == 0)
                return std::nullopt;
        if (c < 0x80)
            utf8 += (char) c;
        else if (c < 0x800)
            utf8 += { (char) (0xc0 | (c >> 6)), (char) (0x80 | (c & 0x3f)) };
        else
            utf8 += { (char) (0xe0 | (c >> 12)), (char) (0x80 | ((c >> 6) & 0x3f)), (char) (0x80 | (c & 0x3f)) };
    }
    converted = true;
    return utf8;
}
} // namespace

// Builds one history entry from the render's result. A stereo render at 48000 Hz with 24 output
// bits begins "A=PCM,F=48000,W=24,M=stereo", and the settings follow the version in the T field.
juce::String codingHistoryLine (const RenderResult& r)
{
    const auto number = [] (float value, int decimals) { return juce::String (value, decimals); };
    juce::String settings;
    if (r.presetName.isNotEmpty())
        settings << "preset \"" << r.presetName << "\" ";
    settings << "freq=" << number (r.splitHz, 0) << "Hz";
    // When the requested split was clamped, both figures appear: the one asked for and the one
    // used.
    if (r.splitWasClamped())
        settings << " (split " << number (r.splitHzUsed, 0) << "Hz)";
    settings << " threshold=" << number (r.thresholdDb, 1) << "dB range=" << number (r.rangeDb, 1)
             << "dB listen=" << (r.listen ? "on" : "off") << " bypass=" << (r.bypass ? "on" : "off");
    return "A=PCM,F=" + juce::String (juce::roundToInt (r.sampleRate)) + ",W=" + juce::String (r.outputBits)
           + ",M=" + (r.channels == 1 ? "mono" : "stereo") + ",T=hushwell-render "
           + plugins::hushwell::Processor::makeInfo().version + "; " + settings + "\r\n";
}

struct PendingCues::List
{
    std::vector<Cue> cues;
};

PendingCues::PendingCues()
    : list (std::make_unique<List>())
{
}
PendingCues::~PendingCues() = default;

juce::StringArray copyMetadata (const SoundFileReader& reader, SoundFileWriter& writer, const RenderResult& render,
                                PendingCues* pending)
{
    auto* in = asSndFile (reader.sndfileHandle());
    auto* out = asSndFile (writer.sndfileHandle());
    if (in == nullptr || out == nullptr)
        return {};

    const int outFormat = formatOf (out);
    const auto holds = capacityOf (outFormat);
    const auto* const container = containerName (outFormat);
    juce::StringArray dropped, changed;
    auto input = readInputMetadata (render.inputFile, in);
    // LIST chunks go behind the audio: libsndfile opens no WAV with about 64 KB of them in front.
    const auto add = [&] (const char* id, const std::vector<char>& bytes, const juce::String& what)
    {
        if (! writer.addChunk (id, bytes, std::strcmp (id, "LIST") == 0))
            dropped.add (what);
    };

    if (input.bext)
    {
        if (holds.bext)
            add ("bext", outputBroadcastChunk (*input.bext, codingHistoryLine (render)),
                 "the broadcast extension (bext)");
        else
            dropped.add ("the broadcast extension (bext: description, originator, time reference, coding "
                         "history)");
    }

    if (input.cart && holds.cart)
        add ("cart", *input.cart, "the cart chunk");
    else if (input.cart)
        dropped.add ("the cart chunk");
    else if (! input.read)
    {
        auto cart = std::make_unique<CartInfo>();
        std::memset (cart.get(), 0, sizeof (CartInfo));
        if (sf_command (in, SFC_GET_CART_INFO, cart.get(), sizeof (CartInfo)) == SF_TRUE)
        {
            if (holds.cart)
                sf_command (out, SFC_SET_CART_INFO, cart.get(), sizeof (CartInfo));
            else
                dropped.add ("the cart chunk");
        }
    }

    if (pending != nullptr) // written with the events, once the render has found them
        pending->list->cues = input.cues ? *input.cues : std::vector<Cue>();
    else if (input.cues)
        writeCues (writer, outFormat, *input.cues, {}, false, dropped, changed);

    // A WAV's instrument data as it was (libsndfile reads none from an RF64), else what
    // libsndfile reads, from an AIFF's INST.
    SF_INSTRUMENT instrument{};
    if (input.sampler)
    {
        if (holds.riffChunks)
            add ("smpl", *input.sampler, "the instrument data (root note, loops)");
        else
            dropped.add ("the instrument data (root note, loops)");
    }
    else if (sf_command (in, SFC_GET_INSTRUMENT, &instrument, sizeof (instrument)) == SF_TRUE)
    {
        if (holds.instrument)
            sf_command (out, SFC_SET_INSTRUMENT, &instrument, sizeof (instrument));
        else
            dropped.add ("the instrument data (root note, loops)");
    }

    for (const auto& [id, bytes] : input.xmlChunks)
        if (! holds.riffChunks || ! writer.addChunk (id.c_str(), bytes))
            dropped.add ("the " + juce::String (id) + " chunk");

    // Text tags: a WAV's LIST/INFO as it is, else what libsndfile reads. WAV and AIFF get chunks
    // of our own (libsndfile's header has no room for long ones), FLAC its comments.
    std::vector<TextTag> tags;
    if (input.text)
        tags = *input.text;
    else
        for (int type = SF_STR_FIRST; type <= SF_STR_LAST; ++type)
            if (const char* text = sf_get_string (in, type); text != nullptr && *text != '\0')
                tags.push_back ({ infoIdOf (type), type, text });

    const int outType = outFormat & SF_FORMAT_TYPEMASK;
    juce::StringArray droppedText, convertedText, notText, cutText;
    std::vector<char> info{ 'I', 'N', 'F', 'O' };
    for (const auto& tag : tags)
    {
        if (tag.type == SF_STR_SOFTWARE) // names the program that wrote the input, not this file
            continue;
        if (outType == SF_FORMAT_FLAC)
        {
            // FLAC comments are UTF-8 by definition, and libFLAC fails on anything else; WAV and
            // AIFF text has no stated encoding and keeps its bytes.
            bool converted = false;
            const auto utf8 = tagAsUtf8 (tag.text.c_str(), converted);
            if (tag.type == 0)
                droppedText.add (tagName (tag));
            else if (! utf8)
                notText.add (tagName (tag));
            else if (sf_set_string (out, tag.type, utf8->c_str()) != 0)
                droppedText.add (tagName (tag));
            else if (converted)
                convertedText.add (tagName (tag));
        }
        else if (outType == SF_FORMAT_AIFF)
        {
            const auto chunk = std::find_if (std::begin (aiffTextChunks), std::end (aiffTextChunks),
                                             [&tag] (const auto& c) { return c.second == tag.type && tag.type != 0; });
            const auto text = cutName (tag.text, aiffLongestText);
            if (chunk == std::end (aiffTextChunks)
                || ! writer.addChunk (chunk->first, std::vector<char> (text.begin(), text.end())))
                droppedText.add (tagName (tag));
            else if (text.size() < tag.text.size())
                cutText.add (tagName (tag));
        }
        else if (tag.id.empty())
            droppedText.add (tagName (tag)); // INFO has no licence
        else
        {
            info.insert (info.end(), tag.id.begin(), tag.id.end());
            appendLittleEndian32 (info, (std::uint32_t) tag.text.size() + 1);
            info.insert (info.end(), tag.text.begin(), tag.text.end());
            info.push_back ('\0');
            if (tag.text.size() % 2 == 0)
                info.push_back ('\0');
        }
    }
    if (info.size() > 4)
        add ("LIST", info, "the text tags (LIST/INFO)");
    if (! droppedText.isEmpty())
        dropped.add ((droppedText.size() == 1 ? "the text tag " : "the text tags ")
                     + droppedText.joinIntoString (", "));
    if (! notText.isEmpty())
        dropped.add ((notText.size() == 1 ? "the text tag " : "the text tags ") + notText.joinIntoString (", ")
                     + ", not text in UTF-8, Latin-1 or Windows-1252");
    if (! cutText.isEmpty())
        changed.add ((cutText.size() == 1 ? "the text tag " : "the text tags ") + cutText.joinIntoString (", ")
                     + " cut to " + juce::String ((int) aiffLongestText) + " bytes");
    if (! convertedText.isEmpty())
        changed.add ((convertedText.size() == 1 ? "the text tag " : "the text tags ")
                     + convertedText.joinIntoString (", ") + (convertedText.size() == 1 ? " was" : " were")
                     + " not UTF-8, as FLAC needs it, and was read as Latin-1 (Windows-1252)");

    juce::StringArray notes = reader.countRepairs;
    juce::String note;
    if (! dropped.isEmpty())
        note << "metadata " << container << " cannot hold was dropped: " << dropped.joinIntoString ("; ");
    if (! input.otherChunks.isEmpty())
        note << (note.isEmpty() ? "metadata dropped: " : "; also ")
             << (input.otherChunks.size() == 1 ? "the chunk " : "the chunks ")
             << input.otherChunks.joinIntoString (", ") << ", which the renderer does not know";
    if (! input.tooLarge.isEmpty())
        note << (note.isEmpty() ? "metadata dropped: " : "; also ") << input.tooLarge.joinIntoString (", ")
             << ", larger than the " << sizeText (largestCarriedChunk) << " the renderer carries of a chunk (or "
             << sizeText (mostCarriedBytes) << " of a file)";
    if (! input.damaged.isEmpty())
        note << (note.isEmpty() ? "metadata dropped: " : "; also ") << input.damaged.joinIntoString (", ");
    if (input.namesWithoutCue > 0)
        note << (note.isEmpty() ? "metadata dropped: " : "; also ")
             << plural ((size_t) input.namesWithoutCue, "cue name", "cue names") << " without a cue point";
    if (note.isNotEmpty())
        notes.add (note);
    if (! changed.isEmpty())
        notes.add ("metadata changed to fit " + juce::String (container) + ": " + changed.joinIntoString ("; "));
    return notes;
}

juce::StringArray markEvents (SoundFileWriter& writer, PendingCues& pending, const std::vector<SibilanceEvent>& events,
                              double sampleRate)
{
    auto* out = asSndFile (writer.sndfileHandle());
    if (out == nullptr)
        return {};
    const int outFormat = formatOf (out);
    const bool toAiff = (outFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF;
    std::vector<Cue> marks;
    for (const auto& event : events)
    {
        Cue mark;
        mark.frame = (std::uint32_t) juce::jlimit (0.0, 4294967295.0, std::round (event.startSeconds * sampleRate));
        mark.name = ("ess " + juce::String (event.deepestDb, 1) + " dB").toStdString();
        if (! toAiff) // a labelled text with a length: editors that know regions show the whole event
        {
            const auto length =
                (std::uint32_t) juce::jmax (0.0, std::round ((event.endSeconds - event.startSeconds) * sampleRate));
            std::vector<char> region;
            appendLittleEndian32 (region, length);
            region.insert (region.end(), { 'r', 'g', 'n', ' ', 0, 0, 0, 0, 0, 0, 0, 0 });
            mark.notes.emplace_back ("ltxt", std::move (region));
        }
        marks.push_back (std::move (mark));
    }
    juce::StringArray dropped, changed, notes;
    writeCues (writer, outFormat, std::move (pending.list->cues), marks, true, dropped, changed);
    const auto* const container = containerName (outFormat);
    if (! dropped.isEmpty())
        notes.add ("metadata " + juce::String (container)
                   + " cannot hold was dropped: " + dropped.joinIntoString ("; "));
    if (! changed.isEmpty())
        notes.add ("metadata changed to fit " + juce::String (container) + ": " + changed.joinIntoString ("; "));
    return notes;
}
} // namespace tamo::tools
