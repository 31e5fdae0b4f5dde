/*
 * Feeds synthetic signals through the de-esser's processBlock and checks the output samples, meter
 * readings, ramps and filter states it leaves behind. Most tests get a prepared processor from the
 * harness, hand it to run with a buffer that is overwritten in place, and compare the result with
 * a worked value or a second run. The hook that run calls before a block lets a test switch a
 * parameter or drain the meters between blocks. Meter slots keep their extreme value until a
 * reader exchanges them, so when a test reads them decides which blocks the reading covers. The
 * gain curve and one filter case are called directly, without a processor.
 */
#include "reference/ReferenceDeEsser.h"
#include "support/ProcessorHarness.h"

#include "dsp/FastMath.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>

namespace
{
using tamo::plugins::hushwell::Processor;
using tamo::test::makePreparedProcessor;
using tamo::test::setPlain;

/** Runs a whole buffer through processBlock in host blocks of blockSize. */
void run (Processor& processor, juce::AudioBuffer<float>& buffer, int blockSize,
          const std::function<void (int)>& beforeBlock = {})
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        // The hook gets the index of the first sample about to be processed. It sees what the
        // earlier blocks left behind, and a parameter it sets is in place before this block runs.
        if (beforeBlock)
            beforeBlock (start);
        // The last block is shorter when the length is no multiple of blockSize: 48000 samples in
        // blocks of 512 give 93 full blocks and one of 384. blockSize must be positive or the loop
        // never ends.
        const int n = juce::jmin (blockSize, buffer.getNumSamples() - start);
        // Built from the caller's channel pointers, this buffer refers to the same memory and
        // copies nothing. The caller's buffer therefore holds the output afterwards; a test that
        // still needs the input must copy it first.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        processor.processBlock (block, midi);
    }
}

// One table checks the scalar reference and the four-lane version, so the two cannot drift apart
// unnoticed. The 2 dB knee spans 1 dB either side of the threshold, where the curve is slope *
// (over + 1)^2 / 4: at -30 dB that is -0.9 * 1 / 4 = -0.225, at -29 dB -0.9 * 4 / 4 = -0.9. Above
// the knee the line is straight: 10 dB over gives -9.
TEST (GainComputer, SoftKneeTableAtThresholdMinus30)
{
    struct Row
    {
        float levelDb, expectedDb;
    };
    const Row rows[] = { { -40.0f, 0.0f },  { -31.0f, 0.0f },  { -30.0f, -0.225f },
                         { -29.0f, -0.9f }, { -20.0f, -9.0f }, { -10.0f, -18.0f } };
    // Ratio 10 lets the output rise by 0.1 dB for each dB over the threshold, so the reduction
    // grows by 0.9 dB per dB, with a negative sign.
    const float slope = 1.0f / 10.0f - 1.0f;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.levelDb);
        EXPECT_NEAR (tamo::test::referenceReductionDb (row.levelDb, -30.0f, 10.0f, 2.0f), row.expectedDb, 1.0e-5f);
        // softKneeReduction takes the level relative to the threshold, hence + 30, while the
        // reference takes level and threshold separately. All lanes get the same value, so reading
        // lane 0 is enough.
        const auto lanes =
            tamo::dsp::fastmath::softKneeReduction (tamo::dsp::Float4::broadcast (row.levelDb + 30.0f), slope, 2.0f);
        EXPECT_NEAR (lanes.lane0(), row.expectedDb, 1.0e-5f);
    }

    // The range limits the -18 dB of a -10 dB level to -12 dB; a hard knee has no curve.
    const auto reduction = [slope] (float overDb, float kneeDb)
    { return tamo::dsp::fastmath::softKneeReduction (tamo::dsp::Float4::broadcast (overDb), slope, kneeDb).lane0(); };
    // Reductions are negative, so the limit is a max: of -12 and -18 the larger, -12, is the
    // shallower one.
    EXPECT_FLOAT_EQ (std::max (-12.0f, reduction (20.0f, 2.0f)), -12.0f);
    // The level is chosen inside where a 2 dB knee would bend: that knee would give -0.9 * 1.5^2 /
    // 4 = -0.506, the hard one gives -0.9 * 0.5 = -0.45.
    EXPECT_FLOAT_EQ (reduction (0.5f, 0.0f), -0.45f);
}

// A full-scale signal over a -60 dB threshold asks for far more than 6 dB, so the range alone
// decides the depth: 0 dB and -6 dB.
TEST (GainComputer, RangeZeroNeverReducesAndRangeLimitsTheDepth)
{
    for (const float range : { 0.0f, 6.0f })
    {
        auto processor = makePreparedProcessor (48000.0, 256, 2,
                                                [&] (Processor& p)
                                                {
                                                    setPlain (p, "threshold", -60.0f);
                                                    setPlain (p, "range", range);
                                                });
        auto loud = tamo::test::signals::fullScaleClipping (2, 48000, 48000.0);
        run (*processor, loud, 256);
        // Nothing has read this slot during the run, so it holds the deepest reduction of the
        // whole second and not just that of the last block.
        EXPECT_NEAR (processor->gainReductionDb[0].load(), -range, 1.0e-3f) << "range " << range;
    }
}

// With range 0 the gain stays at unity, so the output is simply low band plus high band. The
// response to a unit impulse then gives the magnitude of that sum at any frequency. Only the
// magnitude is judged; the sum may still turn the phase.
TEST (Crossover, SumIsFlatWithinHundredthDbFrom20HzTo20kHz)
{
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
        for (const float split : { 2000.0f, 6000.0f, 12000.0f })
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, split " + juce::String (split));
            auto processor = makePreparedProcessor (sampleRate, 512, 2,
                                                    [&] (Processor& p)
                                                    {
                                                        setPlain (p, "freq", split);
                                                        setPlain (p, "range", 0.0f);
                                                    });
            // 32768 samples last 0.34 s even at 96 kHz, long enough for the crossover's ringing to
            // die away. A cut-off tail would show up as a false deviation.
            const int length = 1 << 15;
            auto impulse = tamo::test::signals::silence (2, length);
            impulse.setSample (0, 0, 1.0f);
            impulse.setSample (1, 0, 1.0f);
            run (*processor, impulse, 512);

            float worstDb = 0.0f;
            for (int step = 0; step <= 200; ++step)
            {
                // Frequencies are spaced evenly on a logarithmic axis: step 0 is 20 Hz, step 100
                // about 632 Hz and step 200 is 20 kHz, still below the 22.05 kHz Nyquist limit of
                // the lowest rate.
                const double hz = 20.0 * std::pow (1000.0, step / 200.0);
                const std::complex<double> rotation =
                    std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz / sampleRate);
                // A Fourier sum at one free frequency. The phasor is turned by one sample's angle
                // each time instead of calling sine and cosine, and it is kept in double so that
                // rounding over 32768 multiplications stays far below the 0.01 dB being tested.
                std::complex<double> phasor (1.0), sum (0.0);
                for (int i = 0; i < length; ++i, phasor *= rotation)
                    sum += (double) impulse.getSample (0, i) * phasor;
                // The impulse has height 1, so a flat sum has magnitude 1, which is 0 dB. The
                // absolute value catches peaks as well as dips.
                worstDb = std::max (worstDb, (float) std::abs (20.0 * std::log10 (std::abs (sum))));
            }
            EXPECT_LE (worstDb, 0.01f);
        }
}

// Equality is exact, so mono and stereo must do the same arithmetic in the same order. 24000
// samples are 187.5 blocks of 128, so a final half block is covered too.
TEST (SignalPath, MonoBlockEqualsStereoWithEqualChannels)
{
    auto mono = makePreparedProcessor (48000.0, 128, 1);
    auto stereo = makePreparedProcessor (48000.0, 128, 2);
    auto monoSignal = tamo::test::signals::noiseBursts (1, 24000, 48000.0);
    juce::AudioBuffer<float> stereoSignal (2, 24000);
    // Both copies have to be taken before the runs, because processing overwrites monoSignal.
    stereoSignal.copyFrom (0, 0, monoSignal, 0, 0, 24000);
    stereoSignal.copyFrom (1, 0, monoSignal, 0, 0, 24000);

    run (*mono, monoSignal, 128);
    run (*stereo, stereoSignal, 128);

    EXPECT_EQ (monoSignal.getNumChannels(), 1);
    // Proves that the bursts really were reduced; otherwise the comparison below could pass
    // without the gain path having done anything.
    EXPECT_LT (mono->gainReductionDb[0].load(), -1.0f);
    for (int i = 0; i < 24000; ++i)
        ASSERT_EQ (monoSignal.getSample (0, i), stereoSignal.getSample (0, i)) << i;
    // A mono run must leave the second channel's meter at its empty value.
    EXPECT_EQ (mono->inputMeter.peak[1].load(), 0.0f);
}

/** With a constant input the low band settles to the input and the high band to 0, so the output
    shows the low band's weight directly. */
struct RampFixture
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int rampSamples = 1440; // 30 ms
    // The hook compares start with this value for equality, so it has to stay a multiple of the
    // block size: 9600 / 64 = 150. Otherwise the parameter would never be switched.
    static constexpr int switchAt = 9600;    // 200 ms, on a block boundary

    std::unique_ptr<Processor> processor;
    // 9600 samples to settle, then 9600 after the switch: 1440 of ramp and 8160 at rest. The ramp
    // ends 22.5 blocks after the switch, in the middle of a block.
    juce::AudioBuffer<float> buffer{ 2, 19200 };

    // Does the whole run in the constructor, so a test only reads buffer and the meters
    // afterwards. Range 0 keeps the gain out of the picture, and toggledId names the parameter
    // that changes at switchAt.
    RampFixture (bool listen, const char* toggledId, float toggledValue)
    {
        processor = makePreparedProcessor (sampleRate, 64, 2,
                                           [&] (Processor& p)
                                           {
                                               setPlain (p, "range", 0.0f);
                                               setPlain (p, "listen", listen ? 1.0f : 0.0f);
                                           });
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, buffer.getNumSamples());
        run (*processor, buffer, 64,
             [&] (int start)
             {
                 if (start == switchAt)
                 {
                     setPlain (*processor, toggledId, toggledValue);
                     processor->outputMeter.peak[0].store (0.0f); // forget the settling
                 }
             });
    }
};

TEST (SignalPath, ListenMovesTheLowBandWeightLinearlyOver30ms)
{
    RampFixture fixture (false, "listen", 1.0f);
    const auto& out = fixture.buffer;
    EXPECT_NEAR (out.getSample (0, RampFixture::switchAt - 1), 0.5f, 1.0e-4f);
    // Every step on the exact line (the ramp steps in double; float steps drifted by about 1e-5).
    for (int j = 0; j < RampFixture::rampSamples; ++j)
        ASSERT_NEAR (out.getSample (1, RampFixture::switchAt + j), 0.5 * (1.0 - (j + 1.0) / RampFixture::rampSamples),
                     1.0e-6)
            << j;
    EXPECT_NEAR (out.getSample (0, RampFixture::switchAt + RampFixture::rampSamples + 10), 0.0f, 1.0e-4f);
}

// With a processed signal of 0 the output is the input's weight times 0.5: 0.00035 at j = 0 and
// 0.5 at j = 1439. The meter check at the end depends on the fixture clearing the peak at the
// switch, since the onset of the constant also passes through the high band.
TEST (SignalPath, BypassCrossfadesOver30msToTheUntouchedInput)
{
    RampFixture fixture (true, "bypass", 1.0f); // listen on: the processed constant is 0
    const auto& out = fixture.buffer;
    EXPECT_NEAR (out.getSample (0, RampFixture::switchAt - 1), 0.0f, 1.0e-4f);
    for (int j = 0; j < RampFixture::rampSamples; ++j)
        ASSERT_NEAR (out.getSample (0, RampFixture::switchAt + j), 0.5 * (j + 1.0) / RampFixture::rampSamples, 1.0e-6)
            << j;
    // Once the fade is over the comparison is exact: the input has to come through bit for bit,
    // not merely close to it.
    for (int i = RampFixture::switchAt + RampFixture::rampSamples; i < out.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (1, i), 0.5f) << i;
    // The output meter shows the processed signal, not the bypassed one.
    EXPECT_LT (fixture.processor->outputMeter.peak[0].load(), 0.1f);
}

TEST (Meters, ClipLatchesUntilTheReaderClearsIt)
{
    auto processor = makePreparedProcessor (48000.0, 256);
    // One period is about 126 samples, so a block of 256 holds two and reaches the full 0.1. At 48
    // kHz this is roughly 382 Hz, deep in the low band, so the tone keeps its level although later
    // runs are fed the previous output.
    auto quiet = tamo::test::signals::make (2, 256, [] (int, int i) { return 0.1f * std::sin (0.05f * (float) i); });
    // Copied before the first run changes quiet in place.
    auto hot = quiet;
    hot.setSample (1, 100, -1.2f);

    run (*processor, quiet, 256);
    EXPECT_FALSE (processor->inputMeter.clip.load());
    run (*processor, hot, 256);
    EXPECT_TRUE (processor->inputMeter.clip.load());
    // Peaks are absolute values, so the -1.2 sample reads as 1.2. exchange reads and empties the
    // slot in one atomic step, so a peak written in between cannot be lost. Channel 0 keeps its
    // own peak of 0.1, while the clip flag is shared by both channels.
    EXPECT_FLOAT_EQ (processor->inputMeter.peak[1].exchange (0.0f), 1.2f);
    EXPECT_NEAR (processor->inputMeter.peak[0].exchange (0.0f), 0.1f, 1.0e-3f);

    run (*processor, quiet, 256);
    EXPECT_TRUE (processor->inputMeter.clip.load()) << "the audio side never clears the flag";
    processor->inputMeter.clip.store (false);
    run (*processor, quiet, 256);
    EXPECT_FALSE (processor->inputMeter.clip.load());

    // After a read, the next reading covers only the blocks since.
    EXPECT_NEAR (processor->inputMeter.peak[1].exchange (0.0f), 0.1f, 1.0e-3f);
    // A sine's RMS is its peak divided by the square root of 2, here 0.0707. The tolerance is wide
    // because a block does not hold a whole number of periods.
    EXPECT_NEAR (processor->inputMeter.rms[0].exchange (0.0f), 0.1f / std::sqrt (2.0f), 0.01f);
}

// The processor writes the reduction into two slots, one per reader, and each keeps the deepest
// value until its own reader empties it. Slot 0 is read after each run here, slot 1 only at the
// end.
TEST (Meters, TwoReadersOfGainReductionAreIndependent)
{
    auto processor = makePreparedProcessor (48000.0, 512);
    auto loud = tamo::test::signals::fullScaleClipping (2, 9600, 48000.0);
    auto soft = tamo::test::signals::make (2, 48000, [] (int, int i) { return 0.01f * std::sin (0.01f * (float) i); });
    auto softAgain = soft; // processing is in place

    run (*processor, loud, 512);
    const float first = processor->gainReductionDb[0].exchange (0.0f);
    EXPECT_NEAR (first, -12.0f, 0.05f);

    // The slot was just emptied, yet the first soft block still starts close to -12 dB, so that
    // becomes the deepest value again. By the end of this second the reduction has faded, which is
    // why the next run reads almost 0.
    run (*processor, soft, 512); // the reduction recedes from -12 dB
    EXPECT_NEAR (processor->gainReductionDb[0].exchange (0.0f), -12.0f, 0.05f);
    run (*processor, softAgain, 512);
    const float firstReaderLatest = processor->gainReductionDb[0].exchange (0.0f);
    EXPECT_GT (firstReaderLatest, -0.1f);
    EXPECT_LE (firstReaderLatest, 0.0f);

    // The second reader never read: it still holds the deepest value of all.
    EXPECT_FLOAT_EQ (processor->gainReductionDb[1].exchange (0.0f), first);
    // Emptying a slot leaves 0, meaning no reduction, until the next block writes to it.
    EXPECT_EQ (processor->gainReductionDb[1].load(), 0.0f);
}

// Detector and smoother share the same coefficients and differ in direction only. A detected level
// attacks while rising; the smoother works on negative decibels, where more reduction means a
// falling value, so it attacks while falling.
TEST (SignalPath, PrepareSetsTheBallisticsAndStartsInTheCurrentListenState)
{
    auto processor = makePreparedProcessor (48000.0, 512, 2, [] (Processor& p) { setPlain (p, "listen", 1.0f); });
    for (const auto* ballistics : { &processor->detector, &processor->gainSmoother })
    {
        EXPECT_NEAR (ballistics->attackCoeff, 0.95918f, 1.0e-5f);
        EXPECT_NEAR (ballistics->releaseCoeff, 0.99965f, 1.0e-5f);
    }
    EXPECT_EQ (processor->detector.attackWhenFalling, 0);
    EXPECT_EQ (processor->gainSmoother.attackWhenFalling, 1);
    // Listen was on when the processor was prepared, so the ramp must already rest at 1 instead of
    // fading there.
    EXPECT_FALSE (processor->listenRamp.isSmoothing());
    EXPECT_EQ (processor->listenRamp.getCurrentValue(), 1.0f);
    EXPECT_EQ (processor->getLatencySamples(), 0);
}

// Blocks of 300 are shorter than the 512 prepared for, as a host may deliver them. A level of zero
// has no finite value in decibels, so the exact zeros also show that silence does not leak into
// the gain reduction.
TEST (SignalPath, SilenceStaysSilentWithEmptyMeters)
{
    auto processor = makePreparedProcessor (44100.0, 512);
    auto buffer = tamo::test::signals::silence (2, 44100);
    run (*processor, buffer, 300);
    EXPECT_EQ (buffer.getMagnitude (0, buffer.getNumSamples()), 0.0f);
    EXPECT_EQ (processor->gainReductionDb[0].load(), 0.0f);
    EXPECT_EQ (processor->outputMeter.peak[0].load(), 0.0f);
    EXPECT_EQ (processor->outputMeter.rms[1].load(), 0.0f);
}

// Looks at the half-open range from start to start + numSamples on every channel; an empty range
// counts as finite. The caller keeps the range inside the buffer.
bool allFinite (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = start; i < start + numSamples; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

// Checks the values carried from sample to sample. Each new one is computed from the last, so a
// single NaN left here would spoil everything that follows.
bool stateIsFinite (Processor& p)
{
    for (const auto& filter : p.crossover)
        for (const auto& s : filter.state)
            if (! std::isfinite (s.ic1eq) || ! std::isfinite (s.ic2eq))
                return false;
    return std::isfinite (p.detector.state) && std::isfinite (p.gainSmoother.state);
}

/** Takes every meter value as the editor would; true when all of them are finite. */
bool metersAreFinite (Processor& p)
{
    // Reads reduction slot 0 only. The tests below drain slot 1 themselves to follow the depth, so
    // the two do not take values from each other.
    bool finite = std::isfinite (p.gainReductionDb[0].exchange (0.0f));
    for (auto* meter : { &p.inputMeter, &p.outputMeter })
        for (int c = 0; c < 2; ++c)
            finite = finite && std::isfinite (meter->peak[c].exchange (0.0f))
                     && std::isfinite (meter->rms[c].exchange (0.0f));
    return finite;
}

// Places one bad sample in a noise signal and checks the states and meters before each following
// block. Only output from that sample to the end of its block may be non-finite.
TEST (SignalPath, NonFiniteInputSpoilsAtMostTheBlockThatHeldIt)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float value;
        int channel, channels, blockSize;
    };
    const Case cases[] = {
        { nan, 0, 2, 512 }, { inf, 0, 2, 512 }, { -inf, 1, 2, 64 },  { nan, 1, 2, 1 },
        { nan, 0, 1, 512 }, { inf, 0, 1, 100 }, { nan, 0, 2, 4096 },
    };
    constexpr int poisoned = 1000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("value " + juce::String (c.value) + ", channel " + juce::String (c.channel) + " of "
                      + juce::String (c.channels) + ", block " + juce::String (c.blockSize));
        auto processor = makePreparedProcessor (48000.0, c.blockSize, c.channels);
        auto buffer = tamo::test::signals::noiseBursts (c.channels, 48000, 48000.0);
        buffer.setSample (c.channel, poisoned, c.value);

        // First sample after the block with the bad value: block size 512 gives (1 + 1) * 512 =
        // 1024, size 100 gives 1100, size 1 gives 1001 and size 4096 gives 4096.
        const int poisonedBlockEnd = (poisoned / c.blockSize + 1) * c.blockSize;
        float deepestAfter = 0.0f;
        int firstSpoiledBlock = -1;
        run (*processor, buffer, c.blockSize,
             [&] (int start)
             {
                 // Before each block: everything the previous blocks left behind is finite.
                 const float reduction = processor->gainReductionDb[1].exchange (0.0f);
                 // Keeps only the first failure. The index is that of the block about to run, so
                 // the block before it did the damage.
                 if (firstSpoiledBlock < 0
                     && ! (stateIsFinite (*processor) && metersAreFinite (*processor) && std::isfinite (reduction)))
                     firstSpoiledBlock = start;
                 // Strictly greater, because at start == poisonedBlockEnd the reading still
                 // belongs to the bad block. With blocks of 512 the first reading counted is taken
                 // at 1536 and covers 1024 to 1535.
                 if (start > poisonedBlockEnd && std::isfinite (reduction))
                     deepestAfter = std::min (deepestAfter, reduction);
             });
        EXPECT_EQ (firstSpoiledBlock, -1) << "states or meters not finite before the block at " << firstSpoiledBlock;

        EXPECT_TRUE (stateIsFinite (*processor));
        EXPECT_TRUE (metersAreFinite (*processor));
        EXPECT_TRUE (allFinite (buffer, 0, poisoned));
        EXPECT_TRUE (allFinite (buffer, poisonedBlockEnd, buffer.getNumSamples() - poisonedBlockEnd));
        // And it still de-esses afterwards.
        EXPECT_LT (deepestAfter, -3.0f);
    }
}

// Finite but absurdly large input (up to the float maximum) must not overflow the filters: every
// output sample stays finite, and afterwards the processor is back where a clean run is.
TEST (SignalPath, HugeFiniteInputGivesFiniteOutputAndRecovers)
{
    // At this size the sum or difference of two samples already overflows to infinity, although
    // each input is finite.
    constexpr float biggest = std::numeric_limits<float>::max();
    enum class Shape
    {
        single,      // one sample
        alternating, // 300 samples of +value, -value, ... (at the Nyquist frequency)
        constant     // 300 samples of value
    };
    struct Case
    {
        float value;
        Shape shape;
        int channel, channels, blockSize;
        double sampleRate;
    };
    const Case cases[] = {
        { -3.4e38f, Shape::single, 0, 2, 512, 48000.0 },      { biggest, Shape::single, 1, 2, 64, 48000.0 },
        { -biggest, Shape::alternating, 0, 2, 512, 48000.0 }, { biggest, Shape::constant, 0, 1, 100, 44100.0 },
        { 1.0e20f, Shape::alternating, 1, 2, 1, 48000.0 },    { 3.0e38f, Shape::alternating, 0, 1, 512, 8000.0 },
        { -biggest, Shape::constant, 1, 2, 333, 192000.0 },   { 1.0e12f, Shape::single, 0, 2, 512, 48000.0 },
    };
    constexpr int poisoned = 1000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("value " + juce::String (c.value) + ", shape " + juce::String ((int) c.shape) + ", channel "
                      + juce::String (c.channel) + " of " + juce::String (c.channels) + ", block "
                      + juce::String (c.blockSize) + ", " + juce::String (c.sampleRate) + " Hz");
        // One second at any rate. Even at 8 kHz the huge samples end at 1300, well before the last
        // quarter starting at 6000.
        const int length = (int) c.sampleRate;
        const auto clean = tamo::test::signals::noiseBursts (c.channels, length, c.sampleRate);
        auto buffer = clean;
        const int count = c.shape == Shape::single ? 1 : 300;
        for (int i = 0; i < count; ++i)
            buffer.setSample (c.channel, poisoned + i,
                              c.shape == Shape::alternating && i % 2 == 1 ? -c.value : c.value);

        auto processor = makePreparedProcessor (c.sampleRate, c.blockSize, c.channels);
        float deepestAfter = 0.0f;
        const int poisonEnd = poisoned + count;
        run (*processor, buffer, c.blockSize,
             [&] (int start)
             {
                 const float reduction = processor->gainReductionDb[1].exchange (0.0f);
                 EXPECT_TRUE (stateIsFinite (*processor) && metersAreFinite (*processor) && std::isfinite (reduction))
                     << "before the block at " << start;
                 // The reading taken at start describes the block before it, so one more block is
                 // added to count only blocks that begin after the huge samples. For 300 samples
                 // and blocks of 512 the limit is 1812 and the first start counted is 2048.
                 if (start > poisonEnd + c.blockSize)
                     deepestAfter = std::min (deepestAfter, reduction);
             });
        // Stricter than for NaN: the block holding the huge samples must come out finite too.
        EXPECT_TRUE (allFinite (buffer, 0, buffer.getNumSamples()));
        EXPECT_TRUE (stateIsFinite (*processor));
        EXPECT_LT (deepestAfter, -3.0f) << "it still de-esses afterwards";

        // After the chunk that held the last huge sample, the output is exactly that of a run with
        // NaN in their place: the processor recovers as it does after NaN.
        const int last = poisoned + count - 1;
        const int blockStart = last / c.blockSize * c.blockSize;
        // Chunks of 64 are counted from the start of each block and cut off at its end. With last
        // = 1299 and blocks of 512, blockStart is 1024 and the chunk ends at 1024 + 5 * 64 = 1344;
        // with blocks of 100 the sum 1200 + 128 is capped at 1300.
        const int chunkEnd = std::min (blockStart + ((last - blockStart) / 64 + 1) * 64, blockStart + c.blockSize);
        auto withNaN = clean;
        for (int i = 0; i < count; ++i)
            withNaN.setSample (c.channel, poisoned + i, std::numeric_limits<float>::quiet_NaN());
        auto nanProcessor = makePreparedProcessor (c.sampleRate, c.blockSize, c.channels);
        run (*nanProcessor, withNaN, c.blockSize);
        // Samples before chunkEnd are left out because the two runs may differ there. After it the
        // match must be exact, and a NaN on either side counts as a difference.
        int firstDifference = -1;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = chunkEnd; i < length && firstDifference < 0; ++i)
                if (buffer.getSample (ch, i) != withNaN.getSample (ch, i))
                    firstDifference = i;
        EXPECT_EQ (firstDifference, -1) << "the spoiled chunk ends at " << chunkEnd;

        // The last quarter second matches a run without the huge samples.
        auto reference = clean;
        auto cleanProcessor = makePreparedProcessor (c.sampleRate, c.blockSize, c.channels);
        run (*cleanProcessor, reference, c.blockSize);
        // Compared with a tolerance, since this run never lost its state: the two only converge
        // over time. At 48 kHz the range is 36000 to 47999.
        float largestDifference = 0.0f;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = length * 3 / 4; i < length; ++i)
                largestDifference =
                    std::max (largestDifference, std::abs (buffer.getSample (ch, i) - reference.getSample (ch, i)));
        EXPECT_LT (largestDifference, 1.0e-3f);
    }
}

// Indices just past the two stereo channels and below zero must return the input. A 100 Hz
// low-pass would visibly change a first sample of 0.75, so exact equality shows that no filtering
// took place.
TEST (StateVariableFilter, ChannelWithoutStatePassesThrough)
{
    tamo::dsp::StateVariableFilter filter;
    filter.prepare (48000.0);
    filter.setParameters (tamo::dsp::StateVariableFilter::lowPass, 100.0f, 0.7071f, 0.0f);
    filter.updateCoefficients();
    EXPECT_EQ (filter.processSample (2, 0.75f), 0.75f);
    EXPECT_EQ (filter.processSample (-1, 0.75f), 0.75f);
}
} // namespace
