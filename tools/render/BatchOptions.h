#pragma once

#include "RenderOptions.h"

namespace tamo::tools
{
/** The options of a batch (--output-dir, --recursive, --overwrite, -j, --format). Reads the option
    at arguments[index] (and its value, moving index on); false when it is none of them. A bad
    value leaves its message in `error`. */
bool parseBatchOption (const juce::StringArray& arguments, int& index, RenderOptions& options, juce::String& error);

/** After all arguments: fills options.inputs for a batch and checks that the batch options fit
    the form used (INPUT... --output-dir DIR, or INPUT OUTPUT). Returns a usage error or "". */
juce::String checkBatchOptions (const juce::StringArray& positional, RenderOptions& options);

/** The lines of --help about batches and pipes. */
juce::String batchUsage();

/** The extension --format gives (".wav", ".aiff", ".flac"). */
juce::String extensionForFormat (const juce::String& format);
} // namespace tamo::tools
