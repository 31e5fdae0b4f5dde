/*
 * Works out which files a batch reads and where their results go, and rejects the whole batch at
 * the first conflict. Control runs in three passes: inputs become candidates with a relative
 * output path, candidates become jobs once extension, self-overwrite and name clashes are checked,
 * and durations are filled in last. The later passes rely on relative paths keeping the subfolders
 * found under an input folder. A returned plan therefore holds either an error and no jobs, or at
 * least one job and no error.
 */
#include "BatchPlan.h"

#include "BatchOptions.h"
#include "Renderer.h"
#include "SoundFile.h"

#include "core/Platform.h"

#include <map>

namespace tamo::tools
{
namespace
{
// What libsndfile reads, by the names such files usually carry.
constexpr const char* audioExtensions[] = { ".wav",  ".wave", ".bwf", ".rf64", ".w64", ".aif", ".aiff", ".aifc",
                                            ".flac", ".ogg",  ".oga", ".opus", ".mp3", ".caf", ".au",   ".snd" };

// Decides whether an output may keep its input's extension. An empty extension fails too, so a
// file named "take1" needs --format.
bool isWritableExtension (const juce::String& extension)
{
    const auto lower = extension.toLowerCase();
    return lower == ".wav" || lower == ".aiff" || lower == ".aif" || lower == ".flac";
}

double durationOf (const juce::File& file)
{
    // Only regular files are opened here: a pipe would wait for a writer (the render names it).
    if (! core::platform::isRegularFile (file.getFullPathName().toStdString()))
        return 0.0;
    // An unreadable file counts as zero seconds instead of an error here, so one bad input does
    // not refuse the batch; rendering it reports the problem.
    SoundFileReader reader (file);
    return reader.isOpen() && reader.frames > 0 && reader.sampleRate > 0.0 ? (double) reader.frames / reader.sampleRate
                                                                           : 0.0;
}
} // namespace

bool isAudioFileName (const juce::String& name)
{
    for (const auto* extension : audioExtensions)
        if (name.endsWithIgnoreCase (extension))
            return true;
    return false;
}

BatchPlan planBatch (const RenderOptions& options)
{
    BatchPlan plan;
    const auto fail = [&plan] (const juce::String& message)
    {
        // Jobs planned before the conflict are dropped, so a caller cannot start half a batch.
        plan.jobs.clear();
        plan.error = message;
        return plan;
    };

    const auto outputFolder = Renderer::resolve (options.outputDir);
    if (outputFolder.existsAsFile())
        return fail ("--output-dir " + options.outputDir + " is a file, not a folder");

    // Each input's output path (relative to the output folder), from its name.
    struct Candidate
    {
        juce::String input;
        juce::String relativeOutput;
    };
    std::vector<Candidate> candidates;
    for (const auto& given : options.inputs)
    {
        const auto file = Renderer::resolve (given);
        if (! file.isDirectory())
        {
            // Anything that is not a folder lands here, a missing path included. Its own folders
            // are dropped: "x/a.wav" and "y/a.wav" both become "a.wav" and clash below.
            candidates.push_back ({ given, file.getFileName() });
            continue;
        }
        if (! options.recursive)
            return fail (given + " is a folder: add --recursive to render the audio files under it");

        auto found = file.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::noCycles);
        // Sorting makes the job order independent of the order in which the file system lists
        // entries.
        found.sort();
        for (const auto& child : found)
        {
            if (! isAudioFileName (child.getFileName()) || child.getFileName().startsWithChar ('.'))
                continue;
            if (child.isAChildOf (outputFolder)) // an output folder inside the input: not our own outputs again
                continue;
            const auto relative = child.getRelativePathFrom (file);
            candidates.push_back ({ given.trimCharactersAtEnd ("/") + "/" + relative, relative });
        }
    }
    if (candidates.empty())
        return fail ("no audio files found in " + options.inputs.joinIntoString (", "));

    std::map<juce::String, juce::String> inputOf; // output path -> the input that claimed it
    for (const auto& candidate : candidates)
    {
        auto relative = candidate.relativeOutput;
        // The leading slash makes the path absolute for juce::File. The extension includes its
        // dot, so with --format flac "b/a.mp3" loses four characters and becomes "b/a.flac".
        const auto extension = juce::File::createFileWithoutCheckingPath ("/" + relative).getFileExtension();
        if (options.format.isNotEmpty())
            relative = relative.dropLastCharacters (extension.length()) + extensionForFormat (options.format);
        else if (! isWritableExtension (extension))
            return fail ("cannot write " + candidate.input + " as \"" + extension
                         + "\": add --format wav, aiff or flac");

        const auto output = outputFolder.getChildFile (relative);
        const auto input = Renderer::resolve (candidate.input);
        if (output == input)
            return fail ("rendering " + candidate.input + " into " + options.outputDir
                         + " would replace it: choose another --output-dir");
        // The full path is the key because different inputs can reach the same output, such as
        // a.wav and a.mp3 with --format flac.
        const auto key = output.getFullPathName();
        if (const auto clash = inputOf.find (key); clash != inputOf.end())
            return fail (clash->second + " and " + candidate.input + " would both be written to "
                         + options.outputDir.trimCharactersAtEnd ("/") + "/" + relative);
        inputOf[key] = candidate.input;

        plan.jobs.push_back ({ candidate.input, options.outputDir.trimCharactersAtEnd ("/") + "/" + relative, 0.0 });
    }

    // Headers are opened after the checks have passed, so a refused plan costs no file reads.
    for (auto& job : plan.jobs)
        job.durationSeconds = durationOf (Renderer::resolve (job.input));
    return plan;
}
} // namespace tamo::tools
