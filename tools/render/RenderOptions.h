#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace tamo::tools
{
/** A --preset as read once for a whole batch: the listed name it means and the value (0 ... 1) of
    every parameter after loading it. */
struct LoadedPreset
{
    juce::String name;
    std::vector<std::pair<juce::String, float>> values; // parameter id, normalised value
};

/** What hushwell-render was asked to do, as given on its command line. */
struct RenderOptions
{
    enum class Report
    {
        none,
        text,
        json
    };

    juce::String input;
    juce::String output;
    juce::String preset;
    std::vector<std::pair<juce::String, juce::String>> settings; // id, value text; in order
    int blockSize = 512;
    int bits = 0; // 0: the format's default
    Report report = Report::none;
    juce::String plotFile;
    bool quiet = false; // -q: no progress, notes or batch lines; errors still
    bool listPresets = false;
    bool showHelp = false;
    bool showVersion = false;

    // Many files into one folder (see BatchOptions.h); "-" as INPUT or OUTPUT is a pipe.
    juce::StringArray inputs; // every INPUT of a batch, as given
    juce::String outputDir;   // set: a batch
    juce::String format;      // "wav", "aiff", "flac" or empty (by the OUTPUT's extension)
    bool recursive = false;
    bool overwrite = false;
    int jobs = 0; // files rendered at once; 0: one per core

    /** Set: the --preset already read (a batch reads it once, not for every file and worker). */
    std::shared_ptr<const LoadedPreset> loadedPreset;

    /** Whether a render first removes what killed runs left beside OUTPUT (see TemporaryOutput). */
    bool removeLeftovers = true;

    /** When set and true, a render stops between two blocks (Ctrl-C). */
    const std::atomic<bool>* stop = nullptr;

    bool isBatch() const { return outputDir.isNotEmpty(); }
};

struct ParsedOptions
{
    RenderOptions options;
    juce::String error; // empty when the command line is valid (a usage error: exit code 2)
};

/** Reads the arguments (without the program name). */
ParsedOptions parseRenderOptions (const juce::StringArray& arguments);

juce::String renderUsage();

/** "hushwell-render <product version>". */
juce::String renderVersion();
} // namespace tamo::tools
