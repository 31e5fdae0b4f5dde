#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace tamo::dsp
{
struct DeEsserKernel;

/** Levels of one metered point, handed from the audio thread to the editor without locks:
    the audio side raises peak and RMS by atomic maximum, the editor takes them with exchange (0)
    and clears clip itself. */
struct LevelMeterState
{
    static constexpr int numChannels = 2;

    std::atomic<float> peak[numChannels] = { 0.0f, 0.0f };
    std::atomic<float> rms[numChannels] = { 0.0f, 0.0f };
    std::atomic<bool> clip{ false };

    /** Audio thread: meters channels 0 and 1 (as far as present) of one block, with the passes of
        the given kernel (SSE2 unless named). Returns the largest magnitude it saw, infinity when a
        sample was not finite. */
    float update (const juce::AudioBuffer<float>& buffer) noexcept;
    float update (const juce::AudioBuffer<float>& buffer, const DeEsserKernel& kernel) noexcept;

    struct BlockLevels
    {
        float peak = 0.0f;
        float rms = 0.0f;
    };

    /** Largest magnitude and RMS of a run of samples with NaN and infinite samples counted as
        silence and squares in double, so the meters never hold a non-finite value. */
    static BlockLevels measureFinite (const float* samples, int numSamples) noexcept;
};
} // namespace tamo::dsp
