// hushwell-render at the edges a hostile or unlucky user reaches: empty input in every output
// format, names that are no valid UTF-8, interrupted runs, misleading messages. The program runs
// as a real process with its arguments as raw bytes (an empty argument or any byte may matter).
#include "RenderToolRunner.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
/** A renderer process started with raw arguments, its stdout and stderr on one pipe. */
class RendererProcess
{
public:
    RendererProcess (const std::vector<std::string>& arguments, const std::string& workingFolder)
    {
        std::vector<std::string> all{ tamo::test::renderProgram() };
        all.insert (all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& argument : all)
            argv.push_back (argument.data());
        argv.push_back (nullptr);

        int fds[2];
        if (::pipe (fds) != 0)
            return;
        pid = ::fork();
        if (pid == 0)
        {
            ::dup2 (fds[1], 1);
            ::dup2 (fds[1], 2);
            ::close (fds[0]);
            ::close (fds[1]);
            if (::chdir (workingFolder.c_str()) != 0)
                ::_exit (126);
            ::execv (argv[0], argv.data());
            ::_exit (127);
        }
        ::close (fds[1]);
        outputFd = fds[0];
    }

    ~RendererProcess()
    {
        if (pid > 0 && ! finished)
        {
            ::kill (pid, SIGKILL);
            finish();
        }
    }

    void signal (int signalNumber) const { ::kill (pid, signalNumber); }

    /** Reads the output to its end and waits for the process; its exit status, -signal when a
        signal ended it. */
    int finish()
    {
        char chunk[4096];
        for (ssize_t n; (n = ::read (outputFd, chunk, sizeof (chunk))) > 0;)
            output.append (chunk, (size_t) n);
        ::close (outputFd);
        int status = 0;
        ::waitpid (pid, &status, 0);
        finished = true;
        return WIFEXITED (status) ? WEXITSTATUS (status) : -WTERMSIG (status);
    }

    pid_t pid = -1;
    std::string output;

private:
    int outputFd = -1;
    bool finished = false;
};

struct RawRun
{
    int exitCode;
    std::string output;
};

RawRun renderRaw (const std::vector<std::string>& arguments, const juce::File& workingFolder)
{
    RendererProcess process (arguments, workingFolder.getFullPathName().toStdString());
    const int exitCode = process.finish();
    return { exitCode, process.output };
}

/** The names in a folder, as bytes (some are no valid UTF-8). */
std::vector<std::string> namesIn (const juce::File& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir (folder.getFullPathName().toRawUTF8()))
    {
        while (const auto* entry = ::readdir (dir))
            if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                names.push_back (entry->d_name);
        ::closedir (dir);
    }
    std::sort (names.begin(), names.end());
    return names;
}

void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits)
{
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
}

/** A mono WAV written by hand, with any sample rate in its header: 64-bit float (JUCE writes
    none) or 16-bit integer samples. */
void writeMonoWav (const juce::File& file, const std::vector<double>& samples, std::uint32_t sampleRate, int bits)
{
    const int bytesPerSample = bits / 8;
    const auto dataBytes = (std::uint32_t) (samples.size() * (size_t) bytesPerSample);
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (bits == 64 ? 3 : 1); // IEEE float or integer PCM
    out.writeShort (1);
    out.writeInt ((int) sampleRate);
    out.writeInt ((int) (sampleRate * (std::uint32_t) bytesPerSample));
    out.writeShort ((short) bytesPerSample);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    for (const double x : samples)
    {
        if (bits == 64)
            out.writeDouble (x);
        else
            out.writeShort ((short) juce::jlimit (-32768.0, 32767.0, x * 32768.0));
    }
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}

int samplesIn (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    return reader != nullptr ? (int) reader->lengthInSamples : -1;
}

bool holdsRawControlCharacters (const std::string& text)
{
    for (const char c : text)
        if ((static_cast<unsigned char> (c) < 0x20 && c != '\n') || c == 0x7f)
            return true;
    return false;
}

class RenderEdges : public ::testing::Test
{
protected:
    tamo::test::TempFolder temp;
    tamo::test::ScopedAppData appData{ temp.get().getChildFile ("appdata") };
    juce::File folder = temp.get().getChildFile ("work");
    juce::File stereoWav = folder.getChildFile ("in.wav");

    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        writeAudio (stereoWav, tamo::test::signals::noiseBursts (2, 24000, 48000.0), 48000.0, 32);
    }

    std::string path (const char* name) const { return folder.getChildFile (name).getFullPathName().toStdString(); }
    RawRun run (const std::vector<std::string>& arguments) const { return renderRaw (arguments, folder); }
};

// An input without samples gives an output without samples that every reader takes, the renderer
// included, in each format and bit depth it writes.
TEST_F (RenderEdges, EmptyInputGivesAValidEmptyFileInEveryOutputFormat)
{
    const auto empty = folder.getChildFile ("empty.wav");
    writeAudio (empty, juce::AudioBuffer<float> (2, 0), 48000.0, 16);

    const struct
    {
        const char* name;
        const char* bits; // nullptr: the format's default
    } outputs[] = { { "out.wav", nullptr }, { "out16.wav", "16" },   { "out24.wav", "24" }, { "out.aiff", nullptr },
                    { "out16.aif", "16" },  { "out.flac", nullptr }, { "out16.flac", "16" } };
    for (const auto& o : outputs)
    {
        SCOPED_TRACE (o.name);
        const auto output = folder.getChildFile (o.name);
        ASSERT_TRUE (output.replaceWithText ("an older render")); // replaced only by a file that reads
        std::vector<std::string> arguments;
        if (o.bits != nullptr)
            arguments = { "--bits", o.bits };
        arguments.push_back (empty.getFullPathName().toStdString());
        arguments.push_back (output.getFullPathName().toStdString());

        const auto result = run (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_GT (output.getSize(), 0);
        EXPECT_EQ (samplesIn (output), 0) << "JUCE's reader takes it";
        const auto again = run ({ "--report", "json", output.getFullPathName().toStdString(), path ("again.wav") });
        EXPECT_EQ (again.exitCode, 0) << again.output;
        EXPECT_NE (again.output.find ("\"samples\": 0"), std::string::npos) << again.output;
    }
}

// The output's extension comes from the name's bytes: a byte that is no UTF-8 is just a byte.
TEST_F (RenderEdges, OutputNamesInAnyBytes)
{
    const std::string in = stereoWav.getFullPathName().toStdString();
    for (const std::string& name :
         { std::string ("caf\xe9.wav"), std::string ("CAF\xe9.FLAC"), std::string ("\xff\xfe.aif") })
    {
        SCOPED_TRACE (name);
        const auto result = run ({ in, name });
        EXPECT_EQ (result.exitCode, 0) << result.output;
        const auto names = namesIn (folder);
        EXPECT_NE (std::find (names.begin(), names.end(), name), names.end());
    }

    const auto refused = run ({ in, "caf\xe9.mp\xe9" });
    EXPECT_EQ (refused.exitCode, 2); // a usage error
    EXPECT_NE (refused.output.find ("unsupported format \".mp\\xe9\""), std::string::npos) << refused.output;
}

// Ctrl-C or SIGTERM in the middle of a render: the temporary file goes, an existing output stays,
// and the exit status says which signal it was.
TEST_F (RenderEdges, AnInterruptedRenderLeavesNoTemporaryFileAndKeepsTheOutput)
{
    // Long enough, in small blocks, that the render is still running when the signal comes.
    const auto longInput = folder.getChildFile ("long.wav");
    writeAudio (longInput, tamo::test::signals::noiseBursts (2, 48000 * 60, 48000.0), 48000.0, 16);
    const auto output = folder.getChildFile ("out.wav");

    for (const auto& [signalNumber, exitCode, name] :
         { std::tuple{ SIGINT, 130, "SIGINT" }, std::tuple{ SIGTERM, 143, "SIGTERM" } })
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (output.replaceWithText ("keep me"));
        RendererProcess process (
            { "--block", "1", longInput.getFullPathName().toStdString(), output.getFullPathName().toStdString() },
            folder.getFullPathName().toStdString());

        // Waits until the temporary file beside OUTPUT has grown.
        bool writing = false;
        for (int i = 0; i < 600 && ! writing; ++i)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
            for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, ".out.wav.*.hushwell-part"))
                writing = writing || file.getSize() > 0;
        }
        ASSERT_TRUE (writing) << "no temporary file appeared";
        process.signal (signalNumber);
        const int status = process.finish();

        EXPECT_EQ (status, exitCode) << process.output;
        EXPECT_NE (process.output.find (std::string ("interrupted by ") + name), std::string::npos) << process.output;
        EXPECT_EQ (output.loadFileAsString(), "keep me");
        EXPECT_EQ (namesIn (folder), (std::vector<std::string>{ "in.wav", "long.wav", "out.wav" }));
    }
}

// Every refusal names what happened, with the right exit status, and echoes arguments escaped.
TEST_F (RenderEdges, MessagesSayWhatHappened)
{
    const auto presets = temp.get().getChildFile ("appdata/Tamo Audio/Hushwell/Presets");
    ASSERT_TRUE (presets.createDirectory());
    presets.getChildFile ("Damaged.tamopreset").replaceWithText ("<PARAMS><PARAM id=\"range\" value=");
    presets.getChildFile ("Deep.tamopreset")
        .replaceWithText (juce::String::repeatedString ("<a>", 40) + juce::String::repeatedString ("</a>", 40));
    presets.getChildFile ("Big.tamopreset")
        .replaceWithText ("<PARAMS><!--" + juce::String::repeatedString ("x", 1100 * 1024) + "--></PARAMS>");
    presets.getChildFile ("Declared.tamopreset")
        .replaceWithText ("<!DOCTYPE PARAMS [<!ENTITY e \"9\">]><PARAMS><PARAM id=\"range\" value=\"&e;\"/></PARAMS>");

    const auto zeroRate = folder.getChildFile ("zero-rate.wav");
    const auto fastRate = folder.getChildFile ("fast-rate.wav");
    const auto topRate = folder.getChildFile ("top-rate.wav");
    const std::vector<double> someSamples (480, 0.25);
    writeMonoWav (zeroRate, someSamples, 0, 16);
    writeMonoWav (fastRate, someSamples, 768001, 16);
    writeMonoWav (topRate, someSamples, 768000, 16);
    ASSERT_TRUE (stereoWav.copyFileTo (folder.getChildFile ("-x.wav")));

    const std::string in = stereoWav.getFullPathName().toStdString(), out = path ("out.wav");
    const std::string presetFolder = presets.getFullPathName().toStdString();
    const struct
    {
        std::vector<std::string> arguments;
        std::string message;
        int exitCode;
    } cases[] = {
        { { "--preset", "Damaged", in, out },
          "cannot read the preset \"Damaged\" (" + presetFolder + "/Damaged.tamopreset): it is damaged",
          1 },
        { { "--preset", "deep", in, out },
          "(" + presetFolder + "/Deep.tamopreset): its elements nest deeper than 32",
          1 },
        { { "--preset", "Big", in, out }, "/Big.tamopreset): it is larger than 1024 KiB", 1 },
        { { "--preset", "Declared", in, out }, "/Declared.tamopreset): it declares a document type or entities", 1 },
        { { "--preset", "Nope", in, out }, "unknown preset \"Nope\" (see --list-presets)", 2 },
        { { "--preset", "\x1b[2J\x1b]0;owned\x07", in, out }, "unknown preset \"\\x1b[2J\\x1b]0;owned\\x07\"", 2 },
        { { "--set", "\x1b[31m=1", in, out }, "unknown parameter \"\\x1b[31m\"", 2 },
        { { "--report",
            "\x9b"
            "31m",
            in, out },
          "got \"\\x9b31m\"",
          2 },
        { { "--report",
            "\xc2\x9b"
            "31m",
            in, out },
          "got \"\\u009b31m\"",
          2 },
        { { "--\x1b[1m", in, out }, "unknown option --\\x1b[1m", 2 },
        { { in, path ("\x1b[1m.mp3") }, "\\x1b[1m.mp3: unsupported format \".mp3\"", 2 },
        { { zeroRate.getFullPathName().toStdString(), out }, "implausible sample rate 0 Hz (1000 ... 768000 Hz)", 1 },
        { { fastRate.getFullPathName().toStdString(), out }, "implausible sample rate 768001 Hz", 1 },
        { { "--preset", "", in, out }, "--preset needs a name", 2 },
        { { in, "" }, "OUTPUT is empty: give a file name", 2 },
        { { "", out }, "INPUT is empty: give a file name", 2 },
        { { "-x.wav", out }, "unknown option -x.wav", 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        const auto result = run (c.arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << result.output;
        EXPECT_EQ (result.output.rfind ("hushwell-render: ", 0), 0u) << result.output;
        EXPECT_NE (result.output.find (c.message), std::string::npos) << result.output;
        EXPECT_EQ (juce::StringArray::fromLines (juce::String (result.output).trim()).size(), 1) << result.output;
        EXPECT_FALSE (holdsRawControlCharacters (result.output)) << result.output;
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
    }

    // Past "--" every argument is a file name; the top rate renders.
    const auto dashed = run ({ "--", "-x.wav", "-y.wav" });
    EXPECT_EQ (dashed.exitCode, 0) << dashed.output;
    EXPECT_EQ (samplesIn (folder.getChildFile ("-y.wav")), 24000);
    const auto top = run ({ topRate.getFullPathName().toStdString(), out });
    EXPECT_EQ (top.exitCode, 0) << top.output;
}

// Finite samples beyond the float range or beyond the processor's limit are neither NaN nor
// infinite: a note says what they were and what became of them.
TEST_F (RenderEdges, HugeFiniteInputIsReportedAsFiniteAndLimited)
{
    std::vector<double> samples (4800, 0.1);
    samples[100] = 1.0e300;
    samples[200] = -2.0e10;
    samples[300] = 5.0e9; // within the limit: no note for it
    samples[400] = std::numeric_limits<double>::quiet_NaN();
    const auto huge = folder.getChildFile ("huge.wav");
    writeMonoWav (huge, samples, 48000, 64);

    const auto result = run ({ huge.getFullPathName().toStdString(), path ("out.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_NE (result.output.find ("note: 1 input sample was not finite (NaN or infinity)"), std::string::npos)
        << result.output;
    EXPECT_NE (result.output.find ("note: 2 input samples were finite but beyond +/-1e10 (largest 1.000e+300): "
                                   "limited to +/-1e10"),
               std::string::npos)
        << result.output;
}

// Integer output clips what the de-esser pushes beyond full scale: one note with the count and the peak.
TEST_F (RenderEdges, ClippedIntegerOutputGetsOneNote)
{
    const auto square = folder.getChildFile ("square.wav");
    writeAudio (square,
                tamo::test::signals::make (2, 48000, [] (int, int i) { return (i / 8) % 2 == 0 ? 1.0f : -1.0f; }),
                48000.0, 16);

    const auto clipped = run ({ "--bits", "16", square.getFullPathName().toStdString(), path ("out.wav") });
    ASSERT_EQ (clipped.exitCode, 0) << clipped.output;
    const auto note =
        clipped.output.find ("output samples were beyond full scale and clipped in the 16-bit file (peak 1.");
    EXPECT_NE (note, std::string::npos) << clipped.output;
    EXPECT_EQ (juce::StringArray::fromLines (juce::String (clipped.output).trim()).size(), 1) << clipped.output;

    const auto floating = run ({ square.getFullPathName().toStdString(), path ("float.wav") });
    ASSERT_EQ (floating.exitCode, 0) << floating.output;
    EXPECT_EQ (floating.output, "") << "32-bit float keeps every sample";
}
} // namespace
