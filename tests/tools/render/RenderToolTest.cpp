// hushwell-render end to end: the real program over small files in a temporary folder.
#include "RenderToolRunner.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

namespace
{
using tamo::test::jsonReport;
using tamo::test::refusedWithOneLine;
using tamo::test::render;
using tamo::test::runTool;

// Picks the container from the file's extension, and any extension but aiff and flac becomes WAV.
// With bits at 32 JUCE's WAV writer stores floats, so samples survive unrounded. The ASSERT macros
// return from this helper alone: the calling test carries on after a failure here, with the
// failure recorded.
void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits = 24)
{
    std::unique_ptr<juce::AudioFormat> format;
    if (file.hasFileExtension ("aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (file.hasFileExtension ("flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    // This overload of createWriterFor takes the stream over only if it succeeds. On null the
    // unique_ptr still owns the stream and deletes it, which is why release() waits until after
    // the null check; releasing first would leak the stream.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    // The writer completes the header and closes the file when it is destroyed at the end of this
    // function, so callers can read the file back or pass it on as soon as writeAudio returns.
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
}

// A decoded file with the facts of its format. The defaults are also what readAudio hands back for
// a file it can't open: an empty buffer, rate 0 and 0 bits, so checks against real values fail
// instead of crashing.
struct ReadAudio
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
    int bits = 0;
    bool isFloat = false;
};

// Decodes a whole file into memory through JUCE, a reader independent of the libsndfile one that
// the renderer's messages name. The length is narrowed to int, which is ample for the few seconds
// these tests use.
ReadAudio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ReadAudio result;
    if (reader == nullptr)
        return result;
    result.buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&result.buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    result.sampleRate = reader->sampleRate;
    result.bits = (int) reader->bitsPerSample;
    result.isFloat = reader->usesFloatingPointData;
    return result;
}

/** WAVE_FORMAT_EXTENSIBLE with the IEEE float sub-format, as other tools expect float WAVs to be. */
bool isExtensibleFloatWav (const juce::File& file)
{
    juce::MemoryBlock bytes;
    // The last byte looked at below is b[45], so 46 bytes are the least that can be indexed.
    if (! file.loadFileAsData (bytes) || bytes.getSize() < 46)
        return false;
    const auto* b = static_cast<const unsigned char*> (bytes.getData());
    // The fixed offsets hold only if the fmt chunk comes straight after WAVE; with another chunk
    // in between, the result is false. The format tag then stands at byte 20 (0xfffe, low byte
    // first) and the sub-format GUID begins at byte 44, where a leading 3 means IEEE float.
    const bool fmtFirst = std::memcmp (b, "RIFF", 4) == 0 && std::memcmp (b + 8, "WAVEfmt ", 8) == 0;
    return fmtFirst && b[20] == 0xfe && b[21] == 0xff && b[44] == 3 && b[45] == 0;
}

// Gives each test its own folder with a fresh half-second stereo input in it. App data is placed
// inside the same folder, so presets that a test saves in this process are found by the renderer
// it starts, and the logs of that run can be counted afterwards.
class RenderTool : public ::testing::Test
{
protected:
    // Must stay the first member: the three below are initialised from it in order of declaration,
    // and destruction runs the other way, so the folder object outlives them.
    tamo::test::TempFolder temp;
    tamo::test::ScopedAppData appData{ temp.get().getChildFile ("appdata") };
    juce::File folder = temp.get();
    // Only a path until SetUp writes the file.
    juce::File stereoWav = folder.getChildFile ("in.wav");

    // 32-bit float, so that every reader hands over exactly the same samples.
    void SetUp() override { writeAudio (stereoWav, tamo::test::signals::noiseBursts (2, 24000, 48000.0), 48000.0, 32); }

    // Builds a full path and creates nothing, so it serves for outputs and for files that are
    // meant to be missing.
    juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }

    /** The diagnostic logs the renderer's processors wrote (under APPDATA). */
    juce::StringArray diagnosticLogs() const
    {
        // A missing folder gives an empty list, so a size of 0 also covers a run that did not get
        // as far as making the folder. Tests use that as evidence that no processor was created.
        juce::StringArray names;
        for (const auto& file :
             folder.getChildFile ("appdata/Tamo Audio/diag").findChildFiles (juce::File::findFiles, false))
            names.add (file.getFileName());
        return names;
    }

    /** Everything in the folder except the app-data folder: no temporary leftovers allowed. */
    juce::StringArray fileNames() const
    {
        juce::StringArray names;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
            names.add (file.getFileName());
        // Directory order is up to the file system; sorting lets tests compare against a fixed
        // list. The sort is case-sensitive, so upper-case names come before lower-case ones.
        names.sort (false);
        return names;
    }
};

// Compares the program with the processor sample by sample: one run goes through the executable,
// the other through processBlock in this process, with the same input, settings and block size.
// Changing any of them on one side only breaks the exact match.
TEST_F (RenderTool, RendersLikeTheProcessorAndReportsAsJson)
{
    const auto result = render ({ "--set", "threshold=-40", "--set", "freq=5000", "--block", "256", "--report", "json",
                                  "--plot", path ("plot.png"), stereoWav.getFullPathName(), path ("out.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // Parses the entire output without jsonReport's trimming, so a note printed ahead of the JSON
    // would make this parse fail. A plain run has to print none.
    const auto report = juce::JSON::parse (result.output);
    EXPECT_EQ ((double) report["sampleRate"], 48000.0);
    EXPECT_EQ ((int) report["channels"], 2);
    // 24000 samples at 48000 Hz are 0.5 s.
    EXPECT_NEAR ((double) report["durationSeconds"], 0.5, 1.0e-9);
    // Gain reduction is reported as negative dB, so "max" is the lowest figure and the mean has to
    // lie between it and 0. With a maximum of -9, for instance, a mean of -2 passes and -10 does
    // not.
    EXPECT_LT ((double) report["maxGainReductionDb"], -3.0);
    EXPECT_LT ((double) report["meanGainReductionDb"], 0.0);
    EXPECT_GT ((double) report["meanGainReductionDb"], (double) report["maxGainReductionDb"]);
    // A figure, not a speed check: how fast this machine renders depends on its load.
    EXPECT_GT ((double) report["realtimeFactor"], 0.0);
    EXPECT_TRUE (std::isfinite ((double) report["realtimeFactor"]));
    EXPECT_EQ ((double) report["freqHz"], 5000.0);

    // The same samples as the processor run here over the same input (32-bit float WAV).
    const auto written = readAudio (folder.getChildFile ("out.wav"));
    EXPECT_TRUE (written.isFloat);
    EXPECT_EQ (written.bits, 32);
    EXPECT_TRUE (isExtensibleFloatWav (folder.getChildFile ("out.wav")));
    // Starts as the input and is processed in place below, so by the end of the loop it holds the
    // reference output.
    auto expected = readAudio (stereoWav).buffer;
    auto processor = tamo::test::makePreparedProcessor (48000.0, 256, 2,
                                                        [] (auto& p)
                                                        {
                                                            tamo::test::setPlain (p, "threshold", -40.0f);
                                                            tamo::test::setPlain (p, "freq", 5000.0f);
                                                        });
    juce::MidiBuffer midi;
    // 24000 samples make 93 blocks of 256 and a last one of 192, hence the jmin; the short block
    // checks that the renderer also ends on a partial block and doesn't pad it.
    for (int start = 0; start < expected.getNumSamples(); start += 256)
    {
        // This constructor refers to the samples of the existing buffer from start on and copies
        // nothing, so what processBlock writes lands in expected.
        juce::AudioBuffer<float> block (expected.getArrayOfWritePointers(), 2, start,
                                        juce::jmin (256, expected.getNumSamples() - start));
        processor->processBlock (block, midi);
    }
    // Equal lengths are asserted first, since the loop indexes both buffers by the length of one.
    // Equality is exact, with no tolerance, because both sides are 32-bit float from file to file.
    ASSERT_EQ (written.buffer.getNumSamples(), expected.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (written.buffer.getSample (c, i), expected.getSample (c, i)) << c << ", " << i;

    const auto plot = juce::ImageFileFormat::loadFrom (folder.getChildFile ("plot.png"));
    EXPECT_EQ (plot.getWidth(), 1200);
    EXPECT_EQ (plot.getHeight(), 900);
    EXPECT_EQ (fileNames(), juce::StringArray ({ "in.wav", "out.wav", "plot.png" }));
}

// Takes a run away from the fixture's usual stereo, 48 kHz and float: one channel, 44100 Hz and 16
// bits, with 4410 samples (0.1 s). A resampled, widened or padded result would fail one of the
// checks at the end.
TEST_F (RenderTool, MonoAiffToSixteenBitFlacKeepsRateAndChannels)
{
    const auto mono = folder.getChildFile ("mono.aiff");
    writeAudio (mono, tamo::test::signals::noiseBursts (1, 4410, 44100.0), 44100.0, 16);
    // FLAC output is 24-bit unless told otherwise, so the 16 bits found below show that --bits was
    // obeyed.
    const auto result = render ({ "--bits", "16", "--report", "text", mono.getFullPathName(), path ("out.flac") });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("44100 Hz")) << result.output;
    EXPECT_TRUE (result.output.contains ("1 (mono)")) << result.output;

    const auto written = readAudio (folder.getChildFile ("out.flac"));
    EXPECT_EQ (written.buffer.getNumChannels(), 1);
    EXPECT_EQ (written.buffer.getNumSamples(), 4410);
    EXPECT_EQ (written.sampleRate, 44100.0);
    EXPECT_EQ (written.bits, 16);
}

TEST_F (RenderTool, LoadsFactoryAndUserPresetsAndListsThem)
{
    {
        // Saves the preset through the plugin's own preset manager, so the renderer is tested
        // against a file the plugin really writes. The block ends the processor's life before the
        // renderer starts.
        tamo::plugins::hushwell::Processor processor;
        tamo::test::setPlain (processor, "freq", 9100.0f);
        tamo::test::setPlain (processor, "range", 7.5f);
        ASSERT_TRUE (processor.presetManager.saveUserPreset ("My Vox"));
    }

    const auto listed = render ({ "--list-presets" });
    ASSERT_EQ (listed.exitCode, 0);
    const auto names = juce::StringArray::fromLines (listed.output.trim());
    // 16 built-in presets at indices 0 to 15, then the one saved above at 16. Adding a built-in
    // preset shifts these numbers, and the count in EveryListedPresetNameLoads with them.
    ASSERT_EQ (names.size(), 17) << listed.output;
    EXPECT_EQ (names[0], "Default");
    EXPECT_EQ (names[15], "Creative - Soft Focus");
    EXPECT_EQ (names[16], "My Vox");

    const auto user =
        render ({ "--preset", "My Vox", "--report", "json", stereoWav.getFullPathName(), path ("u.wav") });
    ASSERT_EQ (user.exitCode, 0) << user.output;
    EXPECT_NEAR ((double) juce::JSON::parse (user.output)["freqHz"], 9100.0, 0.1);
    EXPECT_NEAR ((double) juce::JSON::parse (user.output)["rangeDb"], 7.5, 0.01);

    // --set applies after the preset.
    const auto factory = render ({ "--preset", "Creative - Soft Focus", "--set", "range=3", "--report", "json",
                                   stereoWav.getFullPathName(), path ("f.wav") });
    ASSERT_EQ (factory.exitCode, 0) << factory.output;
    const auto report = juce::JSON::parse (factory.output);
    // Frequency and threshold come from the preset and range from --set, which shows that an
    // override replaces one value and leaves the rest of the preset in force.
    EXPECT_EQ ((double) report["freqHz"], 3500.0);
    EXPECT_EQ ((double) report["thresholdDb"], -38.0);
    EXPECT_EQ ((double) report["rangeDb"], 3.0);
    EXPECT_EQ (report["preset"].toString(), "Creative - Soft Focus");
}

// Runs a table of faulty command lines. Most name existing.wav as OUTPUT, so a renderer that
// opened or emptied its output before finishing its checks would destroy the "keep me" text.
TEST_F (RenderTool, BadInputGetsOneClearLineAndLeavesOutputAlone)
{
    const auto garbage = folder.getChildFile ("garbage.wav");
    garbage.replaceWithText ("this is not audio");
    const auto surround = folder.getChildFile ("surround.wav");
    // Three channels in an otherwise valid WAV: the file opens, and the refusal has to come from
    // the channel count.
    writeAudio (surround, tamo::test::signals::silence (3, 480), 48000.0);
    const auto existing = folder.getChildFile ("existing.wav");
    existing.replaceWithText ("keep me");

    const auto in = stereoWav.getFullPathName();
    const auto out = existing.getFullPathName();
    // Exit code 2: the command line is wrong; 1: a file cannot be read or written.
    struct Case
    {
        juce::StringArray arguments;
        const char* message;
        int exitCode;
    };
    // Order of checking matters where a line has two faults: an unknown parameter together with a
    // missing input expects 2, so the command line is judged before the input file is looked at.
    // Messages are matched as substrings, which lets a case quote just the part that identifies
    // its fault.
    const Case cases[] = {
        { { path ("missing.wav"), out }, "no such file", 1 },
        { { garbage.getFullPathName(), out }, "not an audio file libsndfile reads", 1 },
        { { folder.getFullPathName(), out }, "not a regular file", 1 },
        { { surround.getFullPathName(), out }, "has 3 channels: only mono and stereo", 1 },
        { { "--preset", "Nope", in, out }, "unknown preset \"Nope\"", 2 },
        { { "--set", "gain=3", in, out },
          "unknown parameter \"gain\" (known: bypass, freq, threshold, range, listen)",
          2 },
        { { "--set", "threshold=5", in, out }, "threshold=5 is out of range: -60 ... 0 dB", 2 },
        { { "--set", "freq=100", in, out }, "freq=100 is out of range: 2000 ... 12000 Hz", 2 },
        { { "--set", "listen=2", in, out }, "use 0 or 1", 2 },
        { { "--set", "range=abc", in, out }, "is not a number", 2 },
        { { "--set", "range=0x10", in, out }, "is not a number", 2 },
        { { "--set", "range=inf", in, out }, "is not a number", 2 },
        { { "--set", "range=", in, out }, "is not a number", 2 },
        { { "--set", "range", in, out }, "--set expects ID=VALUE", 2 },
        { { "--set", "=3", in, out }, "--set expects ID=VALUE", 2 },
        { { "--set", "gain=3", path ("missing.wav"), out }, "unknown parameter \"gain\"", 2 },
        { { in, in }, "is the same file as INPUT", 2 },
        { { in, folder.getChildFile ("sub/../in.wav").getFullPathName() }, "is the same file as INPUT", 2 },
        { { in, path ("out.mp3") }, "unsupported format \".mp3\"", 2 },
        { { in, folder.getFullPathName() }, "is a folder: give a file name", 2 },
        { { in, path ("no-such-folder/out.wav") }, "cannot write", 1 },
        { { "--block", "0", in, out }, "--block must be a whole number from 1 to 65536", 2 },
        { { "--bits", "20", in, out }, "--bits must be 16 or 24", 2 },
        { { "--report", "xml", in, out }, "--report must be text or json", 2 },
        { { "--plot", path ("plot.jpg"), in, out }, "must end in .png", 2 },
        { { "--frobnicate", in, out }, "unknown option --frobnicate", 2 },
        { { in }, "expected INPUT and OUTPUT", 2 },
        { {}, "expected INPUT and OUTPUT", 2 },
        { { "--preset" }, "--preset needs a value", 2 },
    };

    for (const auto& c : cases)
    {
        // Puts the arguments into any failure message. The checks in this loop are EXPECTs, so one
        // failing case doesn't hide the ones after it.
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto result = render (c.arguments);
        EXPECT_TRUE (refusedWithOneLine (result, c.exitCode, c.message));
        EXPECT_EQ (existing.loadFileAsString(), "keep me");
    }
    // Looked at once after the whole table: a stray out.mp3, plot.jpg or temporary file from any
    // of the runs would show up here.
    EXPECT_EQ (fileNames(), juce::StringArray ({ "existing.wav", "garbage.wav", "in.wav", "surround.wav" }));
    // A refused run leaves no diagnostic log behind: the processor is made only after the checks.
    EXPECT_EQ (diagnosticLogs().size(), 0) << diagnosticLogs().joinIntoString (", ");
}

// Spoils three samples with NaN and both infinities, then requires the output to equal that of the
// same input with zeros in those places. Had one bad value reached the filters or envelope, it
// could have spread to later samples, which the exact comparison would catch.
TEST_F (RenderTool, NonFiniteInputSamplesAreCountedAndProcessedAsSilence)
{
    auto input = tamo::test::signals::noiseBursts (2, 24000, 48000.0);
    const struct
    {
        // One table drives both the spoiling and the later silencing, so the reference has its
        // zeros at just the places where the file had bad values.
        int channel, frame;
        float value;
    } spoiled[] = { { 0, 1000, std::numeric_limits<float>::quiet_NaN() },
                    { 1, 2000, std::numeric_limits<float>::infinity() },
                    { 0, 3000, -std::numeric_limits<float>::infinity() } };
    for (const auto& s : spoiled)
        input.setSample (s.channel, s.frame, s.value);
    const auto poisoned = folder.getChildFile ("poisoned.wav");
    // Needs the 32-bit float form; integer samples cannot hold NaN or infinity.
    writeAudio (poisoned, input, 48000.0, 32);

    const auto result = render ({ "--report", "json", poisoned.getFullPathName(), path ("clean.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains (
        "hushwell-render: note: 3 input samples were not finite (NaN or infinity) and processed as silence"))
        << result.output;
    // The note goes to stderr and shares the captured output with the JSON, so jsonReport has to
    // cut the object out. The count is per sample and channel: the three bad values sit in
    // different frames.
    EXPECT_EQ ((int) jsonReport (result)["nonFiniteInputSamples"], 3);

    // Exactly what the processor makes of the input with those samples silent.
    for (const auto& s : spoiled)
        input.setSample (s.channel, s.frame, 0.0f);
    // The run above passes neither --block nor --set, so the reference uses blocks of 512 and
    // leaves the parameters untouched.
    auto processor = tamo::test::makePreparedProcessor (48000.0, 512, 2);
    juce::MidiBuffer midi;
    // 46 full blocks and a last one of 448 samples.
    for (int start = 0; start < input.getNumSamples(); start += 512)
    {
        juce::AudioBuffer<float> block (input.getArrayOfWritePointers(), 2, start,
                                        juce::jmin (512, input.getNumSamples() - start));
        processor->processBlock (block, midi);
    }
    const auto written = readAudio (folder.getChildFile ("clean.wav"));
    ASSERT_EQ (written.buffer.getNumSamples(), input.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (written.buffer.getSample (c, i), input.getSample (c, i)) << c << ", " << i;
}

TEST_F (RenderTool, TruncatedFilesAreRefusedWithNothingWritten)
{
    // Each header promises 2 s; the data is cut after 1 s (the FLAC file after half its bytes).
    const auto twoSeconds = tamo::test::signals::noiseBursts (2, 96000, 48000.0);
    struct Case
    {
        // The extension in the name selects the format writeAudio uses, so name and bits have to
        // suit each other.
        const char* name;
        int bits;
        juce::int64 bytesCut; // from the end; -1: half the file
    };
    // For uncompressed formats the cut is frames x channels x bytes per sample: one second of
    // 16-bit stereo is 48000 x 2 x 2 = 192000 bytes, of float 384000 and of 24-bit 288000. FLAC's
    // size depends on the content, so no such sum exists and half the file is dropped.
    const Case cases[] = {
        { "int16.wav", 16, 48000 * 2 * 2 },
        { "float.wav", 32, 48000 * 2 * 4 },
        { "int24.aiff", 24, 48000 * 2 * 3 },
        { "int16.flac", 16, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        writeAudio (file, twoSeconds, 48000.0, c.bits);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        const auto kept = c.bytesCut < 0 ? bytes.getSize() / 2 : bytes.getSize() - (size_t) c.bytesCut;
        // Writes back a shorter file with its first bytes unchanged, so the header still states
        // the full length.
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), kept));

        const auto result = render ({ "--report", "text", file.getFullPathName(), path ("out.wav") });
        EXPECT_EQ (result.exitCode, 1) << result.output;
        EXPECT_TRUE (result.output.startsWith ("hushwell-render: cannot read ")) << result.output;
        EXPECT_TRUE (result.output.contains ("truncated file")) << result.output;
        EXPECT_EQ (juce::StringArray::fromLines (result.output.trim()).size(), 1) << result.output;
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
        // Clears the way for the listing after the loop, which expects nothing but in.wav.
        file.deleteFile();
    }
    EXPECT_EQ (fileNames(), juce::StringArray ({ "in.wav" }));

    // A streaming writer's open length (0xffffffff) is no promise: such a file renders.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (stereoWav.loadFileAsData (bytes));
    auto* b = static_cast<unsigned char*> (bytes.getData());
    // Walks the RIFF chunks. The first starts at byte 12, after "RIFF", the size and "WAVE"; each
    // has a 4-byte name and a 4-byte little-endian size, so a 16-byte fmt chunk at 12 leads on to
    // 12 + 8 + 16 = 36. Three size bytes are enough for chunks below 16 MB. The bound keeps the
    // eight header bytes inside the data.
    for (size_t i = 12; i + 8 <= bytes.getSize(); i += 8 + (size_t) (b[i + 4] | b[i + 5] << 8 | b[i + 6] << 16))
        if (std::memcmp (b + i, "data", 4) == 0)
        {
            // Overwrites only the size field of the data chunk; the samples after it stay as they
            // were.
            std::memset (b + i + 4, 0xff, 4);
            break;
        }
    const auto streamed = folder.getChildFile ("streamed.wav");
    ASSERT_TRUE (streamed.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto result = render ({ "--report", "json", streamed.getFullPathName(), path ("out.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // The length has to come from the data actually present. "samples" counts per channel: the
    // stereo file holds 48000 values and reports 24000.
    EXPECT_EQ ((int) jsonReport (result)["samples"], 24000);
}

// Gives the renderer outputs that can't be written and expects exit code 1 before any work is
// done. The plot cases pair a bad plot path with a perfectly good out.wav, so checking the audio
// output alone would not be enough.
TEST_F (RenderTool, EveryOutputIsCheckedBeforeAnythingIsProcessed)
{
    const auto readOnly = folder.getChildFile ("read-only.wav");
    readOnly.replaceWithText ("keep me");
    ASSERT_TRUE (readOnly.setReadOnly (true));
    const auto readOnlyPlot = folder.getChildFile ("read-only.png");
    readOnlyPlot.replaceWithText ("keep me too");
    ASSERT_TRUE (readOnlyPlot.setReadOnly (true));
    // A folder whose name ends in .png gets past the check on the extension, so it is the test for
    // what the path really is.
    ASSERT_TRUE (folder.getChildFile ("folder.png").createDirectory());

    const auto in = stereoWav.getFullPathName();
    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };
    const Case cases[] = {
        { { in, readOnly.getFullPathName() }, "cannot write " },
        { { "--plot", readOnlyPlot.getFullPathName(), in, path ("out.wav") }, "cannot write the plot " },
        { { "--plot", path ("no-such-folder/plot.png"), in, path ("out.wav") }, "cannot write the plot " },
        { { "--plot", path ("folder.png"), in, path ("out.wav") }, "it is a folder" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto result = render (c.arguments);
        EXPECT_TRUE (refusedWithOneLine (result, 1, c.message));
    }
    EXPECT_TRUE (render ({ in, readOnly.getFullPathName() }).output.contains ("read-only"));
    EXPECT_EQ (readOnly.loadFileAsString(), "keep me");
    EXPECT_EQ (readOnlyPlot.loadFileAsString(), "keep me too");
    // No out.wav: a plot that can't be written stops the audio file too. folder.png is absent
    // because fileNames lists files only.
    EXPECT_EQ (fileNames(), juce::StringArray ({ "in.wav", "read-only.png", "read-only.wav" }));
    EXPECT_EQ (diagnosticLogs().size(), 0) << diagnosticLogs().joinIntoString (", ");
    // Made writable again before the fixture goes: Windows refuses to delete a read-only file.
    readOnly.setReadOnly (false);
    readOnlyPlot.setReadOnly (false);
}

// Covers three runs whose figures could mislead: a split frequency that had to move, a bypassed
// processor and an input without samples. Text and JSON reports are both checked, since each has
// its own way to say that a figure doesn't apply.
TEST_F (RenderTool, ReportSaysWhatReallyHappened)
{
    // At 8 kHz the default 6 kHz split cannot be: the split moves to 0.49 x 8000 Hz, and it says so.
    const auto lowRate = folder.getChildFile ("8k.wav");
    writeAudio (lowRate, tamo::test::signals::noiseBursts (1, 2000, 8000.0), 8000.0, 16);
    const auto clamped = render ({ "--report", "text", lowRate.getFullPathName(), path ("8k-out.wav") });
    ASSERT_EQ (clamped.exitCode, 0) << clamped.output;
    EXPECT_TRUE (clamped.output.contains (
        "hushwell-render: note: freq 6000 Hz is above 0.49 x the sample rate of 8000 Hz: the split is at 3920 Hz"))
        << clamped.output;
    EXPECT_TRUE (clamped.output.contains ("freq 6000 Hz (split at 3920 Hz")) << clamped.output;
    // Renders to the same 8k-out.wav again, so this run also has to replace an output that already
    // exists.
    const auto clampedJson = render ({ "--report", "json", lowRate.getFullPathName(), path ("8k-out.wav") });
    EXPECT_EQ ((double) jsonReport (clampedJson)["splitHz"], 3920.0);
    // At 48 kHz the limit is 0.49 x 48000 = 23520 Hz, far above the default 6000 Hz, so no note
    // may appear.
    EXPECT_FALSE (render ({ stereoWav.getFullPathName(), path ("48k-out.wav") }).output.contains ("note:"));

    // Bypassed: no gain-reduction figure that did not happen.
    const auto bypassed =
        render ({ "--set", "bypass=1", "--report", "text", stereoWav.getFullPathName(), path ("b.wav") });
    ASSERT_EQ (bypassed.exitCode, 0) << bypassed.output;
    EXPECT_TRUE (bypassed.output.contains ("gain reduction  none: bypass on")) << bypassed.output;
    EXPECT_FALSE (bypassed.output.contains ("max ")) << bypassed.output;
    const auto bypassedJson =
        jsonReport (render ({ "--set", "bypass=1", "--report", "json", stereoWav.getFullPathName(), path ("b.wav") }));
    // Reading a property that isn't there also yields a void var. This check makes sure the next
    // line sees an explicit null in the JSON and not a missing key.
    EXPECT_TRUE (bypassedJson.hasProperty ("maxGainReductionDb"));
    EXPECT_TRUE (bypassedJson["maxGainReductionDb"].isVoid());
    EXPECT_TRUE (bypassedJson["meanGainReductionDb"].isVoid());

    // An empty file renders to an empty file, with no realtime factor.
    const auto empty = folder.getChildFile ("empty.wav");
    // Two channels and no samples: the file has a valid header with nothing to play.
    writeAudio (empty, juce::AudioBuffer<float> (2, 0), 48000.0, 16);
    const auto nothing =
        render ({ "--report", "text", "--plot", path ("empty.png"), empty.getFullPathName(), path ("empty-out.wav") });
    ASSERT_EQ (nothing.exitCode, 0) << nothing.output;
    EXPECT_TRUE (nothing.output.contains ("no samples to process")) << nothing.output;
    EXPECT_FALSE (nothing.output.contains ("realtime")) << nothing.output;
    EXPECT_EQ (readAudio (folder.getChildFile ("empty-out.wav")).buffer.getNumSamples(), 0);
    EXPECT_TRUE (folder.getChildFile ("empty.png").existsAsFile());
    const auto nothingJson = jsonReport (render ({ "--report", "json", empty.getFullPathName(), path ("e.wav") }));
    EXPECT_TRUE (nothingJson["realtimeFactor"].isVoid());
    EXPECT_EQ ((int) nothingJson["samples"], 0);
}

TEST_F (RenderTool, ReadsMoreThanItWritesAndSaysWhichInHelp)
{
    const auto help = render ({ "--help" });
    ASSERT_EQ (help.exitCode, 0);
    for (const char* format : { "WAV", "AIFF", "FLAC", "OGG", "MPEG", "RF64", "CAF" })
        EXPECT_TRUE (help.output.contains (format)) << format << "\n" << help.output;

    // Ogg Vorbis in, WAV out, every sample accounted for.
    const auto ogg = folder.getChildFile ("in.ogg");
    {
        // writeAudio has no Ogg branch and would put WAV data into the file, so the test encodes
        // it here. The enclosing block destroys the writer, which completes the stream before the
        // renderer opens it.
        juce::OggVorbisAudioFormat format;
        auto stream = std::make_unique<juce::FileOutputStream> (ogg);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), 48000.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        // The writer owns the stream from here on, as in writeAudio.
        stream.release();
        ASSERT_TRUE (
            writer->writeFromAudioSampleBuffer (tamo::test::signals::noiseBursts (2, 24000, 48000.0), 0, 24000));
    }
    const auto result = render ({ "--report", "json", ogg.getFullPathName(), path ("from-ogg.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // Vorbis is lossy, so the sample values can't be compared with the source; the number of
    // samples can, and it must be neither rounded to codec blocks nor cut short.
    EXPECT_EQ ((int) jsonReport (result)["samples"], 24000);
    EXPECT_EQ (readAudio (folder.getChildFile ("from-ogg.wav")).buffer.getNumSamples(), 24000);
}

// Samples near the float maximum are finite: the render succeeds and every output sample is finite.
TEST_F (RenderTool, HugeFiniteSamplesRenderToFiniteOutput)
{
    auto input = tamo::test::signals::noiseBursts (2, 24000, 48000.0);
    // Just inside the float range, whose limit is about 3.4028e38. Doubling or squaring such a
    // value in float overflows to infinity, which is how a finite input could turn into a
    // non-finite output.
    input.setSample (0, 1000, -3.4e38f);
    input.setSample (1, 5000, std::numeric_limits<float>::max());
    // Channels alternate with each frame and the sign flips every two: 9000 is left plus, 9001
    // right plus, 9002 left minus, 9003 right minus. Each channel thus swings between the
    // extremes, so even the difference of two neighbouring values can overflow.
    for (int i = 9000; i < 9400; ++i)
        input.setSample (i % 2, i, i % 4 < 2 ? 3.0e38f : -3.0e38f);
    const auto huge = folder.getChildFile ("huge.wav");
    writeAudio (huge, input, 48000.0, 32);

    // Asks for a plot too, so the drawing code has to cope with the same extreme levels.
    const auto result =
        render ({ "--report", "json", "--plot", path ("huge.png"), huge.getFullPathName(), path ("out.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (std::isfinite ((double) jsonReport (result)["maxGainReductionDb"])) << result.output;
    const auto written = readAudio (folder.getChildFile ("out.wav"));
    ASSERT_EQ (written.buffer.getNumSamples(), 24000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 24000; ++i)
            ASSERT_TRUE (std::isfinite (written.buffer.getSample (c, i))) << c << ", " << i;
}

TEST_F (RenderTool, SaysItsVersionAndExplainsParametersAndFormatsInHelp)
{
    const auto version = render ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    // Compares the complete output, so an extra line or a note on stderr fails as well.
    EXPECT_EQ (version.output, "hushwell-render " + tamo::plugins::hushwell::Processor::makeInfo().version + "\n");

    const auto help = render ({ "--help" });
    ASSERT_EQ (help.exitCode, 0);
    // The strings include the spaces between columns, so a change of alignment, range or default
    // in the help text has to be made here too.
    for (const char* expected :
         { "freq       2000 ... 12000 Hz, default 6000", "threshold  -60 ... 0 dB, default -30",
           "range      0 ... 24 dB, default 12", "listen     0 or 1 (off or on), default 0",
           "bypass     0 or 1 (off or on), default 0", "WAV   .wav         32-bit float by default",
           "RF64  .rf64        32-bit float by default", "A .wav is written as RF64 when INPUT is RF64",
           "AIFF  .aiff, .aif  24-bit by default", "FLAC  .flac        24-bit by default", "--version",
           "Exit status: 0 done, 1 a file could not be read or written, 2 a wrong command line" })
        EXPECT_TRUE (help.output.contains (expected)) << expected << "\n" << help.output;
    EXPECT_EQ (diagnosticLogs().size(), 0) << "help and version make no processor";
}

// The editor shows preset names in lower case; --preset finds a name whatever its case, and asks
// for the exact name only when two names differ in nothing else.
TEST_F (RenderTool, FindsPresetsWhateverTheirCase)
{
    {
        // Each preset gets its own range value (3, 4 and 5), which tells below which one was
        // loaded. "Mix" and "MIX" differ in case alone and form the ambiguous pair.
        tamo::plugins::hushwell::Processor processor;
        tamo::test::setPlain (processor, "range", 3.0f);
        ASSERT_TRUE (processor.presetManager.saveUserPreset ("Mix"));
        tamo::test::setPlain (processor, "range", 4.0f);
        ASSERT_TRUE (processor.presetManager.saveUserPreset ("MIX"));
        tamo::test::setPlain (processor, "range", 5.0f);
        ASSERT_TRUE (processor.presetManager.saveUserPreset ("My Vox"));
    }
    const struct
    {
        // The name as typed and the name the report must give: the stored spelling, not the one
        // asked for.
        const char* asked;
        const char* loaded;
        double rangeDb;
    } cases[] = { { "vocals - female strong", "Vocals - Female Strong", 14.0 },
                  { "VOCALS - FEMALE STRONG", "Vocals - Female Strong", 14.0 },
                  { "Vocals - Female Strong", "Vocals - Female Strong", 14.0 },
                  { "my vox", "My Vox", 5.0 },
                  { "Mix", "Mix", 3.0 },
                  { "MIX", "MIX", 4.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked);
        const auto result =
            render ({ "--preset", c.asked, "--report", "json", stereoWav.getFullPathName(), path ("out.wav") });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_EQ (jsonReport (result)["preset"].toString(), c.loaded);
        EXPECT_NEAR ((double) jsonReport (result)["rangeDb"], c.rangeDb, 0.01);
    }

    // "mix" fits two presets and matches neither exactly, so the renderer must refuse it as a
    // wrong command line and not pick one. "my vox" above is just as inexact but fits a single
    // preset and loads.
    const auto ambiguous = render ({ "--preset", "mix", stereoWav.getFullPathName(), path ("out.wav") });
    EXPECT_EQ (ambiguous.exitCode, 2);
    EXPECT_TRUE (ambiguous.output.contains ("preset \"mix\" could be any of \"MIX\", \"Mix\"")) << ambiguous.output;
}

// Every line --list-presets prints loads with --preset: names with control characters (a newline
// would print as two lines) and names that are no valid UTF-8 are not listed, and the log says so.
TEST_F (RenderTool, EveryListedPresetNameLoads)
{
    // Preset files are put here directly, not through the preset manager, so that names of any
    // bytes can be tried. The folder has to be made first, because std::ofstream doesn't create
    // folders.
    const auto presets = folder.getChildFile ("appdata/Tamo Audio/Hushwell/Presets");
    ASSERT_TRUE (presets.createDirectory());
    const std::string text = "<PARAMS><PARAM id=\"range\" value=\"9\"/></PARAMS>";
    // Ten names: two are fine ("Fine" and one with a valid two-byte letter), six hold control
    // characters, and two are not valid UTF-8. c2 85 is valid UTF-8 but encodes the control
    // character U+0085, so it belongs to the six. 80 is a continuation byte with no lead, and ed
    // a0 80 encodes a surrogate, which UTF-8 forbids.
    for (const std::string name : { "Fine", "new\nline", "carriage\rreturn", "tab\there", "bell\x07", "del\x7f",
                                    "next line \xc2\x85", "lone cont \x80", "surrogate \xed\xa0\x80", "Sp\xc3\xa4t" })
    {
        // A std::string passes the name's bytes to the file system as they are, including those
        // that are no text.
        std::ofstream out (presets.getFullPathName().toStdString() + "/" + name + ".tamopreset", std::ios::binary);
        out << text;
    }

    const auto listed = render ({ "--list-presets" });
    ASSERT_EQ (listed.exitCode, 0) << listed.output;
    const auto lines = juce::StringArray::fromLines (listed.output.trimEnd());
    // The 16 built-in presets and the two good names. fromLines splits at line breaks, so a listed
    // name that contained one would raise the count.
    EXPECT_EQ (lines.size(), 16 + 2) << listed.output;
    EXPECT_TRUE (lines.contains ("Fine"));
    EXPECT_TRUE (lines.contains (juce::String::fromUTF8 ("Sp\xc3\xa4t")));
    // Feeds each printed line back as it stands, which is what a script reading the list would do.
    for (const auto& line : lines)
    {
        SCOPED_TRACE (line);
        const auto result = render ({ "--preset", line, stereoWav.getFullPathName(), path ("out.wav") });
        EXPECT_EQ (result.exitCode, 0) << result.output;
    }

    juce::String log;
    // Joins the logs of all the runs so far, since which file holds the wanted line doesn't
    // matter.
    for (const auto& file :
         folder.getChildFile ("appdata/Tamo Audio/diag").findChildFiles (juce::File::findFiles, false))
        log += file.loadFileAsString();
    // Either order of the two names is accepted, as it may follow the order in which the directory
    // is read. The doubled backslashes stand for single ones: the log spells out the invalid bytes
    // as text.
    EXPECT_TRUE (log.contains ("preset list: 2 files not listed, the name is not valid UTF-8: "
                               "lone cont \\x80.tamopreset, surrogate \\xed\\xa0\\x80.tamopreset")
                 || log.contains ("preset list: 2 files not listed, the name is not valid UTF-8: "
                                  "surrogate \\xed\\xa0\\x80.tamopreset, lone cont \\x80.tamopreset"))
        << log;
    EXPECT_TRUE (log.contains ("preset list: 6 files not listed, the name holds control characters")) << log;
}

// Tests a separate program, so it needs neither the fixture's input nor its app-data folder. A
// temporary folder of its own is enough.
TEST (DemoSignal, WritesAShortStereoSibilantFile)
{
    tamo::test::TempFolder temp;
    const auto file = temp.get().getChildFile ("demo.wav");
    const auto result = runTool (HUSHWELL_DEMO_SIGNAL_PATH, { file.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto demo = readAudio (file);
    EXPECT_EQ (demo.buffer.getNumChannels(), 2);
    EXPECT_EQ (demo.sampleRate, 48000.0);
    // The tolerance of 0.01 s allows 480 samples either way around 288000.
    EXPECT_NEAR (demo.buffer.getNumSamples() / demo.sampleRate, 6.0, 0.01);
    // The peak over both channels must be clearly audible yet stay below full scale, so the file
    // isn't clipped.
    EXPECT_GT (demo.buffer.getMagnitude (0, demo.buffer.getNumSamples()), 0.1f);
    EXPECT_LT (demo.buffer.getMagnitude (0, demo.buffer.getNumSamples()), 1.0f);
    // Without a path the program has to fail. runTool also gives -1 for a program that doesn't
    // start, but the successful run above has shown that this one does.
    EXPECT_NE (runTool (HUSHWELL_DEMO_SIGNAL_PATH, {}).exitCode, 0);
}
} // namespace
