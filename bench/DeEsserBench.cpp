// processBlock cost of the de-esser, in ns per stereo frame at 48 kHz.
#include "plugins/Hushwell/Processor.h"
#include "signals/SibilantSignal.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;

enum Material
{
    steadySibilance,
    speechLike,
    silence
};

juce::AudioBuffer<float> makeMaterial (int material)
{
    tamo::test::signals::SibilantSignal generator (sampleRate);
    if (material == steadySibilance)
        return generator.steadySibilance (2.0, 2);
    if (material == speechLike)
        return generator.speechLike (2.0, 2);
    juce::AudioBuffer<float> quiet (2, (int) (2.0 * sampleRate));
    // The buffer's constructor leaves its samples undefined, so silence has to be written
    // explicitly.
    quiet.clear();
    return quiet;
}

void processBlockPerFrame (benchmark::State& state)
{
    const int material = (int) state.range (0);
    const int blockSize = (int) state.range (1);
    const auto source = makeMaterial (material);

    tamo::plugins::hushwell::Processor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        // Wraps before the copy would run past the end. In the 96000-frame silent source,
        // 512-frame blocks restart after 187 blocks (95744 frames), so the last 256 frames are not
        // used.
        if (position + blockSize > source.getNumSamples())
            position = 0;
        // The processor works on the buffer in place, so each iteration needs fresh input. This
        // copy sits inside the timed loop and counts towards the result.
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, source, c, position, blockSize);
        position += blockSize;
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    // kIsRate divides the frame count by the measured time and kInvert turns the quotient over,
    // which leaves seconds per frame: 1000 iterations of 64 frames in 6.4 ms give 1e-7, or 100 ns.
    state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel (material == steadySibilance ? "steady sibilance"
                    : material == speechLike    ? "speech-like"
                                                : "silence");
}
} // namespace

BENCHMARK (processBlockPerFrame)
    ->ArgNames ({ "signal", "block" })
    ->Args ({ steadySibilance, 64 })
    ->Args ({ steadySibilance, 512 })
    ->Args ({ speechLike, 64 })
    ->Args ({ speechLike, 512 })
    ->Args ({ silence, 512 });

BENCHMARK_MAIN();
