// hushwell-render over many files, pipes and metadata: the real program on real files in a
// temporary folder, read back through libsndfile.
#include "RenderToolRunner.h"
#include "SoundFileFrames.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

namespace
{
using tamo::test::framesIn;
using tamo::test::refusedWithOneLine;
using tamo::test::render;
using tamo::test::runTool;

/** Writes float or 16-bit audio through libsndfile; `prepare` may add metadata before the audio. */
bool writeWithSndfile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int format,
                       const std::function<void (SNDFILE*)>& prepare = {})
{
    // Zeroed first, so that the fields not set below do not reach libsndfile with random values.
    SF_INFO info{};
    info.samplerate = (int) sampleRate;
    info.channels = buffer.getNumChannels();
    info.format = format;
    SNDFILE* out = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (out == nullptr)
        return false;
    // Has to run before the first sample is written: libsndfile takes a broadcast extension or an
    // extra chunk only while the header is still open.
    if (prepare)
        prepare (out);
    // libsndfile takes frames with their channels side by side, while the JUCE buffer keeps each
    // channel apart: in stereo, frame 3 of channel 1 goes to index 3 * 2 + 1 = 7.
    std::vector<float> interleaved ((size_t) buffer.getNumSamples() * (size_t) info.channels);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int c = 0; c < info.channels; ++c)
            interleaved[(size_t) (i * info.channels + c)] = buffer.getSample (c, i);
    // Kept in a variable so that sf_close runs after a short write too. Closing also completes the
    // header, so its result counts as much as the sample count.
    const bool written = sf_writef_float (out, interleaved.data(), buffer.getNumSamples()) == buffer.getNumSamples();
    return sf_close (out) == 0 && written;
}

// Writes 32-bit float noise bursts. The container is WAV whatever the file's name says; one test
// uses this for a file named one.flac.
bool writeWav (const juce::File& file, int channels, int frames, double sampleRate = 48000.0)
{
    return writeWithSndfile (file, tamo::test::signals::noiseBursts (channels, frames, sampleRate), sampleRate,
                             SF_FORMAT_WAV | SF_FORMAT_FLOAT);
}

// Two empty files do not count as equal, so a comparison cannot pass because both renders wrote
// nothing. A file that cannot be loaded gives false as well.
bool sameBytes (const juce::File& a, const juce::File& b)
{
    juce::MemoryBlock first, second;
    return a.loadFileAsData (first) && b.loadFileAsData (second) && first.getSize() > 0 && first == second;
}

// Lists files at any depth, hidden ones included, so a leftover temporary file shows up in a
// comparison. The names are relative, as in "part2/take30.wav", and sorted with case, because
// StringArray compares in order.
juce::StringArray namesUnder (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true))
        names.add (file.getRelativePathFrom (folder));
    names.sort (false);
    return names;
}

// Picks one kind of message out of output in which stdout and stderr are mixed; the size of the
// result then tells how often it was printed.
juce::StringArray linesStartingWith (const juce::String& output, const juce::String& start)
{
    juce::StringArray found;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith (start))
            found.add (line);
    return found;
}

/** Runs a shell command line (for pipes and signals); its stdout and stderr come back together. */
tamo::test::RunResult shell (const juce::String& commandLine, int timeoutMs = 60000)
{
    // The exit status of a pipe is that of its last command, so "cat file | renderer" reports how
    // the renderer ended, not cat.
    return runTool ("/bin/sh", { "-c", commandLine }, timeoutMs);
}

// Single quotes keep spaces and $ in a path from the shell. The path itself must not contain a
// single quote, which would end the quoting.
juce::String quoted (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }

// Gives each test its own temporary folder with an "in" folder for sources. The "out" folder is
// only named here: tests that check its absence, or that the renderer creates it, rely on SetUp
// leaving it out.
class RenderBatch : public ::testing::Test
{
protected:
    // Must stay the first member: those below are initialised from it, and it is destroyed after
    // them.
    tamo::test::TempFolder temp;
    tamo::test::ScopedAppData appData{ temp.get().getChildFile ("appdata") };
    juce::File folder = temp.get();
    juce::File inputs = folder.getChildFile ("in");
    juce::File outputs = folder.getChildFile ("out");

    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its input
    // folder.
    void SetUp() override { ASSERT_TRUE (inputs.createDirectory()); }

    juce::String path (const juce::File& file) const { return file.getFullPathName(); }
};

// Every output of a batch equals, byte for byte, the single render of its input, whatever the
// number of workers; sub-folders are mirrored.
TEST_F (RenderBatch, FortyFilesWithTwoJobsEqualTheirSingleRenders)
{
    // Mono and stereo files take turns, and the lengths grow from 2400 to 2400 + 131 * 39 = 7509
    // frames. No two inputs have the same length, so an output stored under another file's name
    // would not match.
    for (int i = 0; i < 40; ++i)
    {
        const auto name =
            juce::String (i < 30 ? "" : "part2/") + "take" + juce::String (i).paddedLeft ('0', 2) + ".wav";
        // Creates "part2" for the files from 30 on; for the others the folder exists already and
        // the call succeeds too.
        ASSERT_TRUE (inputs.getChildFile (name).getParentDirectory().createDirectory());
        ASSERT_TRUE (writeWav (inputs.getChildFile (name), 1 + i % 2, 2400 + 131 * i));
    }

    // Shared by the batch and the single renders below, since the bytes can only agree if the
    // settings do. 2400 frames in blocks of 333 make seven full blocks and one of 69, so a partial
    // block is covered as well.
    const juce::StringArray settings{ "--set", "threshold=-42", "--block", "333" };
    auto arguments = settings;
    arguments.addArray (
        { "-j", "2", "--report", "json", "--recursive", path (inputs), "--output-dir", path (outputs) });
    const auto batch = render (arguments, 120000);
    ASSERT_EQ (batch.exitCode, 0) << batch.output;

    // With --report json each report is a line that begins with a brace, which tells it from the
    // messages that begin with the program's name.
    const auto reports = linesStartingWith (batch.output, "{");
    ASSERT_EQ (reports.size(), 40) << batch.output;
    for (const auto& line : reports)
        EXPECT_EQ (juce::JSON::parse (line)["status"].toString(), "rendered") << line;
    // The summary has its number right after the colon, so it does not match this prefix and the
    // count stays at one line per file.
    EXPECT_EQ (linesStartingWith (batch.output, "hushwell-render: rendered ").size(), 40) << batch.output;
    EXPECT_TRUE (batch.output.contains ("hushwell-render: 40 rendered, 0 skipped, 0 failed")) << batch.output;
    // The minus sign belongs to the test: it shows that the settings really reduced the gain
    // somewhere, so the byte comparison is not one of untouched copies.
    EXPECT_TRUE (batch.output.contains ("hushwell-render: deepest gain reduction -")) << batch.output;

    // Lies beside "out", not in it, so that the last check of this test finds nothing but the
    // batch's own files there.
    const auto singles = folder.getChildFile ("single");
    ASSERT_TRUE (singles.createDirectory());
    for (const auto& name : namesUnder (inputs))
    {
        SCOPED_TRACE (name);
        // Puts the sub-folder into the name, part2/take30.wav becoming part2-take30.wav, so all
        // single renders fit into one folder. The slash is replaced first because
        // createLegalFileName would remove it.
        const auto single = singles.getChildFile (juce::File::createLegalFileName (name.replace ("/", "-")));
        auto one = settings;
        one.addArray ({ path (inputs.getChildFile (name)), path (single) });
        ASSERT_EQ (render (one).exitCode, 0);
        EXPECT_TRUE (sameBytes (outputs.getChildFile (name), single));
    }
    EXPECT_EQ (namesUnder (outputs), namesUnder (inputs)); // nothing left over
}

// The bad inputs stand between good ones on the command line, and e.wav comes last, after all
// three of them. A batch that gave up at its first failure would therefore lose files that this
// test expects.
TEST_F (RenderBatch, AFileThatCannotBeReadIsNamedAndTheOthersRender)
{
    for (const char* name : { "a.wav", "b.wav", "d.wav", "e.wav" })
        ASSERT_TRUE (writeWav (inputs.getChildFile (name), 2, 4800));
    // The name ends in .wav, so it is the content that has to be refused, not the extension.
    inputs.getChildFile ("c.wav").replaceWithText ("this is no audio");
    // A named pipe is refused without waiting for a writer.
    ASSERT_EQ (runTool ("/usr/bin/mkfifo", { path (inputs.getChildFile ("pipe.wav")) }).exitCode, 0);

    const auto result = render ({ "-j", "2", path (inputs.getChildFile ("a.wav")), path (inputs.getChildFile ("b.wav")),
                                  path (inputs.getChildFile ("c.wav")), path (inputs.getChildFile ("missing.wav")),
                                  path (inputs.getChildFile ("d.wav")), path (inputs.getChildFile ("pipe.wav")),
                                  path (inputs.getChildFile ("e.wav")), "--output-dir", path (outputs) });
    // Status 1 says that some files failed while the batch ran; 2 is kept for a command line that
    // is refused as a whole.
    EXPECT_EQ (result.exitCode, 1) << result.output;
    EXPECT_TRUE (result.output.contains ("hushwell-render: failed: cannot read " + path (inputs.getChildFile ("c.wav"))
                                         + ": not an audio file"))
        << result.output;
    EXPECT_TRUE (result.output.contains ("missing.wav: no such file")) << result.output;
    EXPECT_TRUE (result.output.contains ("pipe.wav: not a regular file")) << result.output;
    // All seven inputs are accounted for: four good ones, and c.wav, missing.wav and pipe.wav.
    EXPECT_TRUE (result.output.contains ("4 rendered, 0 skipped, 3 failed")) << result.output;
    // A failed input must leave nothing behind, neither an empty output nor a partial one.
    EXPECT_EQ (namesUnder (outputs), juce::StringArray ({ "a.wav", "b.wav", "d.wav", "e.wav" }));
    for (const auto& name : namesUnder (outputs))
        EXPECT_EQ (framesIn (outputs.getChildFile (name)), 4800) << name;
}

// A wrong command line is refused with exit status 2 before anything is written.
TEST_F (RenderBatch, WrongCommandLinesAreRefusedBeforeAnythingIsWritten)
{
    // Two folders with a file of the same name: without --recursive both would become
    // out/take.wav, which is the first case below.
    ASSERT_TRUE (inputs.getChildFile ("x").createDirectory() && inputs.getChildFile ("y").createDirectory());
    for (const char* name : { "x/take.wav", "y/take.wav", "one.wav", "one.flac" })
        ASSERT_TRUE (writeWav (inputs.getChildFile (name), 1, 480));
    inputs.getChildFile ("talk.mp3").replaceWithText ("refused by its name before it is read");
    const auto x = path (inputs.getChildFile ("x/take.wav")), y = path (inputs.getChildFile ("y/take.wav"));
    const auto wav = path (inputs.getChildFile ("one.wav")), flac = path (inputs.getChildFile ("one.flac"));
    const auto out = path (outputs), other = path (folder.getChildFile ("o.wav"));

    // One refused command line each, with a part of the message that it must give. In the second
    // case one.wav and one.flac collide only because --format wav gives both the name one.wav; in
    // the third the output folder is the input's own, so the output would be the input itself.
    const struct
    {
        juce::StringArray arguments;
        juce::String message;
    } cases[] = {
        { { x, y, "--output-dir", out }, "would both be written to" },
        { { "--format", "wav", wav, flac, "--output-dir", out }, "would both be written to" },
        { { wav, "--output-dir", path (inputs) }, "would replace it" },
        { { path (inputs), "--output-dir", out }, "is a folder: add --recursive" },
        { { "--recursive", path (inputs), "--output-dir", out },
          "talk.mp3 as \".mp3\": add --format wav, rf64, aiff or flac" },
        { { "--plot", path (folder.getChildFile ("p.png")), wav, "--output-dir", out }, "--plot draws one file" },
        { { "-j", "0", wav, "--output-dir", out }, "-j must be a whole number" },
        { { "--format", "mp3", wav, "--output-dir", out }, "--format must be wav, rf64, aiff or flac" },
        { { "-", "--output-dir", out }, "standard input (\"-\") is for one INPUT and OUTPUT" },
        { { "--output-dir", out }, "expected one or more INPUT" },
        { { "--output-dir", other, wav }, "--output-dir " + other + " is a file" },
        { { "--recursive", wav, other }, "--recursive takes the files under a folder" },
        { { "--preset", "Nope", wav, "--output-dir", out }, "unknown preset \"Nope\"" },
        { { "--set", "range=99", wav, "--output-dir", out }, "range=99 is out of range" },
        { { "--format", "flac", wav, other }, "does not match OUTPUT" },
    };
    // Has to exist before the loop: the case that gives it as --output-dir expects to hear that it
    // is a file. The other cases that name it as OUTPUT must not touch it either.
    folder.getChildFile ("o.wav").replaceWithText ("keep me");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto result = render (c.arguments);
        EXPECT_TRUE (refusedWithOneLine (result, 2, c.message));
        // Checked after each case rather than once at the end, so that the trace names the command
        // line that created the folder.
        EXPECT_FALSE (outputs.exists());
    }
    EXPECT_EQ (folder.getChildFile ("o.wav").loadFileAsString(), "keep me");
    // The case that aims at the input folder must not have added or removed anything there.
    EXPECT_EQ (namesUnder (inputs),
               juce::StringArray ({ "one.flac", "one.wav", "talk.mp3", "x/take.wav", "y/take.wav" }));
}

// Runs the same batch twice: first with one output in place, then with --overwrite when both are
// there.
TEST_F (RenderBatch, ExistingOutputsAreSkippedUnlessOverwriteIsGiven)
{
    for (const char* name : { "a.wav", "b.wav" })
        ASSERT_TRUE (writeWav (inputs.getChildFile (name), 2, 2400));
    ASSERT_TRUE (outputs.createDirectory());
    // Plain text instead of audio: the renderer has to skip it because it exists, whatever it
    // holds, and the text shows later whether it was touched.
    outputs.getChildFile ("a.wav").replaceWithText ("keep me");

    const auto a = path (inputs.getChildFile ("a.wav")), b = path (inputs.getChildFile ("b.wav"));
    const auto skipped = render ({ a, b, "--output-dir", path (outputs) });
    // A skipped file is no failure, so a batch can be started again to render only what is still
    // missing.
    EXPECT_EQ (skipped.exitCode, 0) << skipped.output;
    EXPECT_TRUE (skipped.output.contains ("hushwell-render: skipped " + path (outputs) + "/a.wav: it exists"))
        << skipped.output;
    EXPECT_TRUE (skipped.output.contains ("1 rendered, 1 skipped, 0 failed")) << skipped.output;
    EXPECT_EQ (outputs.getChildFile ("a.wav").loadFileAsString(), "keep me");
    EXPECT_EQ (framesIn (outputs.getChildFile ("b.wav")), 2400);

    // By now b.wav exists too, from the first run, so "2 rendered" means that both files were
    // replaced.
    const auto replaced = render ({ "--overwrite", a, b, "--output-dir", path (outputs) });
    EXPECT_EQ (replaced.exitCode, 0) << replaced.output;
    EXPECT_TRUE (replaced.output.contains ("2 rendered, 0 skipped, 0 failed")) << replaced.output;
    // The text had no frames to count, so 2400 shows that a.wav is now a render.
    EXPECT_EQ (framesIn (outputs.getChildFile ("a.wav")), 2400);
}

// Checks the names and the container apart from each other, since a file could get the right
// extension and still hold another format.
TEST_F (RenderBatch, FormatChoosesTheExtensionAndTheContainer)
{
    ASSERT_TRUE (inputs.getChildFile ("sub").createDirectory());
    ASSERT_TRUE (writeWav (inputs.getChildFile ("sub/voice.wav"), 1, 4410, 44100.0));
    // The capital extension has to be recognised when the folder is searched, and replaced as a
    // whole: Intro.WAV becomes Intro.flac, not Intro.WAV.flac.
    ASSERT_TRUE (writeWav (inputs.getChildFile ("Intro.WAV"), 2, 4410, 44100.0));

    for (const auto& [format, container] : { std::pair{ "flac", SF_FORMAT_FLAC }, std::pair{ "rf64", SF_FORMAT_RF64 } })
    {
        SCOPED_TRACE (format);
        // A folder for each format keeps the two lists of names apart. Neither "out" nor the
        // folder in it exists yet, so the renderer has to create both levels.
        const auto into = outputs.getChildFile (format);
        const auto result = render ({ "--format", format, "-r", path (inputs), "--output-dir", path (into) });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const juce::String extension = juce::String (".") + format;
        juce::StringArray expected;
        expected.add ("Intro" + extension);
        expected.add ("sub/voice" + extension);
        EXPECT_EQ (namesUnder (into), expected);
        SF_INFO info{};
        SNDFILE* out = sf_open (path (into.getChildFile ("sub/voice" + extension)).toRawUTF8(), SFM_READ, &info);
        ASSERT_NE (out, nullptr);
        sf_close (out);
        // The mask removes the bits for the sample encoding, so only the container is compared and
        // the bit depth may be any.
        EXPECT_EQ (info.format & SF_FORMAT_TYPEMASK, container);
        EXPECT_EQ (info.frames, 4410);
        EXPECT_EQ (info.samplerate, 44100);
    }
}

// A plain TEST, since the help needs no input files. It looks for phrases instead of the whole
// text, so the wording around them can change without breaking it.
TEST (RenderBatchHelp, ShowsTheBatchPipesAndAnExample)
{
    const auto help = render ({ "--help" });
    ASSERT_EQ (help.exitCode, 0);
    for (const char* expected : { "hushwell-render [options] [--] INPUT... --output-dir DIR", "--recursive, -r",
                                  "--format wav|rf64|aiff|flac", "--overwrite", "-j N", "Example, a folder of episodes",
                                  "--recursive episodes/ --output-dir deessed/", "Pipes: INPUT - reads" })
        EXPECT_TRUE (help.output.contains (expected)) << expected << "\n" << help.output;
}

// Ctrl-C in the middle of a batch: the file in flight is not written (no temporary stays), the
// finished ones are kept whole, and the summary says what was done.
TEST_F (RenderBatch, CtrlCStopsCleanlyAndKeepsFinishedFiles)
{
    // Each file lasts two seconds at 48 kHz. With a single worker one file is in flight at a time,
    // so the signal arrives while most of the batch is still to be done.
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE (writeWav (inputs.getChildFile ("long" + juce::String (i).paddedLeft ('0', 2) + ".wav"), 2, 96000));

    // SIGINT as soon as the first file is finished (small blocks make the batch take a while).
    const auto result = shell (
        "'" + juce::String (tamo::test::renderProgram()) + "' --block 4 -j 1 --recursive " + quoted (inputs)
        + " --output-dir " + quoted (outputs) + " 2> " + quoted (folder.getChildFile ("err.txt"))
        + " & pid=$!; while kill -0 $pid 2>/dev/null && [ -z \"$(ls " + quoted (outputs)
        + " 2>/dev/null | grep -v _temp)\" ]; do sleep 0.01; done; " + "kill -INT $pid; wait $pid; echo \"exit=$?\"");
    // The renderer's messages were sent to a file, so result.output holds what the shell itself
    // prints. The shell waits until a finished name is listed or the process is gone, sends SIGINT
    // and prints the status: 128 + 2 = 130 for a run ended by Ctrl-C.
    const auto messages = folder.getChildFile ("err.txt").loadFileAsString();
    ASSERT_TRUE (result.output.contains ("exit=130")) << result.output << messages;
    EXPECT_TRUE (messages.contains ("stopped by Ctrl-C")) << messages;

    const auto written = namesUnder (outputs);
    // The signal was sent only after a finished file appeared, so there is at least one. Twelve
    // would mean that the batch was over before the signal took effect, and the test would have
    // shown nothing.
    EXPECT_GE (written.size(), 1) << messages;
    EXPECT_LT (written.size(), 12) << messages;
    for (const auto& name : written)
    {
        EXPECT_FALSE (name.contains ("_temp") || name.contains ("hushwell-part")) << name;
        // The full length tells a finished file from one that was cut off and kept under its final
        // name.
        EXPECT_EQ (framesIn (outputs.getChildFile (name)), 96000) << name;
    }
    // The summary has to agree with the folder: with three files there it must say "3 rendered",
    // and the file that was interrupted must not count as failed.
    EXPECT_TRUE (messages.contains (juce::String (written.size()) + " rendered, 0 skipped, 0 failed")) << messages;
}

// bext and cue markers survive a render; the coding history gains the renderer's line. A FLAC
// output cannot hold them, and says so once.
TEST_F (RenderBatch, BroadcastExtensionAndCueMarkersSurvive)
{
    const auto source = folder.getChildFile ("bwf.wav");
    ASSERT_TRUE (writeWithSndfile (
        source, tamo::test::signals::noiseBursts (2, 9600, 48000.0), 48000.0, SF_FORMAT_WAV | SF_FORMAT_PCM_24,
        [] (SNDFILE* file)
        {
            // Has room for 512 bytes of coding history. It starts zeroed, so the text fields
            // copied below are followed by zeros up to their ends.
            SF_BROADCAST_INFO_VAR (512) bext{};
            std::strcpy (bext.description, "Episode 12, take 3");
            std::strcpy (bext.originator, "Studio B");
            std::strcpy (bext.originator_reference, "REF-0012");
            std::memcpy (bext.origination_date, "2026-12-01", 10); // no terminating zero
            std::memcpy (bext.origination_time, "10:20:30", 8);
            // The high half is not zero, so the time is 4294967296 + 172800000 samples. A renderer
            // that kept only the lower 32 bits would fail the check further down.
            bext.time_reference_low = 172800000u;
            bext.time_reference_high = 1u;
            const char* history = "A=PCM,F=48000,W=24,M=stereo,T=field recorder\r\n";
            std::strcpy (bext.coding_history, history);
            bext.coding_history_size = (uint32_t) std::strlen (history);
            sf_command (file, SFC_SET_BROADCAST_INFO, &bext, sizeof (bext));

            SF_CUES_VAR (2) cues{};
            cues.cue_count = 2;
            for (uint32_t i = 0; i < 2; ++i)
            {
                // The ids are 1 and 2, the numbers by which the labl entries below refer to their
                // cue points.
                cues.cue_points[i].indx = (int32_t) i + 1;
                cues.cue_points[i].position = 1000u + 3000u * i;
                cues.cue_points[i].sample_offset = 1000u + 3000u * i;
                // The number is written in little-endian order, so its lowest byte, 0x64 or "d",
                // comes first in the file.
                cues.cue_points[i].fcc_chunk = 0x61746164; // "data"
            }
            sf_command (file, SFC_SET_CUE, &cues, sizeof (cues));
            sf_set_string (file, SF_STR_TITLE, "Episode 12");
            // The markers' names (LIST/adtl) and an iXML chunk, as DAWs and
            // recorders write them; libsndfile keeps the bytes until closing.
            static const char labels[] = "adtl"
                                         "labl\x0a\0\0\0\x01\0\0\0Intro\0"
                                         "labl\x0d\0\0\0\x02\0\0\0Ad break\0";
            static const char ixml[] = "<BWFXML><PROJECT>Ep12</PROJECT></BWFXML>";
            // The second label has the odd size 13 and needs a pad byte; the zero that ends the
            // string literal serves as one, so sizeof (labels) is passed whole. The iXML text is
            // passed without its ending zero, which would otherwise become part of the chunk.
            for (const auto& [id, data, size] :
                 { std::tuple{ "LIST", labels, sizeof (labels) }, std::tuple{ "iXML", ixml, sizeof (ixml) - 1 } })
            {
                SF_CHUNK_INFO chunk{};
                std::strcpy (chunk.id, id);
                chunk.id_size = 4;
                chunk.data = const_cast<char*> (data);
                chunk.datalen = (unsigned) size;
                sf_set_chunk (file, &chunk);
            }
        }));

    const auto rendered = folder.getChildFile ("rendered.wav");
    const auto result = render ({ "--set", "threshold=-35", path (source), path (rendered) });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // WAV can hold everything that was put into the source, so there must be no note about lost
    // metadata.
    EXPECT_FALSE (result.output.contains ("dropped")) << result.output;

    SF_INFO info{};
    SNDFILE* in = sf_open (path (rendered).toRawUTF8(), SFM_READ, &info);
    ASSERT_NE (in, nullptr);
    // Larger than the 512 used for writing, because the coding history has grown by the lines that
    // libsndfile and the renderer add.
    SF_BROADCAST_INFO_VAR (4096) bext{};
    EXPECT_EQ (sf_command (in, SFC_GET_BROADCAST_INFO, &bext, sizeof (bext)), SF_TRUE);
    SF_CUES_VAR (8) cues{};
    EXPECT_EQ (sf_command (in, SFC_GET_CUE, &cues, sizeof (cues)), SF_TRUE);
    // Copied into a juce::String before sf_close, because the text that sf_get_string points to
    // belongs to the open file.
    const juce::String title (sf_get_string (in, SF_STR_TITLE));
    sf_close (in);

    EXPECT_STREQ (bext.description, "Episode 12, take 3");
    EXPECT_STREQ (bext.originator, "Studio B");
    EXPECT_STREQ (bext.originator_reference, "REF-0012");
    // The length is given because date and time fill their fields without an ending zero; a
    // comparison as a C string would read on into the next field.
    EXPECT_EQ (std::string (bext.origination_date, 10), "2026-12-01");
    EXPECT_EQ (std::string (bext.origination_time, 8), "10:20:30");
    EXPECT_EQ (bext.time_reference_low, 172800000u);
    EXPECT_EQ (bext.time_reference_high, 1u);
    // The trim removes the line break after the last entry, which could otherwise be counted as a
    // fourth, empty line.
    const auto history =
        juce::StringArray::fromLines (juce::String (bext.coding_history, bext.coding_history_size).trim());
    // The recorder's line and the one libsndfile added when this test wrote the input, then ours
    // alone (not libsndfile's as well).
    ASSERT_EQ (history.size(), 3) << bext.coding_history;
    // The line at index 1 is libsndfile's own and is only counted, since its text is up to the
    // library.
    EXPECT_EQ (history[0].trim(), "A=PCM,F=48000,W=24,M=stereo,T=field recorder") << bext.coding_history;
    // W=32 is the depth of the output, not the 24 bits of the source. The version comes from the
    // processor, so a new release does not break the test; the threshold is the one set on the
    // command line above.
    EXPECT_EQ (history[2].trim(), "A=PCM,F=48000,W=32,M=stereo,T=hushwell-render "
                                      + tamo::plugins::hushwell::Processor::makeInfo().version
                                      + "; freq=6000Hz threshold=-35.0dB range=12.0dB listen=off bypass=off")
        << bext.coding_history;

    // Fatal, because the lines below index into the cue points. The second one was written at 1000
    // + 3000 * 1 = 4000.
    ASSERT_EQ (cues.cue_count, 2u);
    EXPECT_EQ (cues.cue_points[0].sample_offset, 1000u);
    EXPECT_EQ (cues.cue_points[1].sample_offset, 4000u);
    EXPECT_EQ (cues.cue_points[1].position, 4000u);
    EXPECT_EQ (title, "Episode 12");
    // The names stay with their cue points; the iXML comes along as it was.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (rendered.loadFileAsData (bytes));
    // Searches the raw bytes of the file for an exact sequence, so it finds a chunk header
    // together with its payload. std::search returns the end of the range when there is no match.
    const auto holds = [&bytes] (const std::string& text)
    {
        const auto* begin = static_cast<const char*> (bytes.getData());
        return std::search (begin, begin + bytes.getSize(), text.begin(), text.end()) != begin + bytes.getSize();
    };
    // The length is spelled out because the text contains zeros, at the first of which std::string
    // would stop: 8 bytes of header and 10 of payload make 18. The next line has 8 + 13 = 21,
    // without the pad byte.
    EXPECT_TRUE (holds (std::string ("labl\x0a\0\0\0\x01\0\0\0Intro\0", 18))) << "no marker names";
    EXPECT_TRUE (holds (std::string ("labl\x0d\0\0\0\x02\0\0\0Ad break\0", 21))) << "no marker names";
    EXPECT_TRUE (holds ("iXML")) << "no iXML";
    EXPECT_TRUE (holds ("<BWFXML><PROJECT>Ep12</PROJECT></BWFXML>")) << "no iXML";

    // AIFF keeps the markers, not the bext; FLAC neither. Each says so in one note.
    const auto aiff = render ({ path (source), path (folder.getChildFile ("rendered.aiff")) });
    ASSERT_EQ (aiff.exitCode, 0) << aiff.output;
    // Counts the lines that begin this way, so a note given twice fails as surely as a missing
    // one.
    EXPECT_EQ (linesStartingWith (aiff.output, "hushwell-render: note: metadata AIFF cannot hold was dropped: the "
                                               "broadcast extension")
                   .size(),
               1)
        << aiff.output;
    EXPECT_TRUE (aiff.output.contains ("the iXML chunk")) << aiff.output;
    // The markers are kept in AIFF, so the note must not list them among the losses.
    EXPECT_FALSE (aiff.output.contains ("cue")) << aiff.output;
    SNDFILE* aiffIn = sf_open (path (folder.getChildFile ("rendered.aiff")).toRawUTF8(), SFM_READ, &info);
    ASSERT_NE (aiffIn, nullptr);
    SF_CUES_VAR (8) markers{};
    EXPECT_EQ (sf_command (aiffIn, SFC_GET_CUE, &markers, sizeof (markers)), SF_TRUE);
    sf_close (aiffIn);
    EXPECT_EQ (markers.cue_count, 2u);
    // The names were in a LIST chunk of the source and have to arrive in the AIFF markers, each
    // with its own position.
    EXPECT_STREQ (markers.cue_points[0].name, "Intro");
    EXPECT_STREQ (markers.cue_points[1].name, "Ad break");
    EXPECT_EQ (markers.cue_points[1].sample_offset, 4000u);

    const auto flac = render ({ path (source), path (folder.getChildFile ("rendered.flac")) });
    ASSERT_EQ (flac.exitCode, 0) << flac.output;
    // The prefix is that of any note, not only of one about metadata, so a second note on another
    // subject would fail the count below.
    const auto notes = linesStartingWith (flac.output, "hushwell-render: note: ");
    ASSERT_EQ (notes.size(), 1) << flac.output;
    EXPECT_TRUE (notes[0].contains ("metadata FLAC cannot hold was dropped: the broadcast extension")) << notes[0];
    // FLAC loses the markers as well, and the same note has to say how many there were.
    EXPECT_TRUE (notes[0].contains ("2 cue markers")) << notes[0];
}

// A chunk the renderer does not know is not copied blindly (it may describe audio that changed),
// and not dropped silently either.
TEST_F (RenderBatch, UnknownChunksAreNamedInTheNote)
{
    const auto source = folder.getChildFile ("with-chunk.wav");
    ASSERT_TRUE (writeWithSndfile (source, tamo::test::signals::noiseBursts (1, 4800, 48000.0), 48000.0,
                                   SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                   [] (SNDFILE* file)
                                   {
                                       static const char data[] = "vendor private";
                                       SF_CHUNK_INFO chunk{};
                                       std::strcpy (chunk.id, "ResU");
                                       chunk.id_size = 4;
                                       chunk.data = const_cast<char*> (data);
                                       // 14 bytes: the text without the zero that ends the
                                       // literal.
                                       chunk.datalen = sizeof (data) - 1;
                                       sf_set_chunk (file, &chunk);
                                   }));
    const auto result = render ({ path (source), path (folder.getChildFile ("out.wav")) });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto notes = linesStartingWith (result.output, "hushwell-render: note: ");
    ASSERT_EQ (notes.size(), 1) << result.output;
    // The whole line is compared, since the user has to learn the chunk's id and why it was left
    // out. The output is WAV like the source, so this is not about what the format can hold.
    EXPECT_EQ (notes[0], "hushwell-render: note: metadata dropped: the chunk ResU, which the renderer does not know");
}

// sox-style pipes: "-" as INPUT and OUTPUT give the bytes of a render from file to file.
TEST_F (RenderBatch, PipesGiveTheSameBytesAsFiles)
{
    // Also the source for the streamed version further down, which is compared with the direct.wav
    // that the first pass of the loop writes.
    const auto source = folder.getChildFile ("in.wav");
    ASSERT_TRUE (writeWav (source, 2, 12000));
    const auto program = "'" + juce::String (tamo::test::renderProgram()) + "'";

    for (const char* format : { "wav", "flac" })
    {
        SCOPED_TRACE (format);
        // The file-to-file render is the reference. It runs with default settings, so the piped
        // one gets no option that would change the sound.
        const auto direct = folder.getChildFile (juce::String ("direct.") + format);
        ASSERT_EQ (render ({ path (source), path (direct) }).exitCode, 0);

        const auto piped = folder.getChildFile (juce::String ("piped.") + format);
        // The shell sends stdout to the file, so result.output holds only stderr. --format is
        // given because "-" has no extension that could name the format.
        const auto result = shell ("cat " + quoted (source) + " | " + program + " --format " + format
                                   + " --report json - - > " + quoted (piped));
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (sameBytes (direct, piped));
        // The report goes to stderr, since stdout carries the audio.
        EXPECT_TRUE (result.output.contains ("\"input\": \"standard input\"")
                     || result.output.contains ("\"input\":\"standard input\""))
            << result.output;
    }

    // A stream whose header leaves the length open, as programs that cannot seek back write it.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (source.loadFileAsData (bytes));
    // Points into the loaded copy, which is changed in place; the source file itself stays as it
    // is.
    auto* b = static_cast<unsigned char*> (bytes.getData());
    // Walks from chunk to chunk, starting after the 12-byte container header; the size is put
    // together from four bytes, lowest first.
    for (size_t at = 12; at + 8 < bytes.getSize();
         at += 8 + (size_t) (b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | b[at + 7] << 24))
        if (std::memcmp (b + at, "data", 4) == 0)
        {
            // Makes the size 0xffffffff, the largest that fits. The loop has to end here, because
            // its next step would add this size.
            std::memset (b + at + 4, 0xff, 4);
            break;
        }
    // The size of the whole container, at offset 4, is left open in the same way.
    std::memset (b + 4, 0xff, 4);
    const auto streamed = folder.getChildFile ("streamed.wav");
    ASSERT_TRUE (streamed.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto fromStream = folder.getChildFile ("from-stream.wav");
    // Goes through cat so that the renderer gets a pipe, in which it cannot seek to find out the
    // real length.
    const auto result = shell ("cat " + quoted (streamed) + " | " + program + " - " + quoted (fromStream));
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // The open length must change nothing: all 12000 frames are rendered, and the output's header
    // is the same as for a plain file.
    EXPECT_TRUE (sameBytes (fromStream, folder.getChildFile ("direct.wav")));

    // Nothing on stdin: one clear line, no temporary left in the temporary folder by that name.
    const auto empty = shell (program + " - " + quoted (folder.getChildFile ("none.wav")) + " < /dev/null");
    // Status 1, as for any input that cannot be read: the command line itself is correct.
    EXPECT_EQ (empty.exitCode, 1) << empty.output;
    EXPECT_TRUE (empty.output.contains ("hushwell-render: cannot read standard input: not an audio file"))
        << empty.output;
    EXPECT_FALSE (folder.getChildFile ("none.wav").exists());
}
} // namespace
