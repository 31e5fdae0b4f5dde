#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace tamo::core
{
/** A product's identity and feature switches, compiled in. */
struct PluginInfo
{
    juce::String name;
    juce::String version;
    int stateVersion = 1;
    bool stereoOnly = false;
    bool hasSidechain = false;
    bool wantsMidi = false;
    juce::String brand;
    juce::String website;      ///< the maker's web address, with its scheme
    juce::String supportEmail; ///< where users write for help
};

/** A factory preset: parameter values in plain units, applied in list order. */
struct FactoryPreset
{
    juce::String name;
    std::vector<std::pair<juce::String, float>> values;
};
} // namespace tamo::core
