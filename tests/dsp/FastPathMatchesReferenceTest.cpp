/*
 * Compares the fast de-esser path with a slower, exact reference over several signals, sample
 * rates, block patterns and settings. compare feeds both the same blocks with the same settings
 * and returns the largest output difference and the largest difference in deepest gain per host
 * block. The parameterised suite covers the RMS detector and gathers its worst results in two
 * globals, which are printed once the suite ends. A smaller test repeats the comparison with the
 * detector in peak mode.
 */
#include "dsp/DeEsserPath.h"
#include "reference/ReferenceDeEsser.h"
#include "signals/TestSignals.h"

#include <gtest/gtest.h>

namespace
{
using tamo::dsp::DeEsserPath;
using tamo::test::ReferenceDeEsser;
using Settings = ReferenceDeEsser::Settings;
using Kernel = DeEsserPath::Kernel;

struct SettingsCase
{
    const char* name;
    Settings first;
    Settings second; // applied from the middle of the signal on
};

// The fields are split frequency, threshold, range, listen and bypass. The first entry must keep
// the same settings in both halves, since its results are recorded as the steady case; the others
// change something midway and so set ramps running.
const SettingsCase settingsCases[] = {
    { "default", { 6000.0f, -30.0f, 12.0f, false, false }, { 6000.0f, -30.0f, 12.0f, false, false } },
    { "deep, then listen", { 2000.0f, -60.0f, 24.0f, false, false }, { 2000.0f, -60.0f, 24.0f, true, false } },
    { "light, then moved", { 12000.0f, -10.0f, 3.0f, true, false }, { 4000.0f, -40.0f, 18.0f, false, false } },
    { "no range, then bypass", { 7500.0f, -60.0f, 0.0f, false, false }, { 7500.0f, -60.0f, 0.0f, false, true } },
};

// The reference is exact (double precision throughout); the fast log2 and exp2 and the single-precision
// filters and followers keep the product within 1e-4 of it, including the 30 ms listen and bypass
// ramps (stepped in double precision as the reference's).
constexpr float outputTolerance = 1.0e-4f;
// Applies to the deepest gain of a host block, not to the gain at single samples.
constexpr float gainToleranceDb = 0.01f;

enum class Blocks
{
    single,
    small,
    varied
};

// The two settings types name their fields differently, so they are copied one by one. A setting
// added to the reference has to be added here too, or the path would run with its default.
DeEsserPath::Settings pathSettings (const Settings& s)
{
    DeEsserPath::Settings settings;
    settings.splitHz = s.freqHz;
    settings.thresholdDb = s.thresholdDb;
    settings.rangeDb = s.rangeDb;
    settings.listen = s.listen;
    settings.bypassed = s.bypass;
    return settings;
}

// Starts at zero and only grows, so the largest value over many comparisons can be kept in it.
struct Deviation
{
    float output = 0.0f;
    float gainDb = 0.0f;
};

/** Runs the path and the reference side by side over one signal, in host blocks cut into
    sub-blocks of at most 512 as the processor does; returns the largest output difference and the
    largest difference of the per-block deepest gain. */
Deviation compare (const juce::AudioBuffer<float>& input, double sampleRate, const SettingsCase& settings,
                   Blocks blocks, Kernel kernel, bool rmsDetector = true)
{
    constexpr int subBlockLimit = 512;
    const int channels = input.getNumChannels();
    const int total = input.getNumSamples();

    DeEsserPath path;
    path.useKernel (kernel);
    path.prepare (sampleRate, subBlockLimit, pathSettings (settings.first));
    // The path takes the detector mode through this field, set here after prepare, while the
    // reference takes it as an argument of prepare. Both must get the same mode or the comparison
    // means nothing.
    path.detector.rmsMode = rmsDetector ? 1 : 0;
    ReferenceDeEsser reference;
    reference.prepare (sampleRate, subBlockLimit, settings.first, rmsDetector);

    // Two separate copies, because both sides process in place.
    juce::AudioBuffer<float> fast (input), exact (input);
    Deviation deviation;
    // The fixed seed gives the same varied block sizes on every run, for each kernel and settings
    // case.
    juce::Random sizes (3);
    bool switched = false;

    for (int start = 0; start < total;)
    {
        // Varied host blocks run from 1 to 4096 samples and so often exceed the sub-block limit;
        // the other two patterns stay below it.
        int n = blocks == Blocks::single ? 1 : blocks == Blocks::small ? 64 : 1 + sizes.nextInt (4096);
        n = juce::jmin (n, total - start);

        // The change takes effect at the first host block that starts at or after the middle. With
        // 26460 samples in blocks of 64 the middle is 13230 and the change comes at 13248. Both
        // sides switch in the same block, so the exact sample does not affect the comparison.
        if (! switched && start >= total / 2)
            switched = true;
        const Settings& current = switched ? settings.second : settings.first;

        // Starting from 0 dB means that a block without reduction counts as 0, and only negative
        // gains lower the minimum.
        float fastMin = 0.0f, exactMin = 0.0f;
        // A host block of 1300 samples becomes pieces of 512, 512 and 276.
        for (int sub = 0; sub < n; sub += subBlockLimit)
        {
            const int length = juce::jmin (subBlockLimit, n - sub);
            juce::AudioBuffer<float> fastBlock (fast.getArrayOfWritePointers(), channels, start + sub, length);
            // process returns the deepest gain of its sub-block in dB; the minimum over the pieces
            // is the value for the host block.
            fastMin = juce::jmin (fastMin, path.process (fastBlock, pathSettings (current)));
            juce::AudioBuffer<float> exactBlock (exact.getArrayOfWritePointers(), channels, start + sub, length);
            exactMin = juce::jmin (exactMin, reference.process (exactBlock, current));
        }
        // The minima are compared per host block, so a deviation in one block is not hidden by a
        // deeper gain in another.
        deviation.gainDb = juce::jmax (deviation.gainDb, std::abs (fastMin - exactMin));
        start += n;
    }

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < total; ++i)
            deviation.output = juce::jmax (deviation.output, std::abs (fast.getSample (c, i) - exact.getSample (c, i)));
    return deviation;
}

enum class Signal
{
    silence,
    sweep,
    noiseBursts,
    clipping,
    monoNoiseBursts
};

juce::AudioBuffer<float> makeSignal (Signal signal, double sampleRate)
{
    namespace s = tamo::test::signals;
    // At 0.6 seconds the settings change after about 0.3, which leaves the 30 ms ramps ample time
    // to finish within the second half.
    const int samples = (int) (0.6 * sampleRate);
    switch (signal)
    {
        case Signal::silence: return s::silence (2, samples);
        case Signal::sweep: return s::sineSweep (2, samples, sampleRate);
        case Signal::noiseBursts: return s::noiseBursts (2, samples, sampleRate);
        case Signal::clipping: return s::fullScaleClipping (2, samples, sampleRate);
        case Signal::monoNoiseBursts: return s::noiseBursts (1, samples, sampleRate);
    }
    // Reached only if the value matches none of the enumerators; the switch has no default, so
    // compilers can warn when a new one is not handled.
    return {};
}

/** The largest differences over every case, for the record: without and with a ramp running. */
Deviation largestSteady, largestWithRamps;

class FastPathMatchesReference : public ::testing::TestWithParam<std::tuple<Kernel, double, Signal>>
{
public:
    // Runs once, after the last test of the suite, when the globals hold the worst results from
    // the parameter combinations that ran.
    static void TearDownTestSuite()
    {
        std::printf ("largest difference from the reference: output %.3g, gain %.3g dB; with settings, listen or "
                     "bypass moving: output %.3g, gain %.3g dB\n",
                     (double) largestSteady.output, (double) largestSteady.gainDb, (double) largestWithRamps.output,
                     (double) largestWithRamps.gainDb);
    }
};

TEST_P (FastPathMatchesReference, OutputWithin1e4AndGainWithinHundredthDb)
{
    const auto [kernel, sampleRate, signal] = GetParam();
    if (! DeEsserPath::canRun (kernel))
        GTEST_SKIP() << "this processor cannot run the kernel";
    const auto input = makeSignal (signal, sampleRate);

    // Each parameter combination runs twelve comparisons: four settings cases by three block
    // patterns.
    for (const auto& settings : settingsCases)
        for (const auto blocks : { Blocks::single, Blocks::small, Blocks::varied })
        {
            SCOPED_TRACE (juce::String (settings.name) + ", blocks " + juce::String ((int) blocks));
            const auto deviation = compare (input, sampleRate, settings, blocks, kernel);
            EXPECT_LE (deviation.output, outputTolerance);
            EXPECT_LE (deviation.gainDb, gainToleranceDb);
            // Tells the steady case by its address, so the loop has to take the cases by
            // reference; a copy would never match, and steady results would be filed with the
            // ramps.
            auto& largest = &settings == &settingsCases[0] ? largestSteady : largestWithRamps;
            largest.output = juce::jmax (largest.output, deviation.output);
            largest.gainDb = juce::jmax (largest.gainDb, deviation.gainDb);
        }
}

// Uses one signal, one rate and one block pattern, as the detector mode is what differs from the
// suite above. These results are checked against the same tolerances but left out of the printed
// record.
TEST (FastPathMatchesReferenceInPeakMode, OutputWithin1e4AndGainWithinHundredthDb)
{
    const auto input = makeSignal (Signal::noiseBursts, 48000.0);
    for (const auto kernel : { Kernel::sse2, Kernel::avx2 })
        for (const auto& settings : settingsCases)
        {
            SCOPED_TRACE (settings.name);
            const auto deviation = compare (input, 48000.0, settings, Blocks::small, kernel, false);
            EXPECT_LE (deviation.output, outputTolerance);
            EXPECT_LE (deviation.gainDb, gainToleranceDb);
        }
}

// Two kernels, four rates and five signals make 40 tests. The ramps and filters depend on the
// sample rate, so the range from 44.1 to 192 kHz matters as much as the signals.
INSTANTIATE_TEST_SUITE_P (RatesAndSignals, FastPathMatchesReference,
                          ::testing::Combine (::testing::Values (Kernel::sse2, Kernel::avx2),
                                              ::testing::Values (44100.0, 48000.0, 96000.0, 192000.0),
                                              ::testing::Values (Signal::silence, Signal::sweep, Signal::noiseBursts,
                                                                 Signal::clipping, Signal::monoNoiseBursts)));
} // namespace
