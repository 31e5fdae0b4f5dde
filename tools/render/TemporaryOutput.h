#pragma once

#include <juce_core/juce_core.h>

namespace tamo::tools
{
/** A file written beside its target and moved onto it once complete; removed otherwise. Its name
    starts with a dot and carries no audio extension, so that no later run (a folder given with
    --recursive) takes one for an input, and says which process on which machine wrote it, so that
    a later run can tell what a killed run left (SIGKILL, a crash, a power cut) from the file of a
    run still going:  .<target's name>.<process id>-<random>@<machine>.hushwell-part */
class TemporaryOutput
{
public:
    explicit TemporaryOutput (const juce::File& target);
    ~TemporaryOutput();

    const juce::File& getFile() const noexcept { return file; }

    /** Replaces the target with the finished file; false when that failed. */
    bool moveIntoPlace();

    /** A fresh name of this kind in `folder` for a file called `name`; nothing is created. */
    static juce::File makeName (const juce::File& folder, const juce::String& name);

    /** Removes the files of this kind in `folder` (not below it) that runs on this machine left
        and whose process has ended; returns how many. */
    static int removeLeftovers (const juce::File& folder);

    TemporaryOutput (const TemporaryOutput&) = delete;
    TemporaryOutput& operator= (const TemporaryOutput&) = delete;

private:
    juce::File target, file;
    bool moved = false;
};
} // namespace tamo::tools
