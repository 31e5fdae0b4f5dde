#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tamo::dsp
{
/** The listen and bypass ramps: straight lines stepped in double precision, so that after the
    30 ms (up to 5760 steps at 192 kHz) each step's value is still the exact line's to about 1e-13
    (single-precision steps drift by up to 5e-5 over such a ramp). */
using LinearRamp = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;

/** Crossfades between the dry input of a sub-block and its processed output over 30 ms, so that
    switching bypass never clicks; fully bypassed, the output is the input unchanged. */
class BypassFader
{
public:
    static constexpr int numChannels = 2;

    /** Allocates the dry copy; call before audio runs. */
    void prepare (double sampleRate, int maxSubBlock);
    void captureDry (const juce::AudioBuffer<float>& buffer) noexcept;
    void mixIn (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;
    /** True when mixIn, asked for this bypass state, leaves the processed signal alone: then the
        dry copy is not needed. */
    bool restsOnProcessed (bool bypassed) const noexcept
    {
        return ! bypassed && ! mix.isSmoothing() && mix.getTargetValue() >= 1.0;
    }

    LinearRamp mix;
    juce::AudioBuffer<float> dry;
};
} // namespace tamo::dsp
