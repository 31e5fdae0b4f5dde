// Listing and loading user presets with a large folder: 10 000 preset files of the usual size.
#include "plugins/Hushwell/Processor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
constexpr int presetCount = 10000;

struct PresetFolder
{
    PresetFolder()
    {
        ::setenv ("APPDATA", base.getFullPathName().toRawUTF8(), 1);
        // Made only after APPDATA is set, so that whatever reads the variable from here on gets
        // the temporary folder.
        processor = std::make_unique<tamo::plugins::hushwell::Processor>();
        auto& presets = processor->presetManager;
        // One preset is saved through the manager and its text copied to the other files, so they
        // have the real format without 10 000 full saves.
        presets.saveUserPreset ("Template");
        const auto text = presets.getPresetFolder().getChildFile ("Template.tamopreset").loadFileAsString();
        for (int i = 0; i < presetCount; ++i)
            presets.getPresetFolder().getChildFile ("Vox " + juce::String (i) + ".tamopreset").replaceWithText (text);
    }

    ~PresetFolder()
    {
        // The processor goes first, so that its destructor still finds the folder in place.
        processor.reset();
        base.deleteRecursively();
    }

    juce::File base = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("hushwell-bench-presets", "", false);
    std::unique_ptr<tamo::plugins::hushwell::Processor> processor;
};

PresetFolder& folder()
{
    // The first caller pays for writing the files, ahead of its timed loop; the other benchmark
    // reuses them.
    static PresetFolder instance;
    return instance;
}

void listTenThousandPresets (benchmark::State& state)
{
    auto& presets = folder().processor->presetManager;
    for (auto _ : state)
    {
        const auto names = presets.getUserPresetNames();
        benchmark::DoNotOptimize (names.size());
        // The extra one is Template itself: 10 000 copies and the original make 10 001.
        if (names.size() != presetCount + 1)
            state.SkipWithError ("not every preset was listed");
    }
}
BENCHMARK (listTenThousandPresets)->Unit (benchmark::kMillisecond)->Iterations (3);

void loadOnePresetOfTenThousand (benchmark::State& state)
{
    auto& presets = folder().processor->presetManager;
    for (auto _ : state)
        benchmark::DoNotOptimize (presets.loadPreset ("Vox 5000"));
}
BENCHMARK (loadOnePresetOfTenThousand)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    // Has to be alive before the benchmarks run, because the first call of folder() creates the
    // processor.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
