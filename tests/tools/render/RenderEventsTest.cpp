// --events: the de-essed stretches of each input, in the three formats, from the real renderer.
#include "ChunkReading.h"
#include "RenderToolRunner.h"
#include "support/TempFolder.h"

#include "gui/zirivirez/GainReductionView.h"
#include "gui/zirivirez/Resources.h"
#include "plugins/Hushwell/Processor.h"
#include "plugins/Hushwell/resources/SkinResources.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace
{
using tamo::test::render;
using tamo::test::runTool;

struct Event
{
    juce::String input;
    double start = 0.0, end = 0.0, deepestDb = 0.0;
};

/** The events as the file lists them, whatever its format; a malformed line fails the test. */
std::vector<Event> readEvents (const juce::File& file)
{
    std::vector<Event> events;
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    lines.removeEmptyStrings();
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".csv")
    {
        EXPECT_EQ (lines[0], "input,start_s,end_s,deepest_db");
        lines.remove (0);
    }
    for (const auto& line : lines)
    {
        Event event;
        if (extension == ".csv")
        {
            const auto fields = juce::StringArray::fromTokens (line, ",", "\"");
            EXPECT_EQ (fields.size(), 4) << line;
            event = { fields[0].unquoted(), fields[1].getDoubleValue(), fields[2].getDoubleValue(),
                      fields[3].getDoubleValue() };
        }
        else if (extension == ".txt") // Audacity's labels: start, end, label
        {
            const auto fields = juce::StringArray::fromTokens (line, "\t", "");
            EXPECT_EQ (fields.size(), 3) << line;
            EXPECT_TRUE (fields[2].startsWith ("ess -") && fields[2].endsWith (" dB")) << line;
            event = { {},
                      fields[0].getDoubleValue(),
                      fields[1].getDoubleValue(),
                      fields[2].fromFirstOccurrenceOf ("ess ", false, false).getDoubleValue() };
        }
        else
        {
            const auto object = juce::JSON::parse (line);
            EXPECT_TRUE (object.isObject()) << line;
            event = { object["input"].toString(), (double) object["start_s"], (double) object["end_s"],
                      (double) object["deepest_db"] };
        }
        events.push_back (event);
    }
    return events;
}

/** The demo's bursts: 100 ms of noise from 300 ms into every 500 ms, over its 6 s. */
void expectDemoBursts (const std::vector<Event>& events)
{
    ASSERT_GE (events.size(), 11u);
    ASSERT_LE (events.size(), 12u);
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_NEAR (events[i].start, 0.3 + 0.5 * (double) i, 0.03) << i; // each burst begins 300 ms in
        EXPECT_LT (events[i].start, events[i].end) << i;
        EXPECT_LE (events[i].end, 6.0 + 1e-6) << i;
        EXPECT_LE (events[i].deepestDb, -1.0) << i;
        EXPECT_GE (events[i].deepestDb, -60.0) << i;
        if (i > 0)
        {
            EXPECT_NEAR (events[i].start - events[i - 1].start, 0.5, 0.03) << i;
            EXPECT_GT (events[i].start, events[i - 1].end) << i; // apart, not merged
        }
    }
}

class RenderEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        demo = temp.get().getChildFile ("demo.wav");
        ASSERT_EQ (runTool (HUSHWELL_DEMO_SIGNAL_PATH, { demo.getFullPathName() }).exitCode, 0);
    }

    juce::File file (const char* name) const { return temp.get().getChildFile (name); }

    tamo::test::TempFolder temp;
    juce::File demo;
};

TEST_F (RenderEvents, ListTheDemoBurstsInEveryFormat)
{
    for (const char* name : { "events.csv", "events.jsonl", "events.json", "events.TXT" })
    {
        SCOPED_TRACE (name);
        const auto events = file (name);
        const auto result = render (
            { "-q", "--events", events.getFullPathName(), demo.getFullPathName(), file ("out.wav").getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto found = readEvents (events);
        expectDemoBursts (found);
        if (! events.getFileExtension().equalsIgnoreCase (".txt"))
        {
            for (const auto& event : found)
                EXPECT_EQ (event.input, demo.getFullPathName());
        }
    }
}

TEST_F (RenderEvents, OneFileListsEveryInputOfABatch)
{
    ASSERT_TRUE (demo.copyFileTo (file ("b,c.wav"))); // a comma: quoted in the CSV
    const auto events = file ("all.csv");
    const auto result = render ({ "-q", "-j", "2", "--events=" + events.getFullPathName(), demo.getFullPathName(),
                                  file ("b,c.wav").getFullPathName(), "--output-dir", file ("out").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    std::vector<Event> first, second;
    for (const auto& event : readEvents (events))
        (event.input == demo.getFullPathName() ? first : second).push_back (event);
    expectDemoBursts (first);
    expectDemoBursts (second);
    ASSERT_FALSE (second.empty());
    EXPECT_EQ (second.front().input, file ("b,c.wav").getFullPathName());
    EXPECT_EQ (first.size(), second.size());
}

TEST_F (RenderEvents, WrongNamesAreUsageErrorsBeforeAnythingIsWritten)
{
    ASSERT_TRUE (demo.copyFileTo (file ("b.wav")));
    const struct
    {
        juce::StringArray arguments;
        const char* message;
    } cases[] = {
        { { "--events", file ("events.mp3").getFullPathName(), demo.getFullPathName(),
            file ("out/x.wav").getFullPathName() },
          "--events writes .csv, .jsonl, .json or .txt" },
        { { "--events", file ("events").getFullPathName(), demo.getFullPathName(),
            file ("out/x.wav").getFullPathName() },
          "--events writes .csv, .jsonl, .json or .txt" },
        { { "--events", file ("labels.txt").getFullPathName(), demo.getFullPathName(), file ("b.wav").getFullPathName(),
            "--output-dir", file ("out").getFullPathName() },
          "Audacity's labels are for one file" },
        { { "--events", demo.getFullPathName(), demo.getFullPathName(), file ("out/x.wav").getFullPathName() },
          "--events writes" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto before = demo.loadFileAsString();
        EXPECT_TRUE (tamo::test::refusedWithOneLine (render (c.arguments), 2, c.message));
        EXPECT_FALSE (file ("out").exists());
        EXPECT_FALSE (file ("events.mp3").exists() || file ("events").exists() || file ("labels.txt").exists());
        EXPECT_EQ (demo.loadFileAsString(), before);
    }
}
} // namespace

namespace
{
/** The cue points (WAV, RF64) or markers (AIFF) of a file whose chunks fill it as the format says. */
std::vector<tamo::test::Cue> readCues (const juce::File& file)
{
    tamo::test::Chunks chunks;
    EXPECT_TRUE (tamo::test::readChunks (file, chunks)) << file.getFullPathName();
    return file.hasFileExtension ("aiff") ? tamo::test::aiffMarkers (chunks) : tamo::test::waveCues (chunks);
}

TEST_F (RenderEvents, MarkedOutputsReadBackWithACuePerEvent)
{
    const auto listed = file ("events.csv");
    for (const char* name : { "marked.wav", "marked.rf64", "marked.aiff" })
    {
        SCOPED_TRACE (name);
        const auto output = file (name);
        const auto result = render ({ "-q", "--mark-events", "--events", listed.getFullPathName(),
                                      demo.getFullPathName(), output.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto events = readEvents (listed);
        const auto cues = readCues (output);
        ASSERT_EQ (cues.size(), events.size());
        for (size_t i = 0; i < cues.size(); ++i)
        {
            EXPECT_NEAR (cues[i].frame / 48000.0, events[i].start, 1.0 / 48000.0) << i;
            EXPECT_EQ (cues[i].name, "ess " + juce::String (events[i].deepestDb, 1) + " dB") << i;
        }
        expectDemoBursts (events);
    }
}

TEST_F (RenderEvents, MarkingKeepsTheInputsCuePoints)
{
    // The marked render as input: its cue points stay, the new ones get ids of their own.
    ASSERT_EQ (render ({ "-q", "--mark-events", demo.getFullPathName(), file ("once.wav").getFullPathName() }).exitCode,
               0);
    const auto result =
        render ({ "--mark-events", file ("once.wav").getFullPathName(), file ("twice.wav").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_FALSE (result.output.contains ("metadata")) << result.output; // nothing dropped or renamed
    const auto once = readCues (file ("once.wav"));
    const auto twice = readCues (file ("twice.wav"));
    ASSERT_EQ (twice.size(), 2 * once.size());
    std::set<std::uint32_t> ids;
    for (const auto& cue : twice)
        ids.insert (cue.id);
    EXPECT_EQ (ids.size(), twice.size());
    for (size_t i = 0; i < once.size(); ++i)
        EXPECT_EQ (twice[i].name, once[i].name);
}

/** The dips of a history of (time, dB) points: runs of points deeper than the events' threshold,
    each from its first point to its last. */
std::vector<Event> dipsBelowThreshold (const std::vector<std::pair<double, float>>& points)
{
    std::vector<Event> dips;
    bool open = false;
    for (const auto& [time, db] : points)
    {
        if (db < -1.0f && ! open)
            dips.push_back ({ {}, time, time, db });
        if (db < -1.0f)
        {
            dips.back().end = time;
            dips.back().deepestDb = std::min (dips.back().deepestDb, (double) db);
        }
        open = db < -1.0f;
    }
    return dips;
}

// The events are the dips the plug-in's gain-reduction history shows. The demo goes through the
// processor in 512-sample blocks as a host plays it, with the editor's history view beside it
// ticking every 33 ms of audio; both read the processor's own gain reduction. Each event is one
// dip of the history below 1 dB: as many dips as events, as deep (to the events file's 0.1 dB); a
// dip's first point comes at most a tick and a block after its event starts (the view takes the
// deepest value of its tick when the tick comes), its last point no earlier than the event's end
// (or the last tick, when the audio ends first) and no later than the view's own fall of 40 dB/s
// (a meter's release, from the event's depth to 1 dB) and a tick and a block after it.
TEST_F (RenderEvents, EventsAreTheDipsThePluginsHistoryShows)
{
    const auto listed = file ("events.csv");
    ASSERT_EQ (render ({ "-q", "--events", listed.getFullPathName(), demo.getFullPathName(),
                         file ("out.wav").getFullPathName() })
                   .exitCode,
               0);
    const auto events = readEvents (listed);
    expectDemoBursts (events);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (demo), true));
    ASSERT_NE (reader, nullptr);
    const double rate = reader->sampleRate;
    const int channels = (int) reader->numChannels;
    constexpr int blockSize = 512;

    tamo::test::ScopedAppData appData (temp.get().getChildFile ("appdata"));
    tamo::plugins::hushwell::Processor processor;
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.prepareToPlay (rate, blockSize);

    auto skin = tamo::gui::zirivirez::loadData (tamo::plugins::hushwell::skinResources()).layout;
    ASSERT_NE (skin.findWindow ("gr"), nullptr);
    tamo::gui::zirivirez::GainReductionView view (skin, *skin.findWindow ("gr"), processor.gainReductionDb);
    view.stopOwnClock(); // ticked below on the audio's clock
    const double tickSeconds = tamo::gui::zirivirez::GainReductionView::intervalMs / 1000.0;
    const double clockStartMs = view.getLastTickMs();

    std::vector<std::pair<double, float>> shown; // the history's newest point after each tick
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    double nextTick = tickSeconds;
    for (juce::int64 position = 0; position < reader->lengthInSamples;)
    {
        const auto n = (int) std::min ((juce::int64) blockSize, reader->lengthInSamples - position);
        block.setSize (channels, n, false, false, true);
        ASSERT_TRUE (reader->read (&block, 0, n, position, true, true));
        processor.processBlock (block, midi);
        position += n;
        for (; nextTick <= (double) position / rate; nextTick += tickSeconds)
        {
            view.tick (clockStartMs + nextTick * 1000.0);
            const auto& history = view.getHistory();
            const auto newest = (view.getWriteIndex() + (int) history.size() - 1) % (int) history.size();
            shown.emplace_back (nextTick, history[(size_t) newest]);
        }
    }

    const auto stretches = dipsBelowThreshold (shown);
    ASSERT_EQ (stretches.size(), events.size());
    const double blockSeconds = blockSize / rate;
    double latestEnd = 0.0;
    for (size_t i = 0; i < events.size(); ++i)
    {
        SCOPED_TRACE ("event " + std::to_string (i));
        EXPECT_GE (stretches[i].start, events[i].start);
        EXPECT_LE (stretches[i].start, events[i].start + tickSeconds + blockSeconds);
        const double fall = (-events[i].deepestDb - 1.0) / 40.0;
        EXPECT_GE (stretches[i].end, std::min (events[i].end, shown.back().first)); // the audio may end first
        EXPECT_LE (stretches[i].end, events[i].end + fall + tickSeconds + blockSeconds);
        EXPECT_NEAR (stretches[i].deepestDb, events[i].deepestDb, 0.051);
        latestEnd = std::max (latestEnd, stretches[i].end - events[i].end);
    }
    std::cout << events.size() << " events, " << stretches.size() << " dips in the history, ending at most "
              << juce::String (latestEnd, 3) << " s after their events" << std::endl;
}

TEST_F (RenderEvents, MarkingAFlacOutputIsAUsageError)
{
    EXPECT_TRUE (tamo::test::refusedWithOneLine (
        render ({ "--mark-events", demo.getFullPathName(), file ("out.flac").getFullPathName() }), 2,
        "FLAC holds no cue points"));
    EXPECT_FALSE (file ("out.flac").exists());
}
} // namespace
