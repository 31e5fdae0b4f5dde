#pragma once

#include "RenderOptions.h"

#include <juce_core/juce_core.h>

namespace tamo::tools
{
/** "-" as INPUT or OUTPUT. Standard input is copied into a temporary file first (libsndfile and
    our checks want to look at the whole header; a stream's open length is read as a file's
    would be, see findHeaderRepair); the output is rendered into a temporary file and then
    copied to standard output, so that its header carries the real length and the bytes equal
    those of a render into a file. Both temporaries go when this does. */
class PipeEnds
{
public:
    PipeEnds() = default;
    ~PipeEnds();

    static bool usesPipes (const RenderOptions& options) { return options.input == "-" || options.output == "-"; }

    /** Puts temporary files in the place of "-" in options; reads standard input to its end.
        Returns an error message, or "". */
    juce::String open (RenderOptions& options);

    bool writesToStandardOutput() const noexcept { return outputFile != juce::File(); }

    /** A message or report with the temporaries' names replaced by what the user gave. */
    juce::String describe (const juce::String& text) const;

    /** Copies the finished output to standard output; returns an error message, or "". */
    juce::String sendOutput() const;

    PipeEnds (const PipeEnds&) = delete;
    PipeEnds& operator= (const PipeEnds&) = delete;

private:
    juce::File inputFile, outputFile;
};
} // namespace tamo::tools
