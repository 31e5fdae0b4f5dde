// hushwell-render over a corpus of broken audio files: each is refused with one line. For a
// sanitizer build of the renderer: HUSHWELL_RENDER=/path/to/hushwell-render render_tool_tests.
#include "BrokenAudioCorpus.h"
#include "RenderToolRunner.h"
#include "support/TempFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
bool writeFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // replaceWithData deletes the file for no bytes.
    return bytes.isEmpty() ? file.create().wasOk() : file.replaceWithData (bytes.getData(), bytes.getSize());
}

/** Whether the file reads (through JUCE, another reader than the renderer's) as finite audio of
    the given length (any length for -1). */
bool isFiniteAudio (const juce::File& file, juce::int64 frames = -1)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || (frames >= 0 && reader->lengthInSamples != frames))
        return false;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

TEST (BrokenAudio, EveryFileIsRefusedWithOneLineAndNothingWritten)
{
    tamo::test::TempFolder temp;
    tamo::test::ScopedAppData appData{ temp.get().getChildFile ("appdata") };
    const auto corpus = tamo::test::makeBrokenAudioCorpus();
    ASSERT_GE (corpus.size(), 40u);

    double slowest = 0.0;
    juce::String slowestName;
    int index = 0;
    for (const auto& broken : corpus)
    {
        SCOPED_TRACE (broken.name.toStdString());
        EXPECT_LE (broken.bytes.getSize(), 8192u);
        const auto input = temp.get().getChildFile (broken.name);
        ASSERT_TRUE (writeFile (input, broken.bytes));
        const auto output = temp.get().getChildFile ("out-" + juce::String (++index) + ".wav");

        // A run still busy after 20 s counts as a hang (the time that matters is printed below).
        const auto result = tamo::test::render ({ input.getFullPathName(), output.getFullPathName() }, 20000);
        ASSERT_TRUE (result.finished) << "still running after 20 s";
        if (broken.readable)
        {
            // Odd but unambiguous: rendered, and whatever the bits were, the output is finite; no
            // writer fails on what the file carries.
            EXPECT_EQ (result.exitCode, 0) << result.output;
            EXPECT_TRUE (isFiniteAudio (output, broken.frames));
            output.deleteFile();
            for (const char* format : { ".aiff", ".flac" })
            {
                const auto other = output.withFileExtension (format);
                const auto otherResult =
                    tamo::test::render ({ input.getFullPathName(), other.getFullPathName() }, 20000);
                EXPECT_EQ (otherResult.exitCode, 0) << format << ": " << otherResult.output;
                EXPECT_TRUE (isFiniteAudio (other, broken.frames)) << format;
                other.deleteFile();
            }
        }
        else
        {
            EXPECT_EQ (result.exitCode, 1) << result.output;
            EXPECT_TRUE (result.output.startsWith ("hushwell-render: cannot read ")) << result.output;
            // libsndfile's internal words (SF_INFO, "Internal error") are put in the user's.
            EXPECT_FALSE (result.output.contains ("SF_INFO") || result.output.containsIgnoreCase ("internal error"))
                << result.output;
            EXPECT_EQ (juce::StringArray::fromLines (result.output.trim()).size(), 1) << result.output;
            EXPECT_FALSE (output.exists());
        }
        if (result.seconds > slowest)
        {
            slowest = result.seconds;
            slowestName = broken.name;
        }
        std::cout << "  " << broken.name << ": "
                  << result.output.trim().replace (temp.get().getFullPathName() + "/", "") << "\n";
    }
    EXPECT_EQ (temp.get().findChildFiles (juce::File::findFiles, false).size(), (int) corpus.size());
    std::cout << corpus.size() << " broken files; slowest run " << slowestName << " in " << juce::String (slowest, 3)
              << " s" << std::endl;
}
} // namespace
