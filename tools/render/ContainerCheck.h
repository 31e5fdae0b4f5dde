#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace tamo::tools
{
/** libsndfile quietly shortens a WAV or AIFF whose header promises more audio than the file holds;
    this walks the chunk headers of WAV (RIFF, RIFX, RF64) and AIFF/AIFC files and says when the
    audio data ends before the header says. Other files are left to libsndfile. Reads only chunk
    headers, allocates nothing from what they claim, and stops after a bounded number of chunks.
    Returns an empty string when nothing is missing. */
juce::String findTruncation (juce::InputStream& input);

/** The sample rate a WAV (RIFF, RIFX, RF64) or AIFF/AIFC header declares, also one that libsndfile
    refuses to open (such as 0); -1 for other files or when the header holds none. */
double findDeclaredSampleRate (juce::InputStream& input);

/** Four bytes a header would hold at a position, read in place of those the file holds. */
struct HeaderPatch
{
    std::int64_t position = 0;
    unsigned char bytes[4] = {};
};

/** How to read a WAV (RIFF, RIFX) or AIFF/AIFC file whose header does not say what it holds, without
    changing the file: every reader, of a file or of standard input, sees the same repaired header.
    - The audio's length left open: 0, as a recording that was not finished leaves it, or the
      placeholder a writer that cannot seek back leaves in a stream (0xffffffff, or just under
      2 GiB), beyond the file's end. It becomes what really follows; the unfinished recording gets a note.
    - A cue chunk that promises more points than it holds: the count it holds, with a note (else
      libsndfile reads on into the audio and loses some of it). */
struct HeaderRepair
{
    std::vector<HeaderPatch> patches;
    juce::StringArray notes;
};

HeaderRepair findHeaderRepair (juce::InputStream& input);

/** Reads another stream with patches laid over its bytes; owns neither. */
class PatchedInputStream : public juce::InputStream
{
public:
    PatchedInputStream (juce::InputStream& original, const std::vector<HeaderPatch>& laidOver)
        : source (original)
        , patches (laidOver)
    {
    }

    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return source.isExhausted(); }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition (juce::int64 position) override { return source.setPosition (position); }
    int read (void* destination, int maxBytes) override;

private:
    juce::InputStream& source;
    const std::vector<HeaderPatch>& patches;
};
} // namespace tamo::tools
