/*
 * Blends a saved copy of the input with the processed signal along a ramp. In each sub-block
 * captureDry must run before processing overwrites the buffer, and mixIn after it. The ramp's
 * position carries over between sub-blocks.
 */
#include "dsp/BypassFader.h"

#include <cmath>

namespace tamo::dsp
{
void BypassFader::prepare (double sampleRate, int maxSubBlock)
{
    const int rampSamples = (int) std::floor (0.03 * sampleRate);
    mix.reset (rampSamples);
    mix.setCurrentAndTargetValue (1.0);
    dry.setSize (numChannels, juce::jmax (1, maxSubBlock), false, true, false);
}

void BypassFader::captureDry (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int samples = juce::jmin (buffer.getNumSamples(), dry.getNumSamples());
    const int channels = juce::jmin (buffer.getNumChannels(), numChannels);
    for (int c = 0; c < channels; ++c)
        dry.copyFrom (c, 0, buffer, c, 0, samples);
}

void BypassFader::mixIn (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    // An unchanged target leaves a running ramp alone; a reversal midway starts from the current
    // mix, so nothing jumps.
    mix.setTargetValue (bypassed ? 0.0 : 1.0);
    if (! mix.isSmoothing() && mix.getTargetValue() >= 1.0)
        return;

    const int channels = juce::jmin (buffer.getNumChannels(), numChannels);
    const int samples = juce::jmin (buffer.getNumSamples(), dry.getNumSamples());
    float* out[numChannels] = { buffer.getWritePointer (0), channels > 1 ? buffer.getWritePointer (1) : nullptr };

    // In double, as the ramp: the crossfade's own rounding stays below the output's.
    for (int i = 0; i < samples; ++i)
    {
        // Drawn once per sample, outside the channel loop: a draw per channel would run a stereo
        // ramp twice as fast.
        const double m = mix.getNextValue();
        for (int c = 0; c < channels; ++c)
            out[c][i] = (float) ((1.0 - m) * (double) dry.getReadPointer (c)[i] + m * (double) out[c][i]);
    }
}
} // namespace tamo::dsp
