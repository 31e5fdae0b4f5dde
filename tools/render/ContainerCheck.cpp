/*
 * Walks the chunks of WAVE (RIFF, RIFX, RF64) and AIFF/AIFC files and compares the sizes and
 * counts their headers declare with the bytes that are there. Each public function works alone: it
 * reads the 12-byte head, settles format and byte order, then runs a chunk walk from byte 12. The
 * results are a sample rate, a message, or a description of what a reader should be shown instead:
 * replacement bytes, spans of the file, or four-byte patches. The file itself stays unchanged;
 * PatchedInputStream lays its patches over the bytes as they are read. The walks share no state
 * but the stream's position, which they move freely.
 */
#include "ContainerCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace tamo::tools
{
namespace
{
// Bounds the work on a file made of countless tiny chunks. A walk that reaches the limit ends as
// if no further chunk followed.
constexpr int maxChunks = 4096;
constexpr std::uint32_t unknownSize = 0xffffffffu; // streaming writers leave the size open

// A 16-byte window on a header and the byte order to decode it in. Offsets are not checked, so an
// offset plus the width read must stay within 16. A shorter read leaves the bytes behind it as
// they were.
struct Bytes
{
    unsigned char data[16] = {};
    // The default suits RIFF and RF64. For RIFX and AIFF it has to be cleared before a number is
    // decoded; ids compare as raw bytes and do not depend on it.
    bool littleEndian = true;

    std::uint16_t u16 (int at) const
    {
        return littleEndian ? (std::uint16_t) (data[at] | data[at + 1] << 8)
                            : (std::uint16_t) (data[at] << 8 | data[at + 1]);
    }
    std::uint32_t u32 (int at) const
    {
        // Widened to unsigned first: a top byte of 0x80 or more shifted by 24 would not fit a
        // signed int.
        const std::uint32_t a = data[at], b = data[at + 1], c = data[at + 2], d = data[at + 3];
        return littleEndian ? (a | b << 8 | c << 16 | d << 24) : (a << 24 | b << 16 | c << 8 | d);
    }
    std::uint64_t u64 (int at) const
    {
        // u32 already puts the bytes of each half in order, so what remains is which half comes
        // first: the low one in little-endian files, the high one otherwise.
        const std::uint64_t low = u32 (at), high = u32 (at + 4);
        return littleEndian ? (low | high << 32) : (low << 32 | high);
    }
    // Compares exactly four characters, so ids shorter than that carry their trailing space, as in
    // "fmt " and "cue ".
    bool is (int at, const char* id) const { return std::memcmp (data + at, id, 4) == 0; }
};

// True for four printable ASCII bytes. The repairs use it to tell an empty data chunk with another
// chunk behind it ("LIST") from one with audio behind it (silence, 00 00 00 00, fails the test).
bool looksLikeChunkId (const unsigned char* b)
{
    for (int i = 0; i < 4; ++i)
        if (b[i] < 0x20 || b[i] > 0x7e)
            return false;
    return true;
}

// Succeeds only when all count bytes arrive; count may be 16 at most, the size of the window.
// After a short read the window may be partly overwritten, so callers use it only on success.
bool readAt (juce::InputStream& input, std::int64_t position, Bytes& bytes, int count)
{
    return input.setPosition (position) && input.read (bytes.data, count) == count;
}

juce::String promised (std::uint64_t declared, std::uint64_t available, const char* what)
{
    return "truncated file: the header promises " + juce::String ((juce::int64) declared) + " bytes of " + what
           + ", the file holds " + juce::String ((juce::int64) available);
}

// Goes as far as the data chunk, whose size decides the result; chunks behind it are not looked
// at. An empty string means no contradiction was found, which includes headers that cannot be read
// or leave the size open.
juce::String checkWave (juce::InputStream& input, bool littleEndian, std::int64_t fileLength)
{
    Bytes chunk;
    chunk.littleEndian = littleEndian;
    std::uint64_t ds64DataSize = 0;
    bool haveDs64 = false;
    std::int64_t position = 12;

    // The condition guarantees a whole 8-byte chunk header (id and size) before the end of the
    // file.
    for (int count = 0; count < maxChunks && position + 8 <= fileLength; ++count)
    {
        if (! readAt (input, position, chunk, 8))
            return {};
        const std::uint32_t size = chunk.u32 (4);

        if (chunk.is (0, "ds64") && size >= 16)
        {
            Bytes ds64;
            ds64.littleEndian = littleEndian;
            if (readAt (input, position + 8, ds64, 16))
            {
                // The ds64 payload starts with the 64-bit RIFF size; the 64-bit size of the audio
                // follows at byte 8.
                ds64DataSize = ds64.u64 (8);
                haveDs64 = true;
            }
        }
        else if (chunk.is (0, "fmt ") && size >= 16)
        {
            // Integer and float samples fill whole bytes: a block of another size leaves it open
            // how many frames the data holds (libsndfile goes by the bits, other readers by the block).
            Bytes format;
            format.littleEndian = littleEndian;
            if (readAt (input, position + 8, format, 16))
            {
                const auto tag = format.u16 (0), channels = format.u16 (2), block = format.u16 (12),
                           bits = format.u16 (14);
                // Bits are rounded up to whole bytes: 2 channels of 20 bits give 2 * ((20 + 7) /
                // 8) = 6 bytes per block.
                const auto expected = (std::uint32_t) channels * (((std::uint32_t) bits + 7) / 8);
                // Tag 1 is integer PCM, 3 is float and 0xfffe is the extensible form. Other tags
                // are mostly compressed formats, whose blocks do not follow from channels and
                // bits, so they are not compared.
                if ((tag == 1 || tag == 3 || tag == 0xfffe) && block != 0 && channels != 0 && bits != 0
                    && block != expected)
                    return "its header contradicts itself: blocks of " + juce::String (block) + " bytes for "
                           + juce::String (channels) + (channels == 1 ? " channel" : " channels") + " of "
                           + juce::String (bits) + "-bit samples";
            }
        }
        else if (chunk.is (0, "data"))
        {
            std::uint64_t declared = size;
            // An open size is a promise only if a ds64 came earlier and holds the real one.
            // Without it this is a stream, and there is nothing to compare.
            if (size == unknownSize)
            {
                if (! haveDs64)
                    return {};
                declared = ds64DataSize;
            }
            // Cannot go negative, since the loop condition holds position + 8 within the file.
            // With the data chunk at 36 in a file of 544 bytes, 500 are available, so a declared
            // 1000 is reported.
            const auto available = (std::uint64_t) (fileLength - (position + 8));
            return declared > available ? promised (declared, available, "audio data") : juce::String();
        }
        // Chunks start at even offsets, and the pad byte is not counted in the size: a size of 5
        // advances by 8 + 5 + 1 = 14. The sum is made in 64 bits, so a size near 4 GiB does not
        // wrap.
        position += 8 + (std::int64_t) size + (size & 1);
    }
    return {};
}

/** What an AIFF's common chunk (at position, of the given size) tells the checks: its frame count
    and bytes per frame, and the AIFF-C compression id when the chunk holds one. Which ids count as
    plain samples is each caller's to say. */
struct AiffCommon
{
    // Stays false when the start of the chunk cannot be read; frames and bytesPerFrame are then 0
    // and mean nothing.
    bool read = false;
    std::uint32_t frames = 0;
    std::uint64_t bytesPerFrame = 0;
    bool hasCompression = false;
    Bytes compression;

    bool compressionIsOneOf (std::initializer_list<const char*> ids) const
    {
        for (const char* id : ids)
            if (compression.is (0, id))
                return true;
        return false;
    }
};

// Payload layout: channels at 0, frames at 2, bits at 6, sample rate at 8 to 17 and, in AIFF-C,
// the compression id at 18. The caller has to have checked that the chunk holds at least 18 bytes.
AiffCommon readAiffCommon (juce::InputStream& input, std::int64_t position, std::uint32_t size, bool isAifc)
{
    AiffCommon common;
    Bytes comm;
    comm.littleEndian = false;
    if (readAt (input, position + 8, comm, 8))
    {
        common.read = true;
        common.frames = comm.u32 (2);
        // Sample sizes round up to whole bytes: 2 channels of 24 bits give 6 bytes per frame.
        common.bytesPerFrame = (std::uint64_t) comm.u16 (0) * (((std::uint64_t) comm.u16 (6) + 7) / 8);
    }
    // 22 is the 18 fixed bytes plus the 4 of the id. A plain AIFF has no id, so its flag stays
    // false.
    common.hasCompression = isAifc && size >= 22 && readAt (input, position + 8 + 18, common.compression, 4);
    return common;
}

// Tests two promises: the size of the sound chunk against the file, then the frame count against
// the sound bytes. COMM and SSND may come in either order, so the second test waits until the walk
// is over.
juce::String checkAiff (juce::InputStream& input, bool isAifc, std::int64_t fileLength)
{
    Bytes chunk;
    chunk.littleEndian = false;
    std::uint64_t frames = 0, bytesPerFrame = 0;
    // AIFF samples are plain by definition; an AIFC has to name a known compression id before its
    // frames are counted.
    bool haveComm = false, plainSamples = ! isAifc;
    std::int64_t soundStart = -1, soundEnd = -1;
    std::int64_t position = 12;

    for (int count = 0; count < maxChunks && position + 8 <= fileLength; ++count)
    {
        if (! readAt (input, position, chunk, 8))
            return {};
        const std::uint32_t size = chunk.u32 (4);

        if (chunk.is (0, "COMM") && size >= 18)
        {
            const auto common = readAiffCommon (input, position, size, isAifc);
            if (common.read)
            {
                haveComm = true;
                frames = common.frames;
                bytesPerFrame = common.bytesPerFrame;
            }
            // Integer samples only: the frame count is checked against whole bytes of them.
            if (common.hasCompression)
                plainSamples = common.compressionIsOneOf ({ "NONE", "twos", "sowt" });
        }
        else if (chunk.is (0, "SSND") && size >= 8)
        {
            Bytes offset;
            offset.littleEndian = false;
            if (! readAt (input, position + 8, offset, 4))
                return {};
            // The SSND payload opens with an offset and a block size, 4 bytes each, and the
            // samples start offset bytes behind them: 8 for the chunk header, 8 for these fields,
            // then the offset.
            soundStart = position + 16 + offset.u32 (0);
            soundEnd = position + 8 + (std::int64_t) size;
            // Equality is allowed: a chunk of size 8 with offset 0 starts and ends at the same
            // byte and simply holds no samples.
            if (soundStart > soundEnd)
                return "broken header: the sound data is said to start " + juce::String (offset.u32 (0))
                       + " bytes into a chunk of " + juce::String (size);
            // A file can end even before the first sample; jmax then reports 0 bytes held instead
            // of a negative number.
            if (soundEnd > fileLength)
                return promised ((std::uint64_t) (soundEnd - soundStart),
                                 (std::uint64_t) juce::jmax ((std::int64_t) 0, fileLength - soundStart), "audio data");
        }
        position += 8 + (std::int64_t) size + (size & 1);
    }

    // The frame count of the common chunk is a promise too.
    if (haveComm && plainSamples && soundStart >= 0 && soundEnd >= soundStart)
    {
        const auto available = (std::uint64_t) (soundEnd - soundStart);
        // The product cannot overflow: 32 bits of frames times at most 65535 * 8192 bytes stays
        // below 2^61. For example 1000 frames of 4 bytes need 4000; with 3000 there, the message
        // says 750 frames.
        if (frames * bytesPerFrame > available)
            return "truncated file: the header promises " + juce::String ((juce::int64) frames)
                   + " sample frames, the file holds "
                   + juce::String ((juce::int64) (bytesPerFrame > 0 ? available / bytesPerFrame : 0));
    }
    return {};
}
/** The payload of the first chunk with the given id, read into `bytes` (up to 16 bytes); its
    position, or -1. */
std::int64_t readChunk (juce::InputStream& input, bool littleEndian, const char* id, Bytes& bytes, int count)
{
    const std::int64_t fileLength = input.getTotalLength();
    Bytes chunk;
    chunk.littleEndian = littleEndian;
    std::int64_t position = 12;
    for (int n = 0; n < maxChunks && position + 8 <= fileLength; ++n)
    {
        if (! readAt (input, position, chunk, 8))
            return -1;
        const std::uint32_t size = chunk.u32 (4);
        // The first match decides: if it is too short or unreadable the result is -1, with no
        // search for a second one. The position returned is that of the chunk header, so the
        // payload starts 8 bytes later.
        if (chunk.is (0, id))
            return size >= (std::uint32_t) count && readAt (input, position + 8, bytes, count) ? position : -1;
        position += 8 + (std::int64_t) size + (size & 1);
    }
    return -1;
}

/** An 80-bit IEEE extended number, as AIFF stores its sample rate. */
double fromExtended (const unsigned char* b)
{
    // The top bit of the first byte is the sign, and the other 15 bits are the exponent.
    const int exponent = (b[0] & 0x7f) << 8 | b[1];
    std::uint64_t mantissa = 0;
    for (int i = 2; i < 10; ++i)
        mantissa = mantissa << 8 | b[i];
    // The exponent is biased by 16383, and the 64-bit mantissa has its integer bit on top, hence
    // the further 63. For 40 0E AC 44 and zeros the exponent is 16398, so 0xAC44 * 2^48 is scaled
    // by 2^-48 and gives 44100.
    const double magnitude = mantissa == 0 ? 0.0 : std::ldexp ((double) mantissa, exponent - 16383 - 63);
    return (b[0] & 0x80) != 0 ? -magnitude : magnitude;
}
} // namespace

// Returns -1.0 when the container is unknown or its header cannot be read. The rate is passed on
// as declared, without a check of its range, so 0 is possible too.
double findDeclaredSampleRate (juce::InputStream& input)
{
    Bytes head;
    if (input.getTotalLength() < 12 || ! readAt (input, 0, head, 12))
        return -1.0;

    Bytes format;
    if ((head.is (0, "RIFF") || head.is (0, "RF64") || head.is (0, "RIFX")) && head.is (8, "WAVE"))
    {
        format.littleEndian = ! head.is (0, "RIFX");
        // The rate sits at bytes 4 to 7 of the payload, so the first 8 are enough.
        return readChunk (input, format.littleEndian, "fmt ", format, 8) >= 0 ? (double) format.u32 (4) : -1.0;
    }
    if (head.is (0, "FORM") && (head.is (8, "AIFF") || head.is (8, "AIFC")))
    {
        // The common chunk: channels (2 bytes), frames (4), bits (2), then the rate (10).
        const auto comm = readChunk (input, false, "COMM", format, 8);
        // A second read, because the rate ends at byte 18 of the payload and would not fit the
        // 16-byte window together with the fields before it.
        return comm >= 0 && readAt (input, comm + 8 + 8, format, 10) ? fromExtended (format.data) : -1.0;
    }
    return -1.0;
}

// An empty string means no complaint. Unknown containers and files too short for a head get it as
// well, since nothing here can judge them.
juce::String findTruncation (juce::InputStream& input)
{
    const std::int64_t fileLength = input.getTotalLength();
    Bytes head;
    if (fileLength < 12 || ! readAt (input, 0, head, 12))
        return {};

    // RF64 is little-endian like RIFF; RIFX is the big-endian form.
    if ((head.is (0, "RIFF") || head.is (0, "RF64") || head.is (0, "RIFX")) && head.is (8, "WAVE"))
        return checkWave (input, ! head.is (0, "RIFX"), fileLength);
    if (head.is (0, "FORM") && (head.is (8, "AIFF") || head.is (8, "AIFC")))
        return checkAiff (input, head.is (8, "AIFC"), fileLength);
    return {};
}

// Looks for cue and MARK chunks that declare more entries than they have room for, and offers the
// number they do hold. Counts that are too low are left alone. The walk continues past the audio,
// as these chunks may follow it.
std::vector<CountRepair> findCountRepairs (juce::InputStream& input)
{
    std::vector<CountRepair> repairs;
    const std::int64_t fileLength = input.getTotalLength();
    Bytes head;
    if (fileLength < 12 || ! readAt (input, 0, head, 12))
        return repairs;
    const bool wave = (head.is (0, "RIFF") || head.is (0, "RF64") || head.is (0, "RIFX")) && head.is (8, "WAVE");
    const bool aiff = head.is (0, "FORM") && (head.is (8, "AIFF") || head.is (8, "AIFC"));
    if (! wave && ! aiff)
        return repairs;
    const bool littleEndian = wave && ! head.is (0, "RIFX");

    // Writes a value in the file's own byte order and the width of the field: 3 in two bytes
    // becomes 00 03 in an AIFF.
    const auto encode = [littleEndian] (std::uint32_t value, int bytes)
    {
        std::vector<char> out ((size_t) bytes);
        for (int i = 0; i < bytes; ++i)
            out[(size_t) (littleEndian ? i : bytes - 1 - i)] = (char) ((value >> (8 * i)) & 0xff);
        return out;
    };

    Bytes chunk;
    chunk.littleEndian = littleEndian;
    std::int64_t position = 12;
    std::uint64_t ds64DataSize = 0;
    for (int n = 0; n < maxChunks && position + 8 <= fileLength; ++n)
    {
        if (! readAt (input, position, chunk, 8))
            break;
        const std::uint32_t size = chunk.u32 (4);
        // Kept apart from size because an RF64 data chunk has its length in ds64, and the walk
        // needs that one to land on the chunk behind the audio.
        std::uint64_t skip = size;
        if (wave && chunk.is (0, "ds64") && size >= 16)
        {
            Bytes ds64;
            ds64.littleEndian = littleEndian;
            if (readAt (input, position + 8, ds64, 16))
                ds64DataSize = ds64.u64 (8);
        }
        if (chunk.is (0, "data") && size == unknownSize)
        {
            if (ds64DataSize == 0)
                break; // a stream: nothing known lies behind the audio
            skip = ds64DataSize;
        }
        // What the chunk really has, cut at the end of the file. It is never more than size, so it
        // fits 32 bits.
        const auto available = (std::uint32_t) juce::jmin ((std::int64_t) size, fileLength - position - 8);
        if (wave && chunk.is (0, "cue ") && available >= 4)
        {
            Bytes count;
            count.littleEndian = littleEndian;
            // A cue chunk is a 4-byte count and 24 bytes per point: 100 bytes hold (100 - 4) / 24
            // = 4 whole points. The test for 4 bytes above keeps the subtraction from wrapping.
            const std::uint32_t holds = (available - 4) / 24;
            if (readAt (input, position + 8, count, 4) && count.u32 (0) > holds)
                repairs.push_back ({ position + 8, encode (holds, 4),
                                     "the cue chunk promises " + juce::String (count.u32 (0)) + " cue points and holds "
                                         + juce::String (holds) + ": read as " + juce::String (holds) });
        }
        else if (aiff && chunk.is (0, "MARK") && available >= 2 && available <= 4u * 1024 * 1024)
        {
            // Each marker: id (2 bytes), position (4), then a Pascal string padded to an even length.
            std::vector<unsigned char> body (available);
            // The 4 MiB limit in the condition above bounds this allocation, whatever size the
            // header declares, and lets the length fit an int.
            if (input.setPosition (position + 8) && input.read (body.data(), (int) available) == (int) available)
            {
                const std::uint32_t promised = (std::uint32_t) (body[0] << 8 | body[1]);
                std::uint32_t holds = 0;
                // A marker takes at least 7 bytes: id, position and the length byte of its name.
                // Counting stops at the declared number, so surplus bytes never raise the count.
                for (size_t at = 2; holds < promised && at + 7 <= body.size(); ++holds)
                {
                    const size_t text = (size_t) body[at + 6] + 1;
                    if (at + 6 + text > body.size())
                        break;
                    // text includes the length byte: "abc" gives 4 and no pad, "ab" gives 3 and
                    // one pad byte, so both markers take 10 bytes. A pad byte missing after the
                    // last marker does no harm, as the marker is already counted.
                    at += 6 + text + (text & 1);
                }
                if (promised > holds)
                    repairs.push_back ({ position + 8, encode (holds, 2),
                                         "the MARK chunk promises " + juce::String (promised) + " markers and holds "
                                             + juce::String (holds) + ": read as " + juce::String (holds) });
            }
        }
        position += 8 + (std::int64_t) skip + (std::int64_t) (skip & 1);
    }
    return repairs;
}

namespace
{
// Keeps the head, the first ds64, the first fmt and the data chunk, and drops everything between
// and behind them. The view is empty unless ds64 and fmt both come before the data.
std::vector<FileSpan> rf64View (juce::InputStream& input, std::int64_t fileLength)
{
    std::vector<FileSpan> view{ { 0, 12 } };
    bool haveDs64 = false, haveFmt = false;
    std::uint64_t ds64DataSize = 0;
    Bytes chunk;
    for (std::int64_t position = 12, n = 0; n < maxChunks && position + 8 <= fileLength; ++n)
    {
        if (! readAt (input, position, chunk, 8))
            break;
        std::uint64_t size = chunk.u32 (4);
        if (chunk.is (0, "ds64") && size >= 16 && ! haveDs64)
        {
            Bytes ds64;
            if (readAt (input, position + 8, ds64, 16))
                ds64DataSize = ds64.u64 (8);
            haveDs64 = true;
            // The length needs no cut here: a chunk that runs past the end of the file ends the
            // walk, and the view is then dropped.
            view.push_back ({ position, 8 + (std::int64_t) size });
        }
        else if (chunk.is (0, "fmt ") && ! haveFmt)
        {
            haveFmt = true;
            view.push_back ({ position, 8 + (std::int64_t) size });
        }
        else if (chunk.is (0, "data"))
        {
            if (size == unknownSize)
                size = ds64DataSize;
            // The span includes the 8 bytes of the chunk header and stops at the end of the file,
            // even if the declared size goes further.
            const auto length = juce::jmin ((std::int64_t) (8 + size), fileLength - position);
            view.push_back ({ position, length });
            return haveDs64 && haveFmt ? view : std::vector<FileSpan>();
        }
        position += 8 + (std::int64_t) size + (std::int64_t) (size & 1);
    }
    return {};
}

/** The file without the chunks of the given ids (and their pad bytes); empty when it has none.
    Sizes in the header are left as they are: libsndfile reads on to the end of what it is shown. */
std::vector<FileSpan> viewWithout (juce::InputStream& input, std::int64_t fileLength, bool littleEndian,
                                   std::initializer_list<const char*> ids)
{
    std::vector<FileSpan> view{ { 0, 12 } };
    bool leftOut = false;
    Bytes chunk;
    chunk.littleEndian = littleEndian;
    std::int64_t position = 12;
    for (int n = 0; n < maxChunks && position + 8 <= fileLength; ++n)
    {
        if (! readAt (input, position, chunk, 8))
            break;
        const std::uint32_t size = chunk.u32 (4);
        if ((chunk.is (0, "data") || chunk.is (0, "SSND")) && (size == 0 || size == unknownSize))
            break; // audio to the end of the file
        // Takes the pad byte along, so a chunk that is left out leaves no stray byte that would
        // shift the next header.
        const auto end = juce::jmin (fileLength, position + 8 + (std::int64_t) size + (size & 1));
        // Neighbouring chunks that stay are merged into one span. With fmt at 12 to 36, LIST at 36
        // to 62 and data from 62 on, the view is { 0, 36 } and one span from 62 to the end.
        if (std::any_of (ids.begin(), ids.end(), [&chunk] (const char* id) { return chunk.is (0, id); }))
            leftOut = true;
        else if (view.back().start + view.back().length == position)
            view.back().length = end - view.back().start;
        else
            view.push_back ({ position, end - position });
        position = end;
    }
    if (position < fileLength) // what follows the chunks as it is
    {
        if (view.back().start + view.back().length == position)
            view.back().length = fileLength - view.back().start;
        else
            view.push_back ({ position, fileLength - position });
    }
    return leftOut ? view : std::vector<FileSpan>();
}
} // namespace

// An empty result means there is no special view of the file. RF64 is cut down to the chunks
// needed for the audio, while RIFF and AIFF lose only the listed text chunks; RIFX gets no view.
std::vector<FileSpan> libsndfileView (juce::InputStream& input)
{
    const std::int64_t fileLength = input.getTotalLength();
    Bytes head;
    if (fileLength < 12 || ! readAt (input, 0, head, 12))
        return {};
    if (head.is (0, "RF64") && head.is (8, "WAVE"))
        return rf64View (input, fileLength);
    if (head.is (0, "RIFF") && head.is (8, "WAVE"))
        return viewWithout (input, fileLength, true, { "LIST" });
    if (head.is (0, "FORM") && (head.is (8, "AIFF") || head.is (8, "AIFC")))
        return viewWithout (input, fileLength, false, { "NAME", "AUTH", "(c) ", "ANNO", "COMT" });
    return {};
}

int PatchedInputStream::read (void* destination, int maxBytes)
{
    // Taken before the read, which moves the source; patch positions are absolute and have to be
    // related to where this block starts.
    const auto start = source.getPosition();
    const int got = source.read (destination, maxBytes);
    auto* bytes = static_cast<unsigned char*> (destination);
    // Tested byte by byte because a patch may straddle two reads: for a patch at 40 and a read
    // from 42, its last two bytes land at 0 and 1. Nothing is written beyond the bytes the source
    // delivered.
    for (const auto& patch : patches)
        for (int i = 0; i < 4; ++i)
            if (const auto at = patch.position + i - start; at >= 0 && at < got)
                bytes[at] = patch.bytes[i];
    return got;
}

namespace
{
/** The sizes writers that cannot seek back put in a stream's header: all ones, or just under 2 GiB
    (0x7f000000 or 0x7ffff000, less a header or a frame). Any other size beyond the file's end is a
    promise the file broke. */
bool isStreamPlaceholder (std::uint32_t size)
{
    // Within 64 bytes either way, so 0x7ffff000 less a 36-byte header still counts. size + 64
    // wraps only for sizes the first comparison has already refused.
    const auto near = [size] (std::uint32_t mark) { return size <= mark + 64 && size + 64 >= mark; };
    return size == 0xffffffffu || near (0x7f000000u) || near (0x7ffff000u);
}

// Replaces one 32-bit field in the byte order of the container; a 64-bit field takes two of these.
HeaderPatch patch32 (std::int64_t position, std::uint32_t value, bool littleEndian)
{
    HeaderPatch patch;
    patch.position = position;
    for (int i = 0; i < 4; ++i)
        patch.bytes[littleEndian ? i : 3 - i] = (unsigned char) (value >> (8 * i));
    return patch;
}

const char* const unfinishedNote = "the header gives no length for the audio (a recording that was not finished?): "
                                   "rendered all the audio that follows it";

// Adds patches only when the data chunk has size 0 with audio behind it, or a stream placeholder.
// In other cases the repair stays as it came.
void repairWave (juce::InputStream& input, bool littleEndian, std::int64_t fileLength, HeaderRepair& repair)
{
    Bytes chunk;
    chunk.littleEndian = littleEndian;
    std::int64_t position = 12;
    for (int count = 0; count < maxChunks && position + 8 <= fileLength; ++count)
    {
        // The 4 bytes behind the chunk header are wanted for the id test below. Close to the end
        // of the file they may not exist, and the header alone has to do.
        if (! readAt (input, position, chunk, 12) && ! readAt (input, position, chunk, 8))
            return;
        const std::uint32_t size = chunk.u32 (4);

        if (chunk.is (0, "data"))
        {
            const auto available = (std::uint64_t) (fileLength - (position + 8));
            // Size 0 is also right for a chunk that is truly empty, so a printable id directly
            // behind it means another chunk follows and there is no audio to recover.
            const bool unfinished =
                size == 0 && available > 0 && ! (available >= 4 && looksLikeChunkId (chunk.data + 8));
            // A placeholder value that the file really can fill is taken as a true size.
            const bool placeholder = size > available && isStreamPlaceholder (size);
            // Both sizes patched below are 32-bit fields, and fileLength - 8 equals position +
            // available, which is the sum this limit is about.
            if ((! unfinished && ! placeholder) || available > 0xfffffff0u - (std::uint64_t) position)
                return;
            repair.patches.push_back (patch32 (position + 4, (std::uint32_t) available, littleEndian));
            // The RIFF size counts what follows its own 8 bytes. A file of 1044 bytes with its
            // data chunk at 36 gets 1000 for the audio and 1036 here.
            repair.patches.push_back (patch32 (4, (std::uint32_t) (fileLength - 8), littleEndian));
            if (unfinished)
                repair.notes.add (unfinishedNote);
            return;
        }
        position += 8 + (std::int64_t) size + (size & 1);
    }
}

/** An RF64 that was not finished: its ds64 gives the audio a length of 0 (with the data chunk's own
    size at 0xffffffff, as RF64 writes it), or the data chunk's own size is 0 with audio behind it
    (as in an unfinished RIFF). The length becomes what follows the data chunk, in ds64. */
void repairRf64 (juce::InputStream& input, std::int64_t fileLength, HeaderRepair& repair)
{
    Bytes chunk;
    std::int64_t ds64At = -1;
    // Starts at a value other than 0, so that a length of 0 can only come from a ds64 that was
    // read.
    std::uint64_t dataSize = 1;
    std::int64_t position = 12;
    for (int count = 0; count < maxChunks && position + 8 <= fileLength; ++count)
    {
        if (! readAt (input, position, chunk, 12) && ! readAt (input, position, chunk, 8))
            return;
        const std::uint32_t size = chunk.u32 (4);
        if (chunk.is (0, "ds64") && size >= 16 && ds64At < 0)
        {
            Bytes ds64;
            if (! readAt (input, position + 8, ds64, 16))
                return;
            ds64At = position + 8;
            dataSize = ds64.u64 (8);
        }
        else if (chunk.is (0, "data"))
        {
            const auto available = (std::uint64_t) (fileLength - (position + 8));
            const bool openInDs64 = size == unknownSize && dataSize == 0;
            const bool openHere = size == 0 && ! (available >= 4 && looksLikeChunkId (chunk.data + 8));
            if (ds64At < 0 || available == 0 || ! (openInDs64 || openHere))
                return;
            // Readers turn to ds64 only when the data chunk says 0xffffffff, so this patch is
            // needed even if ds64 is right, and has to come before the return below. With 900 in
            // ds64 and 1000 bytes available it is the only patch.
            if (openHere)
                repair.patches.push_back (patch32 (position + 4, unknownSize, true));
            if (openHere && dataSize > 0 && dataSize <= available)
                return; // ds64 has the length

            const auto riffSize = (std::uint64_t) (fileLength - 8);
            // Each 64-bit field of ds64 is written as two halves, low one first: the RIFF size at
            // 0 and 4, the audio length at 8 and 12.
            repair.patches.push_back (patch32 (ds64At, (std::uint32_t) riffSize, true));
            repair.patches.push_back (patch32 (ds64At + 4, (std::uint32_t) (riffSize >> 32), true));
            repair.patches.push_back (patch32 (ds64At + 8, (std::uint32_t) available, true));
            repair.patches.push_back (patch32 (ds64At + 12, (std::uint32_t) (available >> 32), true));
            repair.notes.add (unfinishedNote);
            return;
        }
        position += 8 + (std::int64_t) size + (size & 1);
    }
}

// Like the WAVE repair, but the frame count in COMM has to follow the new sound size. The walk
// ends at SSND, so the count is patched only if COMM came before it.
void repairAiff (juce::InputStream& input, bool isAifc, std::int64_t fileLength, HeaderRepair& repair)
{
    Bytes chunk;
    chunk.littleEndian = false;
    std::int64_t position = 12, commPosition = -1;
    std::uint64_t bytesPerFrame = 0;
    bool plainSamples = ! isAifc;
    for (int count = 0; count < maxChunks && position + 8 <= fileLength; ++count)
    {
        if (! readAt (input, position, chunk, 8))
            return;
        const std::uint32_t size = chunk.u32 (4);

        if (chunk.is (0, "COMM") && size >= 18)
        {
            const auto common = readAiffCommon (input, position, size, isAifc);
            if (common.read)
            {
                commPosition = position;
                bytesPerFrame = common.bytesPerFrame;
            }
            // Float samples too: their frame count follows from the bytes as well.
            if (common.hasCompression)
                plainSamples =
                    plainSamples
                    || common.compressionIsOneOf ({ "NONE", "twos", "sowt", "fl32", "FL32", "fl64", "FL64" });
        }
        else if (chunk.is (0, "SSND"))
        {
            const auto available = (std::uint64_t) (fileLength - (position + 8));
            // No id test is needed here: an SSND size counts at least its 8 bytes of offset and
            // block size, so 0 cannot mean an empty chunk.
            const bool unfinished = size == 0 && available > 8;
            const bool placeholder = size > available && isStreamPlaceholder (size);
            if ((! unfinished && ! placeholder) || available > 0xfffffff0u - (std::uint64_t) position)
                return;
            Bytes offset;
            offset.littleEndian = false;
            if (! readAt (input, position + 8, offset, 4) || offset.u32 (0) > available - 8)
                return;
            repair.patches.push_back (patch32 (position + 4, (std::uint32_t) available, false));
            repair.patches.push_back (patch32 (4, (std::uint32_t) (fileLength - 8), false));
            // The frame count is at byte 2 of the COMM payload, hence 10 from the chunk header. A
            // partial last frame is dropped: 4010 bytes with offset 0 and 4 bytes per frame give
            // 4002 / 4 = 1000. Compressed samples have no such fixed frame size, so their count
            // stays.
            if (commPosition >= 0 && plainSamples && bytesPerFrame > 0)
                repair.patches.push_back (patch32 (
                    commPosition + 10, (std::uint32_t) ((available - 8 - offset.u32 (0)) / bytesPerFrame), false));
            if (unfinished)
                repair.notes.add (unfinishedNote);
            return;
        }
        position += 8 + (std::int64_t) size + (size & 1);
    }
}
} // namespace

// Returns no patches when the header needs none or the container is unknown. RF64 has a repair of
// its own because its lengths are in ds64. The patches have the form PatchedInputStream::read lays
// over the source.
HeaderRepair findHeaderRepair (juce::InputStream& input)
{
    HeaderRepair repair;
    const std::int64_t fileLength = input.getTotalLength();
    Bytes head;
    if (fileLength < 12 || ! readAt (input, 0, head, 12))
        return repair;
    if (head.is (0, "RF64") && head.is (8, "WAVE"))
        repairRf64 (input, fileLength, repair);
    else if ((head.is (0, "RIFF") || head.is (0, "RIFX")) && head.is (8, "WAVE"))
        repairWave (input, ! head.is (0, "RIFX"), fileLength, repair);
    else if (head.is (0, "FORM") && (head.is (8, "AIFF") || head.is (8, "AIFC")))
        repairAiff (input, head.is (8, "AIFC"), fileLength, repair);
    return repair;
}
} // namespace tamo::tools
