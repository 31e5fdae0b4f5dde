/*
 * Binds the de-esser's signal path to the shared processor base. The constructor gives the base
 * the identity, parameters and presets, then looks up the parameters once so that the audio thread
 * can read them without a search by name. prepareDsp hands the path its starting values, and
 * processDsp takes a fresh snapshot of the parameters for each call and passes the deepest gain on
 * to the meter readers. The plug-in factory at the end builds the processor and announces it to a
 * listening capture.
 */
#include "plugins/Hushwell/Processor.h"
#include "plugins/Hushwell/CreatedProcessorCapture.h"
#include "plugins/Hushwell/Editor.h"
#include "plugins/Hushwell/Parameters.h"

#include "core/ParameterFactory.h"
#include "dsp/AtomicExtremes.h"

#include <cmath>

namespace tamo::plugins::hushwell
{
core::PluginInfo Processor::makeInfo()
{
    core::PluginInfo info;
    info.name = "Hushwell";
    info.version = JucePlugin_VersionString; // the project version, set in CMakeLists.txt
    info.stateVersion = 2;
    info.stereoOnly = false;
    info.hasSidechain = false;
    info.wantsMidi = false;
    info.brand = "Tamo Audio";
    info.website = HUSHWELL_WEBSITE;            // set in CMakeLists.txt
    info.supportEmail = HUSHWELL_SUPPORT_EMAIL; // set in CMakeLists.txt
    return info;
}

std::vector<std::unique_ptr<juce::RangedAudioParameter>> Processor::makeParameters()
{
    // "bypass" is the base's own; the de-esser's follow it in the table's order.
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> list;
    for (const auto& spec : parameters::all)
    {
        // Compares addresses, not contents: parameters::bypass refers to the first row of the
        // table. The base adds that parameter itself, so making it here would register its id
        // twice.
        if (&spec == &parameters::bypass)
            continue;
        switch (spec.kind)
        {
            case ParameterKind::hertz:
                list.push_back (
                    core::ParameterFactory::makeHz (spec.id, spec.name, spec.minimum, spec.maximum, spec.defaultValue));
                break;
            case ParameterKind::decibels:
                list.push_back (
                    core::ParameterFactory::makeDb (spec.id, spec.name, spec.minimum, spec.maximum, spec.defaultValue));
                break;
            case ParameterKind::toggle:
                // The table stores a switch as a float, so 0.0 becomes off and 0.5 or more becomes
                // on.
                list.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID{ spec.id, 1 }, spec.name,
                                                                            spec.defaultValue >= 0.5f));
                break;
        }
    }
    return list;
}

std::vector<core::FactoryPreset> Processor::makeFactoryPresets()
{
    // One preset in the units of the parameter table: hertz, then decibels for threshold and
    // range.
    struct Row
    {
        const char* name;
        float freq, threshold, range;
    };

    // Nothing checks these numbers against the ranges in Parameters.h, so a new row must stay
    // within them, for example freq between 2000 and 12000. The first row repeats the table's
    // default values and has to change with them.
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
    // A preset also sets "listen" to off, so that loading one while auditioning leads back to
    // normal sound. It holds no entry for "bypass".
    for (const auto& row : rows)
        presets.push_back ({ row.name,
                             { { parameters::freq.id, row.freq },
                               { parameters::threshold.id, row.threshold },
                               { parameters::range.id, row.range },
                               { parameters::listen.id, 0.0f } } });
    return presets;
}

Processor::Processor()
    : core::ProcessorBase (makeInfo(), makeParameters(), makeFactoryPresets())
{
    // The base is built by now and holds the parameters, which the lookup by id needs.
    freqValue = rawValue (parameters::freq.id);
    thresholdValue = rawValue (parameters::threshold.id);
    rangeValue = rawValue (parameters::range.id);
    listenValue = rawValue (parameters::listen.id);
}

Processor::~Processor() = default;

core::PlainValue Processor::rawValue (const char* id)
{
    // The parameter's own value, not the value tree's copy: a host's change stored on the audio
    // thread counts from the next block, before the message thread tells the tree. A missing id reads 0.
    return core::PlainValue (stateManager.apvts.getParameter (id));
}

void Processor::prepareCrossover (double sampleRate) { signalPath.prepareCrossover (sampleRate); }

float Processor::splitCornerFor (float hz, double sampleRate) noexcept
{
    return dsp::DeEsserPath::splitCornerFor (hz, sampleRate);
}

void Processor::setSplitFrequency (float hz) { signalPath.setSplitFrequency (hz); }

void Processor::prepareDsp (double sampleRate, int subBlockLimit)
{
    // Only the settings the path needs as starting values are filled in; threshold, range, ratio
    // and knee arrive with each processDsp call.
    dsp::DeEsserPath::Settings initial;
    initial.splitHz = freqValue.load();
    initial.listen = listenValue.load() > 0.5f;
    initial.bypassed = bypassParameter != nullptr && bypassParameter->get();
    signalPath.prepare (sampleRate, subBlockLimit, initial);

    if (getLatencySamples() != 0)
        setLatencySamples (0);
}

void Processor::processDsp (juce::AudioBuffer<float>& buffer)
{
    // Each parameter is loaded once per call, so the whole buffer runs with one set of values.
    // Relaxed order is enough because no other data is published through these loads.
    thresholdDb = thresholdValue.load (std::memory_order_relaxed);
    // Ratio and knee have no parameter; both members are set back to the constants on each call,
    // so a value written to them from elsewhere does not last.
    ratio = fixedRatio;
    kneeDb = fixedKneeDb;

    dsp::DeEsserPath::Settings settings;
    settings.splitHz = freqValue.load (std::memory_order_relaxed);
    settings.thresholdDb = thresholdDb;
    settings.rangeDb = rangeValue.load (std::memory_order_relaxed);
    settings.ratio = ratio;
    settings.kneeDb = kneeDb;
    settings.listen = listenValue.load (std::memory_order_relaxed) > 0.5f;
    settings.bypassed = bypassParameter != nullptr && bypassParameter->get();

    const float blockMin = signalPath.process (buffer, settings);
    // An infinite or NaN result must not reach the meters.
    if (std::isfinite (blockMin))
        for (auto& element : gainReductionDb)
            dsp::lowerToMinimum (element, blockMin);
}

// The caller takes ownership of the editor.
juce::AudioProcessorEditor* Processor::createEditor() { return new Editor (*this); }
} // namespace tamo::plugins::hushwell

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The caller owns the processor. It is announced before the return, while a capture on this
    // thread is still in scope.
    auto* processor = new tamo::plugins::hushwell::Processor();
    tamo::plugins::hushwell::CreatedProcessorCapture::noteCreated (*processor);
    return processor;
}
