#include "PipedRender.h"

#include "PipeEnds.h"
#include "ProgressBar.h"
#include "RenderPlot.h"
#include "RenderReport.h"
#include "Renderer.h"
#include "StopRequest.h"

#include <iostream>

namespace tamo::tools
{
int runPipedRender (RenderOptions options)
{
    const auto complain = [] (const juce::String& message, int exitCode)
    {
        std::cerr << "hushwell-render: " << message << std::endl;
        return exitCode;
    };

    // A wrong command line is refused before standard input is read.
    if (options.preset.isNotEmpty())
    {
        juce::String error;
        if (Renderer::findPreset (options.preset, error).isEmpty())
            return complain (error, 2);
    }
    for (const auto& [id, value] : options.settings)
    {
        Renderer::Setting checked;
        if (auto error = Renderer::checkSetting (id, value, checked); error.isNotEmpty())
            return complain (error, 2);
    }

    const StopRequest stopRequest;
    options.stop = &stopRequest.flag();
    PipeEnds pipes;
    if (const auto error = pipes.open (options); error.isNotEmpty())
        return stopRequest.requested() ? stopRequest.exitStatus() : complain (error, 1);

    RenderResult result;
    {
        ProgressBar progress;
        result = Renderer().render (options, [&progress] (double fraction) { progress.update (fraction); });
    }
    if (result.stopped)
        return stopRequest.exitStatus();
    if (result.error.isNotEmpty())
        return complain (pipes.describe (result.error), result.usageError ? 2 : 1);
    for (const auto& note : result.notes)
        std::cerr << "hushwell-render: note: " << pipes.describe (note) << std::endl;

    if (options.plotFile.isNotEmpty())
        if (const auto error = writeRenderPlot (result, Renderer::resolve (options.plotFile)); error.isNotEmpty())
            return complain (error, 1);

    if (pipes.writesToStandardOutput())
        if (const auto error = pipes.sendOutput(); error.isNotEmpty())
            return complain (error, 1);

    if (options.report != RenderOptions::Report::none)
    {
        auto& stream = pipes.writesToStandardOutput() ? std::cerr : std::cout;
        stream << pipes.describe (formatRenderReport (result, options.report)) << std::flush;
    }
    return 0;
}
} // namespace tamo::tools
