#pragma once

#include "dsp/Ballistics.h"
#include "dsp/CrossoverStage.h"

namespace tamo::dsp
{
/** The settings of the gain computer for one block (DeEsserPath::gainLawFor fills them in). */
struct GainLawSettings
{
    float thresholdDb, kneeDb, slope, rangeDb, levelFloorDb, gainFloorDb;
    /** At or below this power (the start of the knee) there is no reduction; -1 when that lies
        below the level floor. */
    float quietPower;
};

/** The per-sample passes of the de-esser's path (DeEsserPath runs them chunk by chunk), compiled
    once per instruction set: SSE2 (any x86-64) and AVX2 with FMA, chosen at run time. */
struct DeEsserKernel
{
    /** Splits a chunk of n samples into bands (four floats per sample: low L, low R, high L,
        high R) and follows the high band's power with the detector; meanwhile the smoother runs over
        the previous chunk's smoothCount target gains in gainDb (in place), and blockMin is lowered to
        the deepest of them. Either count may be 0. With stereo false, right is not read. */
    void (*splitDetectSmooth) (const float* left, const float* right, int n, bool stereo, CrossoverStage& first,
                               CrossoverStage& second, Ballistics& detector, float* bands, float* power,
                               Ballistics& smoother, float* gainDb, int smoothCount, float& blockMin) noexcept;

    /** power[0 .. rounded) to target gains in dB (<= 0); rounded is a multiple of eight. */
    void (*targetsDb) (const GainLawSettings&, const float* power, float* gainDb, int rounded) noexcept;

    /** Smoothed gains in dB [0 .. rounded) to factors; below the gain floor a factor is 0 (rounded as
        above). */
    void (*factors) (const GainLawSettings&, const float* gainDb, float* gain, int rounded) noexcept;

    /** For the meters: the largest magnitude of n samples, and the sum of their squares (each
        square in float, the sum in double). A NaN makes the sum NaN. */
    void (*sumLevels) (const float* samples, int n, float& peak, double& sumOfSquares) noexcept;
};

extern const DeEsserKernel sse2Kernel;
/** Present when the build can compile AVX2 code (x86-64 with GCC or Clang); run it only where the
    processor has AVX2 and FMA. */
extern const DeEsserKernel* const avx2Kernel;
} // namespace tamo::dsp
