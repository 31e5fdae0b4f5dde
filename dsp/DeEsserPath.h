#pragma once

#include "dsp/Ballistics.h"
#include "dsp/BypassFader.h"
#include "dsp/DeEsserKernel.h"
#include "dsp/LevelMeterState.h"
#include "dsp/StateVariableFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace tamo::dsp
{
/** The de-esser's signal path for one sub-block: input meter, crossover, detector, gain computer,
    gain smoother, band mix, output meter and bypass fade. Everything runs on the audio thread;
    nothing allocates after prepare. */
class DeEsserPath
{
public:
    // The constants of the de-esser.
    static constexpr float splitQ = 0.70710677f;
    static constexpr float detectorAttackMs = 0.5f;
    static constexpr float detectorReleaseMs = 60.0f;
    static constexpr float smootherAttackMs = 0.5f;
    static constexpr float smootherReleaseMs = 60.0f;
    static constexpr float fixedRatio = 10.0f;
    static constexpr float fixedKneeDb = 2.0f;
    static constexpr float levelFloorDb = -120.0f;
    static constexpr float gainFloorDb = -100.0f;
    static constexpr double rampSeconds = 0.03;
    /** Input beyond this (+200 dBFS; no audio comes near it) is limited to it for the filters,
        far below where their arithmetic could overflow, and treated like a NaN: the states start
        again from 0 after the chunk that held it. */
    static constexpr float inputLimitAmplitude = 1.0e10f;

    /** What the parameters ask of one sub-block. */
    struct Settings
    {
        float splitHz = 6000.0f;
        float thresholdDb = -30.0f;
        float rangeDb = 12.0f;
        float ratio = fixedRatio;
        float kneeDb = fixedKneeDb;
        bool listen = false;
        bool bypassed = false;
    };

    DeEsserPath();

    /** Sets every block up for a sample rate and clears its state; starts in the given settings
        (a path prepared while bypassed starts dry). Allocates; call before audio runs. */
    void prepare (double sampleRate, int maxSubBlock, const Settings& initial);

    /** Sets up the four split filters for a sample rate and splits at 1000 Hz. */
    void prepareCrossover (double sampleRate);
    /** Moves the split to hz, clamped to 5 Hz ... 0.49 x the sample rate. */
    void setSplitFrequency (float hz);
    /** The corner the crossover uses for hz at a sample rate: hz clamped to 5 Hz ... 0.49 x the rate. */
    static float splitCornerFor (float hz, double sampleRate) noexcept;

    /** Processes channels 0 and 1 (as far as present) of one sub-block in place; returns the
        deepest smoothed gain in dB (<= 0) of the block. */
    float process (juce::AudioBuffer<float>& buffer, const Settings& settings) noexcept;

    /** The instruction set the passes run with: AVX2 with FMA where the processor has them. */
    enum class Kernel
    {
        sse2,
        avx2
    };
    static bool canRun (Kernel) noexcept;
    /** Picks a kernel (ignored when the processor cannot run it); the benchmark and tests compare them. */
    void useKernel (Kernel) noexcept;
    Kernel kernelInUse() const noexcept { return kernel == &sse2Kernel ? Kernel::sse2 : Kernel::avx2; }

    LevelMeterState inputMeter;
    LevelMeterState outputMeter;
    /** Filters 0, 1: low-pass cascade; 2, 3: high-pass cascade. */
    std::array<StateVariableFilter, 4> crossover;
    Ballistics detector;
    Ballistics gainSmoother;
    LinearRamp listenRamp;
    BypassFader bypassFader;

private:
    template <bool stereo>
    float runSignalPath (float* left, float* right, int numSamples, const GainLawSettings& law,
                         bool mayHoldUnusableInput) noexcept;

    /** True when every state is 0: silent input then leaves it so and gives silence. */
    bool atRest() const noexcept;

    /** The longest run the kernel takes at once; longer sub-blocks go through in such spans. */
    static constexpr int spanLimit = 512;

    const DeEsserKernel* kernel = &sse2Kernel;
    /** A span's bands (four per sample), detector powers, gains in dB and gain factors. */
    struct Scratch
    {
        alignas (16) float bands[spanLimit * 4];
        alignas (16) float power[spanLimit];
        alignas (16) float gainDb[spanLimit];
        alignas (16) float gain[spanLimit];
    } scratch;
    /** The gain computer's settings of the last block (the quiet power costs a pow). */
    GainLawSettings blockLaw{};
    float blockLawRatio = 0.0f;
    /** The corner the crossover's coefficients were last computed for (skip recomputing it). */
    float appliedSplitHz = -1.0f;
};
} // namespace tamo::dsp
