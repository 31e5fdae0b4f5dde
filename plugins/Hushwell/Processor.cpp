#include "plugins/Hushwell/Processor.h"

#include "core/ParameterFactory.h"

namespace tamo::plugins::hushwell
{
core::PluginInfo Processor::makeInfo()
{
    core::PluginInfo info;
    info.name = "Hushwell";
    info.version = "1.1.2";
    info.stateVersion = 2;
    info.stereoOnly = false;
    info.hasSidechain = false;
    info.wantsMidi = false;
    info.brand = "Tamo Audio";
    return info;
}

std::vector<std::unique_ptr<juce::RangedAudioParameter>> Processor::makeParameters()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    parameters.push_back (core::ParameterFactory::makeHz ("freq", "Frequency", 2000.0f, 12000.0f, 6000.0f));
    parameters.push_back (core::ParameterFactory::makeDb ("threshold", "Threshold", -60.0f, 0.0f, -30.0f));
    parameters.push_back (core::ParameterFactory::makeDb ("range", "Range", 0.0f, 24.0f, 12.0f));
    parameters.push_back (
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID{ "listen", 1 }, "Listen", false));
    return parameters;
}

std::vector<core::FactoryPreset> Processor::makeFactoryPresets()
{
    struct Row
    {
        const char* name;
        float freq, threshold, range;
    };

    static constexpr Row rows[] = {
        { "Default", 6000.0f, -30.0f, 12.0f },
        { "Vocals - Female Soft", 7800.0f, -26.0f, 6.0f },
        { "Vocals - Female Strong", 7500.0f, -34.0f, 14.0f },
        { "Vocals - Male Soft", 5500.0f, -26.0f, 6.0f },
        { "Vocals - Male Strong", 5200.0f, -34.0f, 14.0f },
        { "Vocals - Broadcast", 6000.0f, -32.0f, 10.0f },
        { "Vocals - Airy Pop", 8500.0f, -30.0f, 8.0f },
        { "Vocals - Whisper Control", 7000.0f, -40.0f, 10.0f },
        { "Drums - Hi-Hat Tamer", 9000.0f, -28.0f, 16.0f },
        { "Drums - Cymbal Ess", 10500.0f, -30.0f, 12.0f },
        { "Drums - Overhead Polish", 8000.0f, -26.0f, 8.0f },
        { "Bus - Vocal Stack", 6800.0f, -28.0f, 8.0f },
        { "Bus - Backing Vocals", 7200.0f, -32.0f, 12.0f },
        { "Master - Mix Polish", 7500.0f, -22.0f, 3.0f },
        { "Creative - Dark Vocal", 4500.0f, -45.0f, 24.0f },
        { "Creative - Soft Focus", 3500.0f, -38.0f, 18.0f },
    };

    std::vector<core::FactoryPreset> presets;
    for (const auto& row : rows)
        presets.push_back (
            { row.name,
              { { "freq", row.freq }, { "threshold", row.threshold }, { "range", row.range }, { "listen", 0.0f } } });
    return presets;
}

Processor::Processor()
    : core::ProcessorBase (makeInfo(), makeParameters(), makeFactoryPresets())
{
    freqValue = rawValue ("freq");
    thresholdValue = rawValue ("threshold");
    rangeValue = rawValue ("range");
    listenValue = rawValue ("listen");
}

Processor::~Processor() = default;

std::atomic<float>* Processor::rawValue (const char* id)
{
    // A missing id reads a constant 0 rather than failing.
    static std::atomic<float> missing{ 0.0f };
    auto* value = stateManager.apvts.getRawParameterValue (id);
    return value != nullptr ? value : &missing;
}

void Processor::prepareDsp (double, int)
{
    if (getLatencySamples() != 0)
        setLatencySamples (0);
}

void Processor::processDsp (juce::AudioBuffer<float>&)
{
    // Audio passes through unchanged until the de-esser's signal path is in place.
}

juce::AudioProcessorEditor* Processor::createEditor() { return new juce::GenericAudioProcessorEditor (*this); }
} // namespace tamo::plugins::hushwell

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new tamo::plugins::hushwell::Processor(); }
