/*
 * Runs the same generated signal through the real processor and the double-precision reference,
 * and fails when they drift apart beyond fixed tolerances. The work is done in compare(), which
 * prepares both sides with one group of settings, walks the signal in host blocks, switches both
 * to a second group about halfway and returns the largest differences in output and in gain. Both
 * sides keep filter, follower and ramp state from block to block, so they must get the same
 * samples and the same settings change at the same position. The parameterised suite crosses
 * sample rates with signals, and a separate test covers the detector's peak mode.
 */
#include "ProcessorHarness.h"
#include "ReferenceDeEsser.h"

#include <gtest/gtest.h>

namespace
{
using tamo::test::ReferenceDeEsser;
using Settings = ReferenceDeEsser::Settings;

struct SettingsCase
{
    const char* name;
    Settings first;
    Settings second; // applied from the middle of the signal on
};

// The first case keeps its settings throughout and so shows steady behaviour. The last has a range
// of 0 dB, which holds the gain at 0 dB whatever the level, so what it compares is the band split
// and the fade into bypass.
const SettingsCase settingsCases[] = {
    { "default", { 6000.0f, -30.0f, 12.0f, false, false }, { 6000.0f, -30.0f, 12.0f, false, false } },
    { "deep, then listen", { 2000.0f, -60.0f, 24.0f, false, false }, { 2000.0f, -60.0f, 24.0f, true, false } },
    { "light, then moved", { 12000.0f, -10.0f, 3.0f, true, false }, { 4000.0f, -40.0f, 18.0f, false, false } },
    { "no range, then bypass", { 7500.0f, -60.0f, 0.0f, false, false }, { 7500.0f, -60.0f, 0.0f, false, true } },
};

// The reference is exact (double precision throughout). Besides the fast log2/exp2, the product's
// 30 ms listen and bypass ramps step in single precision and drift from the exact line by up to
// 4e-5 at 96 kHz and 5e-5 at 192 kHz; crossfading a clipped square (peak 1.5) with its all-pass
// version, up to 3 apart, that is 1.6e-4 at most.
constexpr float outputTolerance = 2.0e-4f;
// A hundredth of a decibel is a gain factor of about 1.00115.
constexpr float gainToleranceDb = 0.01f;

enum class Blocks
{
    single,
    small,
    varied
};

void applyToProcessor (juce::AudioProcessor& processor, const Settings& s)
{
    tamo::test::setPlain (processor, "freq", s.freqHz);
    tamo::test::setPlain (processor, "threshold", s.thresholdDb);
    tamo::test::setPlain (processor, "range", s.rangeDb);
    tamo::test::setPlain (processor, "listen", s.listen ? 1.0f : 0.0f);
    tamo::test::setPlain (processor, "bypass", s.bypass ? 1.0f : 0.0f);
}

struct Deviation
{
    float output = 0.0f;
    float gainDb = 0.0f;
};

/** Runs the real processor and the reference side by side over one signal; returns the largest
    output difference and the largest difference of the per-block deepest gain. */
Deviation compare (const juce::AudioBuffer<float>& input, double sampleRate, const SettingsCase& settings,
                   Blocks blocks, bool rmsDetector = true)
{
    // Both sides are prepared for this size, yet the varied pattern sends blocks of up to 4096, so
    // the processor also has to cope with more samples than were announced.
    constexpr int announcedBlock = 512;
    const int channels = input.getNumChannels();
    const int total = input.getNumSamples();

    auto processor = tamo::test::makePreparedProcessor (sampleRate, announcedBlock, channels,
                                                        [&] (auto& p) { applyToProcessor (p, settings.first); });

    // applyToProcessor does not set the detector mode, so it is written directly here. It must
    // agree with the flag given to reference.prepare, or the two sides would measure different
    // levels.
    processor->detector.rmsMode = rmsDetector ? 1 : 0;
    ReferenceDeEsser reference;
    reference.prepare (sampleRate, announcedBlock, settings.first, rmsDetector);

    // Each side overwrites its own copy in place; the input stays as it was for the next run.
    juce::AudioBuffer<float> fast (input), exact (input);
    juce::MidiBuffer midi;
    Deviation deviation;
    // The fixed seed repeats the same block sizes in each run, so a failure can be reproduced.
    juce::Random sizes (3);
    bool switched = false;

    for (int start = 0; start < total;)
    {
        int n = blocks == Blocks::single ? 1 : blocks == Blocks::small ? 64 : 1 + sizes.nextInt (4096);
        n = juce::jmin (n, total - start);

        // The switch waits for the first block that starts at or after the middle. At 44.1 kHz the
        // middle is sample 13230, so with blocks of 64 it happens at 13248, for both sides alike.
        if (! switched && start >= total / 2)
        {
            applyToProcessor (*processor, settings.second);
            switched = true;
        }
        const Settings& current = switched ? settings.second : settings.first;

        // This buffer refers to the samples of fast without copying them, so the processed block
        // lands in the right place.
        juce::AudioBuffer<float> hostBlock (fast.getArrayOfWritePointers(), channels, start, n);
        processor->processBlock (hostBlock, midi);
        // Taking the value also sets it back to 0 dB, so one block's minimum cannot leak into the
        // next comparison.
        const float fastMin = processor->gainReductionDb[0].exchange (0.0f);

        float exactMin = 0.0f;
        // The reference can hold no more than announcedBlock dry samples, so a longer host block
        // goes in as pieces: 1300 samples become 512, 512 and 276. The minimum over the pieces
        // then stands against the processor's single value for the block.
        for (int sub = 0; sub < n; sub += announcedBlock)
        {
            juce::AudioBuffer<float> subBlock (exact.getArrayOfWritePointers(), channels, start + sub,
                                               juce::jmin (announcedBlock, n - sub));
            exactMin = juce::jmin (exactMin, reference.process (subBlock, current));
        }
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
    // With 0.6 s, each half lasts 0.3 s: two full periods of the noise bursts, and ten times the
    // 30 ms ramps.
    const int samples = (int) (0.6 * sampleRate);
    switch (signal)
    {
        case Signal::silence: return s::silence (2, samples);
        case Signal::sweep: return s::sineSweep (2, samples, sampleRate);
        case Signal::noiseBursts: return s::noiseBursts (2, samples, sampleRate);
        case Signal::clipping: return s::fullScaleClipping (2, samples, sampleRate);
        case Signal::monoNoiseBursts: return s::noiseBursts (1, samples, sampleRate);
    }
    return {};
}

class FastPathMatchesReference : public ::testing::TestWithParam<std::tuple<double, Signal>>
{
};

TEST_P (FastPathMatchesReference, OutputWithin2e4AndGainWithinHundredthDb)
{
    const auto [sampleRate, signal] = GetParam();
    const auto input = makeSignal (signal, sampleRate);

    for (const auto& settings : settingsCases)
        for (const auto blocks : { Blocks::single, Blocks::small, Blocks::varied })
        {
            // The block pattern appears in the trace as its number: 0 single, 1 small, 2 varied.
            SCOPED_TRACE (juce::String (settings.name) + ", blocks " + juce::String ((int) blocks));
            const auto deviation = compare (input, sampleRate, settings, blocks);
            EXPECT_LE (deviation.output, outputTolerance);
            EXPECT_LE (deviation.gainDb, gainToleranceDb);
        }
}

// The suite above always uses the RMS detector; this test takes the other branch, where the level
// follows the larger magnitude of the two channels.
TEST (FastPathMatchesReferenceInPeakMode, OutputWithin2e4AndGainWithinHundredthDb)
{
    const auto input = makeSignal (Signal::noiseBursts, 48000.0);
    for (const auto& settings : settingsCases)
    {
        SCOPED_TRACE (settings.name);
        const auto deviation = compare (input, 48000.0, settings, Blocks::small, false);
        EXPECT_LE (deviation.output, outputTolerance);
        EXPECT_LE (deviation.gainDb, gainToleranceDb);
    }
}

// Four rates by five signals give 20 instances, each running 12 comparisons.
INSTANTIATE_TEST_SUITE_P (RatesAndSignals, FastPathMatchesReference,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0, 96000.0, 192000.0),
                                              ::testing::Values (Signal::silence, Signal::sweep, Signal::noiseBursts,
                                                                 Signal::clipping, Signal::monoNoiseBursts)));
} // namespace
