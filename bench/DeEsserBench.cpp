// The de-esser's signal path (dsp::DeEsserPath, meters and bypass fade included), in ns per stereo
// frame at 48 kHz, for each kernel the processor can run, and the exact scalar reference
// (ReferenceDeEsser: double precision, one textbook step at a time) for comparison. Ends with a
// table of the figures and their ratio to the reference.
#include "dsp/DeEsserPath.h"
#include "reference/ReferenceDeEsser.h"
#include "signals/SibilantSignal.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace
{
using tamo::dsp::DeEsserPath;
constexpr double sampleRate = 48000.0;

// The values serve as benchmark arguments, as indices into materialNames and as the numbers in the
// run names that figure() looks up, so a new entry has to be added to the name array in the same
// position.
enum Material
{
    speechLike,
    silence
};

// Numbered from 0 in the order of runnerNames; the order of the columns in printTable() is written
// out separately.
enum Runner
{
    sse2,
    avx2,
    reference
};

const char* const runnerNames[] = { "SSE2", "AVX2+FMA", "reference" };
const char* const materialNames[] = { "signal", "silence" };

juce::AudioBuffer<float> makeMaterial (int material)
{
    if (material == speechLike)
        return tamo::test::signals::SibilantSignal (sampleRate).speechLike (2.0, 2);
    juce::AudioBuffer<float> quiet (2, (int) (2.0 * sampleRate));
    // A new AudioBuffer of this size holds uninitialised samples, so without the clear the input
    // would not be silence.
    quiet.clear();
    return quiet;
}

/** Feeds the material block by block, looping, to process (block). */
template <typename Process>
void runOver (benchmark::State& state, int material, int blockSize, Process&& process)
{
    const auto source = makeMaterial (material);
    juce::AudioBuffer<float> block (2, blockSize);
    int position = 0;
    const juce::ScopedNoDenormals noDenormals; // as the processor base runs the path
    for (auto _ : state)
    {
        // Restarts before a block would run past the end, so a tail shorter than one block is
        // never played. The 96000 frames of silence hold 187 blocks of 512 (95744 frames) and the
        // last 256 are skipped; blocks of 64 fit exactly 1500 times. The block must not be longer
        // than the source.
        if (position + blockSize > source.getNumSamples())
            position = 0;
        // Copying afresh keeps anything process writes into the block out of later rounds. The
        // copy is inside the timed loop, so it adds to the figure of each runner alike.
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, source, c, position, blockSize);
        position += blockSize;
        process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    // As an inverted rate this is elapsed seconds divided by frames: 1000 iterations of 512 frames
    // in 0.0512 s give 1e-7, which the reporter turns into 100 ns.
    state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void perFrame (benchmark::State& state)
{
    // The positions follow ArgNames and ArgsProduct in the registration below.
    const int runner = (int) state.range (0);
    const int material = (int) state.range (1);
    const int blockSize = (int) state.range (2);
    state.SetLabel (std::string (runnerNames[runner]) + ", " + materialNames[material]);

    if (runner == reference)
    {
        tamo::test::ReferenceDeEsser exact;
        const tamo::test::ReferenceDeEsser::Settings settings;
        exact.prepare (sampleRate, blockSize, settings);
        runOver (state, material, blockSize,
                 [&] (auto& block) { benchmark::DoNotOptimize (exact.process (block, settings)); });
        return;
    }

    const auto kernel = runner == avx2 ? DeEsserPath::Kernel::avx2 : DeEsserPath::Kernel::sse2;
    // Tested before the path is set up or run. A skipped run leaves no figure, so its table cells
    // print as nan.
    if (! DeEsserPath::canRun (kernel))
    {
        state.SkipWithError ("this processor cannot run the kernel");
        return;
    }
    DeEsserPath path;
    path.useKernel (kernel);
    const DeEsserPath::Settings settings;
    path.prepare (sampleRate, blockSize, settings);
    runOver (state, material, blockSize,
             [&] (auto& block) { benchmark::DoNotOptimize (path.process (block, settings)); });
}

/** Prints as usual and keeps each run's ns per frame (the median, when repeated) for the table. */
class TableReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            // With repetitions the mean, median and deviation share one run name, so without this
            // filter a later aggregate would overwrite the median. The single repetitions do pass,
            // but the median is reported after them and replaces their figure.
            if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median"))
                continue;
            const auto counter = run.counters.find ("ns_per_frame");
            if (counter != run.counters.end())
                figures[run.run_name.str()] = counter->second.value * 1.0e9; // seconds to ns
        }
    }

    void printTable() const
    {
        std::printf ("\nns per stereo frame, and the ratio to the exact scalar reference:\n");
        std::printf ("%-8s %6s %9s %9s %9s %11s %11s\n", "input", "block", "SSE2", "AVX2+FMA", "reference", "SSE2/ref",
                     "AVX2/ref");
        for (int material : { speechLike, silence })
            for (int blockSize : { 64, 512 })
            {
                // The order matches the column headings. The ratios divide by the reference: 5 ns
                // against 50 ns prints 0.100, and below 1 means faster than the reference.
                const double ns[] = { figure (sse2, material, blockSize), figure (avx2, material, blockSize),
                                      figure (reference, material, blockSize) };
                std::printf ("%-8s %6d %9.2f %9.2f %9.2f %11.3f %11.3f\n", materialNames[material], blockSize, ns[0],
                             ns[1], ns[2], ns[0] / ns[2], ns[1] / ns[2]);
            }
    }

private:
    double figure (int runner, int material, int blockSize) const
    {
        // Rebuilds the name the library gives a run, such as "perFrame/runner:1/input:0/block:512"
        // for AVX2 on the signal. Renaming the function or its arguments, or reordering them,
        // makes the lookup miss.
        const auto name = "perFrame/runner:" + std::to_string (runner) + "/input:" + std::to_string (material)
                          + "/block:" + std::to_string (blockSize);
        const auto found = figures.find (name);
        // NaN marks a run that was skipped or filtered out on the command line, and carries
        // through into its ratios.
        return found != figures.end() ? found->second : 0.0 / 0.0;
    }

    std::map<std::string, double> figures;
};
} // namespace

// Registers 3 x 2 x 2 = 12 runs. The block sizes are repeated in printTable(), which shows only
// those listed there.
BENCHMARK (perFrame)
    ->ArgNames ({ "runner", "input", "block" })
    ->ArgsProduct ({ { sse2, avx2, reference }, { speechLike, silence }, { 64, 512 } });

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    TableReporter reporter;
    // Fills the reporter's figures as the runs finish, so the table can only be printed
    // afterwards.
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printTable();
    benchmark::Shutdown();
    return 0;
}
