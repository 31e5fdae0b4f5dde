/*
 * Turns per-block gain reduction readings into a list of timed events, then writes the lists of
 * one or more inputs to a single file. Blocks go in one at a time in time order, and finish()
 * hands back what has accumulated. The target's extension alone picks the text layout, and the
 * text is built whole in memory before a temporary file is written and moved into place.
 */
#include "SibilanceEvents.h"

#include "TemporaryOutput.h"

namespace tamo::tools
{
void SibilanceEventFinder::addBlock (juce::int64 firstSample, int samples, float gainDb)
{
    // The negated comparison also turns away a NaN gain; a reading of exactly thresholdDb does not
    // count.
    if (rate <= 0.0 || samples <= 0 || ! (gainDb < thresholdDb))
        return;
    const double start = (double) firstSample / rate;
    const double end = (double) (firstSample + samples) / rate;
    // At 48 kHz with 512-sample blocks, four quiet blocks (42.7 ms) are bridged and five (53.3 ms)
    // start a new event. `open` implies that `events` is not empty, so it must be tested before
    // back().
    if (! open || start - events.back().endSeconds >= mergeGapSeconds)
    {
        events.push_back ({ start, end, gainDb });
        open = true;
        return;
    }
    events.back().endSeconds = end;
    events.back().deepestDb = juce::jmin (events.back().deepestDb, gainDb);
}

std::vector<SibilanceEvent> SibilanceEventFinder::finish()
{
    // The list is kept, so a later call returns these events again; a block added after this
    // starts a new event however close it is.
    open = false;
    return events;
}

juce::String eventsFormatOf (const juce::String& fileName)
{
    const auto extension = juce::File::createFileWithoutCheckingPath (fileName).getFileExtension().toLowerCase();
    if (extension == ".csv")
        return "csv";
    if (extension == ".jsonl" || extension == ".json")
        return "jsonl";
    if (extension == ".txt")
        return "txt";
    return {};
}

namespace
{
juce::String csvField (const juce::String& text)
{
    if (! text.containsAnyOf (",\"\r\n"))
        return text;
    // RFC 4180 quoting: a "b" becomes "a ""b""".
    return "\"" + text.replace ("\"", "\"\"") + "\"";
}

juce::String seconds (double s) { return juce::String (s, 6); }
juce::String decibels (float db) { return juce::String (db, 1); }

juce::String formatEvents (const juce::String& format, const std::vector<InputEvents>& inputs)
{
    juce::String text;
    if (format == "csv")
        text << "input,start_s,end_s,deepest_db\n";
    for (const auto& input : inputs)
        for (const auto& event : input.events)
        {
            if (format == "csv")
                text << csvField (input.input) << "," << seconds (event.startSeconds) << ","
                     << seconds (event.endSeconds) << "," << decibels (event.deepestDb) << "\n";
            else if (format == "jsonl")
            {
                // The var below takes a counted reference and deletes the object; `true` keeps the
                // JSON on one line, as JSONL needs.
                auto* object = new juce::DynamicObject();
                object->setProperty ("input", input.input);
                object->setProperty ("start_s", event.startSeconds);
                object->setProperty ("end_s", event.endSeconds);
                // Rounded to tenths, then divided as a double: -9.44 gives -94, then -9.4, without
                // float digits trailing in the JSON.
                object->setProperty ("deepest_db", (double) std::round (event.deepestDb * 10.0f) / 10.0);
                text << juce::JSON::toString (juce::var (object), true) << "\n";
            }
            else // Audacity's label track: start, end, label, separated by tabs
                text << seconds (event.startSeconds) << "\t" << seconds (event.endSeconds) << "\tess "
                     << decibels (event.deepestDb) << " dB\n";
        }
    return text;
}
} // namespace

juce::String writeEventsFile (const juce::File& target, const std::vector<InputEvents>& inputs)
{
    const auto failed = "cannot write the events file " + target.getFullPathName();
    const auto text = formatEvents (eventsFormatOf (target.getFileName()), inputs).toStdString();
    TemporaryOutput temporary (target);
    {
        // The inner scope closes the stream before the move; flushing first brings out write
        // errors still held in the buffer.
        juce::FileOutputStream stream (temporary.getFile());
        if (stream.failedToOpen() || ! stream.write (text.data(), text.size()))
            return failed;
        stream.flush();
        if (stream.getStatus().failed())
            return failed;
    }
    if (! temporary.moveIntoPlace())
        return failed;
    return {};
}

juce::String eventsHelp()
{
    return "Events (--events, --mark-events): a host block whose gain reduction, as the processor's meter reads it,\n"
           "  is deeper than "
           + juce::String (-SibilanceEventFinder::thresholdDb, 0) + " dB belongs to an event; events less than "
           + juce::String (juce::roundToInt (SibilanceEventFinder::mergeGapSeconds * 1000.0))
           + " ms apart are merged.\n"
             "  Each has start and end (seconds) and its deepest reduction (dB). By FILE's extension:\n"
             "  .csv (input,start_s,end_s,deepest_db), .jsonl or .json (one JSON object a line),\n"
             "  .txt (Audacity labels: start, end, \"ess -9.4 dB\"; one INPUT only).\n";
}
} // namespace tamo::tools
