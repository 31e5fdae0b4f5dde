#include "SoundFile.h"

#include <sndfile.h>

#include <climits>
#include <cmath>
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

struct SoundFileReader::Stream
{
    Stream (const juce::File& audioFile, std::vector<HeaderPatch> headerPatches)
        : file (audioFile)
        , patches (std::move (headerPatches))
    {
    }
    juce::FileInputStream file;
    std::vector<HeaderPatch> patches;
    PatchedInputStream input{ file, patches };

    static sf_count_t length (void* user) { return static_cast<Stream*> (user)->input.getTotalLength(); }
    static sf_count_t tell (void* user) { return static_cast<Stream*> (user)->input.getPosition(); }
    static sf_count_t seek (sf_count_t offset, int whence, void* user)
    {
        auto& in = static_cast<Stream*> (user)->input;
        const auto target = seekTarget (offset, whence, in.getPosition(), in.getTotalLength());
        if (target < 0)
            return -1;
        in.setPosition (target);
        return in.getPosition();
    }
    static sf_count_t read (void* data, sf_count_t count, void* user)
    {
        if (count <= 0)
            return 0;
        const int n = (int) juce::jmin (count, (sf_count_t) INT_MAX);
        return juce::jmax (0, static_cast<Stream*> (user)->input.read (data, n));
    }
    static sf_count_t write (const void*, sf_count_t, void*) { return 0; }
};

SoundFileReader::SoundFileReader (const juce::File& file, std::vector<HeaderPatch> patches)
    : stream (std::make_unique<Stream> (file, std::move (patches)))
{
    if (stream->file.failedToOpen())
    {
        openError = stream->file.getStatus().getErrorMessage();
        return;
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
}

SoundFileReader::~SoundFileReader()
{
    if (handle != nullptr)
        sf_close (asSndFile (handle));
}

juce::String SoundFileReader::getError() const
{
    return handle != nullptr ? oneLine (sf_strerror (asSndFile (handle))) : openError;
}

bool SoundFileReader::failed() const { return handle == nullptr || sf_error (asSndFile (handle)) != SF_ERR_NO_ERROR; }

bool SoundFileReader::reachedEndOfFile() const { return stream->input.isExhausted(); }

int SoundFileReader::read (juce::AudioBuffer<float>& buffer, int numFrames)
{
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
            const double x = interleaved[(size_t) i * (size_t) channels + (size_t) c];
            const double magnitude = std::abs (x);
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
        format.format = i;
        if (sf_command (nullptr, SFC_GET_FORMAT_MAJOR, &format, sizeof (format)) != 0 || format.name == nullptr)
            continue;
        if ((format.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RAW) // needs its layout from outside
            continue;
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

struct SoundFileWriter::Stream
{
    explicit Stream (const juce::File& file)
        : output (file)
    {
    }
    juce::FileOutputStream output;
    sf_count_t furthest = 0;

    static sf_count_t length (void* user)
    {
        auto* self = static_cast<Stream*> (user);
        return juce::jmax (self->furthest, (sf_count_t) self->output.getPosition());
    }
    static sf_count_t tell (void* user) { return static_cast<Stream*> (user)->output.getPosition(); }
    static sf_count_t seek (sf_count_t offset, int whence, void* user)
    {
        auto* self = static_cast<Stream*> (user);
        const auto target = seekTarget (offset, whence, self->output.getPosition(), length (user));
        if (target < 0 || ! self->output.setPosition (target))
            return -1;
        return self->output.getPosition();
    }
    static sf_count_t read (void*, sf_count_t, void*) { return 0; }
    static sf_count_t write (const void* data, sf_count_t count, void* user)
    {
        auto* self = static_cast<Stream*> (user);
        if (count <= 0 || ! self->output.write (data, (size_t) count))
            return 0;
        self->furthest = juce::jmax (self->furthest, (sf_count_t) self->output.getPosition());
        return count;
    }
};

SoundFileWriter::SoundFileWriter (const juce::File& file, Container container, int bits, double sampleRate,
                                  int channels)
    : stream (std::make_unique<Stream> (file))
    , channelCount (channels)
{
    if (stream->output.failedToOpen())
    {
        openError = stream->output.getStatus().getErrorMessage();
        return;
    }

    const int sampleType = bits == 16 ? SF_FORMAT_PCM_16 : bits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT;
    int major = SF_FORMAT_WAV;
    if (container == Container::aiff)
        major = SF_FORMAT_AIFF;
    else if (container == Container::flac)
        major = SF_FORMAT_FLAC;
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

SoundFileWriter::~SoundFileWriter() { close(); }

juce::String SoundFileWriter::getError() const
{
    return handle != nullptr ? oneLine (sf_strerror (asSndFile (handle))) : openError;
}

bool SoundFileWriter::write (const juce::AudioBuffer<float>& buffer, int numFrames)
{
    if (handle == nullptr || numFrames <= 0)
        return numFrames == 0 && handle != nullptr;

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

bool SoundFileWriter::addChunk (const char* id, std::vector<char> data)
{
    if (handle == nullptr || data.empty())
        return false;
    addedChunks.push_back (std::move (data));
    auto& kept = addedChunks.back();
    SF_CHUNK_INFO chunk{};
    std::strncpy (chunk.id, id, sizeof (chunk.id) - 1);
    chunk.id_size = (unsigned) std::strlen (chunk.id);
    chunk.datalen = (unsigned) kept.size();
    chunk.data = kept.data();
    return sf_set_chunk (asSndFile (handle), &chunk) == SF_ERR_NO_ERROR;
}

bool SoundFileWriter::close()
{
    if (handle == nullptr)
        return false;
    // libsndfile writes a FLAC stream's header with its first audio, so without audio the file
    // would stay empty, which no reader takes for FLAC.
    if (framesWritten == 0)
        sf_command (asSndFile (handle), SFC_UPDATE_HEADER_NOW, nullptr, 0);
    const bool closed = sf_close (asSndFile (handle)) == 0;
    handle = nullptr;
    stream->output.flush();
    return closed && stream->output.getStatus().wasOk();
}
} // namespace tamo::tools
