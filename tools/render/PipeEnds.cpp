/*
 * Lets a renderer that works on named files read from standard input and write to standard output.
 * open() swaps each "-" in the options for the path of a temporary file, and copies all of
 * standard input into its file before it returns. After rendering, sendOutput() copies the
 * finished output file to standard output, while describe() puts the stream names back into
 * messages. The object has to outlive all of these steps, because its destructor deletes both
 * files.
 */
#include "PipeEnds.h"

#include "TemporaryOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tamo::tools
{
namespace
{
constexpr size_t copyChunk = 64 * 1024;

/** An empty file in the temporary folder, named as TemporaryOutput names its files. */
juce::File newTemporary (const juce::String& name)
{
    // Leftovers are cleared first, so the new file is not yet there to be caught by the clean-up.
    // An empty juce::File reports failure to the caller.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    TemporaryOutput::removeLeftovers (folder);
    const auto file = TemporaryOutput::makeName (folder, name);
    return file.create().wasOk() ? file : juce::File();
}
} // namespace

PipeEnds::~PipeEnds()
{
    // An unset path means that stream was not piped, or its temporary could not be made.
    if (inputFile != juce::File())
        inputFile.deleteFile();
    if (outputFile != juce::File())
        outputFile.deleteFile();
}

juce::String PipeEnds::open (RenderOptions& options)
{
    if (options.output == "-")
    {
        if (options.format.isEmpty())
            options.format = "wav"; // the temporary's name carries no extension
        outputFile = newTemporary ("hushwell-render-stdout");
        if (outputFile == juce::File())
            return "cannot write standard output: no temporary file could be made in "
                   + juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName();
        // Creating the file has shown that the folder is writable; only the path is kept from here
        // on.
        outputFile.deleteFile(); // the renderer makes it, as for any OUTPUT
        options.output = outputFile.getFullPathName();
    }

    if (options.input == "-")
    {
        inputFile = newTemporary ("hushwell-render-stdin");
        if (inputFile == juce::File())
            return "cannot read standard input: no temporary file could be made in "
                   + juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName();
        {
            juce::FileOutputStream spool (inputFile);
            if (spool.failedToOpen())
                return "cannot read standard input: " + spool.getStatus().getErrorMessage();
            std::vector<char> buffer (copyChunk);
            for (;;)
            {
                // Checked once per chunk, so a read waiting for data must return before a stop is
                // noticed.
                if (options.stop != nullptr && options.stop->load())
                    return "stopped while reading standard input";
                const auto got = std::fread (buffer.data(), 1, buffer.size(), stdin);
                if (got > 0 && ! spool.write (buffer.data(), got))
                    return "cannot read standard input: writing its temporary copy failed (disk full?)";
                // A short count means end of input or an error, which ferror tells apart below.
                // Input of exactly 131072 bytes gives two full chunks, then a count of 0 that
                // skips the write and ends the loop.
                if (got < buffer.size())
                    break;
            }
            if (std::ferror (stdin))
                return "cannot read standard input: reading failed";
            // The stream buffers its writes, so a full disk may show only here.
            spool.flush();
            if (! spool.getStatus().wasOk())
                return "cannot read standard input: writing its temporary copy failed (disk full?)";
        }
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
    // fwrite may leave bytes in the stdout buffer, so success is known only after the flush.
    if (std::fflush (stdout) != 0)
        return "cannot write standard output: " + juce::String (std::strerror (errno));
    return {};
}
} // namespace tamo::tools
