#pragma once

#include "core/PlainValue.h"
#include "core/ProcessorBase.h"
#include "dsp/DeEsserPath.h"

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

    // The constants of the de-esser (dsp::DeEsserPath holds them).
    static constexpr float splitQ = dsp::DeEsserPath::splitQ;
    static constexpr float detectorAttackMs = dsp::DeEsserPath::detectorAttackMs;
    static constexpr float detectorReleaseMs = dsp::DeEsserPath::detectorReleaseMs;
    static constexpr float smootherAttackMs = dsp::DeEsserPath::smootherAttackMs;
    static constexpr float smootherReleaseMs = dsp::DeEsserPath::smootherReleaseMs;
    static constexpr float fixedRatio = dsp::DeEsserPath::fixedRatio;
    static constexpr float fixedKneeDb = dsp::DeEsserPath::fixedKneeDb;
    static constexpr float levelFloorDb = dsp::DeEsserPath::levelFloorDb;
    static constexpr float gainFloorDb = dsp::DeEsserPath::gainFloorDb;
    static constexpr double rampSeconds = dsp::DeEsserPath::rampSeconds;
    static constexpr float inputLimitAmplitude = dsp::DeEsserPath::inputLimitAmplitude;

    /** The per-sample work; the members below name its blocks. */
    dsp::DeEsserPath signalPath;

    // Meter hand-over to the editor: raised/lowered here, taken by the editor with exchange (0).
    dsp::LevelMeterState& inputMeter = signalPath.inputMeter;
    dsp::LevelMeterState& outputMeter = signalPath.outputMeter;
    /** Deepest smoothed gain (dB, <= 0) since each consumer's last reset; one element per reader. */
    std::atomic<float> gainReductionDb[2] = { 0.0f, 0.0f };

private:
    core::PlainValue freqValue, thresholdValue, rangeValue, listenValue;

    core::PlainValue rawValue (const char* id);

public:
    // Audio-thread state; set up by prepareDsp, read elsewhere only when audio is stopped.
    /** Filters 0, 1: low-pass cascade; 2, 3: high-pass cascade. */
    std::array<dsp::StateVariableFilter, 4>& crossover = signalPath.crossover;
    dsp::Ballistics& detector = signalPath.detector;
    float thresholdDb = -30.0f;
    float ratio = fixedRatio;
    float kneeDb = fixedKneeDb;
    dsp::Ballistics& gainSmoother = signalPath.gainSmoother;
    dsp::LinearRamp& listenRamp = signalPath.listenRamp;
    dsp::BypassFader& bypassFader = signalPath.bypassFader;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};
} // namespace tamo::plugins::hushwell
