/*
 * Works out which files a batch renders and where each result goes, without writing anything.
 * planBatch first gathers candidates from the named files and the folders, then checks each output
 * path against all inputs and against the outputs already claimed, and last reads the durations.
 * The first problem ends the plan with an error and no jobs. Order matters: the identities of the
 * inputs must be known before the first output is judged, as it may land on an input that comes
 * later.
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

// Without --format an output keeps its input's extension, so only these may pass: song.flac is
// fine, while take.bwf needs --format.
bool isWritableExtension (const juce::String& extension)
{
    const auto lower = extension.toLowerCase();
    return lower == ".wav" || lower == ".rf64" || lower == ".aiff" || lower == ".aif" || lower == ".flac";
}

double durationOf (const juce::File& file)
{
    // Only regular files are opened here: a pipe would wait for a writer (the render names it).
    if (! core::platform::isRegularFile (file.getFullPathName().toStdString()))
        return 0.0;
    juce::FileInputStream header (file); // an open length counts as what follows, as it will render
    SoundFileReader reader (file,
                            header.failedToOpen() ? std::vector<HeaderPatch>() : findHeaderRepair (header).patches);
    // 480000 frames at 48000 Hz give 10 s. The tests on frames and rate keep a damaged header from
    // giving a negative or infinite length.
    return reader.isOpen() && reader.frames > 0 && reader.sampleRate > 0.0 ? (double) reader.frames / reader.sampleRate
                                                                           : 0.0;
}

/** True when `child`, found under `root`, lies in `folder` (by identity: a link may name it). */
bool isUnder (const juce::File& child, const juce::File& root, const juce::File& folder)
{
    if (child.isAChildOf (folder))
        return true;
    core::platform::FileIdentity target, parent;
    if (! core::platform::fileIdentity (folder.getFullPathName().toStdString(), target))
        return false;
    // Climbs from the file's folder to root and no further, comparing each folder's identity. This
    // catches a sub-folder that is a link to the output folder, where the paths alone differ.
    for (auto up = child.getParentDirectory(); up.isAChildOf (root) || up == root; up = up.getParentDirectory())
        if (core::platform::fileIdentity (up.getFullPathName().toStdString(), parent) && parent == target)
            return true;
    return false;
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
            // A file named outright is taken here whatever its extension; isAudioFileName filters
            // only what a folder search finds.
            candidates.push_back ({ given, file.getFileName() });
            continue;
        }
        if (! options.recursive)
            return fail (given + " is a folder: add --recursive to render the audio files under it");
        if (Renderer::sameFile (file, outputFolder))
            return fail ("--output-dir " + options.outputDir + " is the folder " + given
                         + " itself: its files would be replaced; choose another --output-dir");

        auto found = file.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::noCycles);
        // Sorting fixes the job order, and with it each job's index, whatever order the file
        // system lists names in.
        found.sort();
        for (const auto& child : found)
        {
            if (! isAudioFileName (child.getFileName()) || child.getFileName().startsWithChar ('.'))
                continue;
            if (isUnder (child, file, outputFolder)) // an output folder inside the input: not our own outputs again
                continue;
            const auto relative = child.getRelativePathFrom (file);
            // For episodes/ and s1/a.wav the input reads episodes/s1/a.wav and the output keeps
            // s1/a.wav, so sub-folders are mirrored and equal names in different ones do not
            // clash.
            candidates.push_back ({ given.trimCharactersAtEnd ("/") + "/" + relative, relative });
        }
    }
    if (candidates.empty())
        return fail ("no audio files found in " + options.inputs.joinIntoString (", "));

    // Files are told apart by identity, not path: a link to a folder, a chain of links or a hard
    // link may give one file many names, and an output must never land on any input.
    const auto identityOf = [] (const juce::File& file, core::platform::FileIdentity& identity)
    { return core::platform::fileIdentity (file.getFullPathName().toStdString(), identity); };
    std::map<core::platform::FileIdentity, juce::String> inputByIdentity;
    // An input with no identity is left out, and emplace keeps the first name when several lead to
    // one file.
    for (const auto& candidate : candidates)
        if (core::platform::FileIdentity identity; identityOf (Renderer::resolve (candidate.input), identity))
            inputByIdentity.emplace (identity, candidate.input);

    const auto shownFolder = options.outputDir.trimCharactersAtEnd ("/");
    // The pointers stay valid because candidates no longer grows from here on.
    std::map<juce::String, const Candidate*> claimedBy; // output path -> the input that claimed it
    for (const auto& candidate : candidates)
    {
        auto relative = candidate.relativeOutput;
        // With --format flac, s1/a.mp3 loses the 4 characters of .mp3 and becomes s1/a.flac. A
        // name without an extension loses none and just gains one.
        const auto extension = juce::File::createFileWithoutCheckingPath ("/" + relative).getFileExtension();
        if (options.format.isNotEmpty())
            relative = relative.dropLastCharacters (extension.length()) + extensionForFormat (options.format);
        else if (! isWritableExtension (extension))
            return fail ("cannot write " + candidate.input + " as \"" + extension
                         + "\": add --format wav, rf64, aiff or flac");

        const auto output = outputFolder.getChildFile (relative);
        const auto shownOutput = shownFolder + "/" + relative;
        // An output that does not exist yet has no identity and cannot be an input, so it passes.
        if (core::platform::FileIdentity identity; identityOf (output, identity))
            if (const auto input = inputByIdentity.find (identity); input != inputByIdentity.end())
                return fail ("rendering " + candidate.input + " into " + options.outputDir + " would replace "
                             + (input->second == candidate.input ? juce::String ("it") : "the input " + input->second)
                             + ": " + shownOutput + " is that file; choose another --output-dir");

        // Outputs still to be made can only be compared by path. With --format wav, a.mp3 and
        // a.flac both want a.wav.
        const auto key = output.getFullPathName();
        if (const auto clash = claimedBy.find (key); clash != claimedBy.end())
        {
            const auto& first = clash->second->input;
            // Tells one file given twice from two files that merely share a name, as one/a.wav and
            // two/a.wav do, so the message names the right remedy.
            if (Renderer::sameFile (Renderer::resolve (first), Renderer::resolve (candidate.input))
                || Renderer::resolve (first) == Renderer::resolve (candidate.input))
                return fail ((first == candidate.input ? first + " is"
                                                       : first + " and " + candidate.input + " are the same file,")
                             + " given twice: give each INPUT once");
            return fail (first + " and " + candidate.input + " would both be written to " + shownOutput);
        }
        claimedBy[key] = &candidate;

        plan.jobs.push_back ({ candidate.input, shownOutput, 0.0, plan.jobs.size() });
    }

    // Left until every check has passed, so a refused command line opens no audio file.
    for (auto& job : plan.jobs)
        job.durationSeconds = durationOf (Renderer::resolve (job.input));
    return plan;
}
} // namespace tamo::tools
