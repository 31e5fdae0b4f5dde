/*
 * Measures the peak and RMS of each metered channel and raises the held atomics to them. The
 * kernel's pass does the usual work. Where its peak or sum comes out non-finite, measureFinite
 * goes over that channel again sample by sample, so the atomics receive finite levels while the
 * caller still learns of the bad block from the return value.
 */
#include "dsp/LevelMeterState.h"

#include "dsp/AtomicExtremes.h"
#include "dsp/DeEsserKernel.h"

#include <cmath>
#include <limits>

namespace tamo::dsp
{
LevelMeterState::BlockLevels LevelMeterState::measureFinite (const float* samples, int numSamples) noexcept
{
    // An empty run gives zero levels and never reaches the division by numSamples.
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
    // Skipped samples still count in the divisor: 1, NaN, 1, NaN gives sqrt (2 / 4), about 0.707,
    // not 1.
    return { peakValue, (float) std::sqrt (sum / (double) numSamples) };
}

float LevelMeterState::update (const juce::AudioBuffer<float>& buffer) noexcept { return update (buffer, sse2Kernel); }

float LevelMeterState::update (const juce::AudioBuffer<float>& buffer, const DeEsserKernel& kernel) noexcept
{
    const int channels = juce::jmin (buffer.getNumChannels(), numChannels);
    const int numSamples = buffer.getNumSamples();
    if (buffer.hasBeenCleared() || numSamples <= 0)
        return 0.0f; // levels of 0 raise nothing

    float largest = 0.0f;
    for (int c = 0; c < channels; ++c)
    {
        const float* samples = buffer.getReadPointer (c);
        float peakValue = 0.0f;
        double sum = 0.0;
        kernel.sumLevels (samples, numSamples, peakValue, sum);
        largest = juce::jmax (largest, peakValue);
        if (! std::isfinite (peakValue) || ! std::isfinite (sum)) // rare: NaN, infinity or overflow
        {
            const auto levels = measureFinite (samples, numSamples);
            // Infinity outlasts the jmax of a later channel, so one bad channel decides the result
            // for the whole block.
            largest = std::numeric_limits<float>::infinity();
            raiseToMaximum (peak[c], levels.peak);
            raiseToMaximum (rms[c], levels.rms);
            if (levels.peak > 1.0f)
                clip.store (true, std::memory_order_release);
            continue;
        }
        raiseToMaximum (peak[c], peakValue);
        // Most blocks raise nothing: the division and the root only when the sum of squares exceeds
        // what the held RMS gives (far finer than a float's step, so no raise is missed).
        const double held = (double) rms[c].load (std::memory_order_relaxed);
        // With a held RMS of 0.5 and 512 samples, the sum has to exceed 128 before the root is
        // taken.
        if (sum > held * held * (double) numSamples)
            raiseToMaximum (rms[c], (float) std::sqrt (sum / (double) numSamples));
        if (peakValue > 1.0f)
            clip.store (true, std::memory_order_release);
    }
    return largest;
}
} // namespace tamo::dsp
