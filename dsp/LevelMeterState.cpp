#include "dsp/LevelMeterState.h"

#include "dsp/AtomicExtremes.h"
#include "dsp/DeEsserKernel.h"

#include <cmath>
#include <limits>

namespace tamo::dsp
{
LevelMeterState::BlockLevels LevelMeterState::measure (const float* samples, int numSamples) noexcept
{
    return measure (samples, numSamples, sse2Kernel);
}

LevelMeterState::BlockLevels LevelMeterState::measure (const float* samples, int numSamples,
                                                       const DeEsserKernel& kernel) noexcept
{
    if (numSamples <= 0)
        return {};
    float peakValue = 0.0f;
    double sum = 0.0;
    kernel.sumLevels (samples, numSamples, peakValue, sum);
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
    return { peakValue, (float) std::sqrt (sum / (double) numSamples) };
}

float LevelMeterState::update (const juce::AudioBuffer<float>& buffer) noexcept { return update (buffer, sse2Kernel); }

float LevelMeterState::update (const juce::AudioBuffer<float>& buffer, const DeEsserKernel& kernel) noexcept
{
    float largest = 0.0f;
    const int channels = juce::jmin (buffer.getNumChannels(), numChannels);
    const bool cleared = buffer.hasBeenCleared();

    for (int c = 0; c < channels; ++c)
    {
        auto levels = cleared ? BlockLevels{} : measure (buffer.getReadPointer (c), buffer.getNumSamples(), kernel);
        largest = juce::jmax (largest, levels.peak);
        if (! std::isfinite (levels.peak) || ! std::isfinite (levels.rms)) // rare: NaN, infinity or overflow
        {
            levels = measureFinite (buffer.getReadPointer (c), buffer.getNumSamples());
            largest = std::numeric_limits<float>::infinity();
        }
        raiseToMaximum (peak[c], levels.peak);
        raiseToMaximum (rms[c], levels.rms);
        if (levels.peak > 1.0f)
            clip.store (true, std::memory_order_release);
    }
    return largest;
}
} // namespace tamo::dsp
