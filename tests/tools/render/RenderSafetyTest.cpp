// hushwell-render never changes an input and never claims a render it did not finish: links and
// hard links, closed descriptors, streams with open lengths, signals that end a batch. The real
// program runs on real files in a temporary folder.
#include "RenderToolRunner.h"
#include "SoundFileFrames.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
using tamo::test::framesIn;
using tamo::test::refusedWithOneLine;
using tamo::test::render;
using tamo::test::runTool;

bool writeAudio (const juce::File& file, int frames, int format)
{
    const auto audio = tamo::test::signals::noiseBursts (2, frames, 48000.0);
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = format;
    SNDFILE* out = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (out == nullptr)
        return false;
    std::vector<float> interleaved ((size_t) frames * 2);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            interleaved[(size_t) (i * 2 + c)] = audio.getSample (c, i);
    const bool written = sf_writef_float (out, interleaved.data(), frames) == frames;
    return sf_close (out) == 0 && written;
}

bool writeSixteenBitWav (const juce::File& file, int frames)
{
    return writeAudio (file, frames, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

bool sameBytes (const juce::File& a, const juce::File& b)
{
    juce::MemoryBlock first, second;
    return a.loadFileAsData (first) && b.loadFileAsData (second) && first.getSize() > 0 && first == second;
}

/** A file's bytes, to be edited as a broken writer would have left them. */
struct Bytes
{
    std::string data;
    bool bigEndian = false;

    explicit Bytes (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        data.assign (static_cast<const char*> (block.getData()), block.getSize());
        bigEndian = data.compare (0, 4, "FORM") == 0;
    }

    std::uint32_t u32 (size_t at) const
    {
        std::uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i)
            v |= (std::uint32_t) (unsigned char) data[at + i] << (bigEndian ? 24 - 8 * i : 8 * i);
        return v;
    }
    void set32 (size_t at, std::uint32_t v)
    {
        for (size_t i = 0; i < 4; ++i)
            data[at + i] = (char) (v >> (bigEndian ? 24 - 8 * i : 8 * i));
    }
    /** Where the chunk with this id starts (its id), or npos. */
    size_t chunk (const char* id) const
    {
        for (size_t at = 12; at + 8 <= data.size(); at += 8 + u32 (at + 4) + (u32 (at + 4) & 1))
            if (data.compare (at, 4, id) == 0)
                return at;
        return std::string::npos;
    }
    bool writeTo (const juce::File& file) const { return file.replaceWithData (data.data(), data.size()); }
};

/** Every name under the folder (links not followed into folders) with the bytes it leads to. */
std::map<juce::String, juce::MemoryBlock> contentsUnder (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> contents;
    for (const auto& file :
         folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        if (! file.existsAsFile() || ! file.loadFileAsData (contents[file.getRelativePathFrom (folder)]))
            contents[file.getRelativePathFrom (folder)].append ("(folder)", 8);
    return contents;
}

tamo::test::RunResult shell (const juce::String& commandLine, int timeoutMs = 60000)
{
    return runTool ("/bin/sh", { "-c", commandLine }, timeoutMs);
}

juce::String quoted (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }

juce::String program() { return "'" + juce::String (tamo::test::renderProgram()) + "'"; }

class RenderSafety : public ::testing::Test
{
protected:
    tamo::test::TempFolder temp;
    tamo::test::ScopedAppData appData{ temp.get().getChildFile ("appdata") };
    juce::File folder = temp.get().getChildFile ("work");

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }

    juce::String path (const juce::String& relative) const { return folder.getChildFile (relative).getFullPathName(); }

    bool symlink (const juce::String& target, const juce::String& link) const
    {
        return ::symlink (target.toRawUTF8(), path (link).toRawUTF8()) == 0;
    }
};

// Every way two names can lead to one file: the run is refused with exit status 2 before anything
// is written, the message names both, --overwrite changes nothing, and every input keeps its bytes.
TEST_F (RenderSafety, AnOutputThatIsAnInputIsRefusedWhateverTheLinks)
{
    ASSERT_TRUE (folder.getChildFile ("episodes").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("hardlinks").createDirectory());
    ASSERT_TRUE (writeSixteenBitWav (folder.getChildFile ("episodes/ep3.wav"), 4800));
    ASSERT_TRUE (writeSixteenBitWav (folder.getChildFile ("episodes/ep4.wav"), 4801));
    ASSERT_TRUE (symlink ("episodes", "deessed"));        // a folder link
    ASSERT_TRUE (symlink ("episodes/ep3.wav", "l1.wav")); // a chain of two links
    ASSERT_TRUE (symlink ("l1.wav", "l2.wav"));
    ASSERT_TRUE (symlink ("episodes/ep3.wav", "out.wav")); // an OUTPUT that is a link
    ASSERT_EQ (::link (path ("episodes/ep4.wav").toRawUTF8(), path ("hard.wav").toRawUTF8()), 0);
    ASSERT_EQ (::link (path ("episodes/ep4.wav").toRawUTF8(), path ("hardlinks/ep3.wav").toRawUTF8()), 0);
    const auto before = contentsUnder (folder);

    const auto ep3 = path ("episodes/ep3.wav"), ep4 = path ("episodes/ep4.wav");
    const struct
    {
        juce::StringArray arguments;
        juce::String message;
    } cases[] = {
        { { "--overwrite", ep3, ep4, "--output-dir", path ("deessed") },
          "rendering " + ep3 + " into " + path ("deessed") + " would replace it: " + path ("deessed/ep3.wav") },
        { { ep3, ep4, "--output-dir", path ("deessed") }, "would replace it" },
        { { "--overwrite", "--format", "wav", "-r", path ("episodes"), "--output-dir", path ("deessed") },
          "--output-dir " + path ("deessed") + " is the folder " + path ("episodes") + " itself" },
        { { "--overwrite", ep3, ep4, "--output-dir", path ("hardlinks") },
          "rendering " + ep3 + " into " + path ("hardlinks") + " would replace the input " + ep4 },
        { { ep3, path ("deessed/ep3.wav") },
          "OUTPUT " + path ("deessed/ep3.wav") + " is the same file as INPUT " + ep3 },
        { { path ("l2.wav"), ep3 }, "OUTPUT " + ep3 + " is the same file as INPUT " + path ("l2.wav") },
        { { ep3, path ("l2.wav") }, "OUTPUT " + path ("l2.wav") + " is the same file as INPUT " + ep3 },
        { { ep3, path ("out.wav") }, "OUTPUT " + path ("out.wav") + " is the same file as INPUT " + ep3 },
        { { path ("hard.wav"), ep4 }, "OUTPUT " + ep4 + " is the same file as INPUT " + path ("hard.wav") },
        { { ep3, ep3, "--output-dir", path ("new") }, ep3 + " is given twice: give each INPUT once" },
        { { ep3, path ("deessed/ep3.wav"), "--output-dir", path ("new") },
          ep3 + " and " + path ("deessed/ep3.wav") + " are the same file, given twice" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto result = render (c.arguments);
        EXPECT_TRUE (refusedWithOneLine (result, 2, c.message));
        EXPECT_FALSE (result.output.contains ("--overwrite replaces")) << result.output;
        EXPECT_EQ (contentsUnder (folder), before);
    }

    // Standard output appended to the input, through a link.
    const auto appended = shell (program() + " " + quoted (folder.getChildFile ("l2.wav")) + " - >> "
                                 + quoted (folder.getChildFile ("episodes/ep3.wav")));
    EXPECT_TRUE (refusedWithOneLine (appended, 2, "standard output is INPUT " + path ("l2.wav")));
    EXPECT_EQ (contentsUnder (folder), before);
}

// A standard stream closed before the start (>&-, <&-, 2>&-): "-" on it is an error at once, with
// nothing left in the temporary folder; a render that does not need the stream still works. The
// input is long enough that writing into whatever took the closed number would have blocked.
TEST_F (RenderSafety, ClosedStandardStreamsAreRefusedForPipes)
{
    ASSERT_TRUE (writeSixteenBitWav (folder.getChildFile ("in.wav"), 48000 * 30));
    const auto tmp = temp.get().getChildFile ("tmp");
    ASSERT_TRUE (tmp.createDirectory());

    const struct
    {
        const char* arguments;
        int exitCode;
        const char* message;
    } cases[] = {
        { "in.wav - >&-", 1, "hushwell-render: cannot write standard output: it is closed" },
        { "- out.wav <&-", 1, "hushwell-render: cannot read standard input: it is closed" },
        { "in.wav - >&- 2>&-", 1, "" },
        { "in.wav out.wav 2>&- <&-", 0, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments);
        folder.getChildFile ("out.wav").deleteFile();
        const auto result = shell ("cd " + quoted (folder) + " && TMPDIR=" + quoted (tmp) + " " + program() + " "
                                       + c.arguments + "; echo \"exit=$?\"",
                                   20000);
        ASSERT_TRUE (result.finished) << "still running after 20 s";
        EXPECT_TRUE (result.output.contains ("exit=" + juce::String (c.exitCode))) << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_EQ (tmp.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        EXPECT_EQ (folder.getChildFile ("out.wav").existsAsFile(), c.exitCode == 0);
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), c.exitCode == 0 ? 2 : 1);
    }
}

// Headers that do not match the file: from a file and through a pipe the result is the same, and it
// is never part of the audio with exit status 0. A length left open renders all the audio behind
// the header (with a note for an unfinished recording); a promise the file does not keep is
// refused; a cue chunk that miscounts its points costs no audio.
TEST_F (RenderSafety, BrokenHeadersGiveTheSameWholeResultFromFileAndPipe)
{
    constexpr int frames = 72000;
    const auto proper = folder.getChildFile ("proper.wav");
    ASSERT_TRUE (writeSixteenBitWav (proper, frames));
    const Bytes wav (proper);
    const auto data = wav.chunk ("data");
    ASSERT_NE (data, std::string::npos);

    const auto unfinished = [&]
    {
        auto b = wav;
        b.set32 (4, 0);
        b.set32 (data + 4, 0);
        return b;
    };
    const auto unfinishedRf64 = [&]
    {
        // libsndfile's RF64, as a recorder that crashed leaves it: the ds64 sizes still 0.
        const auto rf64 = folder.getChildFile ("proper.rf64");
        EXPECT_TRUE (writeAudio (rf64, frames, SF_FORMAT_RF64 | SF_FORMAT_PCM_16));
        Bytes b (rf64);
        EXPECT_EQ (b.data.compare (12, 4, "ds64"), 0);
        for (size_t at = 20; at < 44; at += 4) // RIFF size, data size, frames
            b.set32 (at, 0);
        return b;
    };
    const auto rf64DataSizeZero = [&]
    {
        // The data chunk's own size 0 (where RF64 writes 0xffffffff) and nothing in ds64.
        auto b = unfinishedRf64();
        const auto rf64Data = b.chunk ("data");
        EXPECT_NE (rf64Data, std::string::npos);
        b.set32 (rf64Data + 4, 0);
        return b;
    };
    const auto streamed = [&]
    {
        auto b = wav;
        b.set32 (4, 0xffffffffu);
        b.set32 (data + 4, 0xffffffffu);
        return b;
    };
    const auto truncated = [&]
    {
        auto b = wav;
        b.data.resize (data + 8 + (b.data.size() - data - 8) * 46 / 100);
        return b;
    };
    const auto lyingCueCount = [&]
    {
        // One cue point, but a count of 1000, before the audio.
        auto b = wav, cue = wav;
        cue.data.assign (8 + 4 + 24, '\0');
        cue.data.replace (0, 4, "cue ");
        cue.set32 (4, 4 + 24);
        cue.set32 (8, 1000); // the count
        cue.set32 (12, 1);   // the point's id
        cue.data.replace (20, 4, "data");
        cue.set32 (32, 100); // its sample offset
        b.data.insert (data, cue.data);
        b.set32 (4, (std::uint32_t) b.data.size() - 8);
        return b;
    };

    const struct
    {
        const char* name;
        std::function<Bytes()> make;
        int exitCode;
        const char* message; // in the one note, or the error
    } cases[] = {
        { "unfinished", unfinished, 0,
          "note: the header gives no length for the audio (a recording that was not finished?)" },
        { "unfinished RF64", unfinishedRf64, 0,
          "note: the header gives no length for the audio (a recording that was not finished?)" },
        { "RF64 data size 0", rf64DataSizeZero, 0,
          "note: the header gives no length for the audio (a recording that was not finished?)" },
        { "streamed", streamed, 0, "" },
        { "truncated", truncated, 1, "truncated file: the header promises 288000 bytes of audio data, the file holds" },
        { "lying cue count", lyingCueCount, 0, "note: the cue chunk promises 1000 cue points and holds 1" },
    };
    const auto expected = folder.getChildFile ("expected.wav");
    ASSERT_EQ (render ({ proper.getFullPathName(), expected.getFullPathName() }).exitCode, 0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto broken = folder.getChildFile ("broken.wav");
        const auto fromFile = folder.getChildFile ("from-file.wav"), fromPipe = folder.getChildFile ("from-pipe.wav");
        fromFile.deleteFile();
        fromPipe.deleteFile();
        ASSERT_TRUE (c.make().writeTo (broken));

        const auto file = render ({ broken.getFullPathName(), fromFile.getFullPathName() });
        const auto pipe = shell (program() + " - " + quoted (fromPipe) + " < " + quoted (broken));
        EXPECT_EQ (file.exitCode, c.exitCode) << file.output;
        EXPECT_EQ (pipe.exitCode, c.exitCode) << pipe.output;
        EXPECT_EQ (file.output.replace (broken.getFullPathName(), "standard input"), pipe.output);
        EXPECT_TRUE (file.output.contains (c.message)) << file.output;
        EXPECT_EQ (juce::StringArray::fromLines (file.output.trim()).size(), juce::String (c.message).isEmpty() ? 0 : 1)
            << file.output;
        if (c.exitCode != 0)
        {
            EXPECT_FALSE (fromFile.exists());
            EXPECT_FALSE (fromPipe.exists());
            continue;
        }
        EXPECT_EQ (framesIn (fromFile), frames);
        EXPECT_TRUE (sameBytes (fromFile, fromPipe));
        // The lying cue count also carries its cue point over; an RF64 gives an RF64.
        if (juce::String (c.name) != "lying cue count" && ! juce::String (c.name).contains ("RF64"))
        {
            EXPECT_TRUE (sameBytes (fromFile, expected));
        }
    }
}

// AIFF and AIFF-C on standard input render as the file does; so does a stream whose sizes are the
// placeholders (just under 2 GiB) programs that cannot seek back write, and RF64 both ways.
TEST_F (RenderSafety, AiffAndAiffcOnStandardInputEqualTheFileRender)
{
    for (const auto& [name, format] : { std::pair{ "in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 },
                                        std::pair{ "in.aifc", SF_FORMAT_AIFF | SF_FORMAT_FLOAT } })
    {
        SCOPED_TRACE (name);
        const auto source = folder.getChildFile (name);
        ASSERT_TRUE (writeAudio (source, 48000, format));
        const auto expected = folder.getChildFile ("expected.wav");
        ASSERT_EQ (render ({ source.getFullPathName(), expected.getFullPathName() }).exitCode, 0);

        auto placeholders = Bytes (source);
        const auto comm = placeholders.chunk ("COMM"), ssnd = placeholders.chunk ("SSND");
        ASSERT_NE (ssnd, std::string::npos);
        placeholders.set32 (4, 0x7f000038u);
        placeholders.set32 (ssnd + 4, 0x7f000004u);
        placeholders.set32 (comm + 10, 0x7f000000u / 4);
        const auto streamed = folder.getChildFile (juce::String ("streamed-") + name);
        ASSERT_TRUE (placeholders.writeTo (streamed));

        for (const auto& input : { source, streamed })
        {
            SCOPED_TRACE (input.getFileName());
            const auto piped = folder.getChildFile ("piped.wav"), direct = folder.getChildFile ("direct.wav");
            const auto pipe = shell ("cat " + quoted (input) + " | " + program() + " - " + quoted (piped));
            EXPECT_EQ (pipe.exitCode, 0) << pipe.output;
            EXPECT_EQ (render ({ input.getFullPathName(), direct.getFullPathName() }).exitCode, 0);
            EXPECT_TRUE (sameBytes (piped, expected));
            EXPECT_TRUE (sameBytes (direct, expected));
            piped.deleteFile();
            direct.deleteFile();
        }
        expected.deleteFile();
    }

    // RF64 in and out through both pipes equals the file render, bit for bit.
    const auto rf64 = folder.getChildFile ("in.rf64"), direct = folder.getChildFile ("direct.rf64");
    ASSERT_TRUE (writeAudio (rf64, 48000, SF_FORMAT_RF64 | SF_FORMAT_PCM_24));
    ASSERT_EQ (render ({ rf64.getFullPathName(), direct.getFullPathName() }).exitCode, 0);
    const auto piped = folder.getChildFile ("piped.rf64");
    const auto pipe = shell ("cat " + quoted (rf64) + " | " + program() + " --format rf64 - - > " + quoted (piped));
    EXPECT_EQ (pipe.exitCode, 0) << pipe.output;
    EXPECT_TRUE (sameBytes (piped, direct));
    EXPECT_EQ (Bytes (direct).data.compare (0, 4, "RF64"), 0);
}

/** Every name in a folder, hidden ones too, sorted. */
juce::StringArray allNamesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (file.getFileName());
    names.sort (false);
    return names;
}

/** Waits (up to 30 s) until the first finished output appears in `outputs`, then runs `stop`. */
juce::String stopOnceAFileIsDone (const juce::File& outputs, const juce::String& stop)
{
    return "while kill -0 $pid 2>/dev/null && [ -z \"$(ls " + quoted (outputs)
           + " 2>/dev/null)\" ]; do sleep 0.01; done; " + stop;
}

// The terminal closing (SIGHUP), a reader that goes away (SIGPIPE), and a closed stderr pipe
// (2>&1 | head) stop a batch as Ctrl-C does: the finished files are kept whole, nothing else is
// left, and the exit status is the shell's 128 + N.
TEST_F (RenderSafety, HangupBrokenPipesAndClosedStderrStopTheBatchCleanly)
{
    const auto inputs = folder.getChildFile ("in");
    ASSERT_TRUE (inputs.createDirectory());
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE (writeSixteenBitWav (inputs.getChildFile ("take" + juce::String (i) + ".wav"), 48000));
    // Small blocks make each file take a while.
    const auto batch = program() + " --block 2 -j 2 -r " + quoted (inputs) + " --output-dir ";

    const struct
    {
        const char* name;
        int exitCode;
        const char* summary; // on stderr, when it is still there
    } cases[] = {
        { "SIGHUP", 129, "stopped by SIGHUP (the terminal closed)" },
        { "SIGPIPE", 141, "stopped by SIGPIPE (the reader of its output went away)" },
        { "closed stderr", 141, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto outputs = folder.getChildFile (juce::String (c.name).replaceCharacter (' ', '-'));
        const auto messages = folder.getChildFile ("messages.txt"), status = folder.getChildFile ("status.txt");
        const bool pipe = juce::String (c.name) == "closed stderr";
        const auto command =
            pipe ? "{ " + batch + quoted (outputs) + " 2>&1; echo $? > " + quoted (status)
                       + "; } | head -c 1 > /dev/null"
                 : batch + quoted (outputs) + " 2> " + quoted (messages) + " & pid=$!; "
                       + stopOnceAFileIsDone (outputs, juce::String ("kill -") + (c.name + 3) + " $pid; wait $pid")
                       + "; echo $? > " + quoted (status);
        const auto result = shell (command, 120000);
        ASSERT_TRUE (result.finished);
        EXPECT_EQ (status.loadFileAsString().trim(), juce::String (c.exitCode)) << messages.loadFileAsString();
        if (! pipe)
        {
            EXPECT_TRUE (messages.loadFileAsString().contains (c.summary)) << messages.loadFileAsString();
        }

        const auto written = allNamesIn (outputs);
        EXPECT_GE (written.size(), 1);
        EXPECT_LT (written.size(), 10);
        for (const auto& name : written)
        {
            EXPECT_TRUE (name.startsWith ("take") && name.endsWith (".wav")) << name;
            EXPECT_EQ (framesIn (outputs.getChildFile (name)), 48000) << name;
        }
    }
}

// SIGKILL cannot be caught: what it leaves carries no audio extension, so a later run does not
// take it for an input, and the next run into that folder removes it, but not what a run still
// going or another machine is writing there.
TEST_F (RenderSafety, WhatAKilledRunLeftIsNoInputAndTheNextRunRemovesIt)
{
    const auto inputs = folder.getChildFile ("in"), outputs = folder.getChildFile ("out");
    ASSERT_TRUE (inputs.createDirectory());
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE (writeSixteenBitWav (inputs.getChildFile ("take" + juce::String (i) + ".wav"), 48000 * 4));
    // Killed once one file is done, while others are being written.
    const auto killed = shell (program() + " --block 1 -j 2 -r " + quoted (inputs) + " --output-dir " + quoted (outputs)
                               + " 2>/dev/null & pid=$!; while kill -0 $pid 2>/dev/null && { [ -z \"$(ls "
                               + quoted (outputs) + " 2>/dev/null)\" ] || ! ls -A " + quoted (outputs)
                               + " | grep -q hushwell-part; }; do sleep 0.01; done; kill -KILL $pid; wait $pid");
    ASSERT_TRUE (killed.finished);

    juce::StringArray leftovers;
    for (const auto& name : allNamesIn (outputs))
        if (name.startsWithChar ('.'))
            leftovers.add (name);
    ASSERT_GE (leftovers.size(), 1) << allNamesIn (outputs).joinIntoString (" ");
    for (const auto& name : leftovers)
        EXPECT_TRUE (name.endsWith (".hushwell-part")) << name;

    // A later run over that folder sees only the finished files.
    const auto finished = allNamesIn (outputs).size() - leftovers.size();
    const auto again = render ({ "-r", outputs.getFullPathName(), "--output-dir", path ("again") });
    EXPECT_EQ (again.exitCode, 0) << again.output;
    EXPECT_TRUE (again.output.contains (juce::String (finished) + " rendered, 0 skipped, 0 failed")) << again.output;

    // Beside them: a file of this process (still running), one of another machine, one of another program.
    const auto machine = juce::SystemStats::getComputerName().retainCharacters (
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.");
    const juce::StringArray kept{ ".take0.wav." + juce::String ((int) ::getpid()) + "-1a2b@" + machine
                                      + ".hushwell-part",
                                  ".take0.wav.1-1a2b@another-machine.hushwell-part", ".take0.wav.part" };
    for (const auto& name : kept)
        ASSERT_TRUE (outputs.getChildFile (name).replaceWithText ("not ours to remove"));

    const auto next = render ({ "-r", inputs.getFullPathName(), "--output-dir", outputs.getFullPathName() });
    EXPECT_EQ (next.exitCode, 0) << next.output;
    auto expected = kept;
    for (int i = 0; i < 6; ++i)
        expected.add ("take" + juce::String (i) + ".wav");
    expected.sort (false);
    EXPECT_EQ (allNamesIn (outputs), expected);
}

// A batch reads its --preset once and hands the values to every worker: each output still equals
// the single render with that preset, bit for bit, and says which preset it was.
TEST_F (RenderSafety, ABatchReadsItsPresetOnceAndRendersAsSingleRunsDo)
{
    const auto presets = temp.get().getChildFile ("appdata/Tamo Audio/Hushwell/Presets");
    ASSERT_TRUE (presets.createDirectory());
    for (int i = 0; i < 50; ++i) // a folder of many, as users collect them
        ASSERT_TRUE (presets.getChildFile ("Other " + juce::String (i) + ".tamopreset")
                         .replaceWithText ("<PARAMS><PARAM id=\"range\" value=\"3\"/></PARAMS>"));
    ASSERT_TRUE (
        presets.getChildFile ("Mine.tamopreset")
            .replaceWithText ("<PARAMS><PARAM id=\"threshold\" value=\"-41\"/>"
                              "<PARAM id=\"range\" value=\"9.5\"/><PARAM id=\"freq\" value=\"7100\"/></PARAMS>"));
    const auto inputs = folder.getChildFile ("in"), outputs = folder.getChildFile ("out");
    ASSERT_TRUE (inputs.createDirectory());
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE (writeSixteenBitWav (inputs.getChildFile ("take" + juce::String (i) + ".wav"), 9600 + 77 * i));

    const auto batch = render ({ "--preset", "mine", "-j", "3", "--report", "json", "-r", inputs.getFullPathName(),
                                 "--output-dir", outputs.getFullPathName() });
    ASSERT_EQ (batch.exitCode, 0) << batch.output;
    for (int i = 0; i < 5; ++i)
    {
        const auto name = "take" + juce::String (i) + ".wav";
        SCOPED_TRACE (name);
        const auto single = folder.getChildFile ("single-" + name);
        ASSERT_EQ (
            render ({ "--preset", "Mine", inputs.getChildFile (name).getFullPathName(), single.getFullPathName() })
                .exitCode,
            0);
        EXPECT_TRUE (sameBytes (single, outputs.getChildFile (name)));
    }
    int named = 0;
    for (const auto& line : juce::StringArray::fromLines (batch.output))
        if (line.startsWith ("{"))
            named += juce::JSON::parse (line)["preset"].toString() == "Mine" ? 1 : 0;
    EXPECT_EQ (named, 5) << batch.output;
}

// What sox and ffmpeg users expect: --option=value for every long option with a value, giving the
// same files as the spaced form; a switch given a value is a usage error.
TEST_F (RenderSafety, EveryLongOptionTakesItsValueAfterAnEqualsSign)
{
    const auto inputs = folder.getChildFile ("in");
    ASSERT_TRUE (inputs.createDirectory());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (writeSixteenBitWav (inputs.getChildFile ("take" + juce::String (i) + ".wav"), 4800));
    const auto in = inputs.getChildFile ("take0.wav").getFullPathName();

    const auto spaced = render ({ "--preset", "Vocals - Male Soft", "--set", "threshold=-41", "--block", "300",
                                  "--bits", "24", "--format", "aiff", "--jobs", "2", "--report", "json", "-r",
                                  inputs.getFullPathName(), "--output-dir", path ("spaced") });
    const auto attached =
        render ({ "--preset=Vocals - Male Soft", "--set=threshold=-41", "--block=300", "--bits=24", "--format=aiff",
                  "--jobs=2", "--report=json", "-r", inputs.getFullPathName(), "--output-dir=" + path ("attached") });
    ASSERT_EQ (spaced.exitCode, 0) << spaced.output;
    ASSERT_EQ (attached.exitCode, 0) << attached.output;
    for (int i = 0; i < 3; ++i)
    {
        const auto name = "take" + juce::String (i) + ".aiff";
        EXPECT_TRUE (sameBytes (folder.getChildFile ("spaced/" + name), folder.getChildFile ("attached/" + name)))
            << name;
    }
    EXPECT_EQ (render ({ "--plot=" + path ("p.png"), in, path ("one.wav") }).exitCode, 0);
    EXPECT_TRUE (folder.getChildFile ("p.png").existsAsFile());

    const struct
    {
        juce::StringArray arguments;
        int exitCode;
        juce::String message;
    } refusals[] = {
        { { "--overwrite=yes", in, "--output-dir", path ("o") }, 2, "--overwrite takes no value" },
        { { "--quiet=1", in, path ("o.wav") }, 2, "--quiet takes no value" },
        { { "--jobs=0", in, "--output-dir", path ("o") }, 2, "-j must be a whole number from 1 to 256" },
        { { "--block=", in, path ("o.wav") }, 2, "--block must be a whole number" },
        { { "--frobnicate=3", in, path ("o.wav") }, 2, "unknown option --frobnicate=3" },
    };
    for (const auto& c : refusals)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        EXPECT_TRUE (refusedWithOneLine (render (c.arguments), c.exitCode, c.message));
    }
    EXPECT_FALSE (folder.getChildFile ("o").exists() || folder.getChildFile ("o.wav").exists());
}

// --help names every option with its range; usage errors exit 2 before anything is written; the
// messages say what to do; -q leaves only errors.
TEST_F (RenderSafety, ConventionsAndMessages)
{
    const auto help = render ({ "--help" });
    for (const char* option : { "--preset NAME",   "--set ID=VALUE",
                                "--block N",       "(1 ... 65536)",
                                "--bits 16|24",    "--report text|json",
                                "--plot FILE.png", "-q, --quiet",
                                "--list-presets",  "-h, --help",
                                "--version",       "--output-dir DIR",
                                "--recursive, -r", "--format wav|rf64|aiff|flac",
                                "--overwrite",     "-j N, --jobs N",
                                "(1 ... 256)",     "--option=VALUE",
                                "128 + N",         "threshold  -60 ... 0 dB" })
        EXPECT_TRUE (help.output.contains (option)) << option << "\n" << help.output;

    const auto in = path ("in.wav");
    ASSERT_TRUE (writeSixteenBitWav (folder.getChildFile ("in.wav"), 4800));
    // At 11025 Hz the split lands between two whole numbers of hertz.
    SF_INFO info{};
    info.samplerate = 11025;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* low = sf_open (path ("low.wav").toRawUTF8(), SFM_WRITE, &info);
    ASSERT_NE (low, nullptr);
    const std::vector<short> samples (11025, 1000);
    sf_writef_short (low, samples.data(), (sf_count_t) samples.size());
    sf_close (low);
    ASSERT_TRUE (folder.getChildFile ("text.flac").replaceWithText ("not audio"));

    const struct
    {
        juce::StringArray arguments;
        int exitCode;
        juce::String message;
    } cases[] = {
        { { in, path ("out.mp3") }, 2, "unsupported format \".mp3\"" },
        { { in, path ("") }, 2, "is a folder: give a file name" },
        { { in, path ("a.wav"), path ("b.wav") },
          2,
          "too many file names: expected INPUT and OUTPUT (for many files: INPUT... --output-dir DIR)" },
        { { path ("text.flac"), path ("t.wav") }, 1, "not an audio file libsndfile reads (format not recognised)" },
        { { "-q", path ("text.flac"), path ("t.wav") }, 1, "format not recognised" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        EXPECT_TRUE (refusedWithOneLine (render (c.arguments), c.exitCode, c.message));
    }
    EXPECT_FALSE (folder.getChildFile ("out.mp3").exists() || folder.getChildFile ("t.wav").exists());

    const auto clamped = render ({ path ("low.wav"), path ("low-out.wav") });
    EXPECT_TRUE (clamped.output.contains ("the split is at 5402 Hz")) << clamped.output;
    const auto quiet = render ({ "-q", path ("low.wav"), path ("low-quiet.wav") });
    EXPECT_EQ (quiet.exitCode, 0);
    EXPECT_EQ (quiet.output, "");
    const auto quietBatch = render ({ "--quiet", path ("low.wav"), path ("text.flac"), "--output-dir", path ("q") });
    EXPECT_EQ (quietBatch.exitCode, 1);
    EXPECT_TRUE (refusedWithOneLine (quietBatch, 1, "failed: cannot read " + path ("text.flac")));
}

// The batch's own choices do not depend on timing: by default as many files at once as the CPUs
// this process may run on (taskset), and of equal reductions the file given first is named.
TEST_F (RenderSafety, DefaultJobsFollowTheAffinityAndTiesGoToTheFirstInput)
{
    const auto inputs = folder.getChildFile ("in");
    ASSERT_TRUE (inputs.createDirectory());
    ASSERT_TRUE (writeSixteenBitWav (inputs.getChildFile ("a.wav"), 48000));
    juce::StringArray names;
    for (int i = 0; i < 8; ++i)
    {
        const auto name = "copy" + juce::String (i) + ".wav";
        ASSERT_TRUE (inputs.getChildFile ("a.wav").copyFileTo (inputs.getChildFile (name)));
        names.add (name);
    }

    const auto pinned =
        shell ("taskset -c 0-1 " + program() + " " + quoted (inputs.getChildFile ("a.wav")) + " "
               + quoted (inputs.getChildFile ("copy0.wav")) + " " + quoted (inputs.getChildFile ("copy1.wav"))
               + " --output-dir " + quoted (folder.getChildFile ("pinned")));
    EXPECT_EQ (pinned.exitCode, 0) << pinned.output;
    EXPECT_TRUE (pinned.output.contains (", 2 files at once")) << pinned.output;

    // The last given first: equal files, and the first of them named whatever order they finish in.
    for (int run = 0; run < 3; ++run)
    {
        juce::StringArray arguments{ "-j", "8" };
        for (int i = 7; i >= 0; --i)
            arguments.add (inputs.getChildFile (names[i]).getFullPathName());
        arguments.addArray ({ "--output-dir", path ("ties" + juce::String (run)) });
        const auto result = render (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains (" dB, in " + inputs.getChildFile ("copy7.wav").getFullPathName() + "\n"))
            << result.output;
    }
}
} // namespace
