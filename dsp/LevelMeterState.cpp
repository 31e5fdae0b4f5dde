/*
 * Measures the peak and RMS of each channel and publishes them by atomic maximum, so a quieter
 * block cannot hide a louder one the reader has not yet taken. update tries the fast measure first
 * and repeats the work with measureFinite when a result is not finite.
 */
#include "dsp/LevelMeterState.h"

#include "dsp/AtomicExtremes.h"
#include "dsp/Float4.h"

#include <cmath>

namespace tamo::dsp
{
LevelMeterState::BlockLevels LevelMeterState::measure (const float* samples, int numSamples) noexcept
{
    // An empty run reports zeros and avoids dividing by zero below.
    if (numSamples <= 0)
        return {};

    float peakValue = 0.0f;
    double sum = 0.0;
    int i = 0;

#if TAMO_DSP_SSE2
    // Four lanes of magnitudes and two double accumulators keep the loop off the add latency.
    const __m128 signMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 peak4 = _mm_setzero_ps();
    __m128d sumLow = _mm_setzero_pd();
    __m128d sumHigh = _mm_setzero_pd();
    for (; i + 4 <= numSamples; i += 4)
    {
        const __m128 x = _mm_loadu_ps (samples + i);
        peak4 = _mm_max_ps (peak4, _mm_and_ps (x, signMask));
        const __m128 squares = _mm_mul_ps (x, x);
        // The widening converts the two lower lanes, so the upper two are moved down for the
        // second accumulator.
        sumLow = _mm_add_pd (sumLow, _mm_cvtps_pd (squares));
        sumHigh = _mm_add_pd (sumHigh, _mm_cvtps_pd (_mm_movehl_ps (squares, squares)));
    }
    float peakLanes[4];
    _mm_storeu_ps (peakLanes, peak4);
    double sumLanes[2];
    _mm_storeu_pd (sumLanes, _mm_add_pd (sumLow, sumHigh));
    peakValue = std::fmax (std::fmax (peakLanes[0], peakLanes[1]), std::fmax (peakLanes[2], peakLanes[3]));
    sum = sumLanes[0] + sumLanes[1];
#endif

    // Takes what the vector loop left, 2 of 10 samples for instance, or the whole run in a scalar
    // build.
    for (; i < numSamples; ++i)
    {
        const float x = samples[i];
        peakValue = std::fmax (peakValue, std::abs (x));
        sum += (double) (x * x);
    }

    return { peakValue, (float) std::sqrt (sum / (double) numSamples) };
}

LevelMeterState::BlockLevels LevelMeterState::measureFinite (const float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return {};

    float peakValue = 0.0f;
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        if (! std::isfinite (x))
            continue;
        peakValue = std::fmax (peakValue, std::abs (x));
        sum += (double) x * (double) x;
    }
    // Skipped samples still count in the divisor: 3, NaN, 4, 0 gives peak 4 and RMS sqrt (25 / 4)
    // = 2.5.
    return { peakValue, (float) std::sqrt (sum / (double) numSamples) };
}

void LevelMeterState::update (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = juce::jmin (buffer.getNumChannels(), numChannels);
    const bool cleared = buffer.hasBeenCleared();

    for (int c = 0; c < channels; ++c)
    {
        auto levels = cleared ? BlockLevels{} : measure (buffer.getReadPointer (c), buffer.getNumSamples());
        // Both values need the test: the peak can lose a NaN that the sum keeps, and a finite 1e20
        // overflows when squared in float.
        if (! std::isfinite (levels.peak) || ! std::isfinite (levels.rms)) // rare: NaN, infinity or overflow
            levels = measureFinite (buffer.getReadPointer (c), buffer.getNumSamples());
        raiseToMaximum (peak[c], levels.peak);
        raiseToMaximum (rms[c], levels.rms);
        // A peak of exactly 1.0 does not count as clipping, and nothing here resets the flag.
        if (levels.peak > 1.0f)
            clip.store (true, std::memory_order_release);
    }
}
} // namespace tamo::dsp
