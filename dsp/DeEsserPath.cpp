#include "dsp/DeEsserPath.h"

#include "dsp/Float4.h"

#include <cmath>

namespace tamo::dsp
{
namespace
{
/** Unusable input spoils the states of at most the chunk that held it (from the block's start). */
constexpr int chunkSize = 32;

bool processorHasAvx2() noexcept
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}

/** Per sample: the listen weight on the low band and the sum of the weighted bands. */
template <bool stereo>
void mixBands (float* left, float* right, int n, const float* bands, const float* gain, LinearRamp& listen) noexcept
{
    if (! listen.isSmoothing())
    {
        // Four samples at a time: their four band vectors turned into one vector per band and channel.
        const float lowWeight = (float) (1.0 - listen.getTargetValue());
        const Float4 low = Float4::broadcast (lowWeight);
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            Float4 lowL = Float4::load (bands + 4 * i), lowR = Float4::load (bands + 4 * i + 4);
            Float4 highL = Float4::load (bands + 4 * i + 8), highR = Float4::load (bands + 4 * i + 12);
            Float4::transpose (lowL, lowR, highL, highR);
            const Float4 g = Float4::load (gain + i);
            (lowL * low + highL * g).store (left + i);
            if (stereo)
                (lowR * low + highR * g).store (right + i);
        }
        for (; i < n; ++i)
        {
            const Float4 mixed = (Float4::load (bands + 4 * i) * Float4::pairs (lowWeight, gain[i])).foldPairs();
            left[i] = mixed.lane0();
            if (stereo)
                right[i] = mixed.lane1();
        }
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const float lowWeight = (float) (1.0 - listen.getNextValue());
        const Float4 mixed = (Float4::load (bands + 4 * i) * Float4::pairs (lowWeight, gain[i])).foldPairs();
        left[i] = mixed.lane0();
        if (stereo)
            right[i] = mixed.lane1();
    }
}

/** True when a chunk holds a sample that is NaN, infinite or beyond the input limit. */
bool holdsUnusableInput (const float* x, int n) noexcept
{
    const Float4 limit = Float4::broadcast (DeEsserPath::inputLimitAmplitude);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        if (Float4::anyOutside (Float4::load (x + i), limit))
            return true;
    for (; i < n; ++i)
        if (! (std::abs (x[i]) <= DeEsserPath::inputLimitAmplitude))
            return true;
    return false;
}

/** Samples beyond the input limit become the limit; NaN stays NaN. */
void limitInPlace (float* x, int n) noexcept
{
    constexpr float limit = DeEsserPath::inputLimitAmplitude;
    for (int i = 0; i < n; ++i)
        x[i] = x[i] > limit ? limit : (x[i] < -limit ? -limit : x[i]);
}

/** The gain computer's passes work on eight samples at a time. */
int roundedForPasses (int n) noexcept { return (n + 7) & ~7; }

/** The lanes past n up to the rounded count take part in those passes: keep them 0. */
void clearPadding (float* values, int n) noexcept
{
    for (int i = n; i < roundedForPasses (n); ++i)
        values[i] = 0.0f;
}

/** Flushes denormals to 0 for its lifetime; when the caller has done so already (the processor
    base does), it only reads the control register. */
class DenormalsOff
{
public:
#if TAMO_DSP_SSE2
    DenormalsOff() noexcept
        : before (_mm_getcsr())
    {
        if ((before & flushBits) != flushBits)
            _mm_setcsr (before | flushBits);
    }
    ~DenormalsOff()
    {
        if ((before & flushBits) != flushBits)
            _mm_setcsr (before);
    }

private:
    static constexpr unsigned int flushBits = 0x8040; // flush to zero, denormals are zero
    const unsigned int before;
#else
    DenormalsOff() noexcept = default;

private:
    const juce::ScopedNoDenormals noDenormals;
#endif
    JUCE_DECLARE_NON_COPYABLE (DenormalsOff)
};

/** True when every sample is 0. */
bool isSilent (const float* x, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        if (Float4::anyOutside (Float4::load (x + i), Float4::broadcast (0.0f)))
            return false;
    for (; i < n; ++i)
        if (x[i] != 0.0f)
            return false;
    return true;
}

GainLawSettings gainLawFor (const DeEsserPath::Settings& s) noexcept
{
    const float quietDb = s.kneeDb > 0.0f ? s.thresholdDb - 0.5f * s.kneeDb : s.thresholdDb;
    return { s.thresholdDb,
             s.kneeDb,
             1.0f / s.ratio - 1.0f,
             s.rangeDb,
             DeEsserPath::levelFloorDb,
             DeEsserPath::gainFloorDb,
             quietDb > DeEsserPath::levelFloorDb ? std::pow (10.0f, 0.1f * quietDb) : -1.0f };
}
} // namespace

DeEsserPath::DeEsserPath()
{
    if (processorHasAvx2() && avx2Kernel != nullptr)
        kernel = avx2Kernel;
}

bool DeEsserPath::canRun (Kernel k) noexcept
{
    return k == Kernel::sse2 || (avx2Kernel != nullptr && processorHasAvx2());
}

void DeEsserPath::useKernel (Kernel k) noexcept
{
    if (canRun (k))
        kernel = k == Kernel::avx2 ? avx2Kernel : &sse2Kernel;
}

void DeEsserPath::prepareCrossover (double sampleRate)
{
    for (auto& filter : crossover)
        filter.prepare (sampleRate);
    appliedSplitHz = -1.0f;
    setSplitFrequency (1000.0f);
}

float DeEsserPath::splitCornerFor (float hz, double sampleRate) noexcept
{
    return hz < 5.0f ? 5.0f : juce::jmin ((float) (0.49 * sampleRate), hz);
}

void DeEsserPath::setSplitFrequency (float hz)
{
    const float corner = splitCornerFor (hz, crossover[0].sampleRate);
    if (corner == appliedSplitHz)
        return;

    for (size_t i = 0; i < crossover.size(); ++i)
    {
        const int type = i < 2 ? StateVariableFilter::lowPass : StateVariableFilter::highPass;
        crossover[i].setParameters (type, corner, splitQ, 0.0f);
        crossover[i].updateCoefficients();
    }
    appliedSplitHz = corner;
}

void DeEsserPath::prepare (double sampleRate, int maxSubBlock, const Settings& initial)
{
    prepareCrossover (sampleRate);
    for (auto& filter : crossover)
        filter.reset();
    setSplitFrequency (initial.splitHz);

    detector.rmsMode = 1;
    detector.sampleRate = sampleRate;
    detector.attackWhenFalling = 0;
    detector.state = 0.0f;
    detector.attackMs = detectorAttackMs;
    detector.releaseMs = detectorReleaseMs;
    detector.updateCoefficients();

    gainSmoother.sampleRate = sampleRate;
    gainSmoother.attackWhenFalling = 1;
    gainSmoother.attackMs = smootherAttackMs;
    gainSmoother.releaseMs = smootherReleaseMs;
    gainSmoother.updateCoefficients();
    gainSmoother.state = 0.0f;

    listenRamp.reset ((int) std::floor (rampSeconds * sampleRate));
    listenRamp.setCurrentAndTargetValue (initial.listen ? 1.0 : 0.0);

    bypassFader.prepare (sampleRate, maxSubBlock);
    // A project reopened with the plug-in bypassed starts dry, without fading out of the processed sound.
    if (initial.bypassed)
        bypassFader.mix.setCurrentAndTargetValue (0.0);
}

bool DeEsserPath::atRest() const noexcept
{
    for (const auto& filter : crossover)
        for (const auto& s : filter.state)
            if (s.ic1eq != 0.0f || s.ic2eq != 0.0f)
                return false;
    return detector.state == 0.0f && gainSmoother.state == 0.0f;
}

float DeEsserPath::process (juce::AudioBuffer<float>& buffer, const Settings& settings) noexcept
{
    // Without denormals a decaying state reaches 0 (and costs no more on the way).
    const DenormalsOff denormalsOff;
    // The input meter has seen every sample: only a block beyond the input limit needs a closer look.
    const bool mayHoldUnusableInput = ! (inputMeter.update (buffer, *kernel) <= inputLimitAmplitude);
    if (! bypassFader.restsOnProcessed (settings.bypassed))
        bypassFader.captureDry (buffer);

    setSplitFrequency (settings.splitHz);
    listenRamp.setTargetValue (settings.listen ? 1.0 : 0.0);
    if (settings.thresholdDb != blockLaw.thresholdDb || settings.kneeDb != blockLaw.kneeDb
        || settings.ratio != blockLawRatio || settings.rangeDb != blockLaw.rangeDb)
    {
        blockLaw = gainLawFor (settings);
        blockLawRatio = settings.ratio;
    }

    const int numSamples = buffer.getNumSamples();
    const bool stereo = buffer.getNumChannels() >= 2;
    float* left = buffer.getWritePointer (0);
    float* right = stereo ? buffer.getWritePointer (1) : left;
    float blockMin = 0.0f;
    if (atRest() && isSilent (left, numSamples) && isSilent (right, numSamples))
    {
        // Silence in, every state 0: the output is silence (already in place) and the states stay 0.
        for (int i = 0; i < numSamples && listenRamp.isSmoothing(); ++i)
            listenRamp.getNextValue();
    }
    else
        blockMin = stereo ? runSignalPath<true> (left, right, numSamples, blockLaw, mayHoldUnusableInput)
                          : runSignalPath<false> (left, left, numSamples, blockLaw, mayHoldUnusableInput);

    outputMeter.update (buffer, *kernel);
    bypassFader.mixIn (buffer, settings.bypassed);
    return blockMin;
}

/*  The kernel takes the sub-block in spans of up to spanLimit samples: crossover, detector, gain
    computer and smoother in one pass (the smoother 24 samples behind, beside the filters), then
    the gain factors and the mix. The filters see the input limited to inputLimitAmplitude, so that
    no finite input overflows the arithmetic; after a chunk (32 samples from the block's start)
    that held a NaN, an infinity or a sample beyond that limit, every state starts again from 0, so
    the chunk's output is all that such input spoils. State lives in locals for the block (the
    sample pointers could alias members). */
template <bool stereo>
float DeEsserPath::runSignalPath (float* left, float* right, int numSamples, const GainLawSettings& law,
                                  bool mayHoldUnusableInput) noexcept
{
    CrossoverStage first (crossover[0], crossover[2]);
    CrossoverStage second (crossover[1], crossover[3]);
    auto localDetector = detector;
    auto localSmoother = gainSmoother;
    auto localListen = listenRamp;
    float blockMin = 0.0f;

    const auto run = [&] (int start, int count)
    {
        for (int done = 0; done < count; done += spanLimit)
        {
            const int n = juce::jmin (spanLimit, count - done);
            float* const l = left + start + done;
            float* const r = right + start + done;
            kernel->splitDetectSmooth (l, r, n, stereo, first, second, localDetector, localSmoother, law, scratch.bands,
                                       scratch.power, scratch.gainDb, blockMin);
            clearPadding (scratch.gainDb, n);
            kernel->factors (law, scratch.gainDb, scratch.gain, roundedForPasses (n));
            mixBands<stereo> (l, r, n, scratch.bands, scratch.gain, localListen);
        }
    };

    if (! mayHoldUnusableInput)
        run (0, numSamples);
    else
    {
        // Rare: the block holds a sample beyond the input limit, a NaN or an infinity.
        int from = 0;
        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const int n = juce::jmin (chunkSize, numSamples - start);
            float* const l = left + start;
            float* const r = right + start;
            if (! holdsUnusableInput (l, n) && ! (stereo && holdsUnusableInput (r, n)))
                continue;
            // Limit the chunk's input in place (the output overwrites it anyway), run up to its end,
            // and start every state again from silence.
            limitInPlace (l, n);
            if (stereo)
                limitInPlace (r, n);
            run (from, start + n - from);
            first.clear();
            second.clear();
            localDetector.state = 0.0f;
            localSmoother.state = 0.0f;
            from = start + n;
        }
        run (from, numSamples - from);
    }

    first.storeInto (crossover[0], crossover[2]);
    second.storeInto (crossover[1], crossover[3]);
    detector = localDetector;
    gainSmoother = localSmoother;
    listenRamp = localListen;
    return blockMin;
}
} // namespace tamo::dsp
