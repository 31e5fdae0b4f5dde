// Opening the editor is waited for by the user; a resize step runs at every mouse move of a
// drag on the corner.

#include "EditorBenchSession.h"
#include "plugins/Hushwell/PlainEditor.h"
#include "plugins/Hushwell/Processor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using tamo::plugins::hushwell::PlainEditor;
using tamo::plugins::hushwell::Processor;

namespace
{
tamo::bench::EditorBenchSession& session() { return tamo::bench::EditorBenchSession::shared(); }

void setScale (Processor& processor, float scale)
{
    processor.stateManager.editorScale = scale;
    session().folder.getChildFile ("Tamo Audio").getChildFile ("Hushwell").getChildFile ("ui-scale.txt").deleteFile();
}

/** The first editor of the process also parses the embedded typefaces (kept by the processor after). */
void openFirstEditor (benchmark::State& state)
{
    auto& processor = *session().processor;
    for (auto _ : state)
    {
        PlainEditor editor (processor);
        auto frame = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (frame.getPixelData());
    }
}

/** Construction to the first frame painted into an image of the window's size. */
void openEditor (benchmark::State& state)
{
    auto& processor = *session().processor;
    const float scale = static_cast<float> (state.range (0)) / 100.0f;
    std::unique_ptr<PlainEditor> editor;
    for (auto _ : state)
    {
        state.PauseTiming(); // closing the last one is not part of opening
        editor.reset();
        setScale (processor, scale);
        state.ResumeTiming();

        editor = std::make_unique<PlainEditor> (processor);
        auto frame = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (frame.getPixelData());
    }
    editor.reset();
}

/** One step of a corner drag: the window grows by one aspect-correct step. */
void resizeStep (benchmark::State& state)
{
    auto& processor = *session().processor;
    const float scale = static_cast<float> (state.range (0)) / 100.0f;
    setScale (processor, scale);
    PlainEditor editor (processor);
    const int width = editor.getWidth(), height = editor.getHeight();
    bool grown = false;
    for (auto _ : state)
    {
        grown = ! grown;
        editor.setSize (width + (grown ? 7 : 0), height + (grown ? 6 : 0));
        benchmark::DoNotOptimize (editor.content.getTransform());
    }
    editor.scaleSaveTimer.stopTimer();
}
} // namespace

BENCHMARK (openFirstEditor)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (openEditor)->Arg (100)->Arg (150)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (resizeStep)->Arg (75)->Arg (100)->Arg (150)->Arg (200)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
