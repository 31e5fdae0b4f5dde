// hushwell-render and the metadata of real and crafted files: small files built here, rendered by
// the real program, and the output's chunks read back byte by byte.
#include "ChunkBytes.h"
#include "ChunkReading.h"
#include "RenderToolRunner.h"
#include "SoundFileFrames.h"
#include "support/TempFolder.h"

#include "plugins/Hushwell/Processor.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{
using tamo::test::big;
using tamo::test::Bytes;
using tamo::test::framesIn;
using tamo::test::little;
using tamo::test::render;

// At the 48 kHz these files declare, 4800 frames are 100 ms of audio, or 9600 bytes of 16-bit
// mono. The tests compare the output's frame count with this number, so a render that loses audio
// shows up.
constexpr std::uint32_t frames = 4800;

// The signal is a ramp that wraps: i = 84 gives 8148, and i = 85 gives 8245, which the mask turns
// into 53. Values stay within 0 to 8191, about a quarter of 16-bit full scale. The byte order has
// to be set before the first u16, because WAV wants its samples little-endian and AIFF big-endian.
Bytes samples (bool littleEndian, std::uint32_t count = frames)
{
    Bytes b;
    b.little = littleEndian;
    for (std::uint32_t i = 0; i < count; ++i)
        b.u16 ((i * 97) & 0x1fff);
    return b;
}

/** A 16-bit mono WAV at 48 kHz (RF64 with a ds64 chunk when asked), with chunks before and after
    its audio. */
Bytes wave (const Bytes& before, const Bytes& after = {}, bool rf64 = false, std::uint32_t count = frames)
{
    // The ds64 chunk has to come straight after the WAVE id, since it holds the 64-bit sizes that
    // the 32-bit fields cannot state. Its data size and sample count are taken from the constant
    // frames and not from count, so ask for RF64 with the default count.
    auto body = little().id ("WAVE");
    if (rf64)
        body.chunk ("ds64", little().u64 (0).u64 (frames * 2).u64 (frames).u32 (0));
    body.chunk ("fmt ", little().u16 (1).u16 (1).u32 (48000).u32 (96000).u16 (2).u16 (16)).append (before);
    // In an RF64 the value 0xffffffff in a 32-bit size field sends the reader to ds64 for the real
    // size. A plain WAV states its size directly: 4801 frames make 9602 bytes.
    body.chunk ("data", rf64 ? 0xffffffffu : count * 2, samples (true, count)).append (after);
    // The RIFF size counts the WAVE id and the chunks behind it, but not the eight bytes of id and
    // size in front, which is why the size of body serves as it is.
    return little().chunk (rf64 ? "RF64" : "RIFF", rf64 ? 0xffffffffu : (std::uint32_t) body.data.size(), body);
}

/** A 16-bit mono AIFF at 48 kHz with chunks before its audio. */
Bytes aiff (const Bytes& chunks)
{
    // COMM holds the sample rate as an 80-bit extended float. The exponent 0x400e less the bias
    // 16383 is 15, and the mantissa 0xbb800000 stands for 1.46484375, so the rate is 1.46484375 *
    // 32768 = 48000. The fields add up to the 18 bytes an AIFF's COMM has.
    auto comm = big().u16 (1).u32 (frames).u16 (16).u16 (0x400e).u32 (0xbb800000u).u32 (0);
    auto body = big().id ("AIFF").chunk ("COMM", comm).append (chunks);
    // The two zeros are SSND's offset and block size, eight bytes that belong to the chunk but not
    // to the audio. The samples behind them are big-endian, unlike those of wave().
    body.chunk ("SSND", big().u32 (0).u32 (0).append (samples (false)));
    return big().chunk ("FORM", body);
}

using tamo::test::aiffMarkers;
using tamo::test::Chunks;
using tamo::test::Cue;
using tamo::test::number;
using tamo::test::readChunks;
using tamo::test::waveCues;

// Builds the WAV cue chunk: a count, then 24 bytes for each point, with the frame given both as
// the play position and as the offset into the data chunk. The optional count replaces the true
// one to make a chunk that lies: one point with a count of 1000 is still a payload of 4 + 24 = 28
// bytes.
Bytes cueChunk (const std::vector<Cue>& cues, std::optional<std::uint32_t> count = {})
{
    auto body = little().u32 (count.value_or ((std::uint32_t) cues.size()));
    for (const auto& cue : cues)
        body.u32 (cue.id).u32 (cue.frame).id ("data").u32 (0).u32 (0).u32 (cue.frame);
    return little().chunk ("cue ", body);
}

// Names live apart from the cue chunk, in a LIST of type adtl, and find their point by its id.
// Each label is the id, the text and a closing zero, padded to an even length: "ab" takes 4 + 2 +
// 1 = 7 bytes and so needs a pad byte, while "a" takes 6 and needs none.
Bytes labels (const std::vector<Cue>& cues)
{
    auto list = little().id ("adtl");
    for (const auto& cue : cues)
        list.paddedChunk ("labl", little().u32 (cue.id).text (cue.name).u8 (0));
    return little().paddedChunk ("LIST", list);
}

// Builds AIFF's MARK chunk, where the name sits inside the marker as a length byte and its text.
// The length is cast to one byte, so names must not exceed 255 bytes. The count field has 16 bits,
// which makes 65535 the largest false count that can be passed.
Bytes markChunk (const std::vector<Cue>& cues, std::optional<std::uint32_t> count = {})
{
    auto body = big().u16 (count.value_or ((std::uint32_t) cues.size()));
    for (const auto& cue : cues)
    {
        // Length byte and text together must fill an even number of bytes, or the next marker
        // would be read one byte off. "a" takes 1 + 1 = 2 bytes and is left alone; "ab" takes 3
        // and gets a zero behind it, which the length byte does not count.
        body.u16 (cue.id).u32 (cue.frame).u8 ((std::uint8_t) cue.name.size()).text (cue.name);
        if (cue.name.size() % 2 == 0)
            body.u8 (0);
    }
    return big().paddedChunk ("MARK", body);
}

/** The top-level chunks of a RIFF or AIFF file: id and payload. */
juce::StringArray notesOf (const tamo::test::RunResult& result)
{
    // Picks the renderer's notes out of its output, in the order printed, and strips the prefix so
    // that tests compare the message alone. Other lines are skipped. The cut is made at the first
    // "note: ", which lies within the prefix, so the same words later in a message would survive.
    juce::StringArray notes;
    for (const auto& line : juce::StringArray::fromLines (result.output))
        if (line.startsWith ("hushwell-render: note: "))
            notes.add (line.fromFirstOccurrenceOf ("note: ", false, false));
    return notes;
}

/** The first four bytes of a file: "RIFF", "RF64", "FORM" ... */
std::string containerOf (const juce::File& file)
{
    // A file that cannot be opened or has fewer than four bytes gives an empty string, so a
    // comparison with "RIFF" or "RF64" fails as an ordinary expectation.
    char id[4] = {};
    juce::FileInputStream in (file);
    return in.openedOk() && in.read (id, 4) == 4 ? std::string (id, 4) : std::string();
}

// The coding-history line a render is expected to append to bext. The version is asked of the
// processor, so a new release needs no edit here. The settings are written out and must match what
// the renderer uses when no setting is passed, as in these tests; rate and channel count fit the
// files that wave() builds.
std::string ourLine (int bits)
{
    return "A=PCM,F=48000,W=" + std::to_string (bits) + ",M=mono,T=hushwell-render "
           + tamo::plugins::hushwell::Processor::makeInfo().version.toStdString()
           + "; freq=6000Hz threshold=-30.0dB range=12.0dB listen=off bypass=off\r\n";
}

class RenderMetadata : public ::testing::Test
{
protected:
    // The order of these members matters. They are initialised from top to bottom, and both
    // appData and folder take their path from temp. Destruction runs the other way, so appData is
    // gone before the temporary folder is.
    tamo::test::TempFolder temp;
    tamo::test::ScopedAppData appData{ temp.get().getChildFile ("appdata") };
    juce::File folder = temp.get();

    // Replaces a file of the same name, which lets the loops below reuse "in.wav" for one case
    // after another. A failed write is reported with EXPECT and not ASSERT, because ASSERT returns
    // without a value and does not compile in a function that returns a file.
    juce::File write (const char* name, const Bytes& bytes)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.data.data(), bytes.data.size()));
        return file;
    }
};

// Cue points come through with their names whatever the names' lengths (so every length of the
// LIST/adtl payload modulo 4, with RIFF's pad bytes), from WAV, RF64 (cues behind the audio) and
// AIFF, into WAV, RF64 and AIFF; each output is well formed and keeps all of its audio.
TEST_F (RenderMetadata, CueNamesOfEveryLengthComeThroughEveryContainer)
{
    // Id, position and name all follow from the length: the third cue has id 3, frame 300 and the
    // name "ccc". A name attached to the wrong point is therefore visible at once. The last
    // position, 1200, is well within the audio.
    std::vector<Cue> cues;
    for (std::uint32_t length = 1; length <= 12; ++length)
        cues.push_back ({ length, 100 * length, std::string (length, (char) ('a' + length - 1)) });
    const struct
    {
        const char* name;
        Bytes bytes;
    } inputs[] = {
        { "in.wav", wave (cueChunk (cues).append (labels (cues))) },
        { "in-rf64.wav", wave ({}, cueChunk (cues).append (labels (cues)), true) },
        { "in.aiff", aiff (markChunk (cues)) },
    };
    for (const auto& input : inputs)
        for (const int count : { 1, 2, 3, 4, 12 }) // payloads of every length modulo 4
            for (const char* format : { "wav", "rf64", "aiff" })
            {
                SCOPED_TRACE (std::string (input.name) + ", " + std::to_string (count) + " cues, to " + format);
                const std::vector<Cue> some (cues.begin(), cues.begin() + count);
                auto bytes = input.bytes;
                // The inputs above hold all twelve cues; for fewer, the file is built again with
                // the first count cues. The placement has to match the original: in front of the
                // audio for the WAV, behind it for the RF64.
                if (count < 12)
                    bytes = std::string (input.name) == "in.aiff" ? aiff (markChunk (some))
                            : std::string (input.name) == "in.wav"
                                ? wave (cueChunk (some).append (labels (some)))
                                : wave ({}, cueChunk (some).append (labels (some)), true);
                const auto source = write (input.name, bytes);
                const auto output = folder.getChildFile (juce::String ("out.") + format);
                const auto result = render ({ source.getFullPathName(), output.getFullPathName() });
                ASSERT_EQ (result.exitCode, 0) << result.output;
                // Each of the three formats can hold these points and names, so nothing may be
                // reported as changed or dropped.
                EXPECT_TRUE (notesOf (result).isEmpty()) << result.output;
                EXPECT_EQ (framesIn (output), frames);
                Chunks chunks;
                ASSERT_TRUE (readChunks (output, chunks));
                const auto back = std::string (format) == "aiff" ? aiffMarkers (chunks) : waveCues (chunks);
                // Checked with ASSERT because the loop below indexes back by the positions of
                // some; a shorter list would be read past its end.
                ASSERT_EQ (back.size(), some.size());
                for (size_t i = 0; i < some.size(); ++i)
                {
                    EXPECT_EQ (back[i].id, some[i].id);
                    EXPECT_EQ (back[i].frame, some[i].frame);
                    EXPECT_EQ (back[i].name, some[i].name);
                }
            }

    // The names go behind the audio (libsndfile opens no WAV with many of them in front), after the
    // pad byte that audio of an odd length needs.
    const auto odd = write ("odd.wav", wave (cueChunk (cues).append (labels (cues)), {}, false, frames + 1));
    // The input has one frame more than usual so that the 24-bit output gets an odd size: 4801 * 3
    // = 14403 bytes of audio. With 4800 frames it would be 14400, and no pad byte would be tested.
    const auto output = folder.getChildFile ("odd-24.wav");
    const auto result = render ({ "--bits", "24", odd.getFullPathName(), output.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (framesIn (output), frames + 1);
    Chunks chunks;
    ASSERT_TRUE (readChunks (output, chunks));
    EXPECT_EQ (chunks.list.back().first, "LIST");
    EXPECT_EQ (waveCues (chunks).back().name, cues.back().name);
}

// Counts that lie, counts at and beyond a format's limit, ids given twice, names too long for
// AIFF: every frame of audio comes through, each point keeps its own place and name, and what had
// to change is said in a note.
TEST_F (RenderMetadata, CueCountsIdsAndLongNamesCostNoAudio)
{
    // The loop puts ids 1 to 5000 into many and 5001 to 40000 into tooMany; the insert below then
    // puts the first 5000 in front, which makes tooMany the complete list in order. Positions run
    // past the 4800 frames of audio, and the points are expected back unchanged all the same.
    std::vector<Cue> many, tooMany;
    for (std::uint32_t i = 0; i < 40000; ++i)
        (i < 5000 ? many : tooMany).push_back ({ i + 1, i, "cue " + std::to_string (i + 1) });
    tooMany.insert (tooMany.begin(), many.begin(), many.end());
    // AIFF's marker ids and this test's limit end at 32767, so the expected list is the first
    // 32767 points. The note has to name the rest: 40000 - 32767 = 7233.
    const std::vector<Cue> aiffHolds (tooMany.begin(), tooMany.begin() + 32767);
    const std::string longName (300, 'L');
    // Each case gives the input's bytes, the output's extension, the points expected back and how
    // the single note begins. In the damaged LIST, the payload is 4 bytes of type, 8 of label
    // header, 4 of id and 1 of text, 17 in all; the bad label starts at byte 4, and its point
    // comes back without a name. Of two points with id 7, the first keeps it and the second gets
    // 8.
    const struct
    {
        const char* name;
        Bytes input;
        const char* format;
        std::vector<Cue> expected;
        const char* note; // "" for none
    } cases[] = {
        { "count 1000 for 1",
          wave (cueChunk ({ { 1, 500, {} } }, 1000u)),
          "wav",
          { { 1, 500, {} } },
          "the cue chunk promises 1000 cue points and holds 1: read as 1" },
        { "MARK count 65535 for 2",
          aiff (markChunk ({ { 1, 10, "a" }, { 2, 20, "b" } }, 65535u)),
          "aiff",
          { { 1, 10, "a" }, { 2, 20, "b" } },
          "the MARK chunk promises 65535 markers and holds 2" },
        { "5000 named cue points (libsndfile opens no file with so many names)",
          wave (cueChunk (many).append (labels (many))), "wav", many, "" },
        { "5000 markers into AIFF", wave (cueChunk (many).append (labels (many))), "aiff", many, "" },
        { "40000 markers into AIFF", wave (cueChunk (tooMany).append (labels (tooMany))), "aiff", aiffHolds,
          "metadata AIFF cannot hold was dropped: 7233 cue markers beyond the 32767 AIFF holds" },
        { "ids given twice",
          wave (cueChunk ({ { 7, 10, "First" }, { 7, 20, "Second" } })
                    .append (labels ({ { 7, 10, "First" }, { 7, 20, "Second" } }))),
          "wav",
          { { 7, 10, "First" }, { 8, 20, "Second" } },
          "metadata changed to fit WAV: 1 cue point that shared an id with an earlier one given ids of their own" },
        { "a 255-byte AIFF name",
          aiff (markChunk ({ { 1, 10, std::string (255, 'n') } })),
          "aiff",
          { { 1, 10, std::string (255, 'n') } },
          "" },
        { "a LIST/adtl whose first label runs past it",
          wave (cueChunk ({ { 1, 10, {} } })
                    .paddedChunk ("LIST", little().id ("adtl").id ("labl").u32 (0x7fffffffu).u32 (1).text ("x"))),
          "wav",
          { { 1, 10, {} } },
          "metadata dropped: the LIST/adtl chunk from byte 4 of 17 on (damaged)" },
        { "a 300-byte name into WAV",
          wave (cueChunk ({ { 1, 10, {} } }).append (labels ({ { 1, 10, longName } }))),
          "wav",
          { { 1, 10, longName } },
          "" },
        { "a 300-byte name into AIFF",
          wave (cueChunk ({ { 1, 10, {} } }).append (labels ({ { 1, 10, longName } }))),
          "aiff",
          { { 1, 10, std::string (255, 'L') } },
          "metadata changed to fit AIFF: 1 marker name cut to AIFF's 255 bytes" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The name ends in .bin for WAV and AIFF alike, so the renderer has to tell the format
        // from the content.
        const auto source = write ("in.bin", c.input);
        const auto output = folder.getChildFile (juce::String ("out.") + c.format);
        const auto result = render ({ source.getFullPathName(), output.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_EQ (framesIn (output), frames);
        const auto notes = notesOf (result);
        // Where a note is expected there must be exactly one, and only its beginning is compared;
        // the rest of the wording may change without breaking the test. An empty string in the
        // table demands that there is no note.
        if (*c.note == '\0')
            EXPECT_TRUE (notes.isEmpty()) << result.output;
        else
            EXPECT_TRUE (notes.size() == 1 && notes[0].startsWith (c.note)) << result.output;

        Chunks chunks;
        ASSERT_TRUE (readChunks (output, chunks));
        const auto back = std::string (c.format) == "wav" ? waveCues (chunks) : aiffMarkers (chunks);
        ASSERT_EQ (back.size(), c.expected.size());
        for (size_t i = 0; i < back.size(); ++i)
        {
            EXPECT_EQ (back[i].id, c.expected[i].id) << i;
            EXPECT_EQ (back[i].frame, c.expected[i].frame) << i;
            EXPECT_EQ (back[i].name, c.expected[i].name) << i;
        }
    }
}

/** A bext payload: the fixed fields, then the coding history. */
Bytes bextPayload (std::uint16_t version, const std::string& history)
{
    // Offsets in this payload are what the test below reads by. The three texts end at 320, date
    // and time (10 + 8 characters) at 338, the time reference at 346, the version at 348, the UMID
    // at 412 and the five loudness fields at 422. The 180 reserved bytes bring the coding history
    // to 602.
    auto bext = little().text (std::string (256, 'D')).text (std::string (32, 'O')).text (std::string (32, 'R'));
    // The time reference is written as low word, then high word. The high word is 1, so the
    // position is 4294967296 + 172800000 samples, and a render that kept only 32 bits of it would
    // be caught.
    bext.text ("2026-12-0110:20:30").u32 (172800000u).u32 (1u).u16 (version);
    bext.text (std::string (64, version >= 1 ? 'U' : '\0'));
    for (int field = 0; field < 5; ++field)
        bext.u16 (version >= 2 ? 0x0fa0u + (std::uint32_t) field : 0u); // measured figures in v2
    return bext.fill (180).text (history);
}

// The bext as broadcast tools keep it: every field, the coding history of any length with exactly
// one line of ours stating the output's word length, version 2 with the loudness "not computed";
// iXML, axml and cart byte for byte, at any length, from RIFF and from RF64 (whose chunks of odd
// size libsndfile cannot read past), into a .wav (RF64 when its input is) and a .rf64.
TEST_F (RenderMetadata, BroadcastChunksComeBackAsTheyWere)
{
    // Each line carries the length of the history before it, so no two lines are alike and a lost
    // or repeated one changes the comparison. The loop stops at the first length of 12 KiB or
    // more.
    std::string longHistory;
    while (longHistory.size() < 12 * 1024)
        longHistory += "A=PCM,F=48000,W=24,M=mono,T=take " + std::to_string (longHistory.size()) + "\r\n";
    const struct
    {
        std::uint16_t version;
        std::string history;
        const char* bits; // as given to --bits; "" for the default (32-bit float)
        int wordLength;
    } cases[] = {
        { 0, "", "", 32 },
        { 1, "A=PCM,F=48000,W=16,M=mono,T=recorder", "16", 16 }, // no line break after the last line
        { 2, longHistory, "24", 24 },
        { 2, std::string (100 * 1024, 'x') + "\r\n", "", 32 },
    };
    const auto ixml = little().text ("<BWFXML><PROJECT>Ep12</PROJECT></BWFXML>"); // 40 bytes
    for (const auto& c : cases)
        for (size_t trim = 0; trim < 4; ++trim) // iXML of every length modulo 4, in RIFF and RF64
        {
            // The four values of trim also cover the container pairs: 0 is RIFF to .wav, 1 is RF64
            // to .wav, 2 is RIFF to .rf64 and 3 is RF64 to .rf64. The iXML shrinks from 40 to 37
            // bytes meanwhile.
            const bool rf64 = trim % 2 != 0;
            const char* const outputName = trim < 2 ? "out.wav" : "out.rf64";
            SCOPED_TRACE ("version " + std::to_string (c.version) + ", history of " + std::to_string (c.history.size())
                          + ", iXML of " + std::to_string (40 - trim) + (rf64 ? ", RF64" : "") + " to " + outputName);
            auto xml = ixml;
            // Cutting the end off leaves XML that is no longer well formed. It must still come
            // back byte for byte, so the renderer may not parse and rewrite it.
            xml.data.resize (40 - trim);
            const auto payload = bextPayload (c.version, c.history);
            // The cart is 4 + 2044 + 3 = 2051 bytes and the axml below is 15. Both are odd, so in
            // each pass there are chunks whose pad byte a reader has to step over.
            const auto cart = little().text ("0101").fill (2048 - 4, 'c').text ("odd");
            const auto source = write ("in.wav", wave (little()
                                                           .paddedChunk ("bext", payload)
                                                           .paddedChunk ("iXML", xml)
                                                           .paddedChunk ("cart", cart)
                                                           .paddedChunk ("axml", little().text ("<ebuCoreMain/>!")),
                                                       {}, rf64));
            const auto output = folder.getChildFile (outputName);
            juce::StringArray arguments;
            if (*c.bits != '\0')
                arguments.addArray ({ "--bits", c.bits });
            arguments.addArray ({ source.getFullPathName(), output.getFullPathName() });
            const auto result = render (arguments);
            ASSERT_EQ (result.exitCode, 0) << result.output;
            EXPECT_TRUE (notesOf (result).isEmpty()) << result.output;
            EXPECT_EQ (framesIn (output), frames);
            // RF64 is expected if either the input is one or the output's name asks for it. Of the
            // four passes, only trim 0 gives plain RIFF.
            EXPECT_EQ (containerOf (output), rf64 || trim >= 2 ? "RF64" : "RIFF");

            Chunks chunks;
            ASSERT_TRUE (readChunks (output, chunks));
            EXPECT_EQ (chunks.one ("iXML"), std::string (xml.data.begin(), xml.data.end()));
            EXPECT_EQ (chunks.one ("cart"), std::string (cart.data.begin(), cart.data.end()));
            EXPECT_EQ (chunks.one ("axml"), "<ebuCoreMain/>!");

            const auto bext = chunks.one ("bext");
            // The fixed fields must be complete before the history is compared, since substr
            // throws when its start lies beyond the end of the string.
            ASSERT_GE (bext.size(), 602u) << bext;
            const std::string in (payload.data.begin(), payload.data.end());
            EXPECT_EQ (bext.substr (0, 346), in.substr (0, 346));   // description ... time reference
            // The version is 2 whatever the input had, 0 and 1 included. The UMID is still
            // compared with the input's, so the zeros of a version 0 file must stay zeros.
            EXPECT_EQ (number (bext, 346, 2, true), 2u);            // version
            EXPECT_EQ (bext.substr (348, 64), in.substr (348, 64)); // UMID
            for (size_t field = 0; field < 5; ++field)
                EXPECT_EQ (number (bext, 412 + 2 * field, 2, true), 0x7fffu) << "loudness field " << field;
            // A history whose last line is not closed gets its line break first, or the new line
            // would run on from "T=recorder". An empty history gets none, so no blank line comes
            // before ours. The comparison runs to the end of the chunk and leaves no room for
            // trailing zeros.
            auto expected = c.history;
            if (! expected.empty() && expected.back() != '\n')
                expected += "\r\n";
            EXPECT_EQ (bext.substr (602), expected + ourLine (c.wordLength));
        }
}

// FLAC comments are UTF-8: a tag in Latin-1 or Windows-1252 after a plain one (as Windows tools
// write LIST/INFO) is converted, UTF-8 stays as it is, and what is not text is dropped with a
// note. A WAV output keeps the bytes as they were.
TEST_F (RenderMetadata, TextTagsBecomeUtf8ForFlac)
{
    // In the Latin-1 case 0xe9 becomes c3 a9; in Windows-1252 0x93 is the opening quotation mark,
    // e2 80 9c. When adding a case, remember that a hex escape in C++ takes in any hex digits that
    // follow it, so a text with a letter from a to f there must be split into two literals.
    const struct
    {
        const char* name;
        std::string artist; // IART, after INAM "Episode 12"
        const char* flac;   // in the FLAC output, or null: dropped
        const char* note;   // how the note starts, "" for none
    } cases[] = {
        { "Latin-1", "Jos\xe9 M\xfcller", "Jos\xc3\xa9 M\xc3\xbcller",
          "metadata changed to fit FLAC: the text tag artist was not UTF-8" },
        { "Windows-1252", "\x93quoted\x94 \x96 \x80", "\xe2\x80\x9cquoted\xe2\x80\x9d \xe2\x80\x93 \xe2\x82\xac",
          "metadata changed to fit FLAC: the text tag artist was not UTF-8" },
        { "UTF-8", "Zo\xc3\xab \xe6\x9d\xb1\xe4\xba\xac", "Zo\xc3\xab \xe6\x9d\xb1\xe4\xba\xac", "" },
        { "control characters", "\x01\x1b[2J", nullptr,
          "metadata FLAC cannot hold was dropped: the text tag artist, not text" },
        { "a byte Windows-1252 leaves out", "caf\x81", nullptr,
          "metadata FLAC cannot hold was dropped: the text tag artist, not text" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto info = little()
                              .id ("INFO")
                              .paddedChunk ("INAM", little().text ("Episode 12").u8 (0))
                              .paddedChunk ("IART", little().text (c.artist).u8 (0));
        const auto source = write ("in.wav", wave (little().paddedChunk ("LIST", info)));
        for (const char* format : { "flac", "wav" })
        {
            SCOPED_TRACE (format);
            const auto output = folder.getChildFile (juce::String ("out.") + format);
            const auto result = render ({ source.getFullPathName(), output.getFullPathName() });
            ASSERT_EQ (result.exitCode, 0) << result.output;
            const auto notes = notesOf (result);
            // The note belongs to the FLAC output alone. The WAV made from the same source must be
            // silent even for the control characters, since it keeps the bytes.
            if (std::string (format) == "wav" || *c.note == '\0')
                EXPECT_TRUE (notes.isEmpty()) << result.output;
            else
                EXPECT_TRUE (notes.size() == 1 && notes[0].startsWith (c.note)) << result.output;

            // libsndfile wants the format field zero when it opens a file for reading, hence the
            // braces. The strings it returns belong to the open handle, so they are compared
            // before sf_close.
            SF_INFO sfInfo{};
            SNDFILE* in = sf_open (output.getFullPathName().toRawUTF8(), SFM_READ, &sfInfo);
            ASSERT_NE (in, nullptr);
            EXPECT_EQ (sfInfo.frames, frames);
            const char* title = sf_get_string (in, SF_STR_TITLE);
            const char* artist = sf_get_string (in, SF_STR_ARTIST);
            EXPECT_STREQ (title, "Episode 12");
            // The WAV is compared with the raw input bytes, the FLAC with the converted text. A
            // null in the table means that the tag must be absent, not merely empty.
            if (std::string (format) == "wav")
                EXPECT_STREQ (artist, c.artist.c_str());
            else if (c.flac == nullptr)
                EXPECT_EQ (artist, nullptr);
            else
                EXPECT_STREQ (artist, c.flac);
            sf_close (in);
        }
    }
}
// LIST/INFO of any length and with ids libsndfile does not know: a WAV gets it byte for byte (but
// for the software tag, which named the input's program); AIFF and FLAC what they hold, and the
// rest is named in the note. An AIFF's text of any length comes the other way.
TEST_F (RenderMetadata, LongAndUnusualTextTagsAreKeptOrNamed)
{
    const std::string comment (20000, 'c');
    const auto info = little()
                          .id ("INFO")
                          .paddedChunk ("INAM", little().text ("Episode 12").u8 (0))
                          .paddedChunk ("ICMT", little().text (comment).u8 (0))
                          .paddedChunk ("IENG", little().text ("Sam").u8 (0));
    // The input is info with a software tag added at the end, and info itself is what the WAV
    // output must hold. Build both from the same bytes if tags are added, or the comparison below
    // loses its meaning.
    const auto withSoftware = little().append (info).paddedChunk ("ISFT", little().text ("Recorder 2.1").u8 (0));
    const auto source = write ("in.wav", wave (little().paddedChunk ("LIST", withSoftware)));
    const struct
    {
        const char* output;
        const char* notes; // joined by " | "
    } cases[] = {
        { "out.wav", "" },
        { "out.aiff", "metadata AIFF cannot hold was dropped: the text tag IENG | metadata changed to fit AIFF: the "
                      "text tag comment cut to 8188 bytes" },
        { "out.flac", "metadata FLAC cannot hold was dropped: the text tag IENG" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.output);
        const auto output = folder.getChildFile (c.output);
        const auto result = render ({ source.getFullPathName(), output.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        // The notes are compared in full and in order, so one note too many fails as well. The
        // software tag is left out without a note, which is why none of the expected texts
        // mentions it.
        EXPECT_EQ (notesOf (result).joinIntoString (" | "), c.notes);
        EXPECT_EQ (framesIn (output), frames);
        Chunks chunks;
        if (output.hasFileExtension ("wav"))
        {
            ASSERT_TRUE (readChunks (output, chunks));
            EXPECT_EQ (chunks.one ("LIST"), std::string (info.data.begin(), info.data.end()));
        }
        else if (output.hasFileExtension ("aiff"))
        {
            ASSERT_TRUE (readChunks (output, chunks));
            EXPECT_EQ (chunks.one ("NAME"), "Episode 12");
            EXPECT_EQ (chunks.one ("ANNO"), comment.substr (0, 8188));
        }
        else
        {
            SF_INFO sfInfo{};
            SNDFILE* in = sf_open (output.getFullPathName().toRawUTF8(), SFM_READ, &sfInfo);
            ASSERT_NE (in, nullptr);
            EXPECT_STREQ (sf_get_string (in, SF_STR_TITLE), "Episode 12");
            // Comparing with a std::string checks the text itself and all 20000 characters of it;
            // two plain char pointers under EXPECT_EQ would be compared as addresses.
            EXPECT_EQ (sf_get_string (in, SF_STR_COMMENT), comment);
            EXPECT_EQ (sf_get_string (in, SF_STR_SOFTWARE), nullptr);
            sf_close (in);
        }
    }

    // An AIFF's annotation longer than libsndfile opens, and a comment in COMT: into the WAV's INFO;
    // an application's chunk is named.
    const auto aiffSource =
        write ("in.aiff", aiff (big()
                                    .paddedChunk ("NAME", big().text ("Episode 12"))
                                    .paddedChunk ("ANNO", big().text (comment))
                                    .paddedChunk ("COMT", big().u16 (1).u32 (0).u16 (0).u16 (3).text ("Sam"))
                                    .paddedChunk ("APPL", big().text ("vendor"))));
    const auto fromAiff = folder.getChildFile ("from-aiff.wav");
    const auto result = render ({ aiffSource.getFullPathName(), fromAiff.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (notesOf (result).joinIntoString (" | "),
               "metadata dropped: the chunk APPL, which the renderer does not know");
    Chunks chunks;
    ASSERT_TRUE (readChunks (fromAiff, chunks));
    // The annotation and the COMT text become a single ICMT, joined by a line break. With the
    // closing zero it has 20000 + 4 + 1 = 20005 bytes, an odd length, so the pad byte is tested
    // too. The exact note above means that APPL is the one chunk lost.
    const auto expected = little()
                              .id ("INFO")
                              .paddedChunk ("INAM", little().text ("Episode 12").u8 (0))
                              .paddedChunk ("ICMT", little().text (comment + "\nSam").u8 (0));
    EXPECT_EQ (chunks.one ("LIST"), std::string (expected.data.begin(), expected.data.end()));

    // A LIST of no known type (not even printable) is named too.
    const auto oddList = write ("odd-list.wav", wave (little().paddedChunk ("LIST", little().u32 (1).text ("tag"))));
    // The list's type is the bytes 01 00 00 00, which cannot be printed, so the note shows a
    // question mark in its place.
    const auto oddResult = render ({ oddList.getFullPathName(), folder.getChildFile ("odd.wav").getFullPathName() });
    ASSERT_EQ (oddResult.exitCode, 0) << oddResult.output;
    EXPECT_EQ (notesOf (oddResult).joinIntoString (" | "),
               "metadata dropped: the chunk LIST/?, which the renderer does not know");
}

// A broadcast WAV with everything at once goes into each output with what that format holds, and
// the rest is named in one note; each render adds exactly one coding-history line. WAV and RF64
// hold all of it.
TEST_F (RenderMetadata, ABroadcastWaveKeepsWhatEachFormatHolds)
{
    std::vector<Cue> cues;
    for (std::uint32_t length = 1; length <= 12; ++length)
        cues.push_back ({ length, 300 * length, std::string (length, 'n') });
    // The history ends with a line break, so the render's own line can be expected directly behind
    // it, with nothing added in between.
    std::string history;
    while (history.size() < 12 * 1024)
        history += "A=PCM,F=48000,W=24,M=mono,T=field recorder\r\n";
    const auto info = little()
                          .id ("INFO")
                          .paddedChunk ("INAM", little().text ("Episode 12").u8 (0))
                          .paddedChunk ("IART", little().text ("Jos\xe9 M\xfcller").u8 (0));
    // The closing bracket is missing on purpose of length: 39 bytes are odd and need a pad byte in
    // front of the next chunk.
    const std::string ixml = "<BWFXML><PROJECT>Ep12</PROJECT></BWFXML"; // 39 bytes
    // Instrument data: root note 60, one forward loop from frame 100 to 2000.
    const auto sampler = little()
                             .u32 (0)
                             .u32 (0)
                             .u32 (20833)
                             .u32 (60)
                             .u32 (0)
                             .u32 (0)
                             .u32 (0)
                             .u32 (1)
                             .u32 (0)
                             .u32 (1)
                             .u32 (0)
                             .u32 (100)
                             .u32 (2000)
                             .u32 (0)
                             .u32 (0);
    const auto source = write ("in.wav", wave (little()
                                                   .paddedChunk ("bext", bextPayload (1, history))
                                                   .paddedChunk ("LIST", info)
                                                   .paddedChunk ("iXML", little().text (ixml))
                                                   .paddedChunk ("smpl", sampler)
                                                   .append (cueChunk (cues))
                                                   .append (labels (cues))));
    // Renders one file, checks its exit code and frame count, and returns the notes; the chunks go
    // out through the reference. For FLAC it returns early, because that is not a chunk file of
    // the RIFF or AIFF kind, and the caller's chunks stay empty. Failures use EXPECT, since ASSERT
    // cannot be used in a lambda that returns a value.
    const auto renderTo = [&] (const juce::File& from, const char* name, Chunks& chunks)
    {
        const auto output = folder.getChildFile (name);
        const auto result = render ({ from.getFullPathName(), output.getFullPathName() });
        EXPECT_EQ (result.exitCode, 0) << result.output;
        EXPECT_EQ (framesIn (output), frames) << name;
        if (juce::String (name).endsWith (".flac"))
            return notesOf (result);
        EXPECT_TRUE (readChunks (output, chunks)) << name;
        return notesOf (result);
    };

    for (const juce::String extension : { ".wav", ".rf64" })
    {
        SCOPED_TRACE (extension);
        Chunks wav, wavAgain;
        // The pointer comes from a temporary string, which lives until the end of the whole
        // expression and so outlasts the call. Storing the pointer in a variable first would leave
        // it dangling.
        EXPECT_TRUE (renderTo (source, ("out" + extension).toRawUTF8(), wav).isEmpty());
        EXPECT_EQ (containerOf (folder.getChildFile ("out" + extension)), extension == ".wav" ? "RIFF" : "RF64");
        EXPECT_EQ (wav.one ("bext").substr (602), history + ourLine (32));
        EXPECT_EQ (wav.one ("iXML"), ixml);
        const auto loop = wav.one ("smpl");
        // The smpl chunk is 36 fixed bytes and 24 for its one loop, 60 in all. The root note is at
        // 12; the loop begins at 36, and behind its id and type come the start at 44 and the end
        // at 48.
        ASSERT_EQ (loop.size(), 60u);
        EXPECT_EQ (number (loop, 12, 4, true), 60u);  // root note
        EXPECT_EQ (number (loop, 44, 4, true), 100u); // loop start
        EXPECT_EQ (number (loop, 48, 4, true), 2000u);
        // The output has two LIST chunks, one with the text tags and one with the cue names, so
        // the right one is counted among them. A count of 1 also rules out that the tags were
        // written twice.
        const auto lists = wav.all ("LIST");
        EXPECT_EQ (std::count (lists.begin(), lists.end(), std::string (info.data.begin(), info.data.end())), 1)
            << "LIST/INFO, Latin-1 and all, as it was";
        const auto wavCues = waveCues (wav);
        ASSERT_EQ (wavCues.size(), cues.size());
        for (size_t i = 0; i < cues.size(); ++i)
        {
            EXPECT_EQ (wavCues[i].name, cues[i].name);
            EXPECT_EQ (wavCues[i].frame, cues[i].frame);
        }
        // A .wav from an RF64 stays RF64.
        const auto again = "again-" + extension.substring (1) + ".wav";
        // Feeds the first output back in. The history must grow by a second line of ours, while
        // the cue points and the instrument data stay as they were and are not doubled.
        EXPECT_TRUE (renderTo (folder.getChildFile ("out" + extension), again.toRawUTF8(), wavAgain).isEmpty());
        EXPECT_EQ (containerOf (folder.getChildFile (again)), extension == ".wav" ? "RIFF" : "RF64");
        EXPECT_EQ (wavAgain.one ("bext").substr (602), history + ourLine (32) + ourLine (32));
        EXPECT_EQ (wavAgain.one ("smpl"), loop);
        EXPECT_EQ (waveCues (wavAgain).size(), cues.size());
    }
    Chunks aiffOut, flacOut;

    const auto aiffNotes = renderTo (source, "out.aiff", aiffOut);
    ASSERT_EQ (aiffNotes.size(), 1);
    // The whole note is compared, and it names neither the cue points nor the text tags: AIFF
    // holds both, as the markers, NAME and AUTH below confirm.
    EXPECT_EQ (aiffNotes[0], "metadata AIFF cannot hold was dropped: the broadcast extension (bext: description, "
                             "originator, time reference, coding history); the instrument data (root note, loops); "
                             "the iXML chunk");
    const auto markers = aiffMarkers (aiffOut);
    ASSERT_EQ (markers.size(), cues.size());
    for (size_t i = 0; i < cues.size(); ++i)
        EXPECT_EQ (markers[i].name, cues[i].name);
    EXPECT_EQ (aiffOut.one ("NAME"), "Episode 12");
    EXPECT_EQ (aiffOut.one ("AUTH"), "Jos\xe9 M\xfcller"); // AIFF text keeps its bytes

    const auto flacNotes = renderTo (source, "out.flac", flacOut);
    // FLAC gives two notes, first what was dropped and then what was changed. The count is checked
    // first because both are read by index.
    ASSERT_EQ (flacNotes.size(), 2) << flacNotes.joinIntoString ("\n");
    EXPECT_TRUE (flacNotes[0].startsWith ("metadata FLAC cannot hold was dropped: the broadcast extension"));
    EXPECT_TRUE (flacNotes[0].contains ("12 cue markers") && flacNotes[0].contains ("the iXML chunk"));
    EXPECT_TRUE (flacNotes[1].startsWith ("metadata changed to fit FLAC: the text tag artist was not UTF-8"));
    SF_INFO sfInfo{};
    SNDFILE* in = sf_open (folder.getChildFile ("out.flac").getFullPathName().toRawUTF8(), SFM_READ, &sfInfo);
    ASSERT_NE (in, nullptr);
    EXPECT_STREQ (sf_get_string (in, SF_STR_ARTIST), "Jos\xc3\xa9 M\xc3\xbcller");
    sf_close (in);
}
} // namespace
