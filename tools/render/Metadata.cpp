/*
 * Carries descriptive data from an input sound file to its rendered output and reports what was
 * lost. copyMetadata() queries libsndfile for the broadcast, cart, cue, instrument and text data,
 * while readWaveExtras() walks the input's chunks itself for what the library passes over. A
 * Capacity chosen from the output's format decides whether an item is set on the writer or added
 * to a list of dropped things. That list ends up as one note. Both sound files must already be
 * open, and the output must not have audio yet, since libsndfile wants header data set first.
 */
#include "Metadata.h"

#include "SoundFile.h"

#include "plugins/Hushwell/Processor.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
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

/** What libsndfile writes into each of our output containers. */
struct Capacity
{
    // All false by default, so a container that capacityOf() does not list holds nothing and
    // whatever the input has is reported as dropped.
    bool bext = false, cart = false, cues = false, instrument = false;
    bool riffChunks = false;  // chunks of our own: cue names (LIST/adtl), iXML, axml
    std::vector<int> strings; // SF_STR_* it keeps
};

// The mask strips sample encoding and byte order from the format, so a 16-bit and a 24-bit WAV get
// the same answer.
Capacity capacityOf (int format)
{
    Capacity holds;
    switch (format & SF_FORMAT_TYPEMASK)
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
            holds.bext = holds.cart = holds.cues = holds.instrument = holds.riffChunks = true;
            // LIST/INFO has no licence field.
            holds.strings = { SF_STR_TITLE, SF_STR_COPYRIGHT, SF_STR_SOFTWARE,    SF_STR_ARTIST, SF_STR_COMMENT,
                              SF_STR_DATE,  SF_STR_ALBUM,     SF_STR_TRACKNUMBER, SF_STR_GENRE };
            break;
        case SF_FORMAT_AIFF:
            holds.cues = holds.instrument = true; // markers with their names; INST
            // A date, album, licence, track number or genre is not in this list, so copyMetadata()
            // names it as dropped for an AIFF output.
            holds.strings = { SF_STR_TITLE, SF_STR_COPYRIGHT, SF_STR_SOFTWARE, SF_STR_ARTIST, SF_STR_COMMENT };
            break;
        case SF_FORMAT_FLAC:
            holds.strings = { SF_STR_TITLE, SF_STR_COPYRIGHT, SF_STR_SOFTWARE, SF_STR_ARTIST,      SF_STR_COMMENT,
                              SF_STR_DATE,  SF_STR_ALBUM,     SF_STR_LICENSE,  SF_STR_TRACKNUMBER, SF_STR_GENRE };
            break;
        default: break;
    }
    return holds;
}

// WAV and WAVEX both take the default branch; the name is used only in the note to the user.
const char* containerName (int format)
{
    switch (format & SF_FORMAT_TYPEMASK)
    {
        case SF_FORMAT_AIFF: return "AIFF";
        case SF_FORMAT_FLAC: return "FLAC";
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

// Asks the open handle for its format. The zeroed info makes the result 0, which capacityOf()
// treats as an unknown container, if the command fills nothing in.
int formatOf (SNDFILE* file)
{
    SF_INFO info{};
    sf_command (file, SFC_GET_CURRENT_SF_INFO, &info, sizeof (info));
    return info.format;
}

/** The bext history with our line appended; false when there is no room left for it. */
bool appendCodingHistory (BroadcastInfo& bext, const juce::String& line)
{
    // The stored size may exceed the buffer or count bytes after the terminator, so it is clamped
    // first and then cut at the first zero: a size of 200 over 90 characters of text becomes 90.
    auto size = (size_t) juce::jmin ((int) bext.coding_history_size, maxCodingHistory);
    size = strnlen (bext.coding_history, size);
    std::string history (bext.coding_history, size);
    // Each entry needs a line of its own, so a history that does not end in a line break gets one
    // before the new line.
    if (! history.empty() && history.back() != '\n')
        history += "\r\n";
    history += line.toStdString();
    // One byte is kept for the terminator: 15 * 1024 is 15360, so 15359 characters still fit.
    // Nothing in bext has been changed up to here, which is why a refusal leaves the old history
    // whole.
    if (history.size() > (size_t) maxCodingHistory - 1)
        return false;
    std::memcpy (bext.coding_history, history.data(), history.size());
    bext.coding_history[history.size()] = '\0';
    bext.coding_history_size = (uint32_t) history.size();
    return true;
}

/** What libsndfile does not read from a WAV: the names of its cue points (LIST/adtl "labl"
    chunks) and the XML chunks other tools keep their data in. */
struct WaveExtras
{
    // If two labels name the same cue id, the later one wins.
    std::map<int32_t, std::string> cueLabels;                         // cue id -> name
    std::vector<std::pair<std::string, std::vector<char>>> xmlChunks; // id, bytes
    juce::StringArray otherChunks; // what neither libsndfile nor this file carries over
};

// Chunks that are the audio's own description, padding, or carried over by libsndfile or above.
constexpr const char* understoodChunks[] = { "fmt ", "data", "fact", "PEAK", "bext", "cart", "cue ", "smpl", "inst",
                                             "ds64", "JUNK", "junk", "PAD ", "FLLR", "filr", "iXML", "axml", "_PMX" };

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

constexpr const char* carriedXmlChunks[] = { "iXML", "axml", "_PMX" };
// Caps the memory that a size field read from the file can make readWaveExtras() allocate.
constexpr std::uint32_t largestCarriedChunk = 4 * 1024 * 1024;

// Goes through unsigned char because a plain char may be signed, and a byte of 0x80 or more would
// then spread its sign over the upper bits. The bytes 10 27 00 00 give 0x2710, or 10000.
std::uint32_t littleEndian32 (const char* b)
{
    const auto* u = reinterpret_cast<const unsigned char*> (b);
    return (std::uint32_t) u[0] | (std::uint32_t) u[1] << 8 | (std::uint32_t) u[2] << 16 | (std::uint32_t) u[3] << 24;
}

void appendLittleEndian32 (std::vector<char>& bytes, std::uint32_t value)
{
    // Lowest byte first, the reverse of littleEndian32(): 10 is stored as 0A 00 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back ((char) ((value >> shift) & 0xff));
}

void readLabels (const std::vector<char>& list, WaveExtras& extras)
{
    // "adtl", then sub-chunks; a "labl" holds a cue id and a zero-terminated name.
    for (size_t at = 4; at + 8 <= list.size();)
    {
        const auto size = littleEndian32 (list.data() + at + 4);
        const auto start = at + 8;
        // The loop condition guarantees that start is not beyond the end, so the subtraction
        // cannot wrap. A sub-chunk that claims more than is left ends the walk, and the labels
        // found before it are kept.
        if (size > list.size() - start)
            break;
        if (std::memcmp (list.data() + at, "labl", 4) == 0 && size >= 4)
        {
            const auto id = (int32_t) littleEndian32 (list.data() + start);
            const auto* text = list.data() + start + 4;
            // The search for the zero stops at the sub-chunk's end, so a name without a terminator
            // does not run into the next one. A size of 4 gives an empty name.
            extras.cueLabels[id] = std::string (text, strnlen (text, size - 4));
        }
        // Sub-chunks start on even offsets, and the pad byte is not part of size: with start 12
        // and size 9 the next one is at 22.
        at = start + size + (size & 1);
    }
}

/** Walks the chunks of a RIFF or RF64 WAV (a bounded number, each read only when small). */
WaveExtras readWaveExtras (const juce::File& file)
{
    WaveExtras extras;
    juce::FileInputStream in (file);
    char header[12];
    // An AIFF, a FLAC or an unreadable file leaves here with empty extras, so the caller needs no
    // check of the input's type.
    if (in.failedToOpen() || in.read (header, 12) != 12
        || (std::memcmp (header, "RIFF", 4) != 0 && std::memcmp (header, "RF64", 4) != 0)
        || std::memcmp (header + 8, "WAVE", 4) != 0)
        return extras;
    const bool rf64 = std::memcmp (header, "RF64", 4) == 0;
    std::uint64_t rf64DataSize = 0;

    juce::int64 position = 12;
    for (int count = 0; count < 4096 && position + 8 <= in.getTotalLength(); ++count)
    {
        char chunk[8];
        if (! in.setPosition (position) || in.read (chunk, 8) != 8)
            break;
        std::uint64_t size = littleEndian32 (chunk + 4);
        // An RF64 file keeps its real data length in ds64, as the second 64-bit number, while the
        // data chunk itself says 0xffffffff. The ds64 chunk comes before the data chunk, so the
        // length is known when the walk needs it to step over the audio.
        if (rf64 && std::memcmp (chunk, "ds64", 4) == 0 && size >= 16)
        {
            char ds64[16];
            if (in.read (ds64, 16) == 16)
                rf64DataSize = littleEndian32 (ds64 + 8) | (std::uint64_t) littleEndian32 (ds64 + 12) << 32;
        }
        if (rf64 && std::memcmp (chunk, "data", 4) == 0 && size == 0xffffffffu)
            size = rf64DataSize;

        if (! isPrintableId (chunk)) // not a chunk: whatever follows is no metadata
            break;
        const bool isList = std::memcmp (chunk, "LIST", 4) == 0;
        const bool isXml = isOneOf (chunk, std::begin (carriedXmlChunks), std::end (carriedXmlChunks));
        // At least four bytes are required because the type of a LIST, such as "adtl", is compared
        // below.
        if ((isList || isXml) && size >= 4 && size <= largestCarriedChunk)
        {
            std::vector<char> bytes ((size_t) size);
            if (in.read (bytes.data(), (int) size) != (int) size)
                break;
            if (isList && std::memcmp (bytes.data(), "adtl", 4) == 0)
                readLabels (bytes, extras);
            else if (isList && std::memcmp (bytes.data(), "INFO", 4) != 0 && isPrintableId (bytes.data()))
                extras.otherChunks.addIfNotAlreadyThere ("LIST/" + juce::String (bytes.data(), 4));
            else if (isXml)
                extras.xmlChunks.emplace_back (std::string (chunk, 4), std::move (bytes));
        }
        else if (! isOneOf (chunk, std::begin (understoodChunks), std::end (understoodChunks)) && ! isList)
            extras.otherChunks.addIfNotAlreadyThere (juce::String (chunk, 4).trimEnd());
        // Computed from the chunk's start, as the reads above may have left the stream anywhere
        // inside it. The 8 bytes of id and size are not counted in size: a "fmt " chunk at 12 with
        // 16 bytes leads to 36.
        position += 8 + (juce::int64) size + (juce::int64) (size & 1);
    }
    return extras;
}

/** A LIST/adtl chunk with a "labl" for each named cue point. */
std::vector<char> labelList (const SF_CUES& cues, uint32_t count)
{
    // The list type alone is four bytes long, so the size test at the end tells whether any label
    // followed it.
    std::vector<char> list{ 'a', 'd', 't', 'l' };
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto& cue = cues.cue_points[i];
        // Bounded by the array, since a name that fills it has no terminator.
        const auto length = strnlen (cue.name, sizeof (cue.name));
        if (length == 0)
            continue;
        list.insert (list.end(), { 'l', 'a', 'b', 'l' });
        // Counts the cue id, the name and its zero, but not the pad byte: "Hook" gives 4 + 4 + 1 =
        // 9, and the 5 bytes of text are then padded to 6.
        appendLittleEndian32 (list, (std::uint32_t) (4 + length + 1));
        appendLittleEndian32 (list, (std::uint32_t) cue.indx);
        list.insert (list.end(), cue.name, cue.name + length);
        list.push_back ('\0');
        if ((length + 1) % 2 != 0)
            list.push_back ('\0');
    }
    return list.size() > 4 ? list : std::vector<char>();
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

juce::StringArray copyMetadata (const SoundFileReader& reader, SoundFileWriter& writer, const RenderResult& render)
{
    auto* in = asSndFile (reader.sndfileHandle());
    auto* out = asSndFile (writer.sndfileHandle());
    if (in == nullptr || out == nullptr)
        return {};

    const int outFormat = formatOf (out);
    const auto holds = capacityOf (outFormat);
    juce::StringArray dropped;
    // Read from the input file by its path, through a stream separate from the reader's, so the
    // reader's position is not moved.
    const auto extras = readWaveExtras (render.inputFile);

    {
        // The size passed with the command tells libsndfile how much coding history there is room
        // for. Each block is zeroed before it is filled.
        auto bext = std::make_unique<BroadcastInfo>();
        std::memset (bext.get(), 0, sizeof (BroadcastInfo));
        if (sf_command (in, SFC_GET_BROADCAST_INFO, bext.get(), sizeof (BroadcastInfo)) == SF_TRUE)
        {
            if (! holds.bext)
                dropped.add ("the broadcast extension (bext: description, originator, time reference, coding "
                             "history)");
            else
            {
                // A history too full for another line is kept as it is.
                appendCodingHistory (*bext, codingHistoryLine (render));
                // De-essing changes the loudness: figures measured on the input would now be wrong,
                // so they become "not computed".
                if (bext->version >= 2)
                {
                    // The loudness fields exist only from bext version 2 on, so older versions are
                    // left alone.
                    constexpr int16_t notComputed = 0x7fff;
                    bext->loudness_value = bext->loudness_range = bext->max_true_peak_level =
                        bext->max_momentary_loudness = bext->max_shortterm_loudness = notComputed;
                }
                sf_command (out, SFC_SET_BROADCAST_INFO, bext.get(), sizeof (BroadcastInfo));
            }
        }
    }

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

    uint32_t cueCount = 0;
    if (sf_command (in, SFC_GET_CUE_COUNT, &cueCount, sizeof (cueCount)) == SF_TRUE && cueCount > 0)
    {
        // SF_CUES with room for every point: the count, then the points.
        const auto bytes = sizeof (uint32_t) + (size_t) cueCount * sizeof (SF_CUE_POINT);
        // A byte buffer is used because the number of points is known only at run time.
        std::vector<char> storage (bytes + sizeof (SF_CUE_POINT));
        if (sf_command (in, SFC_GET_CUE, storage.data(), (int) bytes) == SF_TRUE)
        {
            auto* cues = reinterpret_cast<SF_CUES*> (storage.data());
            // The smaller of the two counts is used, so the loops never go past the points the
            // buffer was sized for.
            const auto count = juce::jmin (cues->cue_count, cueCount);
            if (! holds.cues)
                dropped.add (juce::String (count) + (count == 1 ? " cue marker" : " cue markers"));
            else
            {
                // Names are completed before the cues are handed to the writer: an AIFF output
                // takes them from the cue points, and for a WAV labelList() reads them afterwards.
                for (uint32_t i = 0; i < count; ++i)
                {
                    auto& cue = cues->cue_points[i];
                    // AIFF markers give their place as a sample offset only; a WAV cue wants both.
                    if (cue.position == 0)
                        cue.position = cue.sample_offset;
                    // A WAV names its cue points in LIST/adtl, which libsndfile does not read.
                    if (const auto label = extras.cueLabels.find (cue.indx);
                        label != extras.cueLabels.end() && cue.name[0] == '\0')
                        std::strncpy (cue.name, label->second.c_str(), sizeof (cue.name) - 1);
                }
                sf_command (out, SFC_SET_CUE, storage.data(), (int) bytes);
                // ... nor writes: the names go into a LIST/adtl of our own.
                if (holds.riffChunks)
                    if (auto labels = labelList (*cues, count);
                        ! labels.empty() && ! writer.addChunk ("LIST", std::move (labels)))
                        dropped.add ("the names of the cue markers");
            }
        }
    }

    SF_INSTRUMENT instrument{};
    if (sf_command (in, SFC_GET_INSTRUMENT, &instrument, sizeof (instrument)) == SF_TRUE)
    {
        if (holds.instrument)
            sf_command (out, SFC_SET_INSTRUMENT, &instrument, sizeof (instrument));
        else
            dropped.add ("the instrument data (root note, loops)");
    }

    // For a container without chunks of its own the first test already decides, and addChunk() is
    // not called. A chunk the writer refuses is reported in the same way.
    for (const auto& [id, bytes] : extras.xmlChunks)
        if (! holds.riffChunks || ! writer.addChunk (id.c_str(), bytes))
            dropped.add ("the " + juce::String (id) + " chunk");

    juce::StringArray droppedText;
    for (int type = SF_STR_FIRST; type <= SF_STR_LAST; ++type)
        if (type == SF_STR_SOFTWARE) // names the program that wrote the input, not this file
            continue;
        else if (const char* text = sf_get_string (in, type); text != nullptr && *text != '\0')
        {
            const bool kept = std::find (holds.strings.begin(), holds.strings.end(), type) != holds.strings.end();
            // sf_set_string() returns 0 on success. A tag the container should hold but libsndfile
            // refuses is therefore listed as dropped too.
            if (kept && sf_set_string (out, type, text) == 0)
                continue;
            droppedText.add (stringName (type));
        }
    if (! droppedText.isEmpty())
        dropped.add ("the text tags " + droppedText.joinIntoString (", "));

    // Joins both kinds of loss into one sentence, for example "metadata FLAC cannot hold was
    // dropped: the cart chunk; also the chunk abcd, which the renderer does not know". With only
    // unknown chunks it starts "metadata dropped: ".
    juce::String note;
    if (! dropped.isEmpty())
        note << "metadata " << containerName (outFormat)
             << " cannot hold was dropped: " << dropped.joinIntoString ("; ");
    if (! extras.otherChunks.isEmpty())
        note << (note.isEmpty() ? "metadata dropped: " : "; also ")
             << (extras.otherChunks.size() == 1 ? "the chunk " : "the chunks ")
             << extras.otherChunks.joinIntoString (", ") << ", which the renderer does not know";
    // An empty array, not an array with an empty string, means that there is nothing to report.
    if (note.isEmpty())
        return {};
    return { note };
}
} // namespace tamo::tools
