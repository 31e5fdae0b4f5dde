#pragma once

#include "RenderOptions.h"

#include <vector>

namespace tamo::tools
{
/** One file of a batch: where it comes from and goes to, named as the user will recognise them. */
struct BatchJob
{
    juce::String input;           // as given, or the folder as given joined with the path under it
    juce::String output;          // inside the output folder
    double durationSeconds = 0.0; // from the header; 0 when unknown or unreadable
    size_t index = 0;             // its place in the plan, the order of the INPUTs
};

struct BatchPlan
{
    std::vector<BatchJob> jobs;
    juce::String error; // a wrong command line (exit 2): nothing has been written
};

/** Turns the INPUTs into jobs: files as they are, folders (with --recursive) into the audio
    files under them, each output under DIR with the input's name (and the --format's
    extension). Refuses, before anything is written, a name two inputs would share, an output that
    would replace its input, and an input whose format cannot be written without --format. */
BatchPlan planBatch (const RenderOptions& options);

/** The extensions a folder's audio files are recognised by (lower case, with the dot). */
bool isAudioFileName (const juce::String& name);
} // namespace tamo::tools
