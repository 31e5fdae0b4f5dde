#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace tamo::tools
{
/** libsndfile quietly shortens a WAV or AIFF whose header promises more audio than the file holds;
    this walks the chunk headers of WAV (RIFF, RIFX, RF64) and AIFF/AIFC files and says when the
    audio data ends before the header says, or when a WAV's format chunk gives blocks of another
    size than its channels and bits (libsndfile reads such a file by the bits, others by the
    block). Other files are left to libsndfile. Reads only chunk headers, allocates nothing from
    what they claim, and stops after a bounded number of chunks. Returns an empty string when
    nothing is missing. */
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

/** How to read a WAV (RIFF, RIFX, RF64) or AIFF/AIFC file whose header does not say what it holds,
    without changing the file: every reader, of a file or of standard input, sees the same repaired
    header.
    - The audio's length left open: 0, as a recording that was not finished leaves it (in an RF64:
      its ds64 chunk), or the
      placeholder a writer that cannot seek back leaves in a stream (0xffffffff, or just under
      2 GiB), beyond the file's end. It becomes what really follows; the unfinished recording gets a
      note. (Counts that lie are repaired by findCountRepairs, on the header as repaired here.) */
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

/** Bytes of a header that libsndfile is to be shown differently, and why. */
struct CountRepair
{
    std::int64_t offset = 0;
    std::vector<char> bytes;
    juce::String note;
};

/** A cue chunk (WAV, RIFX, RF64) or MARK chunk (AIFF/AIFC) whose count promises more points than
    the chunk holds makes libsndfile read past it: the audio then starts in the wrong place and its
    first bytes become cue points. The repair is the count the chunk holds. Reads only headers and
    chunks of at most 4 MiB, a bounded number of them. */
std::vector<CountRepair> findCountRepairs (juce::InputStream& input);

/** Bytes of a file, from start on. */
struct FileSpan
{
    std::int64_t start = 0, length = 0;
};

/** What libsndfile is to read of a file, where it cannot read all of it; the renderer reads the
    chunks left out itself. Empty: the whole file.
    - RF64: the header, and the ds64, fmt and data chunks one after the other. libsndfile's RF64
      reader ignores the pad byte after a chunk of odd size and stops at a small chunk it does not
      know, such as fact.
    - RIFF WAV: all but the LIST chunks (INFO, adtl): libsndfile refuses to open a file whose
      LIST/adtl holds a few thousand labels.
    - AIFF/AIFC: all but the text chunks (NAME, AUTH, (c), ANNO, COMT): libsndfile refuses to open
      a file with one of more than 8189 bytes. */
std::vector<FileSpan> libsndfileView (juce::InputStream& input);
} // namespace tamo::tools
