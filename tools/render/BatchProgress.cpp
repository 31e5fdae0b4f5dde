/*
 * Counts how the files of a batch end and turns that into text on stderr. BatchSummary::add keeps
 * the totals; BatchProgress prints them through printLine, or through update as one line redrawn
 * in place. The two share lineShown: update leaves the cursor at the end of an unfinished line,
 * and whatever prints next must call clearLine first. No lock guards this state, so one thread has
 * to make all the calls.
 */
#include "BatchProgress.h"

#include "TerminalText.h"

#include <cmath>
#include <csignal>
#include <cstdio>

namespace tamo::tools
{
void BatchSummary::add (const BatchOutcome& outcome)
{
    switch (outcome.status)
    {
        case BatchOutcome::Status::rendered:
            ++rendered;
            audioSeconds += outcome.result.durationSeconds();
            // Files finish in any order: a tie goes to the one given first, whatever the workers did.
            if (! outcome.result.bypass && outcome.result.samples > 0
                && (! anyReduction || outcome.result.maxGainReductionDb < deepestReductionDb
                    || (outcome.result.maxGainReductionDb == deepestReductionDb && outcome.job.index < deepestIndex)))
            {
                // Reduction is zero or below, so the smaller number is deeper: -6.0 dB displaces
                // -3.5 dB. anyReduction lets the first file in even at 0 dB, while bypassed or
                // empty files do not count.
                anyReduction = true;
                deepestReductionDb = outcome.result.maxGainReductionDb;
                deepestFile = outcome.job.input;
                deepestIndex = outcome.job.index;
            }
            break;
        case BatchOutcome::Status::skipped: ++skipped; break;
        case BatchOutcome::Status::failed: ++failed; break;
        case BatchOutcome::Status::stopped: ++stopped; break;
    }
}

BatchProgress::BatchProgress (int totalFilesToDo, double totalAudio, bool terminal, bool beQuiet)
    : totalFiles (totalFilesToDo)
    , totalAudioSeconds (totalAudio)
    , onTerminal (terminal && ! beQuiet)
    , quiet (beQuiet)
{
}

juce::String BatchProgress::clockTime (double seconds)
{
    // Rounded to whole seconds first, so 59.6 becomes 1:00 and not 0:60; 3723 gives 1:02:03.
    // Negative input counts as 0, which happens to the time left when more audio was rendered than
    // the headers announced.
    const auto whole = (juce::int64) std::llround (juce::jmax (0.0, seconds));
    const auto h = whole / 3600, m = (whole / 60) % 60, s = whole % 60;
    const auto twoDigits = [] (juce::int64 v) { return juce::String (v).paddedLeft ('0', 2); };
    return h > 0 ? juce::String (h) + ":" + twoDigits (m) + ":" + twoDigits (s)
                 : juce::String (m) + ":" + twoDigits (s);
}

juce::String BatchProgress::duration (double seconds)
{
    return seconds < 60.0 ? juce::String (seconds, seconds < 10.0 ? 2 : 1) + " s" : clockTime (seconds);
}

juce::String BatchProgress::speed (double audioSeconds, double wallSeconds)
{
    // A wall time of zero gives 0.0x rather than a division by zero; 600 s of audio in 40 s give
    // 15x.
    const double factor = wallSeconds > 0.0 ? audioSeconds / wallSeconds : 0.0;
    return factor >= 10.0 ? juce::String (juce::roundToInt (factor)) + "x realtime"
                          : juce::String (factor, 1) + "x realtime";
}

juce::String BatchProgress::describe (const BatchOutcome& o)
{
    switch (o.status)
    {
        case BatchOutcome::Status::rendered:
            return "rendered " + o.job.input + " -> " + o.job.output + " (" + duration (o.result.durationSeconds())
                   + (o.result.bypass ? juce::String (", bypassed)")
                                      : ", deepest " + juce::String (o.result.maxGainReductionDb, 1) + " dB)");
        case BatchOutcome::Status::skipped: return "skipped " + o.job.output + ": " + o.reason;
        case BatchOutcome::Status::failed: return "failed: " + o.reason;
        case BatchOutcome::Status::stopped: return "stopped: " + o.job.input + " (not written)";
    }
    return {};
}

void BatchProgress::clearLine()
{
    // The carriage return and escape code go out only after update has drawn something, so output
    // to a file or pipe stays plain.
    if (lineShown)
        std::fprintf (stderr, "\r\033[K");
    lineShown = false;
}

void BatchProgress::printLine (const juce::String& text)
{
    clearLine();
    std::fprintf (stderr, "hushwell-render: %s\n", printableText (text).c_str()); // names may hold any bytes
    std::fflush (stderr);
}

void BatchProgress::fileFinished (const BatchOutcome& outcome, const BatchSummary&)
{
    if (quiet)
    {
        if (outcome.status == BatchOutcome::Status::failed)
            printLine (describe (outcome));
        return;
    }
    for (const auto& note : outcome.result.notes)
        printLine ("note: " + outcome.job.input + ": " + note);
    // On a terminal the progress line says how far the batch is; only what went wrong is named.
    if (! onTerminal || outcome.status == BatchOutcome::Status::failed
        || outcome.status == BatchOutcome::Status::skipped)
        printLine (describe (outcome));
}

void BatchProgress::update (const BatchSummary& soFar, double audioDone, double wallSeconds)
{
    if (! onTerminal)
        return;
    const int done = soFar.rendered + soFar.skipped + soFar.failed + soFar.stopped;
    juce::String line;
    line << done << "/" << totalFiles << " files, " << clockTime (audioDone) << " of " << clockTime (totalAudioSeconds)
         << " audio";
    // Assumes the rest goes at the pace so far: 150 s of 600 s done in 10 s leave 450 * 10 / 150 =
    // 30 s, shown as 0:30. Before any audio is done there is no pace to divide by.
    if (audioDone > 0.0 && wallSeconds > 0.0)
        line << ", " << speed (audioDone, wallSeconds) << ", "
             << clockTime ((totalAudioSeconds - audioDone) * wallSeconds / audioDone) << " left";
    clearLine();
    // No newline here: the cursor stays on this line so that clearLine can wipe it, and the flush
    // makes it appear at once.
    std::fprintf (stderr, "%s", line.toRawUTF8());
    std::fflush (stderr);
    lineShown = true;
}

void BatchProgress::finish (const BatchSummary& s, int stopSignal)
{
    clearLine();
    if (quiet)
        return;
    juce::String counts;
    counts << s.rendered << " rendered, " << s.skipped << " skipped, " << s.failed << " failed";
    // Files cut short and files not begun are added up: of 10 files with 4 rendered, 1 skipped and
    // 2 stopped, 3 were not started, so 5 are not rendered.
    if (stopSignal != 0)
        counts << "; stopped by "
               << (stopSignal == SIGINT    ? juce::String ("Ctrl-C")
                   : stopSignal == SIGTERM ? juce::String ("SIGTERM")
                   : stopSignal == SIGHUP  ? juce::String ("SIGHUP (the terminal closed)")
                   : stopSignal == SIGPIPE ? juce::String ("SIGPIPE (the reader of its output went away)")
                                           : "signal " + juce::String (stopSignal))
               << ", " << (s.stopped + s.notStarted()) << " not rendered";
    printLine (counts);
    // The speed is left out when no audio was rendered, as it would only read 0.0x.
    printLine (duration (s.audioSeconds) + " of audio in " + duration (s.wallSeconds)
               + (s.audioSeconds > 0.0 ? " (" + speed (s.audioSeconds, s.wallSeconds) + ")" : juce::String()) + ", "
               + juce::String (s.workers) + (s.workers == 1 ? " file" : " files") + " at once");
    if (s.anyReduction)
        printLine ("deepest gain reduction " + juce::String (s.deepestReductionDb, 1) + " dB, in " + s.deepestFile);
}
} // namespace tamo::tools
