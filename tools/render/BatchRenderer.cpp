/*
 * Renders a list of files on several threads and reports on them from one. runCommand checks the
 * command line, loads the preset, makes the output folders and calls run. There each worker passes
 * files to renderOne and queues the outcomes, while the calling thread drains the queue, updates
 * the summary and calls back. The queue and the running count are shared under a mutex; the next
 * index, the stop flag and the seconds in flight are atomics.
 */
#include "BatchRenderer.h"

#include "InterruptGuard.h"
#include "RenderReport.h"
#include "TemporaryOutput.h"
#include "TerminalText.h"

#include "core/Platform.h"

#include <condition_variable>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

namespace tamo::tools
{
namespace
{
BatchOutcome renderOne (const RenderOptions& options, const BatchJob& job, const std::atomic<bool>& stop,
                        std::atomic<double>& secondsInFlight)
{
    BatchOutcome outcome;
    outcome.job = job;
    if (! options.overwrite && Renderer::resolve (job.output).exists())
    {
        outcome.status = BatchOutcome::Status::skipped;
        outcome.reason = "it exists (--overwrite replaces it)";
        return outcome;
    }

    // Turns the batch into a plain one-file command: the batch fields are emptied, and the report
    // is left to the callback in runCommand so that workers do not write to stdout at the same
    // time.
    auto single = options;
    single.input = job.input;
    single.output = job.output;
    single.inputs.clear();
    single.outputDir.clear();
    single.plotFile.clear();
    single.report = RenderOptions::Report::none;
    single.stop = &stop;
    single.removeLeftovers = false; // done once per folder, before the batch

    const auto duration = job.durationSeconds;
    outcome.result = Renderer().render (single, [&secondsInFlight, duration] (double fraction)
                                        { secondsInFlight.store (fraction * duration); });
    // Reset before the outcome is queued, because summary.add then counts this file's seconds;
    // left in place they would be counted twice.
    secondsInFlight.store (0.0);
    // Tested before the error, so a render broken off by the stop flag counts as stopped even if
    // it also left a message.
    if (outcome.result.stopped)
        outcome.status = BatchOutcome::Status::stopped;
    else if (outcome.result.error.isNotEmpty())
    {
        outcome.status = BatchOutcome::Status::failed;
        outcome.reason = outcome.result.error;
    }
    else
        outcome.status = BatchOutcome::Status::rendered;
    return outcome;
}

juce::String jsonLine (const BatchOutcome& outcome)
{
    // Indexed by the status value, so the order must match BatchOutcome::Status.
    static const char* const statusNames[] = { "rendered", "skipped", "failed", "stopped" };
    juce::var object;
    if (outcome.status == BatchOutcome::Status::rendered)
        object = juce::JSON::parse (formatRenderReport (outcome.result, RenderOptions::Report::json));
    // Files that were not rendered have no report, and one that does not parse as an object ends
    // here too; both get at least the paths and the status.
    if (object.getDynamicObject() == nullptr)
    {
        object = juce::var (new juce::DynamicObject());
        object.getDynamicObject()->setProperty ("input", Renderer::resolve (outcome.job.input).getFullPathName());
        object.getDynamicObject()->setProperty ("output", Renderer::resolve (outcome.job.output).getFullPathName());
    }
    object.getDynamicObject()->setProperty ("status", statusNames[(int) outcome.status]);
    if (outcome.reason.isNotEmpty())
        object.getDynamicObject()->setProperty (outcome.status == BatchOutcome::Status::failed ? "error" : "reason",
                                                outcome.reason);
    return juce::JSON::toString (object, true) + "\n";
}

} // namespace

BatchSummary BatchRenderer::run (const RenderOptions& options, const std::vector<BatchJob>& jobs, int workers,
                                 const std::atomic<bool>& stop, BatchProgress& progress, const Finished& finished)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    BatchSummary summary;
    summary.total = (int) jobs.size();
    // At least one worker and no more than there are files: 8 workers for 3 files become 3, and an
    // empty list still gets one, which ends at once.
    workers = juce::jlimit (1, juce::jmax (1, (int) jobs.size()), workers);
    summary.workers = workers;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<BatchOutcome> done;
    std::atomic<size_t> next{ 0 };
    int running = workers;
    // What each worker has rendered of its current file, in seconds of audio.
    auto inFlight = std::make_unique<std::atomic<double>[]> ((size_t) workers);

    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
    {
        inFlight[(size_t) w].store (0.0);
        threads.emplace_back (
            [&, w]
            {
                for (;;)
                {
                    // Each fetch_add hands out a different index, so no job is rendered twice.
                    // When stop is seen here the job taken gets no outcome and shows up in
                    // notStarted.
                    const auto index = next.fetch_add (1);
                    if (index >= jobs.size() || stop.load())
                        break;
                    auto outcome = renderOne (options, jobs[index], stop, inFlight[(size_t) w]);
                    const std::lock_guard<std::mutex> lock (mutex);
                    done.push_back (std::move (outcome));
                    changed.notify_one();
                }
                // Lowered under the same lock as the queue and after the last push, so whoever
                // sees running at 0 also sees every outcome.
                const std::lock_guard<std::mutex> lock (mutex);
                --running;
                changed.notify_one();
            });
    }

    for (;;)
    {
        std::deque<BatchOutcome> arrived;
        bool allDone = false;
        {
            std::unique_lock<std::mutex> lock (mutex);
            // Wakes about every 250 ms even if no file ends, so the progress line keeps moving
            // during long renders.
            changed.wait_for (lock, std::chrono::milliseconds (250), [&] { return ! done.empty() || running == 0; });
            // Takes the whole queue at once, so printing and callbacks run outside the lock and do
            // not hold up the workers.
            arrived.swap (done);
            allDone = running == 0;
        }
        for (const auto& outcome : arrived)
        {
            summary.add (outcome);
            progress.fileFinished (outcome, summary);
            if (finished)
                finished (outcome);
        }
        if (allDone)
            break;

        // Finished files plus the part done of those in work: 120 s finished and two workers at 30
        // s and 15 s make 165 s.
        double audioDone = summary.audioSeconds;
        for (int w = 0; w < workers; ++w)
            audioDone += inFlight[(size_t) w].load();
        progress.update (summary, audioDone, (juce::Time::getMillisecondCounterHiRes() - started) * 0.001);
    }
    for (auto& thread : threads)
        thread.join();

    summary.wallSeconds = (juce::Time::getMillisecondCounterHiRes() - started) * 0.001;
    return summary;
}

int BatchRenderer::runCommand (const RenderOptions& options)
{
    // The command line first: presets and settings are those of every file.
    int exitCode = 0;
    juce::String presetName;
    if (const auto error = Renderer::checkPresetAndSettings (options, exitCode, &presetName); error.isNotEmpty())
        return complain (error, exitCode);
    const auto plan = planBatch (options);
    if (plan.error.isNotEmpty())
        return complain (plan.error, 2);
    if (options.markEvents && options.format == "flac")
        return complain (
            "--mark-events: FLAC holds no cue points; write WAV, RF64 or AIFF (or list the events with --events)", 2);
    if (eventsFormatOf (options.eventsFile) == "txt" && plan.jobs.size() > 1)
        return complain ("--events " + options.eventsFile
                             + ": Audacity's labels are for one file; for many INPUTs use .csv or .jsonl",
                         2);

    // The preset is read once, here, not by every file and worker (a large preset folder costs).
    auto batchOptions = options;
    if (presetName.isNotEmpty())
    {
        juce::String error;
        batchOptions.loadedPreset = Renderer::loadPreset (presetName, error);
        if (batchOptions.loadedPreset == nullptr)
            return complain (error, 1);
    }

    juce::Array<juce::File> folders;
    // Sub-folders are mirrored, so there may be several; each is made and rid of leftovers once,
    // before workers write there.
    for (const auto& job : plan.jobs)
        folders.addIfNotAlreadyThere (Renderer::resolve (job.output).getParentDirectory());
    for (const auto& folder : folders)
    {
        // Renderers started side by side (one per file, as GNU parallel runs them) make the same
        // folders at the same moment: one that another made first is made, not a failure.
        auto made = folder.createDirectory();
        for (int attempt = 0; made.failed() && ! folder.isDirectory() && attempt < 3; ++attempt)
            made = folder.createDirectory();
        if (made.failed() && ! folder.isDirectory())
            return complain ("cannot create the folder " + folder.getFullPathName() + ": " + made.getErrorMessage(), 1);
        TemporaryOutput::removeLeftovers (folder); // what killed runs left there
    }

    double totalAudio = 0.0;
    for (const auto& job : plan.jobs)
        totalAudio += job.durationSeconds;

    std::vector<InputEvents> events (plan.jobs.size()); // in the order of the INPUTs
    BatchProgress progress ((int) plan.jobs.size(), totalAudio, core::platform::standardErrorIsTerminal(),
                            options.quiet);
    // A value of 0 or less means one per usable processor; run then lowers it to the number of
    // files.
    const int workers = options.jobs > 0 ? options.jobs : core::platform::usableProcessorCount();
    const auto summary = run (
        batchOptions, plan.jobs, workers, InterruptGuard::stopFlag(), progress,
        [&options, &events] (const BatchOutcome& outcome)
        {
            // Files finish in any order; the index from the plan puts each one's events in its
            // INPUT's slot. Files that were not rendered leave theirs empty.
            if (outcome.status == BatchOutcome::Status::rendered)
                events[outcome.job.index] = { outcome.job.input, outcome.result.events };
            if (options.report == RenderOptions::Report::json)
                std::cout << jsonLine (outcome) << std::flush;
            else if (options.report == RenderOptions::Report::text && outcome.status == BatchOutcome::Status::rendered)
                std::cout << formatRenderReport (outcome.result, options.report) << "\n" << std::flush;
        });
    progress.finish (summary, InterruptGuard::signalReceived());
    // After a signal the list could lack files, so none is written.
    if (options.eventsFile.isNotEmpty() && InterruptGuard::signalReceived() == 0)
        if (const auto error = writeEventsFile (Renderer::resolve (options.eventsFile), events); error.isNotEmpty())
            return complain (error, 1);

    // A signal outranks failed files in the exit status. Skipped files do not count as failures,
    // so a batch that skipped everything returns 0.
    if (InterruptGuard::signalReceived() != 0)
        return InterruptGuard::exitStatus();
    return summary.failed > 0 ? 1 : 0;
}
} // namespace tamo::tools
