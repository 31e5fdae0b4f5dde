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
    /** Splits a span of n samples into bands (four floats per sample: low L, low R, high L,
        high R), follows the high band's power with the detector, turns it into target gains and
        smooths them into gainDb, lowering blockMin to the deepest. The arrays hold n rounded up to
        eight; power is scratch. With stereo false, right is not read. */
    void (*splitDetectSmooth) (const float* left, const float* right, int n, bool stereo, CrossoverStage& first,
                               CrossoverStage& second, Ballistics& detector, Ballistics& smoother,
                               const GainLawSettings& law, float* bands, float* power, float* gainDb,
                               float& blockMin) noexcept;

    /** Smoothed gains in dB [0 .. rounded) to factors (rounded a multiple of eight); below the gain
        floor a factor is 0. */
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
