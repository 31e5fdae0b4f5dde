#pragma once

// The de-esser's per-sample passes, included once by each kernel source, with TAMO_DSP_KERNEL_ISA
// naming the namespace of that instruction set. Everything they call is always inlined (Float4.h).

#include "dsp/DeEsserKernel.h"
#include "dsp/FastMath.h"

namespace tamo::dsp::TAMO_DSP_KERNEL_ISA
{
TAMO_DSP_INLINE float squareRoot (float x) noexcept
{
#if TAMO_DSP_SSE2
    return _mm_cvtss_f32 (_mm_sqrt_ss (_mm_set_ss (x)));
#else
    return __builtin_sqrtf (x);
#endif
}

/** Per sample: both crossover sections as four-lane steps, and the detector, which follows the
    power of the high band (levels stay in the power domain: no square root is needed; in peak mode
    the followed magnitude is squared). A mono chunk runs its one channel in both lanes. */
template <bool stereo, bool rms>
TAMO_DSP_INLINE void splitAndDetectSample (const float* left, const float* right, int i, CrossoverStage& first,
                                           CrossoverStage& second, Ballistics& detector, float* bands,
                                           float* power) noexcept
{
    const float xl = left[i];
    const float xr = stereo ? right[i] : xl;
    const Float4 split = second.tick (first.tick (Float4::make (xl, xr, xl, xr)));
    split.store (bands + 4 * i);
    const Float4 squares = split * split;
    if (rms)
        power[i] = detector.process (0.5f * (squares.lane2() + squares.lane3()));
    else
    {
        const float high = squares.lane2() > squares.lane3() ? squares.lane2() : squares.lane3();
        const float peak = detector.process (squareRoot (high));
        power[i] = peak * peak;
    }
}

TAMO_DSP_INLINE void smoothSample (Ballistics& smoother, float* gainDb, int i, float& blockMin) noexcept
{
    const float smoothed = smoother.process (gainDb[i]);
    gainDb[i] = smoothed;
    blockMin = smoothed < blockMin ? smoothed : blockMin;
}

/** The two chains (crossover with detector, smoother one chunk behind) run in one loop, so that
    the processor works on both at once. States live in locals (the sample pointers could alias). */
template <bool stereo, bool rms>
void splitDetectSmoothIn (const float* left, const float* right, int n, CrossoverStage& firstStage,
                          CrossoverStage& secondStage, Ballistics& detectorState, float* bands, float* power,
                          Ballistics& smootherState, float* gainDb, int smoothCount, float& blockMinimum) noexcept
{
    CrossoverStage first = firstStage, second = secondStage;
    Ballistics detector = detectorState, smoother = smootherState;
    float blockMin = blockMinimum;
    const int both = n < smoothCount ? n : smoothCount;
    int i = 0;
    for (; i < both; ++i)
    {
        splitAndDetectSample<stereo, rms> (left, right, i, first, second, detector, bands, power);
        smoothSample (smoother, gainDb, i, blockMin);
    }
    for (int j = i; j < n; ++j)
        splitAndDetectSample<stereo, rms> (left, right, j, first, second, detector, bands, power);
    for (int j = i; j < smoothCount; ++j)
        smoothSample (smoother, gainDb, j, blockMin);

    firstStage = first;
    secondStage = second;
    detectorState = detector;
    smootherState = smoother;
    blockMinimum = blockMin;
}

void splitDetectSmooth (const float* left, const float* right, int n, bool stereo, CrossoverStage& first,
                        CrossoverStage& second, Ballistics& detector, float* bands, float* power, Ballistics& smoother,
                        float* gainDb, int smoothCount, float& blockMin) noexcept
{
    const bool rms = detector.rmsMode != 0; // the product's mode; peak mode follows magnitudes
    if (stereo)
        (rms ? splitDetectSmoothIn<true, true> : splitDetectSmoothIn<true, false>) (left, right, n, first, second,
                                                                                    detector, bands, power, smoother,
                                                                                    gainDb, smoothCount, blockMin);
    else
        (rms ? splitDetectSmoothIn<false, true> : splitDetectSmoothIn<false, false>) (left, left, n, first, second,
                                                                                      detector, bands, power, smoother,
                                                                                      gainDb, smoothCount, blockMin);
}

/** The gain computer over four samples at once: power to level in dB (polynomial log2), soft
    knee, range. Quiet stretches skip the log. */
void targetsDb (const GainLawSettings& law, const float* power, float* gainDb, int rounded) noexcept
{
    constexpr float dbPerLog2Power = 3.0102999566f; // 10 log10 (2)
    const Float4 smallestPower = Float4::broadcast (1.0e-30f);
    const Float4 quietPower = Float4::broadcast (law.quietPower);
    const Float4 floorDb = Float4::broadcast (law.levelFloorDb);
    const Float4 deepest = Float4::broadcast (-law.rangeDb);
    for (int i = 0; i < rounded; i += 4)
    {
        const Float4 p = Float4::load (power + i);
        Float4 target = Float4::broadcast (0.0f);
        if (Float4::anyGreater (p, quietPower))
        {
            const Float4 levelDb = Float4::max (
                Float4::broadcast (dbPerLog2Power) * fastmath::log2 (Float4::max (p, smallestPower)), floorDb);
            const Float4 over = levelDb - Float4::broadcast (law.thresholdDb);
            target = Float4::max (deepest, fastmath::softKneeReduction (over, law.slope, law.kneeDb));
        }
        target.store (gainDb + i);
    }
}

/** Gains in dB to factors (polynomial 2^x); unreduced stretches skip the 2^x. */
void factors (const GainLawSettings& law, const float* gainDb, float* gain, int rounded) noexcept
{
    constexpr float log2PerDb = 0.16609640474f; // log2 (10) / 20
    const Float4 unity = Float4::broadcast (1.0f);
    const Float4 silentDb = Float4::broadcast (law.gainFloorDb);
    // Closer to 0 dB than this, the gain is taken as exactly 1 (an error of about 1e-6).
    const Float4 negligibleDb = Float4::broadcast (-1.0e-5f);
    for (int i = 0; i < rounded; i += 4)
    {
        const Float4 smoothed = Float4::load (gainDb + i);
        Float4 g = unity;
        if (Float4::anyGreater (negligibleDb, smoothed))
        {
            const Float4 exact = fastmath::exp2 (Float4::broadcast (log2PerDb) * Float4::max (smoothed, silentDb));
            g = Float4::selectGreater (smoothed, silentDb, Float4::selectGreater (smoothed, negligibleDb, unity, exact),
                                       Float4::broadcast (0.0f));
        }
        g.store (gain + i);
    }
}

const DeEsserKernel kernel = { &splitDetectSmooth, &targetsDb, &factors };
} // namespace tamo::dsp::TAMO_DSP_KERNEL_ISA
