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

/** The samples of a span go through in groups of eight: the gain computer's passes take eight
    powers at a time, and the smoother runs one group behind the crossover and the detector. */
constexpr int groupSize = 8;

#if TAMO_DSP_SSE2
/** The detector and the smoother stepped together in one vector: lanes (detector with its attack,
    detector with its release, smoother with its attack, smoother with its release). Of a
    follower's two candidates the wanted one is always the larger or always the smaller
    (Ballistics::process); a follower that wants the smaller runs negated, so that one maximum of
    each lane and its neighbour steps both. Same operations, same bits as Ballistics::process, with
    half the multiplies. */
class FollowerPair
{
public:
    /** detectorScale multiplies the detector's input (0.5: the mean of two squares). */
    FollowerPair (const Ballistics& detector, const Ballistics& smoother, float detectorScale) noexcept
        : signs (Float4::pairs (signFor (detector), signFor (smoother)))
        , coefficients (
              Float4::make (detector.attackCoeff, detector.releaseCoeff, smoother.attackCoeff, smoother.releaseCoeff))
        , rests (signs
                 * Float4::make (detectorScale * detector.attackRest, detectorScale * detector.releaseRest,
                                 smoother.attackRest, smoother.releaseRest))
        , state (signs * Float4::pairs (detector.state, smoother.state))
    {
    }

    /** Steps the detector on lane 0 of level and the smoother on gain; returns the new states
        (the detector's in lane 0, the smoother's in lane 2). */
    TAMO_DSP_INLINE Float4 step (__m128 level, float gain) noexcept
    {
        state = next (_mm_shuffle_ps (level, _mm_set_ss (gain), _MM_SHUFFLE (0, 0, 0, 0)));
        return state * signs;
    }
    /** The same, for one of them; the other's state stays. */
    TAMO_DSP_INLINE Float4 stepDetector (__m128 level) noexcept
    {
        state.v = _mm_shuffle_ps (next (_mm_shuffle_ps (level, level, _MM_SHUFFLE (0, 0, 0, 0))).v, state.v,
                                  _MM_SHUFFLE (3, 2, 1, 0));
        return state * signs;
    }
    TAMO_DSP_INLINE Float4 stepSmoother (float gain) noexcept
    {
        state.v = _mm_shuffle_ps (state.v, next (Float4::broadcast (gain).v).v, _MM_SHUFFLE (3, 2, 1, 0));
        return state * signs;
    }

    void storeInto (Ballistics& detector, Ballistics& smoother) const noexcept
    {
        const Float4 states = state * signs;
        detector.state = states.lane0();
        smoother.state = states.lane2();
    }

private:
    static float signFor (const Ballistics& b) noexcept
    {
        return (b.attackWhenFalling == 0) == (b.attackCoeff <= b.releaseCoeff) ? 1.0f : -1.0f;
    }

    TAMO_DSP_INLINE Float4 next (__m128 inputs) const noexcept
    {
        const Float4 candidates = mulAdd (state, coefficients, Float4{ inputs } * rests);
        return { _mm_max_ps (candidates.v, _mm_shuffle_ps (candidates.v, candidates.v, _MM_SHUFFLE (2, 3, 0, 1))) };
    }

    const Float4 signs, coefficients, rests;
    Float4 state;
};

/** What the detector follows of one sample's bands, in lane 0: the sum of the high band's two
    squares (the pair halves it), or in peak mode its larger magnitude. */
template <bool rms>
TAMO_DSP_INLINE __m128 detectorLevel (Float4 split) noexcept
{
    const __m128 squares = (split * split).v;
    const __m128 high = _mm_movehl_ps (squares, squares); // (high L, high R, high L, high R)
    const __m128 swapped = _mm_shuffle_ps (high, high, _MM_SHUFFLE (2, 3, 0, 1));
    return rms ? _mm_add_ps (high, swapped) : _mm_sqrt_ps (_mm_max_ps (high, swapped));
}

/** The per-sample steps of a span: bands and power of sample i, and the smoothed gain of sample j
    (in place in gainDb; deepest keeps the lowest in lane 2). Levels stay in the power domain: in
    peak mode the followed magnitude is squared. */
template <bool rms>
TAMO_DSP_INLINE void detectAndSmooth (Float4 split, int i, FollowerPair& followers, float* bands, float* power,
                                      float* gainDb, int j, Float4& deepest) noexcept
{
    split.store (bands + 4 * i);
    const Float4 states = followers.step (detectorLevel<rms> (split), gainDb[j]);
    const float detected = states.lane0();
    power[i] = rms ? detected : detected * detected;
    _mm_store_ss (gainDb + j, _mm_movehl_ps (states.v, states.v));
    deepest = Float4::min (deepest, states);
}

template <bool rms>
TAMO_DSP_INLINE void detectOnly (Float4 split, int i, FollowerPair& followers, float* bands, float* power) noexcept
{
    split.store (bands + 4 * i);
    const float detected = followers.stepDetector (detectorLevel<rms> (split)).lane0();
    power[i] = rms ? detected : detected * detected;
}

TAMO_DSP_INLINE void smoothOnly (FollowerPair& followers, float* gainDb, int j, Float4& deepest) noexcept
{
    const Float4 states = followers.stepSmoother (gainDb[j]);
    _mm_store_ss (gainDb + j, _mm_movehl_ps (states.v, states.v));
    deepest = Float4::min (deepest, states);
}

TAMO_DSP_INLINE float deepestOf (Float4 deepest) noexcept { return deepest.lane2(); }
#else
/** Without vectors: the two followers one after the other, as Ballistics::process steps them. */
struct FollowerPair
{
    FollowerPair (const Ballistics& d, const Ballistics& s, float scale) noexcept
        : detector (d)
        , smoother (s)
        , detectorScale (scale)
    {
    }

    void storeInto (Ballistics& d, Ballistics& s) const noexcept
    {
        d.state = detector.state;
        s.state = smoother.state;
    }

    Ballistics detector, smoother;
    const float detectorScale;
};

template <bool rms>
TAMO_DSP_INLINE void detectOnly (Float4 split, int i, FollowerPair& followers, float* bands, float* power) noexcept
{
    split.store (bands + 4 * i);
    const Float4 squares = split * split;
    if (rms)
        power[i] = followers.detector.process (followers.detectorScale * (squares.lane2() + squares.lane3()));
    else
    {
        const float high = squares.lane2() > squares.lane3() ? squares.lane2() : squares.lane3();
        const float peak = followers.detector.process (squareRoot (high));
        power[i] = peak * peak;
    }
}

TAMO_DSP_INLINE void smoothOnly (FollowerPair& followers, float* gainDb, int j, Float4& deepest) noexcept
{
    const float smoothed = followers.smoother.process (gainDb[j]);
    gainDb[j] = smoothed;
    deepest.v[0] = smoothed < deepest.v[0] ? smoothed : deepest.v[0];
}

template <bool rms>
TAMO_DSP_INLINE void detectAndSmooth (Float4 split, int i, FollowerPair& followers, float* bands, float* power,
                                      float* gainDb, int j, Float4& deepest) noexcept
{
    detectOnly<rms> (split, i, followers, bands, power);
    smoothOnly (followers, gainDb, j, deepest);
}

TAMO_DSP_INLINE float deepestOf (Float4 deepest) noexcept { return deepest.v[0]; }
#endif

#if defined(__AVX2__)
/** Eight lanes: with AVX both crossover sections step in one register. */
struct Float8
{
    __m256 v;

    TAMO_DSP_INLINE static Float8 join (Float4 low, Float4 high) noexcept
    {
        return { _mm256_insertf128_ps (_mm256_castps128_ps256 (low.v), high.v, 1) };
    }
    TAMO_DSP_INLINE Float4 low() const noexcept { return { _mm256_castps256_ps128 (v) }; }
    TAMO_DSP_INLINE Float4 high() const noexcept { return { _mm256_extractf128_ps (v, 1) }; }
    TAMO_DSP_INLINE friend Float8 operator+ (Float8 a, Float8 b) noexcept { return { _mm256_add_ps (a.v, b.v) }; }
    TAMO_DSP_INLINE friend Float8 operator- (Float8 a, Float8 b) noexcept { return { _mm256_sub_ps (a.v, b.v) }; }
    TAMO_DSP_INLINE friend Float8 operator* (Float8 a, Float8 b) noexcept { return { _mm256_mul_ps (a.v, b.v) }; }
    TAMO_DSP_INLINE friend Float8 mulAdd (Float8 a, Float8 b, Float8 c) noexcept
    {
        return { _mm256_fmadd_ps (a.v, b.v, c.v) };
    }

    // What the gain computer's passes use (as Float4 has them).
    static constexpr int size = 8;
    TAMO_DSP_INLINE static Float8 broadcast (float x) noexcept { return { _mm256_set1_ps (x) }; }
    TAMO_DSP_INLINE static Float8 load (const float* p) noexcept { return { _mm256_loadu_ps (p) }; }
    TAMO_DSP_INLINE void store (float* p) const noexcept { _mm256_storeu_ps (p, v); }
    TAMO_DSP_INLINE static Float8 min (Float8 a, Float8 b) noexcept { return { _mm256_min_ps (a.v, b.v) }; }
    TAMO_DSP_INLINE static Float8 max (Float8 a, Float8 b) noexcept { return { _mm256_max_ps (a.v, b.v) }; }
    TAMO_DSP_INLINE static Float8 selectGreater (Float8 a, Float8 b, Float8 ifGreater, Float8 otherwise) noexcept
    {
        return { _mm256_blendv_ps (otherwise.v, ifGreater.v, _mm256_cmp_ps (a.v, b.v, _CMP_GT_OQ)) };
    }
    TAMO_DSP_INLINE static bool anyGreater (Float8 a, Float8 b) noexcept
    {
        return _mm256_movemask_ps (_mm256_cmp_ps (a.v, b.v, _CMP_GT_OQ)) != 0;
    }
};

/** The exponent and mantissa, and 2^round, on eight lanes (fastmath's lane forms use them). */
TAMO_DSP_INLINE Float8 splitExponent (Float8 x, Float8& mantissa) noexcept
{
    const __m256i bits = _mm256_castps_si256 (x.v);
    const __m256i exponent = _mm256_srai_epi32 (_mm256_sub_epi32 (bits, _mm256_set1_epi32 (0x3f3504f3)), 23);
    mantissa = { _mm256_castsi256_ps (_mm256_sub_epi32 (bits, _mm256_slli_epi32 (exponent, 23))) };
    return { _mm256_cvtepi32_ps (exponent) };
}

TAMO_DSP_INLINE Float8 powerOfTwo (Float8 shifted) noexcept
{
    const __m256i n = _mm256_sub_epi32 (_mm256_castps_si256 (shifted.v), _mm256_set1_epi32 (0x4b400000));
    return { _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_add_epi32 (n, _mm256_set1_epi32 (127)), 23)) };
}

/** The two crossover sections in one eight-lane register: the first section (lanes 0-3) on
    sample i, the second (lanes 4-7) on sample i - 2, whose input the first gave two steps before
    (two steps leave the first section's output time to cross to the upper lanes). The first
    section's low-pass and high-pass lanes hold the same state, so the crossover's whole state fits
    one register and each sample costs one eight-lane step instead of two four-lane ones. */
class PipelinedCrossover
{
public:
    PipelinedCrossover (const CrossoverStage& first, const CrossoverStage& second) noexcept
        : step{ Float8::join (first.step.p1, second.step.p1), Float8::join (first.step.q, second.step.q),
                Float8::join (first.step.r, second.step.r),   Float8::join (first.step.e0, second.step.e0),
                Float8::join (first.step.e1, second.step.e1), Float8::join (first.step.e2, second.step.e2) }
        , ic1 (Float8::join (first.ic1, second.ic1))
        , ic2 (Float8::join (first.ic2, second.ic2))
    {
    }

    static constexpr int lag = 2;

    /** Step i: x holds sample i (left, right, left, right); returns the bands of sample i - lag. */
    TAMO_DSP_INLINE Float4 tick (Float4 x) noexcept
    {
        const Float8 y = stateVariableStep (Float8::join (x, pending[0]), ic1, ic2, step);
        for (int k = 0; k + 1 < lag; ++k)
            pending[k] = pending[k + 1];
        pending[lag - 1] = y.low();
        return y.high();
    }

    /** The same, for the steps where a section has no sample: its state stays. */
    TAMO_DSP_INLINE Float4 partialTick (Float4 x, bool firstHasSample, bool secondHasSample) noexcept
    {
        const Float8 before1 = ic1, before2 = ic2;
        const Float4 bands = tick (x);
        if (! firstHasSample)
        {
            ic1.v = _mm256_blend_ps (ic1.v, before1.v, 0x0f);
            ic2.v = _mm256_blend_ps (ic2.v, before2.v, 0x0f);
        }
        if (! secondHasSample)
        {
            ic1.v = _mm256_blend_ps (ic1.v, before1.v, 0xf0);
            ic2.v = _mm256_blend_ps (ic2.v, before2.v, 0xf0);
        }
        return bands;
    }

    void storeInto (CrossoverStage& first, CrossoverStage& second) const noexcept
    {
        first.ic1 = ic1.low();
        first.ic2 = ic2.low();
        second.ic1 = ic1.high();
        second.ic2 = ic2.high();
    }

private:
    const StateVariableCoefficients<Float8> step;
    Float8 ic1, ic2;
    /** The first section's outputs of the last lag steps, oldest first. */
    Float4 pending[lag] = {};
};

#endif

/** The gain computer over a vector of samples at once: power to level in dB (polynomial log2),
    soft knee, range. Quiet stretches skip the log. */
template <typename Lanes>
TAMO_DSP_INLINE void targetsDbIn (const GainLawSettings& law, const float* power, float* gainDb, int rounded) noexcept
{
    constexpr float dbPerLog2Power = 3.0102999566f; // 10 log10 (2)
    const Lanes smallestPower = Lanes::broadcast (1.0e-30f);
    const Lanes quietPower = Lanes::broadcast (law.quietPower);
    const Lanes floorDb = Lanes::broadcast (law.levelFloorDb);
    const Lanes deepest = Lanes::broadcast (-law.rangeDb);
    for (int i = 0; i < rounded; i += Lanes::size)
    {
        const Lanes p = Lanes::load (power + i);
        Lanes target = Lanes::broadcast (0.0f);
        if (Lanes::anyGreater (p, quietPower))
        {
            const Lanes levelDb = Lanes::max (
                Lanes::broadcast (dbPerLog2Power) * fastmath::log2 (Lanes::max (p, smallestPower)), floorDb);
            const Lanes over = levelDb - Lanes::broadcast (law.thresholdDb);
            target = Lanes::max (deepest, fastmath::softKneeReduction (over, law.slope, law.kneeDb));
        }
        target.store (gainDb + i);
    }
}

/** Gains in dB to factors (polynomial 2^x); unreduced stretches skip the 2^x. */
template <typename Lanes>
void factorsIn (const GainLawSettings& law, const float* gainDb, float* gain, int rounded) noexcept
{
    constexpr float log2PerDb = 0.16609640474f; // log2 (10) / 20
    const Lanes unity = Lanes::broadcast (1.0f);
    const Lanes silentDb = Lanes::broadcast (law.gainFloorDb);
    // Closer to 0 dB than this, the gain is taken as exactly 1 (an error of about 1e-6).
    const Lanes negligibleDb = Lanes::broadcast (-1.0e-5f);
    for (int i = 0; i < rounded; i += Lanes::size)
    {
        const Lanes smoothed = Lanes::load (gainDb + i);
        Lanes g = unity;
        if (Lanes::anyGreater (negligibleDb, smoothed))
        {
            const Lanes exact = fastmath::exp2 (Lanes::broadcast (log2PerDb) * Lanes::max (smoothed, silentDb));
            g = Lanes::selectGreater (smoothed, silentDb, Lanes::selectGreater (smoothed, negligibleDb, unity, exact),
                                      Lanes::broadcast (0.0f));
        }
        g.store (gain + i);
    }
}

#if defined(__AVX2__)
using GainLanes = Float8;
#else
using GainLanes = Float4;
#endif

/** A span's groups: the crossover and the detector on group g while the smoother runs over group
    g - 3, so that the two chains of dependent steps run side by side; only the first three groups
    and the last three run one chain alone. The target gains of group g - 1 are computed after the
    loop of group g: by then the detector's single-float stores of their powers have left the
    store buffer, which an eight-lane load right after them would have to wait for, and the gain
    computer's latency is hidden behind two more groups. wholeSplit (i) gives sample i's
    bands, in order, for i + tail < n; anySplit (i) for any i (the last few samples of a pipelined
    crossover take other steps). */
template <bool rms, typename WholeSplit, typename AnySplit>
TAMO_DSP_INLINE void runGroups (int n, int tail, WholeSplit&& wholeSplit, AnySplit&& anySplit, FollowerPair& followers,
                                const GainLawSettings& law, float* bands, float* power, float* gainDb,
                                Float4& deepest) noexcept
{
    for (int i = n; i < ((n + groupSize - 1) & ~(groupSize - 1)); ++i)
        power[i] = 0.0f; // the last group's lanes past n
    constexpr int smoothLag = 3 * groupSize;
    for (int start = 0; start < n + smoothLag; start += groupSize)
    {
        const int detectCount = n - start < groupSize ? n - start : groupSize; // <= 0 after the last group
        const int smoothStart = start - smoothLag;
        const int smoothCount = smoothStart < 0 ? 0 : (n - smoothStart < groupSize ? n - smoothStart : groupSize);
        const int both = detectCount < smoothCount ? detectCount : smoothCount;
        const auto group = [&] (auto&& splitOf) TAMO_DSP_INLINE_LAMBDA
        {
            int k = 0;
            for (; k < both; ++k)
                detectAndSmooth<rms> (splitOf (start + k), start + k, followers, bands, power, gainDb, smoothStart + k,
                                      deepest);
            for (int d = k; d < detectCount; ++d)
                detectOnly<rms> (splitOf (start + d), start + d, followers, bands, power);
            for (int s = k; s < smoothCount; ++s)
                smoothOnly (followers, gainDb, smoothStart + s, deepest);
        };
        if (start + groupSize + tail <= n)
            group (wholeSplit);
        else
            group (anySplit);
        if (start >= groupSize && start - groupSize < n)
            targetsDbIn<GainLanes> (law, power + start - groupSize, gainDb + start - groupSize, groupSize);
    }
}

#if defined(__AVX2__)
/** With the pipelined crossover: sample i's bands come out of step i + 2; the first two steps and
    the last two are partial. */
template <bool stereo, bool rms>
void splitDetectSmoothIn (const float* left, const float* right, int n, CrossoverStage& firstStage,
                          CrossoverStage& secondStage, Ballistics& detector, Ballistics& smoother,
                          const GainLawSettings& law, float* bands, float* power, float* gainDb,
                          float& blockMinimum) noexcept
{
    if (n <= 0)
        return;
    PipelinedCrossover crossover (firstStage, secondStage);
    FollowerPair followers (detector, smoother, rms ? 0.5f : 1.0f);
    Float4 deepest = Float4::broadcast (blockMinimum);
    const auto input = [&] (int i) TAMO_DSP_INLINE_LAMBDA
    {
        const float xl = left[i];
        const float xr = stereo ? right[i] : xl;
        return Float4::make (xl, xr, xl, xr);
    };
    constexpr int lag = PipelinedCrossover::lag;
    for (int i = 0; i < lag; ++i)
        crossover.partialTick (i < n ? input (i) : Float4::broadcast (0.0f), i < n, false);
    const auto wholeSplit = [&] (int j) TAMO_DSP_INLINE_LAMBDA { return crossover.tick (input (j + lag)); };
    const auto anySplit = [&] (int j) TAMO_DSP_INLINE_LAMBDA
    {
        const int i = j + lag;
        return i < n ? crossover.tick (input (i)) : crossover.partialTick (Float4::broadcast (0.0f), false, true);
    };
    runGroups<rms> (n, lag, wholeSplit, anySplit, followers, law, bands, power, gainDb, deepest);

    crossover.storeInto (firstStage, secondStage);
    followers.storeInto (detector, smoother);
    blockMinimum = deepestOf (deepest);
}
#else
/** States live in locals (the sample pointers could alias). */
template <bool stereo, bool rms>
void splitDetectSmoothIn (const float* left, const float* right, int n, CrossoverStage& firstStage,
                          CrossoverStage& secondStage, Ballistics& detector, Ballistics& smoother,
                          const GainLawSettings& law, float* bands, float* power, float* gainDb,
                          float& blockMinimum) noexcept
{
    CrossoverStage first = firstStage, second = secondStage;
    FollowerPair followers (detector, smoother, rms ? 0.5f : 1.0f);
    Float4 deepest = Float4::broadcast (blockMinimum);
    const auto splitOf = [&] (int i) TAMO_DSP_INLINE_LAMBDA
    {
        const float xl = left[i];
        const float xr = stereo ? right[i] : xl;
        return second.tick (first.tick (Float4::make (xl, xr, xl, xr)));
    };
    runGroups<rms> (n, 0, splitOf, splitOf, followers, law, bands, power, gainDb, deepest);

    firstStage = first;
    secondStage = second;
    followers.storeInto (detector, smoother);
    blockMinimum = deepestOf (deepest);
}
#endif

void splitDetectSmooth (const float* left, const float* right, int n, bool stereo, CrossoverStage& first,
                        CrossoverStage& second, Ballistics& detector, Ballistics& smoother, const GainLawSettings& law,
                        float* bands, float* power, float* gainDb, float& blockMin) noexcept
{
    const bool rms = detector.rmsMode != 0; // the product's mode; peak mode follows magnitudes
    if (stereo)
        (rms ? splitDetectSmoothIn<true, true> : splitDetectSmoothIn<true, false>) (left, right, n, first, second,
                                                                                    detector, smoother, law, bands,
                                                                                    power, gainDb, blockMin);
    else
        (rms ? splitDetectSmoothIn<false, true> : splitDetectSmoothIn<false, false>) (left, left, n, first, second,
                                                                                      detector, smoother, law, bands,
                                                                                      power, gainDb, blockMin);
}

void factors (const GainLawSettings& law, const float* gainDb, float* gain, int rounded) noexcept
{
    factorsIn<GainLanes> (law, gainDb, gain, rounded);
}

void sumLevels (const float* samples, int n, float& peak, double& sumOfSquares) noexcept
{
    float largest = 0.0f;
    double sum = 0.0;
    int i = 0;
#if defined(__AVX2__)
    // Eight magnitudes at a time, and four double accumulators over sixteen samples: a double add
    // takes a few cycles, so fewer accumulators would leave the loop waiting on them.
    const __m256 signMask = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    __m256 peak8 = _mm256_setzero_ps();
    __m256d sums[4] = { _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd() };
    const auto add = [&] (int at, int accumulator)
    {
        const __m256 x = _mm256_loadu_ps (samples + at);
        peak8 = _mm256_max_ps (peak8, _mm256_and_ps (x, signMask));
        const __m256 squares = _mm256_mul_ps (x, x);
        sums[accumulator] = _mm256_add_pd (sums[accumulator], _mm256_cvtps_pd (_mm256_castps256_ps128 (squares)));
        sums[accumulator + 1] =
            _mm256_add_pd (sums[accumulator + 1], _mm256_cvtps_pd (_mm256_extractf128_ps (squares, 1)));
    };
    for (; i + 16 <= n; i += 16)
    {
        add (i, 0);
        add (i + 8, 2);
    }
    for (; i + 8 <= n; i += 8)
        add (i, 0);
    const __m128 peak4 = _mm_max_ps (_mm256_castps256_ps128 (peak8), _mm256_extractf128_ps (peak8, 1));
    const __m256d sum4 = _mm256_add_pd (_mm256_add_pd (sums[0], sums[1]), _mm256_add_pd (sums[2], sums[3]));
    const __m128d sum2 = _mm_add_pd (_mm256_castpd256_pd128 (sum4), _mm256_extractf128_pd (sum4, 1));
#elif TAMO_DSP_SSE2
    // Four magnitudes at a time, and eight double accumulators over sixteen samples (as above).
    const __m128 signMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 peak4 = _mm_setzero_ps();
    __m128d sums[8];
    for (auto& partial : sums)
        partial = _mm_setzero_pd();
    const auto add = [&] (int at, int accumulator)
    {
        const __m128 x = _mm_loadu_ps (samples + at);
        peak4 = _mm_max_ps (peak4, _mm_and_ps (x, signMask));
        const __m128 squares = _mm_mul_ps (x, x);
        sums[accumulator] = _mm_add_pd (sums[accumulator], _mm_cvtps_pd (squares));
        sums[accumulator + 1] = _mm_add_pd (sums[accumulator + 1], _mm_cvtps_pd (_mm_movehl_ps (squares, squares)));
    };
    for (; i + 16 <= n; i += 16)
        for (int k = 0; k < 4; ++k)
            add (i + 4 * k, 2 * k);
    for (; i + 4 <= n; i += 4)
        add (i, 0);
    const __m128d sum2 = _mm_add_pd (_mm_add_pd (_mm_add_pd (sums[0], sums[1]), _mm_add_pd (sums[2], sums[3])),
                                     _mm_add_pd (_mm_add_pd (sums[4], sums[5]), _mm_add_pd (sums[6], sums[7])));
#endif
#if TAMO_DSP_SSE2
    const __m128 peak2 = _mm_max_ps (peak4, _mm_movehl_ps (peak4, peak4));
    largest = _mm_cvtss_f32 (_mm_max_ss (peak2, _mm_shuffle_ps (peak2, peak2, _MM_SHUFFLE (1, 1, 1, 1))));
    sum = _mm_cvtsd_f64 (_mm_add_sd (sum2, _mm_unpackhi_pd (sum2, sum2)));
#endif
    for (; i < n; ++i)
    {
        const float x = samples[i];
        const float magnitude = x < 0.0f ? -x : x;
        largest = magnitude > largest ? magnitude : largest;
        sum += (double) (x * x);
    }
    peak = largest;
    sumOfSquares = sum;
}

const DeEsserKernel kernel = { &splitDetectSmooth, &factors, &sumLevels };
} // namespace tamo::dsp::TAMO_DSP_KERNEL_ISA
