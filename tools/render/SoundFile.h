#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include "ContainerCheck.h"

#include <memory>
#include <vector>

namespace tamo::tools
{
/** Reads audio files through libsndfile; the file itself is read through JUCE's streams. */
class SoundFileReader
{
public:
    /** patches: a repaired header (see findHeaderRepair), read in place of the file's bytes. */
    explicit SoundFileReader (const juce::File& file, std::vector<HeaderPatch> patches = {});
    ~SoundFileReader();

    bool isOpen() const noexcept { return handle != nullptr; }
    /** Why the file could not be opened or read (libsndfile's words). */
    juce::String getError() const;

    double sampleRate = 0.0;
    int channels = 0;
    /** Frames the header promises; -1 when the format does not say. */
    juce::int64 frames = -1;
    /** An RF64 file (a WAV with 64-bit sizes). */
    bool isRf64 = false;

    /** Reads up to numFrames frames into channels 0 ... channels - 1 of the buffer; returns the
        number of frames read (0 at the end of the data or on an error). Samples are read in double
        precision: a finite one beyond the float range becomes the largest float of its sign (and
        is counted), where a conversion would have made it infinite. */
    int read (juce::AudioBuffer<float>& buffer, int numFrames);

    /** Of the samples read so far: how many were finite but beyond the float range, and the
        largest magnitude of a finite one. */
    juce::int64 samplesBeyondFloatRange = 0;
    double largestFiniteMagnitude = 0.0;
    bool failed() const;
    /** The open SNDFILE*, for reading metadata; null when not open. */
    void* sndfileHandle() const noexcept { return handle; }
    /** What libsndfile was shown differently from the file's bytes (see findCountRepairs), one
        line each. */
    juce::StringArray countRepairs;
    /** True once the file's last byte has been read. */
    bool reachedEndOfFile() const;

    /** The container formats this build of libsndfile reads, e.g. "WAV, AIFF, FLAC, ...". */
    static juce::String readableFormats();
    static juce::String libraryVersion();

private:
    struct Stream;
    std::unique_ptr<Stream> stream;
    void* handle = nullptr; // SNDFILE*
    juce::String openError;
    std::vector<double> interleaved;

    JUCE_DECLARE_NON_COPYABLE (SoundFileReader)
};

/** Writes audio files through libsndfile into a JUCE output stream. */
class SoundFileWriter
{
public:
    enum class Container
    {
        wav,
        rf64, // WAV with 64-bit sizes (EBU Tech 3306): no 4 GiB limit
        aiff,
        flac
    };

    /** The most bytes a WAV (RIFF) file holds: its sizes have 32 bits. */
    static constexpr juce::int64 largestWavBytes = 0xffffffffll;

    /** bits: 16 or 24 (integer), 32 (float, WAV and RF64 only). */
    SoundFileWriter (const juce::File& file, Container container, int bits, double sampleRate, int channels);
    ~SoundFileWriter();

    bool isOpen() const noexcept { return handle != nullptr; }
    juce::String getError() const;

    /** The open SNDFILE*, for writing metadata before the audio; null when not open. */
    void* sndfileHandle() const noexcept { return handle; }

    /** Adds a chunk (e.g. "iXML" in a WAV, "MARK" in an AIFF) in front of the audio, or behind it,
        exactly as given: its size is the data's, with the one pad byte RIFF and AIFF put after odd
        sizes. Not to FLAC; in front of the audio only before it is written, behind it until the
        file is closed. An RF64 gets every chunk behind its audio. The writer places these chunks
        itself, since libsndfile pads a chunk's data to a multiple of 4 bytes and refuses headers
        larger than about 100 KB. */
    bool addChunk (const char* id, const std::vector<char>& data, bool behindTheAudio = false);

    /** False when the audio could not be written, also when a WAV would pass largestWavBytes
        (then it is left as it was, and getError says so). */
    bool write (const juce::AudioBuffer<float>& buffer, int numFrames);
    /** True when a write or close failed because a WAV would have passed largestWavBytes. */
    bool passedSizeLimit() const noexcept { return limitError.isNotEmpty(); }
    /** Finishes the header and closes the file; false when that failed. A file without audio is
        still complete: a FLAC stream gets its header too. */
    bool close();

private:
    struct Stream;
    std::unique_ptr<Stream> stream;
    void* handle = nullptr; // SNDFILE*
    juce::String openError;
    int channelCount = 0;
    juce::int64 framesWritten = 0;
    int bytesPerFrame = 0;
    std::vector<float> interleaved;
    Container container;
    juce::String limitError;

    JUCE_DECLARE_NON_COPYABLE (SoundFileWriter)
};
} // namespace tamo::tools
