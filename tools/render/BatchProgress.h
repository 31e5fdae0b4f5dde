#pragma once

#include "BatchPlan.h"
#include "Renderer.h"

namespace tamo::tools
{
/** How one file of a batch ended. */
struct BatchOutcome
{
    enum class Status
    {
        rendered,
        skipped,
        failed,
        stopped
    };

    Status status = Status::failed;
    BatchJob job;
    RenderResult result; // for rendered files; the error for failed ones
    juce::String reason; // for skipped and failed files
};

/** The totals the summary gives. */
struct BatchSummary
{
    int total = 0, rendered = 0, skipped = 0, failed = 0, stopped = 0;
    double audioSeconds = 0.0; // of the rendered files
    double wallSeconds = 0.0;
    int workers = 0; // files rendered at once
    bool anyReduction = false;
    float deepestReductionDb = 0.0f; // <= 0
    juce::String deepestFile;
    size_t deepestIndex = 0; // in the plan: a tie goes to the file given first

    void add (const BatchOutcome& outcome);
    int notStarted() const { return total - rendered - skipped - failed - stopped; }
};

/** What a batch tells the user on stderr: on a terminal one progress line for the whole batch
    (files done of total, audio done, speed as a multiple of real time, time left) with skipped
    and failed files named above it; elsewhere one plain line per finished file. Then the
    summary. */
class BatchProgress
{
public:
    /** quiet: only failed files are named; no progress line, notes or summary. */
    BatchProgress (int totalFiles, double totalAudioSeconds, bool onTerminal, bool quiet = false);

    void fileFinished (const BatchOutcome& outcome, const BatchSummary& soFar);
    /** Redraws the progress line (terminal only); audioSecondsDone counts files in flight too. */
    void update (const BatchSummary& soFar, double audioSecondsDone, double wallSeconds);
    void finish (const BatchSummary& summary, int stopSignal);

    /** The plain line for a finished file, without the program's name. */
    static juce::String describe (const BatchOutcome& outcome);
    /** "1:02:03" or "2:03". */
    static juce::String clockTime (double seconds);
    /** "4.25 s", "12.5 s", or the clock time from a minute on. */
    static juce::String duration (double seconds);
    /** "0.8x realtime", "135x realtime". */
    static juce::String speed (double audioSeconds, double wallSeconds);

private:
    void clearLine();
    void printLine (const juce::String& text);

    int totalFiles;
    double totalAudioSeconds;
    bool onTerminal;
    bool quiet;
    bool lineShown = false;
};
} // namespace tamo::tools
