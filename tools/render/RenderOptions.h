#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace tamo::tools
{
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
    bool listPresets = false;
    bool showHelp = false;
    bool showVersion = false;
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
