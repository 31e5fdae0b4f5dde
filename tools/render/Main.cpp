// hushwell-render: runs the de-esser over an audio file, as a host would.
#include "BatchRenderer.h"
#include "InterruptGuard.h"
#include "PipeEnds.h"
#include "PipedRender.h"
#include "ProgressBar.h"
#include "RenderOptions.h"
#include "RenderPlot.h"
#include "RenderReport.h"
#include "Renderer.h"
#include "TerminalText.h"

#include "core/Platform.h"
#include "plugins/Hushwell/Processor.h"

#include <juce_events/juce_events.h>

#include <iostream>

using tamo::tools::complain; // messages echo arguments and file names: never a raw control character

int main (int argc, char** argv)
{
    // Before the framework opens its own files: a closed descriptor 1 would become one of them,
    // and "-" as OUTPUT would write into it.
    const unsigned closedStreams = tamo::core::platform::reopenClosedStandardStreams();
    juce::ScopedJuceInitialiser_GUI juceRunning;      // fonts and the processor want the framework up
    const tamo::tools::InterruptGuard interruptGuard; // Ctrl-C leaves no temporary file behind

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = tamo::tools::parseRenderOptions (arguments);
    if (parsed.error.isNotEmpty())
        return complain (parsed.error, 2);
    const auto& options = parsed.options;

    if (options.showHelp)
    {
        std::cout << tamo::tools::renderUsage();
        return 0;
    }
    if (options.showVersion)
    {
        std::cout << tamo::tools::renderVersion();
        return 0;
    }

    if (options.listPresets)
    {
        tamo::plugins::hushwell::Processor processor;
        for (const auto& name : processor.presetManager.getAllPresetNames())
            std::cout << name << "\n";
        return 0;
    }

    if (options.isBatch())
        return tamo::tools::BatchRenderer::runCommand (options);
    if (tamo::tools::PipeEnds::usesPipes (options))
        return tamo::tools::runPipedRender (options, closedStreams);

    tamo::tools::RenderResult result;
    {
        tamo::tools::ProgressBar progress (options.quiet);
        result =
            tamo::tools::Renderer().render (options, [&progress] (double fraction) { progress.update (fraction); });
    }
    if (result.interruptedBySignal != 0)
        return complain (result.error, tamo::tools::InterruptGuard::exitStatus());
    if (result.error.isNotEmpty())
        return complain (result.error, result.usageError ? 2 : 1);
    for (const auto& note : options.quiet ? juce::StringArray() : result.notes)
        std::cerr << "hushwell-render: note: " << tamo::tools::printableText (note) << std::endl;

    if (options.plotFile.isNotEmpty())
        if (const auto error = tamo::tools::writeRenderPlot (result, tamo::tools::Renderer::resolve (options.plotFile));
            error.isNotEmpty())
            return complain (error, 1);
    if (tamo::tools::InterruptGuard::signalReceived() != 0)
        return complain ("interrupted by " + juce::String (tamo::tools::InterruptGuard::signalName()),
                         tamo::tools::InterruptGuard::exitStatus());

    if (options.report != tamo::tools::RenderOptions::Report::none)
        std::cout << tamo::tools::formatRenderReport (result, options.report) << std::flush;
    return tamo::tools::InterruptGuard::exitStatus(); // 0, or 141 when the report's reader went away
}
