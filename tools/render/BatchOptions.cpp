/*
 * Handles the batch part of the command line in two passes. parseBatchOption takes one option at a
 * time into RenderOptions; once every argument is read, checkBatchOptions looks at how the options
 * and the positional names fit together, since an option may come before or after the ones it
 * depends on. Both hand back problems as text, and the second fills options.inputs, from which
 * planBatch makes its jobs.
 */
#include "BatchOptions.h"

namespace tamo::tools
{
juce::String extensionForFormat (const juce::String& format)
{
    return format.isEmpty() ? juce::String() : "." + format;
}

bool parseBatchOption (const juce::StringArray& arguments, int& index, RenderOptions& options, juce::String& error)
{
    const auto& argument = arguments[index];
    if (argument == "--recursive" || argument == "-r")
    {
        options.recursive = true;
        return true;
    }
    if (argument == "--overwrite")
    {
        options.overwrite = true;
        return true;
    }

    // The number may be joined on, as in -j8. A longer word such as -jobs lands here too, and its
    // "obs" then fails the digit check below.
    const bool attachedJobs = argument.startsWith ("-j") && argument.length() > 2;
    if (argument != "--output-dir" && argument != "--format" && argument != "-j" && argument != "--jobs"
        && ! attachedJobs)
        return false;

    // Returns true with an error set: the option was recognised, so the caller must look at error
    // and not only at the result.
    if (! attachedJobs && index + 1 >= arguments.size())
    {
        error = argument + " needs a value";
        return true;
    }
    // Only the separate form moves index, which then rests on the value just used.
    const auto value = attachedJobs ? argument.substring (2) : arguments[++index];

    if (argument == "--output-dir")
    {
        if (value.isEmpty() || value == "-")
            error = "--output-dir needs a folder name, got \"" + value + "\"";
        options.outputDir = value;
    }
    else if (argument == "--format")
    {
        // Lower case is what the later comparisons and extensionForFormat work with, so WAV and
        // wav mean the same.
        const auto format = value.toLowerCase();
        if (format != "wav" && format != "rf64" && format != "aiff" && format != "flac")
            error = "--format must be wav, rf64, aiff or flac, got \"" + value + "\"";
        options.format = format;
    }
    else
    {
        // Digits only rules out signs, spaces and fractions, and the length limit comes before the
        // conversion so a huge number cannot overflow. 0 and 257 are refused, 0256 passes as 256.
        if (value.isEmpty() || ! value.containsOnly ("0123456789") || value.length() > 4 || value.getIntValue() < 1
            || value.getIntValue() > 256)
            error = "-j must be a whole number from 1 to 256, got \"" + value + "\"";
        options.jobs = value.getIntValue();
    }
    return true;
}

juce::String checkBatchOptions (const juce::StringArray& positional, RenderOptions& options)
{
    if (options.isBatch())
    {
        if (positional.isEmpty())
            return "expected one or more INPUT files or folders before --output-dir (see --help)";
        if (positional.contains ("-"))
            return "standard input (\"-\") is for one INPUT and OUTPUT, not for --output-dir";
        if (options.plotFile.isNotEmpty())
            return "--plot draws one file: it does not go with --output-dir";
        options.inputs = positional;
        return {};
    }

    if (options.recursive)
        return "--recursive takes the files under a folder: it needs --output-dir";
    if (options.overwrite)
        return "--overwrite is for --output-dir (a single OUTPUT is always replaced)";
    // Without an output folder the format must agree with the name given: flac with out.wav is
    // refused. Standard output has no name to compare, and .aif is let through because
    // extensionForFormat gives only .aiff.
    if (options.format.isNotEmpty() && positional.size() == 2 && positional[1] != "-"
        && ! positional[1].endsWithIgnoreCase (extensionForFormat (options.format))
        && ! (options.format == "aiff" && positional[1].endsWithIgnoreCase (".aif")))
        return "--format " + options.format + " does not match OUTPUT " + positional[1];
    return {};
}

juce::String batchUsage()
{
    // The range of -j and the format names repeat what parseBatchOption checks, so change them
    // together.
    return "Many files (INPUT... --output-dir DIR):\n"
           "  --output-dir DIR     render every INPUT into DIR under its own file name\n"
           "  --recursive, -r      an INPUT folder gives the audio files under it; its sub-folders\n"
           "                       are mirrored in DIR\n"
           "  --format wav|rf64|aiff|flac  write this format (the extension follows it); also for OUTPUT -\n"
           "  --overwrite          replace existing files in DIR (otherwise they are skipped); never\n"
           "                       an INPUT, whatever links lead to it\n"
           "  -j N, --jobs N       render N files at once (1 ... 256), default one per CPU this\n"
           "                       process may run on\n"
           "  A name two inputs would share, or an output that is an input, is refused before anything\n"
           "  is written. A file that cannot be read or written is named and the others still render\n"
           "  (exit status 1). Ctrl-C, SIGTERM, SIGHUP or a closed stderr stop the batch, keep the\n"
           "  finished files and remove the rest (exit status 128 + the signal).\n"
           "  Example, a folder of episodes, sub-folders kept, 4 files at once:\n"
           "  hushwell-render --preset \"Vocals - Male Soft\" -j 4 --recursive episodes/ --output-dir deessed/\n"
           "Pipes: INPUT - reads WAV, FLAC, AIFF or AIFF-C from standard input; OUTPUT - writes WAV (or --format)\n"
           "  to standard output, and nothing else goes there (--report then goes to stderr).\n";
}
} // namespace tamo::tools
