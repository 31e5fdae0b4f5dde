// hushwell-render end to end: the real program over small files in a temporary folder.
#include "ProcessorHarness.h"
#include "support/TempFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
struct RunResult
{
    // Stays -1 when the program cannot be started, so a check for exit code 0 fails then as well.
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

// The arguments are passed as a list and no shell is named, so callers add no quotes around paths
// or preset names with spaces.
RunResult runTool (const char* program, const juce::StringArray& arguments)
{
    juce::StringArray command;
    command.add (program);
    command.addArray (arguments);
    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};
    RunResult result;
    // Output is read to its end before waiting. In the other order, a program that fills the pipe
    // would block on writing while this side waits for it to finish. The exit code is fetched
    // last, once the process has had time to end.
    result.output = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    result.exitCode = (int) child.getExitCode();
    return result;
}

RunResult render (const juce::StringArray& arguments) { return runTool (HUSHWELL_RENDER_PATH, arguments); }

// Writes AIFF for the extension aiff and WAV for any other name. The function returns void because
// the ASSERT macros need that; a failed one leaves this function, not the calling test.
void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits = 24)
{
    std::unique_ptr<juce::AudioFormat> format;
    if (file.hasFileExtension ("aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    // JUCE opens an existing file at its end, so the file must not exist yet.
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer owns the stream only once it has been created. Until the check above has passed,
    // the unique_ptr keeps it, so a failure does not leak it; after that, keeping both owners
    // would delete it twice.
    stream.release();
    // The file is complete only when the writer is destroyed on return, so read it back after this
    // function has ended.
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
}

struct ReadAudio
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
    int bits = 0;
    bool isFloat = false;
};

ReadAudio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // An unreadable file gives this default result: no channels, no samples and a rate of 0, which
    // the callers' comparisons then reject.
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

class RenderTool : public ::testing::Test
{
protected:
    // temp comes first because the other members are built from it, and it must be destroyed after
    // them.
    tamo::test::TempFolder temp;
    tamo::test::ScopedAppData appData{ temp.get().getChildFile ("appdata") };
    juce::File folder = temp.get();
    juce::File stereoWav = folder.getChildFile ("in.wav");

    // 24000 frames at 48000 Hz make half a second, the duration the JSON report is checked
    // against.
    void SetUp() override { writeAudio (stereoWav, tamo::test::signals::noiseBursts (2, 24000, 48000.0), 48000.0); }

    juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }

    /** Everything in the folder except the app-data folder: no temporary leftovers allowed. */
    juce::StringArray fileNames() const
    {
        juce::StringArray names;
        // The search does not descend and returns files only, which is what keeps the appdata
        // folder out of the list.
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
            names.add (file.getFileName());
        // Directory order is not fixed, so the names are sorted; expected lists must be written in
        // the same case-sensitive order.
        names.sort (false);
        return names;
    }
};

TEST_F (RenderTool, RendersLikeTheProcessorAndReportsAsJson)
{
    const auto result = render ({ "--set", "threshold=-40", "--set", "freq=5000", "--block", "256", "--report", "json",
                                  "--plot", path ("plot.png"), stereoWav.getFullPathName(), path ("out.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // The output also holds stderr, so the parse works only if the program prints nothing besides
    // the report.
    const auto report = juce::JSON::parse (result.output);
    EXPECT_EQ ((double) report["sampleRate"], 48000.0);
    EXPECT_EQ ((int) report["channels"], 2);
    EXPECT_NEAR ((double) report["durationSeconds"], 0.5, 1.0e-9);
    EXPECT_LT ((double) report["maxGainReductionDb"], -3.0);
    EXPECT_LT ((double) report["meanGainReductionDb"], 0.0);
    // Gains are negative decibels, so the deepest reduction is the smallest number: a maximum of
    // -8 and a mean of -2 would pass.
    EXPECT_GT ((double) report["meanGainReductionDb"], (double) report["maxGainReductionDb"]);
    EXPECT_GT ((double) report["realtimeFactor"], 1.0);
    EXPECT_EQ ((double) report["freqHz"], 5000.0);

    // The same samples as the processor run here over the same input (32-bit float WAV).
    const auto written = readAudio (folder.getChildFile ("out.wav"));
    EXPECT_TRUE (written.isFloat);
    EXPECT_EQ (written.bits, 32);
    // Read back from the file instead of generated again, because writing 24-bit samples rounds
    // them and both runs must start from identical input.
    auto expected = readAudio (stereoWav).buffer;
    // The block size and both parameters repeat the command line above. The samples are compared
    // exactly, so a setting changed in one place must be changed in the other.
    auto processor = tamo::test::makePreparedProcessor (48000.0, 256, 2,
                                                        [] (auto& p)
                                                        {
                                                            tamo::test::setPlain (p, "threshold", -40.0f);
                                                            tamo::test::setPlain (p, "freq", 5000.0f);
                                                        });
    juce::MidiBuffer midi;
    for (int start = 0; start < expected.getNumSamples(); start += 256)
    {
        // This block points into expected, so each call replaces the input with the output in
        // place. 24000 samples make 93 full blocks and a last one of 192.
        juce::AudioBuffer<float> block (expected.getArrayOfWritePointers(), 2, start,
                                        juce::jmin (256, expected.getNumSamples() - start));
        processor->processBlock (block, midi);
    }
    // The length is settled first because the loop below indexes both buffers with one counter.
    ASSERT_EQ (written.buffer.getNumSamples(), expected.getNumSamples());
    // Equality can be exact because 32-bit float stores the processor's samples without rounding.
    // ASSERT stops at the first difference, where EXPECT could report up to 48000 of them.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (written.buffer.getSample (c, i), expected.getSample (c, i)) << c << ", " << i;

    const auto plot = juce::ImageFileFormat::loadFrom (folder.getChildFile ("plot.png"));
    EXPECT_EQ (plot.getWidth(), 1200);
    EXPECT_EQ (plot.getHeight(), 900);
    // Anything else left behind, such as a temporary file beside the output, fails here.
    EXPECT_EQ (fileNames(), juce::StringArray ({ "in.wav", "out.wav", "plot.png" }));
}

TEST_F (RenderTool, MonoAiffToSixteenBitFlacKeepsRateAndChannels)
{
    const auto mono = folder.getChildFile ("mono.aiff");
    writeAudio (mono, tamo::test::signals::noiseBursts (1, 4410, 44100.0), 44100.0, 16);
    const auto result = render ({ "--bits", "16", "--report", "text", mono.getFullPathName(), path ("out.flac") });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("44100 Hz")) << result.output;
    EXPECT_TRUE (result.output.contains ("1 (mono)")) << result.output;

    const auto written = readAudio (folder.getChildFile ("out.flac"));
    EXPECT_EQ (written.buffer.getNumChannels(), 1);
    // The same count as the input: nothing may be padded or cut on the way through the processor
    // and the encoder.
    EXPECT_EQ (written.buffer.getNumSamples(), 4410);
    EXPECT_EQ (written.sampleRate, 44100.0);
    EXPECT_EQ (written.bits, 16);
}

TEST_F (RenderTool, LoadsFactoryAndUserPresetsAndListsThem)
{
    {
        // The inner scope destroys this processor before the tool runs. The tool is a separate
        // process, so it can learn of the preset only through what was saved to disk.
        tamo::plugins::hushwell::Processor processor;
        tamo::test::setPlain (processor, "freq", 9100.0f);
        tamo::test::setPlain (processor, "range", 7.5f);
        ASSERT_TRUE (processor.presetManager.saveUserPreset ("My Vox"));
    }

    const auto listed = render ({ "--list-presets" });
    ASSERT_EQ (listed.exitCode, 0);
    // trim removes the final line break, which could otherwise count as one more, empty name.
    const auto names = juce::StringArray::fromLines (listed.output.trim());
    // Sixteen entries, index 0 to 15, come before the one saved above. Adding or removing a
    // factory preset means changing this count and the indices below.
    ASSERT_EQ (names.size(), 17) << listed.output;
    EXPECT_EQ (names[0], "Default");
    EXPECT_EQ (names[15], "Creative - Soft Focus");
    EXPECT_EQ (names[16], "My Vox");

    const auto user =
        render ({ "--preset", "My Vox", "--report", "json", stereoWav.getFullPathName(), path ("u.wav") });
    ASSERT_EQ (user.exitCode, 0) << user.output;
    // The tolerance leaves room for rounding while the value is saved and loaded again.
    EXPECT_NEAR ((double) juce::JSON::parse (user.output)["freqHz"], 9100.0, 0.1);
    EXPECT_NEAR ((double) juce::JSON::parse (user.output)["rangeDb"], 7.5, 0.01);

    // --set applies after the preset.
    const auto factory = render ({ "--preset", "Creative - Soft Focus", "--set", "range=3", "--report", "json",
                                   stereoWav.getFullPathName(), path ("f.wav") });
    ASSERT_EQ (factory.exitCode, 0) << factory.output;
    const auto report = juce::JSON::parse (factory.output);
    // Frequency and threshold still come from the preset, which shows that --set replaced the
    // range alone.
    EXPECT_EQ ((double) report["freqHz"], 3500.0);
    EXPECT_EQ ((double) report["thresholdDb"], -38.0);
    EXPECT_EQ ((double) report["rangeDb"], 3.0);
    EXPECT_EQ (report["preset"].toString(), "Creative - Soft Focus");
}

TEST_F (RenderTool, BadInputGetsOneClearLineAndLeavesOutputAlone)
{
    const auto garbage = folder.getChildFile ("garbage.wav");
    garbage.replaceWithText ("this is not audio");
    const auto surround = folder.getChildFile ("surround.wav");
    // A valid WAV file with three channels, so the refusal must come from the channel count and
    // not from reading the file.
    writeAudio (surround, tamo::test::signals::silence (3, 480), 48000.0);
    const auto existing = folder.getChildFile ("existing.wav");
    existing.replaceWithText ("keep me");

    const auto in = stereoWav.getFullPathName();
    const auto out = existing.getFullPathName();
    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };
    // Except for the last two, each case names both files, so that the one mistake under test is
    // what gets reported. The messages are fragments, matched anywhere in the line.
    const Case cases[] = {
        { { path ("missing.wav"), out }, "no such file" },
        { { garbage.getFullPathName(), out }, "not a readable WAV, AIFF or FLAC file" },
        { { surround.getFullPathName(), out }, "has 3 channels: only mono and stereo" },
        { { "--preset", "Nope", in, out }, "unknown preset \"Nope\"" },
        { { "--set", "gain=3", in, out }, "unknown parameter \"gain\"" },
        { { "--set", "threshold=5", in, out }, "threshold=5 is out of range: -60 ... 0 dB" },
        { { "--set", "freq=100", in, out }, "freq=100 is out of range: 2000 ... 12000 Hz" },
        { { "--set", "listen=2", in, out }, "use 0 or 1" },
        { { "--set", "range=abc", in, out }, "is not a number" },
        { { "--set", "range", in, out }, "--set expects ID=VALUE" },
        { { in, in }, "must not be the same file as INPUT" },
        { { in, folder.getChildFile ("sub/../in.wav").getFullPathName() }, "must not be the same file as INPUT" },
        { { in, path ("out.mp3") }, "unsupported format \".mp3\"" },
        { { in, path ("no-such-folder/out.wav") }, "cannot write" },
        { { "--block", "0", in, out }, "--block must be a whole number from 1 to 65536" },
        { { "--bits", "20", in, out }, "--bits must be 16 or 24" },
        { { "--report", "xml", in, out }, "--report must be text or json" },
        { { "--plot", path ("plot.jpg"), in, out }, "must end in .png" },
        { { "--frobnicate", in, out }, "unknown option --frobnicate" },
        { { in }, "expected INPUT and OUTPUT" },
        { { "--preset" }, "--preset needs a value" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto result = render (c.arguments);
        EXPECT_NE (result.exitCode, 0);
        // A program that could not start would also give a nonzero exit code, but its output would
        // be empty and fail here.
        EXPECT_TRUE (result.output.startsWith ("hushwell-render: ")) << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_EQ (juce::StringArray::fromLines (result.output.trim()).size(), 1) << result.output;
        // Most cases name this file as OUTPUT, so its text shows that the refusal came before it
        // was opened for writing.
        EXPECT_EQ (existing.loadFileAsString(), "keep me");
    }
    // The list equals what the test itself created, so no refused run left a new file such as
    // out.mp3 or plot.jpg.
    EXPECT_EQ (fileNames(), juce::StringArray ({ "existing.wav", "garbage.wav", "in.wav", "surround.wav" }));
}

TEST (DemoSignal, WritesAShortStereoSibilantFile)
{
    tamo::test::TempFolder temp;
    const auto file = temp.get().getChildFile ("demo.wav");
    const auto result = runTool (HUSHWELL_DEMO_SIGNAL_PATH, { file.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto demo = readAudio (file);
    EXPECT_EQ (demo.buffer.getNumChannels(), 2);
    EXPECT_EQ (demo.sampleRate, 48000.0);
    // At 48000 Hz the tolerance of 0.01 seconds allows 480 samples either way.
    EXPECT_NEAR (demo.buffer.getNumSamples() / demo.sampleRate, 6.0, 0.01);
    // The peak must lie between 0.1 and 1.0, so the signal is neither close to silence nor at full
    // scale.
    EXPECT_GT (demo.buffer.getMagnitude (0, demo.buffer.getNumSamples()), 0.1f);
    EXPECT_LT (demo.buffer.getMagnitude (0, demo.buffer.getNumSamples()), 1.0f);
    // Without a file name the program must fail; the successful run above has already shown that
    // it can be started.
    EXPECT_NE (runTool (HUSHWELL_DEMO_SIGNAL_PATH, {}).exitCode, 0);
}
} // namespace
