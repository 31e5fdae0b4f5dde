#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tamo::tools
{
/** One stretch of de-essing: where the processor reduced the gain, and how deep it went. */
struct SibilanceEvent
{
    double startSeconds = 0.0, endSeconds = 0.0;
    float deepestDb = 0.0f; // <= 0
};

/** Finds the events in the processor's gain reduction as read once per host block: a block whose
    reduction is deeper than `thresholdDb` belongs to an event; events less than `mergeGapSeconds`
    apart are one. */
class SibilanceEventFinder
{
public:
    static constexpr float thresholdDb = -1.0f;
    static constexpr double mergeGapSeconds = 0.050;

    explicit SibilanceEventFinder (double sampleRate)
        : rate (sampleRate)
    {
    }

    void addBlock (juce::int64 firstSample, int samples, float gainDb);

    /** The events so far, the last one closed. */
    std::vector<SibilanceEvent> finish();

private:
    double rate;
    std::vector<SibilanceEvent> events;
    bool open = false;
};

/** The --events formats, by extension: "csv", "jsonl" (.jsonl or .json) or "txt" (Audacity's
    labels); empty when the name has none of them. */
juce::String eventsFormatOf (const juce::String& fileName);

struct InputEvents
{
    juce::String input; // as given
    std::vector<SibilanceEvent> events;
};

/** Writes the events of every input into one file, through a temporary one; "" or the error. */
juce::String writeEventsFile (const juce::File& target, const std::vector<InputEvents>& inputs);

/** The rule and formats, for --help. */
juce::String eventsHelp();
} // namespace tamo::tools
