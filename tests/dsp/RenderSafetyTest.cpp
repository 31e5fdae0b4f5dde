// hushwell-render never changes an input and never claims a render it did not finish: links and
// hard links, closed descriptors, streams with open lengths, signals that end a batch. The real
// program runs on real files in a temporary folder.
#include "ProcessorHarness.h"
#include "RenderToolRunner.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <map>
#include <unistd.h>
#include <vector>

namespace
{
using tamo::test::refusedWithOneLine;
using tamo::test::render;
using tamo::test::runTool;

bool writeSixteenBitWav (const juce::File& file, int frames)
{
    const auto audio = tamo::test::signals::noiseBursts (2, frames, 48000.0);
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (out == nullptr)
        return false;
    std::vector<float> interleaved ((size_t) frames * 2);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            interleaved[(size_t) (i * 2 + c)] = audio.getSample (c, i);
    const bool written = sf_writef_float (out, interleaved.data(), frames) == frames;
    // sf_close comes first in the condition, so the file is closed even after a short write, and
    // an error while closing also counts as failure.
    return sf_close (out) == 0 && written;
}

/** Every name under the folder (links not followed into folders) with the bytes it leads to. */
std::map<juce::String, juce::MemoryBlock> contentsUnder (const juce::File& folder)
{
    // A link to a file yields the bytes of its target, while folders, links to folders and
    // dangling links get a fixed marker of 8 characters. Comparing two such maps therefore shows
    // added, removed and changed entries alike.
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

// Single quotes keep spaces and dollar signs literal for the shell; the path itself must not
// contain a single quote.
juce::String quoted (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }

juce::String program() { return "'" + juce::String (tamo::test::renderProgram()) + "'"; }

class RenderSafety : public ::testing::Test
{
protected:
    // The order of these members matters: the other two are built from temp, and temp must outlive
    // them. The work folder lies beside appdata, so settings written there do not show up in
    // contentsUnder (folder).
    tamo::test::TempFolder temp;
    tamo::test::ScopedAppData appData{ temp.get().getChildFile ("appdata") };
    juce::File folder = temp.get().getChildFile ("work");

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }

    juce::String path (const juce::String& relative) const { return folder.getChildFile (relative).getFullPathName(); }

    bool symlink (const juce::String& target, const juce::String& link) const
    {
        // The target is stored as given, so a relative one is resolved from the folder that holds
        // the link. The leading :: picks the system call over this method of the same name.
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
    // One frame longer than ep3.wav, so the two files can never hold equal bytes and a mix-up
    // between them shows.
    ASSERT_TRUE (writeSixteenBitWav (folder.getChildFile ("episodes/ep4.wav"), 4801));
    ASSERT_TRUE (symlink ("episodes", "deessed"));        // a folder link
    ASSERT_TRUE (symlink ("episodes/ep3.wav", "l1.wav")); // a chain of two links
    ASSERT_TRUE (symlink ("l1.wav", "l2.wav"));
    ASSERT_TRUE (symlink ("episodes/ep3.wav", "out.wav")); // an OUTPUT that is a link
    ASSERT_EQ (::link (path ("episodes/ep4.wav").toRawUTF8(), path ("hard.wav").toRawUTF8()), 0);
    // This name is ep3.wav but the data is that of ep4.wav. Rendering ep3.wav into hardlinks would
    // thus overwrite a different input from the one being rendered, which the fourth case expects
    // the message to say.
    ASSERT_EQ (::link (path ("episodes/ep4.wav").toRawUTF8(), path ("hardlinks/ep3.wav").toRawUTF8()), 0);
    // Taken after the last link is made, so that a later difference can come only from the
    // program.
    const auto before = contentsUnder (folder);

    const auto ep3 = path ("episodes/ep3.wav"), ep4 = path ("episodes/ep4.wav");
    // In the first case the output name is deessed/ep3.wav; deessed leads to episodes, so writing
    // it would replace the input ep3.wav. Messages are expected to show paths as they were given,
    // not as the links resolve. The last two cases concern an input given twice, under one name or
    // two.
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
        // Suggesting the option here would mislead, because it does not lift this refusal.
        EXPECT_FALSE (result.output.contains ("--overwrite replaces")) << result.output;
        // Checked after each case, so a change is blamed on the right arguments. Folders are
        // listed too, so creating the folder "new" before refusing would also fail.
        EXPECT_EQ (contentsUnder (folder), before);
    }
}
} // namespace
