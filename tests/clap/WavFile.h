/*
 * Reads a WAV file into a Sound and writes one back. readWav loads the whole file, walks its
 * chunks and scales PCM to floats from -1 up to just below 1, while float samples are copied bit
 * by bit. The format chunk has to come before the data chunk, whose bytes cannot be understood
 * without it. writeFloatWav puts out a fixed header followed by the samples.
 */
#pragma once
// WAV files as interleaved floats for the CLAP test host, which runs on Windows too (no
// libsndfile there): 16-, 24- and 32-bit PCM and 32-bit float in, 32-bit float out.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace tamo::test::clap
{
// Sample c of frame f is at f * channels + c; after a successful read the samples make up whole
// frames.
struct Sound
{
    int channels = 0;
    double sampleRate = 0.0;
    std::vector<float> samples; // interleaved
};

// Starts at the last byte, the highest: 34 12 (hex) gives 0x1234. It takes up to 4 bytes, and the
// caller makes sure they exist.
inline std::uint32_t littleEndian (const unsigned char* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

// False for anything but a supported WAV file with a data chunk; the sound may then be partly
// filled.
inline bool readWav (const std::string& path, Sound& sound)
{
    std::ifstream file (path, std::ios::binary);
    std::vector<unsigned char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0
        || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    int format = 0, bits = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();)
    {
        const auto size = littleEndian (&bytes[at + 4], 4);
        const auto* body = &bytes[at + 8];
        if (at + 8 + size > bytes.size())
            return false;
        // The 16 bytes cover the fields up to the bit depth at offset 14; the byte rate and block
        // size between are not needed.
        if (std::memcmp (&bytes[at], "fmt ", 4) == 0 && size >= 16)
        {
            format = static_cast<int> (littleEndian (body, 2));
            sound.channels = static_cast<int> (littleEndian (body + 2, 2));
            sound.sampleRate = littleEndian (body + 4, 4);
            bits = static_cast<int> (littleEndian (body + 14, 2));
            if (format == 0xfffe && size >= 26) // extensible: the sub-format's first two bytes
                format = static_cast<int> (littleEndian (body + 24, 2));
        }
        else if (std::memcmp (&bytes[at], "data", 4) == 0 && sound.channels > 0)
        {
            const int width = bits / 8;
            const bool isFloat = format == 3 && bits == 32;
            if (! isFloat && (format != 1 || width < 2 || width > 4))
                return false;
            sound.samples.resize (size / static_cast<std::uint32_t> (width));
            for (std::size_t i = 0; i < sound.samples.size(); ++i)
            {
                const auto raw = littleEndian (body + i * static_cast<std::size_t> (width), width);
                if (isFloat)
                    std::memcpy (&sound.samples[i], &raw, 4);
                else
                {
                    // Moves the sample to the top of 32 bits, so one divisor serves all widths.
                    // For 16 bits the shift is 16: 0x4000 becomes 0x40000000, which is 0.5, and
                    // 0x8000 becomes -1.
                    const int shift = 32 - bits;
                    const auto value = static_cast<std::int32_t> (raw << shift); // sign from the top bit
                    sound.samples[i] = static_cast<float> (value / 2147483648.0);
                }
            }
            return sound.samples.size() % static_cast<std::size_t> (sound.channels) == 0;
        }
        // Chunks start at even offsets and the padding byte is not in their size: a chunk of 5
        // bytes advances by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return false;
}
/** Writes the sound as a 32-bit float WAV file; false on failure. */
inline bool writeFloatWav (const std::string& path, const Sound& sound)
{
    const auto put = [] (std::ofstream& out, std::uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.put (static_cast<char> ((value >> (8 * i)) & 0xff));
    };
    const auto dataBytes = static_cast<std::uint32_t> (sound.samples.size() * 4);
    const auto channels = static_cast<std::uint32_t> (sound.channels);
    const auto rate = static_cast<std::uint32_t> (sound.sampleRate);
    std::ofstream out (path, std::ios::binary);
    out.write ("RIFF", 4);
    // The 36 bytes are "WAVE" (4), the format chunk (8 + 16) and the data chunk's header (8).
    put (out, 36 + dataBytes, 4);
    out.write ("WAVEfmt ", 8);
    put (out, 16, 4);
    put (out, 3, 2); // IEEE float
    put (out, channels, 2);
    put (out, rate, 4);
    put (out, rate * channels * 4, 4);
    put (out, channels * 4, 2);
    put (out, 32, 2);
    out.write ("data", 4);
    put (out, dataBytes, 4);
    out.write (reinterpret_cast<const char*> (sound.samples.data()), static_cast<std::streamsize> (dataBytes));
    // Stream errors stick, so a file that could not be opened also ends in false here.
    return static_cast<bool> (out);
}
} // namespace tamo::test::clap
