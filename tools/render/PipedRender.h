#pragma once

#include "RenderOptions.h"

namespace tamo::tools
{
/** INPUT OUTPUT where either is "-": the single render through PipeEnds. Notes and, since standard
    output may carry the audio, the --report go to stderr when OUTPUT is "-". Returns the exit
    status (0, 1, 2, or 128 + the signal after Ctrl-C). closedStreams: what
    core::platform::reopenClosedStandardStreams() found closed at start-up; "-" on one of them
    is refused. */
int runPipedRender (RenderOptions options, unsigned closedStreams);
} // namespace tamo::tools
