#include "PipedRender.h"

#include "InterruptGuard.h"
#include "PipeEnds.h"
#include "ProgressBar.h"
#include "RenderPlot.h"
#include "RenderReport.h"
#include "Renderer.h"
#include "TerminalText.h"

#include "core/Platform.h"

#include <iostream>

namespace tamo::tools
{
int runPipedRender (RenderOptions options, unsigned closedStreams)
{
    // A wrong command line is refused before standard input is read.
    int exitCode = 0;
    if (const auto error = Renderer::checkPresetAndSettings (options, exitCode); error.isNotEmpty())
        return complain (error, exitCode);
    // A stream that was closed when the program started now leads to the null device: reading
    // it would give no audio, writing it would lose the render.
    if (options.input == "-" && (closedStreams & 1u) != 0)
        return complain ("cannot read standard input: it is closed", 1);
    if (options.output == "-" && (closedStreams & 2u) != 0)
        return complain ("cannot write standard output: it is closed", 1);
    // `>> INPUT` would append the render to the input itself.
    if (core::platform::FileIdentity out, in;
        options.output == "-" && options.input != "-" && core::platform::standardStreamIdentity (1, out)
        && core::platform::fileIdentity (Renderer::resolve (options.input).getFullPathName().toStdString(), in)
        && out == in)
        return complain ("standard output is INPUT " + options.input + ": writing it would change the input", 2);

    options.stop = &InterruptGuard::stopFlag(); // its temporaries are removed by this code, not the handler
    PipeEnds pipes;
    if (const auto error = pipes.open (options); error.isNotEmpty())
        return InterruptGuard::signalReceived() != 0 ? InterruptGuard::exitStatus() : complain (error, 1);

    RenderResult result;
    {
        ProgressBar progress (options.quiet);
        result = Renderer().render (options, [&progress] (double fraction) { progress.update (fraction); });
    }
    if (result.stopped)
        return complain (result.error, InterruptGuard::exitStatus());
    if (result.error.isNotEmpty())
        return complain (pipes.describe (result.error), result.usageError ? 2 : 1);
    for (const auto& note : options.quiet ? juce::StringArray() : result.notes)
        std::cerr << "hushwell-render: note: " << pipes.describe (note) << std::endl;

    if (options.plotFile.isNotEmpty())
        if (const auto error = writeRenderPlot (result, Renderer::resolve (options.plotFile)); error.isNotEmpty())
            return complain (error, 1);

    if (pipes.writesToStandardOutput())
        if (const auto error = pipes.sendOutput(); error.isNotEmpty())
            return complain (error, InterruptGuard::signalReceived() != 0 ? InterruptGuard::exitStatus() : 1);

    if (options.report != RenderOptions::Report::none)
    {
        auto& stream = pipes.writesToStandardOutput() ? std::cerr : std::cout;
        stream << pipes.describe (formatRenderReport (result, options.report)) << std::flush;
    }
    return InterruptGuard::exitStatus(); // 0, or 141 when the report's reader went away
}
} // namespace tamo::tools
