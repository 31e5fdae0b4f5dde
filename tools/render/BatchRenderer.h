#pragma once

#include "BatchProgress.h"

#include <functional>

namespace tamo::tools
{
/** Renders the files of a batch on N worker threads. Each file gets its own processor, made by
    the same Renderer as a single render, so that every output equals the single render of its
    input bit for bit whatever N is; each worker streams its file in blocks of the host block
    size. The calling thread collects what the workers finish and keeps the progress line. */
class BatchRenderer
{
public:
    using Finished = std::function<void (const BatchOutcome&)>;

    /** Runs every job (or stops between blocks once stop is set); `finished` is called on the
        calling thread for each file in the order they finish. */
    static BatchSummary run (const RenderOptions& options, const std::vector<BatchJob>& jobs, int workers,
                             const std::atomic<bool>& stop, BatchProgress& progress, const Finished& finished);

    /** The whole batch command: checks the command line (exit 2, nothing written), renders,
        reports; returns the exit status (0, 1, or 128 + the signal after Ctrl-C). */
    static int runCommand (const RenderOptions& options);
};
} // namespace tamo::tools
