/*
 * Supplies the base processor with fixed product details, three parameters and two presets, all
 * passed up through the constructor. The preset entries and the parameters are matched by id, so
 * an id changed in one place must change in the other.
 */
#include "support/TestProcessor.h"

#include "core/ParameterFactory.h"

namespace tamo::test
{
// Both makers are static because they run before the base, and so this object, exists.
TestProcessor::TestProcessor()
    : ProcessorBase (makeInfo(), makeParameters(),
                     { { "Default", { { "freq", 6000.0f }, { "threshold", -30.0f } } },
                       { "Bright", { { "freq", 5200.0f }, { "threshold", -40.0f } } } })
{
}

core::PluginInfo TestProcessor::makeInfo()
{
    core::PluginInfo info;
    info.name = "Testwell";
    info.version = HUSHWELL_VERSION;
    info.brand = "Tamo Audio";
    info.website = "https://example.org/testwell";
    info.supportEmail = "support@example.org";
    return info;
}

std::vector<std::unique_ptr<juce::RangedAudioParameter>> TestProcessor::makeParameters()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    parameters.push_back (core::ParameterFactory::makeHz ("freq", "Frequency", 2000.0f, 12000.0f, 6000.0f));
    parameters.push_back (core::ParameterFactory::makeDb ("threshold", "Threshold", -60.0f, 0.0f, -30.0f));
    // The 1 is JUCE's version hint for the parameter.
    parameters.push_back (
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID{ "listen", 1 }, "Listen", false));
    return parameters;
}
} // namespace tamo::test
