/*
 * Names a temporary file beside its target, moves it onto the target when the caller says it is
 * complete, and deletes it on destruction if that move never succeeded. The name is also the
 * record that cleanup relies on: makeName writes process id and machine into it, and
 * removeLeftovers reads them back through processOf. The two must therefore change together.
 */
#include "TemporaryOutput.h"

#include "core/Platform.h"

#include <cstring>

namespace tamo::tools
{
namespace
{
constexpr const char* suffix = ".hushwell-part";
constexpr int longestName = 96, longestMachineName = 64; // the whole name stays far below 255 bytes

/** This machine's name as it goes into a file name: letters, digits, '-' and '.' only. */
const juce::String& machineName()
{
    // Worked out once per run, so the names made and the names compared use the same text.
    static const juce::String name = []
    {
        auto text = juce::SystemStats::getComputerName().retainCharacters (
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.");
        return text.isEmpty() ? juce::String ("localhost") : text.substring (0, longestMachineName);
    }();
    return name;
}

/** The process id a name of this kind carries when it was made on this machine; 0 otherwise. */
unsigned long processOf (const juce::String& fileName)
{
    if (! fileName.startsWithChar ('.') || ! fileName.endsWith (suffix))
        return 0;
    const auto core = fileName.dropLastCharacters ((int) std::strlen (suffix));
    // The target's name may hold '@' too, but machineName() cannot, so the last one is the
    // separator.
    const int at = core.lastIndexOfChar ('@');
    if (at < 0 || core.substring (at + 1) != machineName())
        return 0;
    const auto identity = core.substring (0, at).fromLastOccurrenceOf (".", false, false);
    const auto process = identity.upToFirstOccurrenceOf ("-", false, false);
    const auto random = identity.fromFirstOccurrenceOf ("-", false, false);
    if (process.isEmpty() || process.length() > 10 || ! process.containsOnly ("0123456789") || random.isEmpty()
        || ! random.containsOnly ("0123456789abcdef"))
        return 0;
    return (unsigned long) process.getLargeIntValue();
}
} // namespace

juce::File TemporaryOutput::makeName (const juce::File& folder, const juce::String& name)
{
    const auto prefix = "." + name.substring (0, longestName) + "."
                        + juce::String ((juce::int64) core::platform::currentProcessId()) + "-";
    for (;;)
    {
        const auto candidate = folder.getChildFile (prefix + juce::String::toHexString (juce::Random().nextInt64())
                                                    + "@" + machineName() + suffix);
        if (! candidate.exists())
            return candidate;
    }
}

TemporaryOutput::TemporaryOutput (const juce::File& targetFile)
    : target (targetFile)
    , file (makeName (targetFile.getParentDirectory(), targetFile.getFileName()))
{
}

TemporaryOutput::~TemporaryOutput()
{
    if (! moved)
        file.deleteFile();
}

bool TemporaryOutput::moveIntoPlace()
{
    // After a failed move `moved` stays false, so the destructor still removes the temporary.
    moved = file.replaceFileIn (target);
    return moved;
}

int TemporaryOutput::removeLeftovers (const juce::File& folder)
{
    int removed = 0;
    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, false, ".*" + juce::String (suffix), juce::File::findFiles))
    {
        const auto process = processOf (entry.getFile().getFileName());
        // Zero marks names that are not ours to judge, such as another machine's on a shared
        // folder; this process's own files may still be in use.
        if (process != 0 && process != core::platform::currentProcessId()
            && ! core::platform::processMayBeRunning (process) && entry.getFile().deleteFile())
            ++removed;
    }
    return removed;
}
} // namespace tamo::tools
