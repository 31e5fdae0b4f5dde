/*
 * Lets a render that works on files take part in a pipe. open() replaces each "-" in the options
 * with the path of a temporary file and fills the input one from standard input, correcting its
 * WAV sizes. The render then uses those paths, describe() hides them in messages, and sendOutput()
 * copies the result out. A default File in either member means that this end is no pipe. The
 * destructor deletes both files, so the object has to outlive the render and sendOutput().
 */
#include "PipeEnds.h"

#include "BatchOptions.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tamo::tools
{
namespace
{
constexpr size_t copyChunk = 64 * 1024;

// Creates the file at once, so the name is taken on disk. Returns a default File on failure, which
// open() turns into an error message.
juce::File newTemporary (const juce::String& name, const juce::String& extension)
{
    auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile (name + "-" + juce::String::toHexString (juce::Random().nextInt64()),
                                              extension, false);
    return file.create().wasOk() ? file : juce::File();
}

std::uint32_t littleEndian32 (const unsigned char* b)
{
    return (std::uint32_t) b[0] | (std::uint32_t) b[1] << 8 | (std::uint32_t) b[2] << 16 | (std::uint32_t) b[3] << 24;
}

bool looksLikeChunkId (const unsigned char* b)
{
    for (int i = 0; i < 4; ++i)
        if (b[i] < 0x20 || b[i] > 0x7e)
            return false;
    return true;
}

// FileOutputStream opens an existing file without truncating it, so only the four bytes at
// position change.
bool writeLittleEndian32 (const juce::File& file, juce::int64 position, std::uint32_t value)
{
    juce::FileOutputStream out (file);
    if (out.failedToOpen() || ! out.setPosition (position))
        return false;
    const unsigned char bytes[4] = { (unsigned char) value, (unsigned char) (value >> 8), (unsigned char) (value >> 16),
                                     (unsigned char) (value >> 24) };
    return out.write (bytes, 4);
}
} // namespace

// With the data chunk's header at 36 in a file of 1044 bytes, 1000 bytes of audio are available; a
// claimed size of 0xffffffff becomes 1000, and the RIFF size at offset 4 becomes 1036.
bool fixStreamedWavSizes (const juce::File& file)
{
    juce::FileInputStream in (file);
    const auto length = in.getTotalLength();
    unsigned char header[12];
    if (in.failedToOpen() || in.read (header, 12) != 12 || std::memcmp (header, "RIFF", 4) != 0
        || std::memcmp (header + 8, "WAVE", 4) != 0)
        return false;

    // Walk to the data chunk; a bounded number of chunks, as in the container check.
    juce::int64 position = 12;
    for (int count = 0; count < 4096 && position + 8 <= length; ++count)
    {
        // Twelve bytes take in the id, the size and the first four bytes of content, which the
        // test for an empty data chunk needs. Eight are enough to go on.
        unsigned char chunk[12] = {};
        in.setPosition (position);
        const int got = in.read (chunk, 12);
        if (got < 8)
            return false;
        const auto size = littleEndian32 (chunk + 4);
        if (std::memcmp (chunk, "data", 4) != 0)
        {
            position += 8 + (juce::int64) size + (size & 1);
            continue;
        }

        const auto available = (std::uint64_t) (length - (position + 8));
        // A size of 0 is taken at its word if another chunk id follows; other bytes there mean
        // audio whose length was never filled in.
        const bool emptyButFollowed = size == 0 && got == 12 && ! looksLikeChunkId (chunk + 8);
        // A nonzero size smaller than what is left stays as it is, since other chunks may follow
        // the audio. More than a 32-bit size can express is left alone too.
        if (available > 0xfffffff0u || ! (size > available || emptyButFollowed))
            return false;
        const bool fixed = writeLittleEndian32 (file, position + 4, (std::uint32_t) available)
                           && writeLittleEndian32 (file, 4, (std::uint32_t) (length - 8));
        return fixed;
    }
    return false;
}

PipeEnds::~PipeEnds()
{
    if (inputFile != juce::File())
        inputFile.deleteFile();
    if (outputFile != juce::File())
        outputFile.deleteFile();
}

juce::String PipeEnds::open (RenderOptions& options)
{
    if (options.output == "-")
    {
        const auto extension = options.format.isNotEmpty() ? extensionForFormat (options.format) : ".wav";
        outputFile = newTemporary ("hushwell-render-stdout", extension);
        if (outputFile == juce::File())
            return "cannot write standard output: no temporary file could be made in "
                   + juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName();
        outputFile.deleteFile(); // the renderer makes it, as for any OUTPUT
        // The member keeps its path although the file is gone for now, so describe(), sendOutput()
        // and the destructor find what the renderer creates there.
        options.output = outputFile.getFullPathName();
    }

    if (options.input == "-")
    {
        inputFile = newTemporary ("hushwell-render-stdin", ".audio");
        if (inputFile == juce::File())
            return "cannot read standard input: no temporary file could be made in "
                   + juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName();
        {
            // The inner scope closes the stream before the WAV sizes are corrected in the same
            // file.
            juce::FileOutputStream spool (inputFile);
            if (spool.failedToOpen())
                return "cannot read standard input: " + spool.getStatus().getErrorMessage();
            std::vector<char> buffer (copyChunk);
            for (;;)
            {
                if (options.stop != nullptr && options.stop->load())
                    return "stopped while reading standard input";
                const auto got = std::fread (buffer.data(), 1, buffer.size(), stdin);
                if (got > 0 && ! spool.write (buffer.data(), got))
                    return "cannot read standard input: writing its temporary copy failed (disk full?)";
                // A short read means either the end of the stream or an error; ferror() below
                // tells them apart.
                if (got < buffer.size())
                    break;
            }
            if (std::ferror (stdin))
                return "cannot read standard input: reading failed";
            // Buffered bytes may reach the disk only now, so a full disk can show up here after
            // every write has succeeded.
            spool.flush();
            if (! spool.getStatus().wasOk())
                return "cannot read standard input: writing its temporary copy failed (disk full?)";
        }
        // From a pipe the audio ends where the stream ends.
        fixStreamedWavSizes (inputFile);
        options.input = inputFile.getFullPathName();
    }
    return {};
}

juce::String PipeEnds::describe (const juce::String& text) const
{
    auto described = text;
    if (inputFile != juce::File())
        described = described.replace (inputFile.getFullPathName(), "standard input");
    if (outputFile != juce::File())
        described = described.replace (outputFile.getFullPathName(), "standard output");
    return described;
}

juce::String PipeEnds::sendOutput() const
{
#ifdef SIGPIPE
    // A reader that goes away early makes the write fail instead of ending the program, so that the
    // temporary file is still removed.
    std::signal (SIGPIPE, SIG_IGN);
#endif
    juce::FileInputStream in (outputFile);
    if (in.failedToOpen())
        return "cannot write standard output: " + in.getStatus().getErrorMessage();
    std::vector<char> buffer (copyChunk);
    for (;;)
    {
        const int got = in.read (buffer.data(), (int) buffer.size());
        if (got <= 0)
            break;
        if (std::fwrite (buffer.data(), 1, (size_t) got, stdout) != (size_t) got)
            return "cannot write standard output: " + juce::String (std::strerror (errno));
    }
    // fwrite() may only have filled the buffer, so a reader that has gone away may not be noticed
    // before this flush.
    if (std::fflush (stdout) != 0)
        return "cannot write standard output: " + juce::String (std::strerror (errno));
    return {};
}
} // namespace tamo::tools
