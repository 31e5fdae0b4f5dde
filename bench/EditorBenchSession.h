// The process-wide JUCE state for the editor benchmarks, and a processor whose per-user files
// (the scale file an editor writes on closing) go to a temporary folder instead of the user's.

#pragma once

#include "plugins/Hushwell/Processor.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <memory>

namespace tamo::bench
{
struct EditorBenchSession
{
    explicit EditorBenchSession (const char* folderPrefix)
        : folder (juce::File::createTempFile (folderPrefix))
    {
        const auto path = folder.getFullPathName();
#if defined(_WIN32)
        _putenv_s ("APPDATA", path.toRawUTF8());
#else
        ::setenv ("APPDATA", path.toRawUTF8(), 1);
#endif
        processor = std::make_unique<plugins::hushwell::Processor>();
    }

    /** The benchmark program's one session, made on first use and ended at exit. */
    static EditorBenchSession& shared()
    {
        static EditorBenchSession session{ "hushwell-bench" };
        return session;
    }

    ~EditorBenchSession()
    {
        processor.reset();
        folder.deleteRecursively();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::File folder;
    std::unique_ptr<plugins::hushwell::Processor> processor;
};
} // namespace tamo::bench
