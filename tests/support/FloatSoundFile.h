#pragma once
// Whole sound files as interleaved floats, for the small test programs that play, host or
// compare audio outside JUCE (libsndfile).
#include <sndfile.h>

#include <vector>

namespace tamo::test
{
/** Reads a whole sound file; false when it cannot be read in full. */
inline bool readSound (const char* path, SF_INFO& info, std::vector<float>& samples)
{
    info = {};
    SNDFILE* file = sf_open (path, SFM_READ, &info);
    if (file == nullptr)
        return false;
    samples.assign (static_cast<size_t> (info.frames * info.channels), 0.0f);
    const auto read = sf_readf_float (file, samples.data(), info.frames);
    sf_close (file);
    return read == info.frames;
}

/** Writes the frames as a 32-bit float WAV file, so that nothing is rounded; false on failure. */
inline bool writeFloatWav (const char* path, int sampleRate, int channels, const float* frames, sf_count_t count)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open (path, SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    const auto written = sf_writef_float (file, frames, count);
    return sf_close (file) == 0 && written == count;
}
} // namespace tamo::test
