/*
 * Checks that a freshly prepared processor has its bypass and listen ramps at rest where the
 * parameters put them, and that later changes fade. One parameterised test runs for the four
 * on/off combinations: it inspects the ramps, processes a block, flips both parameters and follows
 * the fades for three more blocks.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using tamo::plugins::hushwell::Processor;
using tamo::test::makePreparedProcessor;
using tamo::test::setPlain;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int rampSamples = 1440; // 30 ms

/** A 7 kHz tone loud enough to be reduced, the same on both channels. */
juce::AudioBuffer<float> tone (int samples)
{
    // The phase starts at zero on each call, so consecutive blocks do not join smoothly. That is
    // harmless here, as only ramps are judged after the first block.
    return tamo::test::signals::make (
        2, samples,
        [] (int, int i)
        { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 7000.0 * i / sampleRate); });
}

struct StartCase
{
    bool bypass, listen;
};

class StartState : public ::testing::TestWithParam<StartCase>
{
};
} // namespace

// A project reopened with bypass or listen already on starts in that state: no fade at the start.
TEST_P (StartState, PrepareStartsBothRampsWhereTheParametersStand)
{
    const auto [bypass, listen] = GetParam();
    auto processor = makePreparedProcessor (sampleRate, blockSize, 2,
                                            [&] (Processor& p)
                                            {
                                                setPlain (p, "bypass", bypass ? 1.0f : 0.0f);
                                                setPlain (p, "listen", listen ? 1.0f : 0.0f);
                                            });
    EXPECT_FALSE (processor->bypassFader.mix.isSmoothing());
    // mix is the weight of the processed signal: 0 when bypassed, 1 when active.
    EXPECT_EQ (processor->bypassFader.mix.getCurrentValue(), bypass ? 0.0f : 1.0f);
    EXPECT_FALSE (processor->listenRamp.isSmoothing());
    EXPECT_EQ (processor->listenRamp.getCurrentValue(), listen ? 1.0f : 0.0f);

    const auto input = tone (blockSize);
    auto output = input;
    juce::MidiBuffer midi;
    processor->processBlock (output, midi);
    if (bypass)
    {
        // Exact from sample 0: a fade into bypass would let processed sound into the first
        // samples.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (output.getSample (c, i), input.getSample (c, i)) << c << " " << i;
    }
    EXPECT_FALSE (processor->bypassFader.mix.isSmoothing());
    EXPECT_FALSE (processor->listenRamp.isSmoothing());

    // Later changes fade over 30 ms as before.
    setPlain (*processor, "bypass", bypass ? 0.0f : 1.0f);
    setPlain (*processor, "listen", listen ? 0.0f : 1.0f);
    auto next = tone (blockSize);
    processor->processBlock (next, midi);
    EXPECT_TRUE (processor->bypassFader.mix.isSmoothing());
    EXPECT_TRUE (processor->listenRamp.isSmoothing());
    // One block covers 512 of 1440 steps, so mix stands at 0.356 on the way out of bypass and
    // 0.644 on the way in.
    EXPECT_NEAR (processor->bypassFader.mix.getCurrentValue(),
                 bypass ? 512.0f / rampSamples : 1.0f - 512.0f / rampSamples, 1.0e-4f);
    // Two more blocks make 1536 samples, past the 1440 of the ramp, so both ramps end inside the
    // third.
    for (int block = 0; block < 2; ++block)
    {
        auto more = tone (blockSize);
        processor->processBlock (more, midi);
    }
    EXPECT_FALSE (processor->bypassFader.mix.isSmoothing());
    EXPECT_EQ (processor->bypassFader.mix.getCurrentValue(), bypass ? 1.0f : 0.0f);
    EXPECT_EQ (processor->listenRamp.getCurrentValue(), listen ? 0.0f : 1.0f);
}

INSTANTIATE_TEST_SUITE_P (BypassAndListen, StartState,
                          ::testing::Values (StartCase{ false, false }, StartCase{ true, false },
                                             StartCase{ false, true }, StartCase{ true, true }),
                          [] (const auto& testInfo)
                          {
                              // Test names may hold only letters, digits and underscores, so the
                              // flags are joined as in BypassOnListenOff.
                              return std::string (testInfo.param.bypass ? "BypassOn" : "BypassOff")
                                     + (testInfo.param.listen ? "ListenOn" : "ListenOff");
                          });
