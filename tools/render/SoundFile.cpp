#include "SoundFile.h"

#include "ContainerCheck.h"

#include <sndfile.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace tamo::tools
{
namespace
{
SNDFILE* asSndFile (void* handle) { return static_cast<SNDFILE*> (handle); }

/** libsndfile's message in words for the user: its internal names and codes mean nothing to them. */
juce::String oneLine (const char* text)
{
    auto words = juce::String (text).replaceCharacters ("\r\n", "  ").trim().trimCharactersAtEnd (".");
    static const std::pair<const char*, const char*> plainWords[] = {
        { "SF_INFO struct incomplete", "its header is incomplete or contradicts itself" },
        { "Unspecified internal error", "its header makes no sense" },
        { "Format not recognised", "format not recognised" },
        { "File contains data in an unimplemented format",
          "its audio is in an encoding libsndfile does not implement" },
        { "No 'data' chunk marker", "a WAV file without a 'data' chunk" },
        { "Channel count is zero", "the header says 0 channels" },
    };
    for (const auto& [raw, plain] : plainWords)
        if (words.contains (raw))
            return plain;
    words = words.replace ("Internal error : ", "").trim();
    return words.substring (0, 1).toLowerCase() + words.substring (1);
}

// Turns a relative seek into an absolute position: SEEK_END with offset -128 in a 1000-byte file
// gives 872. An unknown whence gives -1, and callers refuse any negative result.
sf_count_t seekTarget (sf_count_t offset, int whence, sf_count_t current, sf_count_t length)
{
    switch (whence)
    {
        case SEEK_SET: return offset;
        case SEEK_CUR: return current + offset;
        case SEEK_END: return length + offset;
        default: return -1;
    }
}
} // namespace

/** The file as libsndfile is shown it: its bytes with the count repairs laid over them, and of
    some files only what libsndfile can read (see libsndfileView). */
struct SoundFileReader::Stream
{
    explicit Stream (const juce::File& file)
        : input (file)
    {
    }
    juce::FileInputStream input;
    std::vector<CountRepair> repairs;
    std::vector<FileSpan> view; // empty: the whole file
    sf_count_t position = 0, total = 0;

    /** Reads from the file itself, with the repairs. */
    int readFile (std::int64_t at, char* data, int count)
    {
        if (! input.setPosition (at))
            return 0;
        const int n = juce::jmax (0, input.read (data, count));
        for (const auto& repair : repairs)
            for (size_t i = 0; i < repair.bytes.size(); ++i)
                if (const auto offset = repair.offset + (std::int64_t) i - at; offset >= 0 && offset < n)
                    data[offset] = repair.bytes[i];
        return n;
    }

    static sf_count_t length (void* user) { return static_cast<Stream*> (user)->total; }
    static sf_count_t tell (void* user) { return static_cast<Stream*> (user)->position; }
    static sf_count_t seek (sf_count_t offset, int whence, void* user)
    {
        auto* self = static_cast<Stream*> (user);
        const auto target = seekTarget (offset, whence, self->position, self->total);
        if (target < 0)
            return -1;
        self->position = juce::jmin (target, self->total);
        return self->position;
    }
    static sf_count_t read (void* data, sf_count_t count, void* user)
    {
        auto* self = static_cast<Stream*> (user);
        auto* bytes = static_cast<char*> (data);
        sf_count_t done = 0;
        while (done < count && self->position < self->total)
        {
            // Where the position lies in the file, and how much follows it in one piece.
            std::int64_t at = self->position, piece = self->total - self->position;
            if (! self->view.empty())
            {
                std::int64_t spanStart = 0;
                for (const auto& span : self->view)
                {
                    if (self->position < spanStart + span.length)
                    {
                        at = span.start + (self->position - spanStart);
                        piece = spanStart + span.length - self->position;
                        break;
                    }
                    spanStart += span.length;
                }
            }
            const int wanted = (int) juce::jmin ((sf_count_t) INT_MAX, count - done, (sf_count_t) piece);
            const int got = self->readFile (at, bytes + done, wanted);
            done += got;
            self->position += got;
            if (got < wanted)
                break;
        }
        return done;
    }
    static sf_count_t write (const void*, sf_count_t, void*) { return 0; }
};

SoundFileReader::SoundFileReader (const juce::File& file, std::vector<HeaderPatch> patches)
    : stream (std::make_unique<Stream> (file))
{
    if (stream->input.failedToOpen())
    {
        openError = stream->input.getStatus().getErrorMessage();
        return;
    }

    // The counts and the view are found in the header as repaired (an open length made real).
    PatchedInputStream repaired (stream->input, patches);
    stream->repairs = findCountRepairs (repaired);
    for (const auto& repair : stream->repairs)
        countRepairs.add (repair.note);
    stream->view = libsndfileView (repaired);
    for (const auto& patch : patches)
        stream->repairs.push_back ({ patch.position, std::vector<char> (patch.bytes, patch.bytes + 4), {} });
    stream->total = stream->input.getTotalLength();
    if (! stream->view.empty())
    {
        stream->total = 0;
        for (const auto& span : stream->view)
            stream->total += span.length;
    }

    SF_VIRTUAL_IO io{ &Stream::length, &Stream::seek, &Stream::read, &Stream::write, &Stream::tell };
    SF_INFO info{};
    handle = sf_open_virtual (&io, SFM_READ, &info, stream.get());
    if (handle == nullptr)
    {
        openError = oneLine (sf_strerror (nullptr));
        return;
    }

    sampleRate = (double) info.samplerate;
    channels = info.channels;
    frames = info.frames >= 0 && info.frames < SF_COUNT_MAX ? (juce::int64) info.frames : -1;
    isRf64 = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64;
}

// The handle is closed in the body, before the members go, because libsndfile may still use the
// stream while closing.
SoundFileReader::~SoundFileReader()
{
    if (handle != nullptr)
        sf_close (asSndFile (handle));
}

juce::String SoundFileReader::getError() const
{
    // An open handle yields a text even when nothing went wrong, so failed() is what decides
    // whether there is an error.
    return handle != nullptr ? oneLine (sf_strerror (asSndFile (handle))) : openError;
}

bool SoundFileReader::failed() const { return handle == nullptr || sf_error (asSndFile (handle)) != SF_ERR_NO_ERROR; }

bool SoundFileReader::reachedEndOfFile() const { return stream->position >= stream->total; }

int SoundFileReader::read (juce::AudioBuffer<float>& buffer, int numFrames)
{
    // The buffer may be larger than needed; extra channels and samples past the frames read keep
    // their old contents.
    if (handle == nullptr || numFrames <= 0 || channels <= 0 || buffer.getNumChannels() < channels
        || buffer.getNumSamples() < numFrames)
        return 0;

    interleaved.resize ((size_t) numFrames * (size_t) channels); // bounded by the block size
    const auto got = (int) sf_readf_double (asSndFile (handle), interleaved.data(), numFrames);
    constexpr double largestFloat = std::numeric_limits<float>::max();
    for (int c = 0; c < channels; ++c)
    {
        float* out = buffer.getWritePointer (c);
        for (int i = 0; i < got; ++i)
        {
            // Frames lie one after another: in stereo, frame 3 of channel 1 is at 3 * 2 + 1 = 7.
            const double x = interleaved[(size_t) i * (size_t) channels + (size_t) c];
            const double magnitude = std::abs (x);
            // The comparison is false for NaN and infinity too, so both fall through to the last
            // branch and never enter the largest magnitude. A finite 1.0e39 takes the middle
            // branch: it is stored as about 3.4e38 and counted, while the magnitude keeps 1.0e39.
            if (magnitude <= largestFloat)
            {
                out[i] = (float) x; // NaN and infinity stay what they are
                largestFiniteMagnitude = juce::jmax (largestFiniteMagnitude, magnitude);
            }
            else if (std::isfinite (x))
            {
                out[i] = x > 0.0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
                largestFiniteMagnitude = juce::jmax (largestFiniteMagnitude, magnitude);
                ++samplesBeyondFloatRange;
            }
            else
                out[i] = (float) x;
        }
    }
    return juce::jmax (0, got);
}

juce::String SoundFileReader::readableFormats()
{
    int count = 0;
    sf_command (nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof (int));
    juce::StringArray names;
    for (int i = 0; i < count; ++i)
    {
        SF_FORMAT_INFO format{};
        // The field goes in as an index into libsndfile's list and comes back as the format's
        // code, which the mask below tests.
        format.format = i;
        if (sf_command (nullptr, SFC_GET_FORMAT_MAJOR, &format, sizeof (format)) != 0 || format.name == nullptr)
            continue;
        if ((format.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RAW) // needs its layout from outside
            continue;
        // "WAV (Microsoft)" becomes "WAV". Shortening can leave equal names, which are removed
        // after the loop.
        names.add (juce::String (format.name).upToFirstOccurrenceOf (" (", false, false).trim());
    }
    names.removeDuplicates (true);
    return names.joinIntoString (", ");
}

juce::String SoundFileReader::libraryVersion()
{
    char version[128] = {};
    sf_command (nullptr, SFC_GET_LIB_VERSION, version, sizeof (version));
    return juce::String (version);
}

/** The output as libsndfile sees it, and the chunks of our own that it does not see: they go in
    front of the audio chunk ("data", "SSND"), at `split` in libsndfile's view of the file. Every
    header libsndfile writes starts at 0 in one piece, so the audio chunk is found in it. An RF64
    file's size is in its ds64 chunk, which libsndfile writes first, at 12. */
struct SoundFileWriter::Stream
{
    Stream (const juce::File& file, bool littleEndianSizes, const char* audioChunkId, bool sizesInDs64)
        : output (file)
        , littleEndian (littleEndianSizes)
        , audioChunk (audioChunkId)
        , rf64 (sizesInDs64)
    {
    }
    juce::FileOutputStream output;
    const bool littleEndian;
    const char* const audioChunk;
    const bool rf64;
    sf_count_t position = 0, furthest = 0; // in libsndfile's view
    std::vector<char> inserted, trailing;  // in front of the audio chunk, behind the audio
    sf_count_t split = -1;
    bool audioStarted = false, layoutChanged = false, failed = false;

    std::uint32_t sizeAt (const char* bytes) const
    {
        const auto* u = reinterpret_cast<const unsigned char*> (bytes);
        return littleEndian ? ((std::uint32_t) u[0] | (std::uint32_t) u[1] << 8 | (std::uint32_t) u[2] << 16
                               | (std::uint32_t) u[3] << 24)
                            : ((std::uint32_t) u[0] << 24 | (std::uint32_t) u[1] << 16 | (std::uint32_t) u[2] << 8
                               | (std::uint32_t) u[3]);
    }
    void appendSize (std::vector<char>& bytes, std::uint32_t value) const
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back ((char) ((value >> (littleEndian ? 8 * i : 24 - 8 * i)) & 0xff));
    }

    /** Where the audio chunk starts in a header written from offset 0; -1 when it is not in it. */
    sf_count_t findAudioChunk (const char* bytes, sf_count_t count) const
    {
        if (count < 12
            || (std::memcmp (bytes, "RIFF", 4) != 0 && std::memcmp (bytes, "RF64", 4) != 0
                && std::memcmp (bytes, "FORM", 4) != 0))
            return -1;
        for (sf_count_t at = 12; at + 8 <= count;)
        {
            if (std::memcmp (bytes + at, audioChunk, 4) == 0)
                return at;
            const auto size = sizeAt (bytes + at + 4);
            at += 8 + (sf_count_t) size + (sf_count_t) (size & 1);
        }
        return -1;
    }

    /** libsndfile gives an RF64 a PEAK chunk with the time of writing and no way to leave it out:
        it becomes filler of the same size (JUNK, zeros), so the same input gives the same bytes. */
    static std::vector<char> withoutPeak (const char* bytes, sf_count_t count)
    {
        std::vector<char> header (bytes, bytes + count);
        for (sf_count_t at = 12; at + 8 <= count;)
        {
            const auto* u = reinterpret_cast<const unsigned char*> (header.data() + at + 4);
            const auto size = (sf_count_t) ((std::uint32_t) u[0] | (std::uint32_t) u[1] << 8
                                            | (std::uint32_t) u[2] << 16 | (std::uint32_t) u[3] << 24);
            if (std::memcmp (header.data() + at, "data", 4) == 0)
                break;
            if (std::memcmp (header.data() + at, "PEAK", 4) == 0 && at + 8 + size <= count)
            {
                std::memcpy (header.data() + at, "JUNK", 4);
                std::fill (header.begin() + at + 8, header.begin() + at + 8 + size, '\0');
            }
            at += 8 + size + (size & 1);
        }
        return header;
    }

    sf_count_t actual (sf_count_t at) const
    {
        return split >= 0 && at >= split ? at + (sf_count_t) inserted.size() : at;
    }
    bool writeAt (sf_count_t at, const char* bytes, sf_count_t count)
    {
        return output.setPosition (actual (at)) && output.write (bytes, (size_t) count);
    }

    static sf_count_t length (void* user) { return static_cast<Stream*> (user)->furthest; }
    static sf_count_t tell (void* user) { return static_cast<Stream*> (user)->position; }
    static sf_count_t seek (sf_count_t offset, int whence, void* user)
    {
        auto* self = static_cast<Stream*> (user);
        const auto target = seekTarget (offset, whence, self->position, self->furthest);
        if (target < 0)
            return -1;
        self->position = target;
        return target;
    }
    static sf_count_t read (void*, sf_count_t, void*) { return 0; }
    static sf_count_t write (const void* data, sf_count_t count, void* user)
    {
        auto* self = static_cast<Stream*> (user);
        const auto* bytes = static_cast<const char*> (data);
        if (count <= 0)
            return 0;
        std::vector<char> header;
        if (self->position == 0 && self->rf64)
        {
            header = withoutPeak (bytes, count);
            bytes = header.data();
        }
        if (self->position == 0)
        {
            const auto found = self->findAudioChunk (bytes, count);
            if (! self->audioStarted)
                self->split = found;
            else if (found != self->split)
                self->layoutChanged = true;
        }
        else if (self->split >= 0 && self->position >= self->split)
            self->audioStarted = true;

        const auto end = self->position + count;
        bool written;
        if (self->split < 0 || end <= self->split || self->position >= self->split)
            written = self->writeAt (self->position, bytes, count);
        else
        {
            const auto before = self->split - self->position;
            written = self->writeAt (self->position, bytes, before)
                      && self->writeAt (self->split, bytes + before, count - before);
        }
        if (! written)
        {
            self->failed = true;
            return 0;
        }
        self->position = end;
        self->furthest = juce::jmax (self->furthest, end);
        return count;
    }

    /** The file's length with our chunks, were the audio to grow by `audioBytes`. */
    sf_count_t lengthWith (sf_count_t audioBytes) const
    {
        return furthest + audioBytes + (sf_count_t) inserted.size() + (sf_count_t) trailing.size() + 1;
    }

    /** Puts our chunks in the place kept for them and behind the audio (after a pad byte when the
        audio ends at an odd offset), and the container's size in its header (RF64: in ds64). */
    bool finish()
    {
        if (inserted.empty() && trailing.empty())
            return ! failed;
        if (failed || (! inserted.empty() && (split < 0 || layoutChanged)))
            return false;
        if (! trailing.empty() && furthest % 2 != 0)
            trailing.insert (trailing.begin(), '\0');
        const auto total = furthest + (sf_count_t) inserted.size() + (sf_count_t) trailing.size();
        tooLarge = ! rf64 && total > SoundFileWriter::largestWavBytes;
        std::vector<char> size;
        if (rf64)
            for (int shift = 0; shift < 64; shift += 8)
                size.push_back ((char) (((std::uint64_t) (total - 8) >> shift) & 0xff));
        else
            appendSize (size, (std::uint32_t) (total - 8));
        return ! tooLarge
               && (inserted.empty() || (output.setPosition (split) && output.write (inserted.data(), inserted.size())))
               && (trailing.empty()
                   || (output.setPosition (furthest + (sf_count_t) inserted.size())
                       && output.write (trailing.data(), trailing.size())))
               && output.setPosition (rf64 ? 20 : 4) && output.write (size.data(), size.size());
    }
    bool tooLarge = false;
};

SoundFileWriter::SoundFileWriter (const juce::File& file, Container containerToWrite, int bits, double sampleRate,
                                  int channels)
    : stream (std::make_unique<Stream> (file, containerToWrite != Container::aiff,
                                        containerToWrite == Container::aiff ? "SSND" : "data",
                                        containerToWrite == Container::rf64))
    , channelCount (channels)
    , container (containerToWrite)
{
    if (stream->output.failedToOpen())
    {
        openError = stream->output.getStatus().getErrorMessage();
        return;
    }

    const int sampleType = bits == 16 ? SF_FORMAT_PCM_16 : bits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT;
    bytesPerFrame = channels * (bits == 16 ? 2 : bits == 24 ? 3 : 4);
    int major = SF_FORMAT_WAV;
    if (container == Container::aiff)
        major = SF_FORMAT_AIFF;
    else if (container == Container::flac)
        major = SF_FORMAT_FLAC;
    else if (container == Container::rf64)
        major = SF_FORMAT_RF64; // its format header is always the extensible one
    else if (sampleType == SF_FORMAT_FLOAT)
        major = SF_FORMAT_WAVEX; // float WAV with the extensible format header that other tools expect

    SF_INFO info{};
    info.samplerate = juce::roundToInt (sampleRate);
    info.channels = channels;
    info.format = major | sampleType;
    if (! sf_format_check (&info))
    {
        openError = "libsndfile cannot write this combination";
        return;
    }

    SF_VIRTUAL_IO io{ &Stream::length, &Stream::seek, &Stream::read, &Stream::write, &Stream::tell };
    handle = sf_open_virtual (&io, SFM_WRITE, &info, stream.get());
    if (handle == nullptr)
    {
        openError = oneLine (sf_strerror (nullptr));
        return;
    }
    // Integer output clips at full scale instead of wrapping around.
    sf_command (asSndFile (handle), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The PEAK chunk of a float file carries the time of writing: without it the same input and
    // settings give the same bytes, whenever and however (file, pipe, batch) they are rendered.
    sf_command (asSndFile (handle), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

// The result is lost here, so a caller who must know whether the file is complete calls close()
// first; the second call then does nothing.
SoundFileWriter::~SoundFileWriter() { close(); }

namespace
{
const char* const wavLimitError = "a WAV file holds at most 4 GiB, and this one would pass it: write RF64 "
                                  "(OUTPUT.rf64, or --format rf64), which has no such limit";
}

juce::String SoundFileWriter::getError() const
{
    if (limitError.isNotEmpty())
        return limitError;
    return handle != nullptr ? oneLine (sf_strerror (asSndFile (handle))) : openError;
}

bool SoundFileWriter::write (const juce::AudioBuffer<float>& buffer, int numFrames)
{
    if (handle == nullptr || numFrames <= 0)
        return numFrames == 0 && handle != nullptr;
    // libsndfile would wrap a RIFF size around: a broken file that reads as a short one.
    if (container == Container::wav
        && stream->lengthWith ((sf_count_t) numFrames * bytesPerFrame) > SoundFileWriter::largestWavBytes)
    {
        limitError = wavLimitError;
        return false;
    }

    interleaved.resize ((size_t) numFrames * (size_t) channelCount);
    for (int c = 0; c < channelCount; ++c)
    {
        const float* in = buffer.getReadPointer (c);
        for (int i = 0; i < numFrames; ++i)
            interleaved[(size_t) i * (size_t) channelCount + (size_t) c] = in[i];
    }
    const bool written = sf_writef_float (asSndFile (handle), interleaved.data(), numFrames) == numFrames;
    if (written)
        framesWritten += numFrames;
    return written;
}

bool SoundFileWriter::addChunk (const char* id, const std::vector<char>& data, bool behindTheAudio)
{
    // libsndfile's RF64 reader skips no pad byte: an odd-sized chunk in front of the audio would
    // hide the audio from it. Behind the audio it has found what it needs.
    behindTheAudio = behindTheAudio || container == Container::rf64;
    auto& bytes = behindTheAudio ? stream->trailing : stream->inserted;
    if (handle == nullptr || container == Container::flac || (stream->audioStarted && ! behindTheAudio)
        || std::strlen (id) != 4 || data.size() > 0xfffffff0u - stream->inserted.size() - stream->trailing.size())
        return false;
    bytes.insert (bytes.end(), id, id + 4);
    stream->appendSize (bytes, (std::uint32_t) data.size());
    bytes.insert (bytes.end(), data.begin(), data.end());
    if (data.size() % 2 != 0)
        bytes.push_back ('\0');
    return true;
}

bool SoundFileWriter::close()
{
    if (handle == nullptr)
        return false;
    // libsndfile writes a FLAC stream's header with its first audio, so without audio the file
    // would stay empty, which no reader takes for FLAC.
    if (framesWritten == 0)
        sf_command (asSndFile (handle), SFC_UPDATE_HEADER_NOW, nullptr, 0);
    const bool closed = sf_close (asSndFile (handle)) == 0 && stream->finish();
    if (stream->tooLarge)
        limitError = wavLimitError;
    handle = nullptr;
    stream->output.flush();
    return closed && stream->output.getStatus().wasOk();
}
} // namespace tamo::tools
