#pragma once

#include "core/ProcessorBase.h"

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

private:
    std::atomic<float>* freqValue = nullptr;
    std::atomic<float>* thresholdValue = nullptr;
    std::atomic<float>* rangeValue = nullptr;
    std::atomic<float>* listenValue = nullptr;

    std::atomic<float>* rawValue (const char* id);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};
} // namespace tamo::plugins::hushwell
