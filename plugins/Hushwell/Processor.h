#pragma once

#include "core/PlainValue.h"
#include "core/ProcessorBase.h"
#include "dsp/Ballistics.h"
#include "dsp/BypassFader.h"
#include "dsp/LevelMeterState.h"
#include "dsp/StateVariableFilter.h"

#include <array>
#include <atomic>

namespace tamo::plugins::hushwell
{
/** The de-esser: identity, parameters, factory presets and the DSP hooks. */
class Processor : public core::ProcessorBase
{
public:
    Processor();
    ~Processor() override;

    static core::PluginInfo makeInfo();
    static std::vector<std::unique_ptr<juce::RangedAudioParameter>> makeParameters();
    static std::vector<core::FactoryPreset> makeFactoryPresets();

    void prepareDsp (double sampleRate, int maxSubBlock) override;
    void processDsp (juce::AudioBuffer<float>& buffer) override;

    juce::AudioProcessorEditor* createEditor() override;

    /** Sets up the four split filters for a sample rate and splits at 1000 Hz. */
    void prepareCrossover (double sampleRate);
    /** Moves the split to hz, clamped to 5 Hz ... 0.49 x the sample rate. */
    void setSplitFrequency (float hz);
    /** The corner the crossover uses for hz at a sample rate: hz clamped to 5 Hz ... 0.49 x the rate. */
    static float splitCornerFor (float hz, double sampleRate) noexcept;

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

    // Meter hand-over to the editor: raised/lowered here, taken by the editor with exchange (0).
    dsp::LevelMeterState inputMeter;
    dsp::LevelMeterState outputMeter;
    /** Deepest smoothed gain (dB, <= 0) since each consumer's last reset; one element per reader. */
    std::atomic<float> gainReductionDb[2] = { 0.0f, 0.0f };

private:
    core::PlainValue freqValue, thresholdValue, rangeValue, listenValue;

    core::PlainValue rawValue (const char* id);

    template <bool stereo>
    float runSignalPath (float* left, float* right, int numSamples, float rangeDb) noexcept;

public:
    // Audio-thread state; set up by prepareDsp, read elsewhere only when audio is stopped.
    /** Filters 0, 1: low-pass cascade; 2, 3: high-pass cascade. */
    std::array<dsp::StateVariableFilter, 4> crossover;
    dsp::Ballistics detector;
    float thresholdDb = -30.0f;
    float ratio = fixedRatio;
    float kneeDb = fixedKneeDb;
    dsp::Ballistics gainSmoother;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> listenRamp;
    dsp::BypassFader bypassFader;

private:
    /** The corner the crossover's coefficients were last computed for (skip recomputing it). */
    float appliedSplitHz = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};
} // namespace tamo::plugins::hushwell
