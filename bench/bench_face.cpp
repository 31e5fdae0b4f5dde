// The photographed editor: opening it (picture decode and first resample included), painting
// it whole, and what it costs the message thread while audio flows.

#include "EditorBenchSession.h"
#include "plugins/Hushwell/Editor.h"
#include "plugins/Hushwell/Processor.h"
#include "signals/LiveFeed.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>

using tamo::plugins::hushwell::Editor;
using tamo::plugins::hushwell::Processor;

namespace
{
tamo::bench::EditorBenchSession& session() { return tamo::bench::EditorBenchSession::shared(); }

using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start) { return std::chrono::duration<double> (Clock::now() - start).count(); }

/** Processor time: on a machine shared with other work the wall clock also counts waiting. */
double cpuSecondsSince (std::clock_t start) { return (double) (std::clock() - start) / CLOCKS_PER_SEC; }

juce::Image paintWindow (Editor& editor)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), false);
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
    return image;
}

/** Construction to the first painted frame, with the decoded plates dropped from JUCE's image
    cache before each run so the JPEG decode is counted. */
void openToFirstFrame (benchmark::State& state)
{
    auto& processor = *session().processor;
    const float scale = (float) state.range (0) / 100.0f;
    double cpuSeconds = 0.0;
    for (auto _ : state)
    {
        juce::ImageCache::releaseUnusedImages();
        const auto cpuStart = std::clock();
        const auto start = Clock::now();
        auto editor = std::make_unique<Editor> (processor);
        editor->setSize (juce::roundToInt (560.0f * scale), juce::roundToInt (480.0f * scale));
        benchmark::DoNotOptimize (paintWindow (*editor));
        state.SetIterationTime (secondsSince (start));
        cpuSeconds += cpuSecondsSince (cpuStart);
        editor.reset();
    }
    state.counters["cpu_ms"] = 1000.0 * cpuSeconds / (double) state.iterations();
}
BENCHMARK (openToFirstFrame)->Arg (100)->Arg (200)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (8);

/** A full-window repaint once the plate's picture is cached at the window size. */
void fullWindowPaint (benchmark::State& state)
{
    auto& processor = *session().processor;
    const float scale = (float) state.range (0) / 100.0f;
    Editor editor (processor);
    editor.setSize (juce::roundToInt (560.0f * scale), juce::roundToInt (480.0f * scale));
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), false);
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
    }
    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (fullWindowPaint)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);

/** One second of the message thread's editor work with the demo signal flowing: 30 steps of the
    windows' and the state poll's timers, each followed by painting what they asked to repaint
    (the window, drawn through the editor as the host's repaint would). The audio itself is not
    counted. Reported as the share of one core. */
void messageThreadPerSecond (benchmark::State& state)
{
    auto& processor = *session().processor;
    tamo::test::signals::LiveFeed feed (processor);
    Editor editor (processor);
    editor.setSize (juce::roundToInt (560.0f * (float) state.range (0) / 100.0f),
                    juce::roundToInt (480.0f * (float) state.range (0) / 100.0f));
    auto image = paintWindow (editor);
    feed.play (nullptr, 1.0);

    double uiSeconds = 0.0, uiCpuSeconds = 0.0;
    for (auto _ : state)
    {
        double seconds = 0.0;
        for (int i = 0; i < 30; ++i)
        {
            feed.play (nullptr, 0.033);
            const auto cpuStart = std::clock();
            const auto start = Clock::now();
            feed.step (&editor);
            juce::Graphics g (image);
            for (auto& window : editor.front.getWindows())
            {
                const auto area = editor.getLocalArea (window.get(), window->getLocalBounds());
                juce::Graphics::ScopedSaveState save (g);
                g.reduceClipRegion (area);
                editor.paintEntireComponent (g, true);
            }
            seconds += secondsSince (start);
            uiCpuSeconds += cpuSecondsSince (cpuStart);
        }
        state.SetIterationTime (seconds);
        uiSeconds += seconds;
    }
    state.counters["core_percent"] = 100.0 * uiSeconds / (double) state.iterations();
    state.counters["cpu_core_percent"] = 100.0 * uiCpuSeconds / (double) state.iterations();
}
BENCHMARK (messageThreadPerSecond)->Arg (100)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);
} // namespace

BENCHMARK_MAIN();
