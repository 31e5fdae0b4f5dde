/*
 * Checks the de-esser path against itself: its output must not depend on how a signal is cut into
 * blocks, and its two kernels must agree closely. render drives a fresh path over a copy of the
 * input, changing settings at fixed samples, and largestDifference reduces two renders to one
 * number. Block sizes are compared within one kernel and must match exactly; comparing kernels
 * allows a small tolerance.
 */
#include "dsp/DeEsserPath.h"
#include "signals/SibilantSignal.h"
#include "signals/TestSignals.h"

#include <gtest/gtest.h>

namespace
{
using tamo::dsp::DeEsserPath;
using Kernel = DeEsserPath::Kernel;

constexpr double sampleRate = 48000.0;

/** The path over a whole signal in blocks of blockSize; the settings move a third and half of the
    way in, where a block is cut short so that every block size sees them at the same sample. */
juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int blockSize, Kernel kernel)
{
    DeEsserPath path;
    // The kernel is set before prepare, and the path is new for each render, so no filter or ramp
    // state carries over between renders.
    path.useKernel (kernel);
    DeEsserPath::Settings settings;
    settings.thresholdDb = -40.0f;
    path.prepare (sampleRate, 512, settings);

    auto output = input;
    const int total = output.getNumSamples();
    // The total closes the list as an end mark: start stays below it inside the loop, so the
    // search for the next move cannot run past the array.
    const int moves[] = { total / 3, total / 2, total };
    for (int start = 0, move = 0; start < total;)
    {
        while (start >= moves[move])
            ++move;
        if (move >= 1)
        {
            settings.splitHz = 4500.0f;
            settings.rangeDb = 18.0f;
            settings.listen = move >= 2;
        }
        // Cuts the block at the next move. With 48000 samples and blocks of 511, the block
        // starting at 15841 shrinks to 159 so that the next one starts at 16000, where the
        // settings change.
        const int n = juce::jmin (blockSize, moves[move] - start);
        // This buffer refers to the output's memory and owns none, so the path works in place on
        // the copy.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
        path.process (block, settings);
        start += n;
    }
    return output;
}

// Both buffers must have the same shape, as the loops take their limits from the first.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}

std::vector<std::pair<const char*, juce::AudioBuffer<float>>> signalsToRender()
{
    tamo::test::signals::SibilantSignal sibilant (sampleRate);
    return { { "speech-like", sibilant.speechLike (1.0, 2) },
             { "noise bursts, mono", tamo::test::signals::noiseBursts (1, 48000, sampleRate) },
             { "sweep", tamo::test::signals::sineSweep (2, 48000, sampleRate) } };
}

TEST (DeEsserPath, RendersAreBitIdenticalAcrossBlockSizes)
{
    for (const auto kernel : { Kernel::sse2, Kernel::avx2 })
    {
        if (! DeEsserPath::canRun (kernel))
            continue;
        for (const auto& [name, input] : signalsToRender())
        {
            const auto whole = render (input, 512, kernel);
            // Sizes just below, at and above powers of two, besides very small ones, make blocks
            // end at many different offsets, which shows up state lost or repeated at a boundary.
            for (const int blockSize : { 1, 3, 31, 32, 33, 64, 100, 511 })
            {
                SCOPED_TRACE (juce::String (name) + ", block " + juce::String (blockSize) + ", kernel "
                              + juce::String ((int) kernel));
                // Zero tolerance is meant: within one kernel the same arithmetic has to run for a
                // sample wherever its block begins.
                EXPECT_EQ (largestDifference (render (input, blockSize, kernel), whole), 0.0f);
            }
        }
    }
}

// The AVX2 kernel fuses multiplies and adds (one rounding where SSE2 has two): the two agree to
// float precision, not bit for bit.
TEST (DeEsserPath, TheTwoKernelsAgreeToFloatPrecision)
{
    if (! DeEsserPath::canRun (Kernel::avx2))
        GTEST_SKIP() << "this processor has no AVX2 with FMA";
    for (const auto& [name, input] : signalsToRender())
    {
        SCOPED_TRACE (name);
        const float difference =
            largestDifference (render (input, 512, Kernel::sse2), render (input, 512, Kernel::avx2));
        std::printf ("%s: largest difference between the kernels %.3g\n", name, (double) difference);
        EXPECT_LE (difference, 1.0e-5f);
    }
}

// Without a request the path picks the kernel itself; an explicit choice must then override it,
// which the other tests rely on.
TEST (DeEsserPath, PicksAvx2WhereTheProcessorHasIt)
{
    DeEsserPath path;
    EXPECT_EQ (path.kernelInUse(), DeEsserPath::canRun (Kernel::avx2) ? Kernel::avx2 : Kernel::sse2);
    path.useKernel (Kernel::sse2);
    EXPECT_EQ (path.kernelInUse(), Kernel::sse2);
}
} // namespace
