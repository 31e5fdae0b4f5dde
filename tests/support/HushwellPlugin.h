#pragma once

// Finding the built Hushwell the way a host lists plug-ins: other vendors' plug-ins may be
// installed beside it (an LV2 host sees every bundle of the system's folders), so the plug-in is
// picked by its identity, never taken as the first one found.

#include "support/ExpectedParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tamo::test
{
/** JUCE's hosting format by name: "VST3", anything else LV2 (where LV2 hosting is built). */
inline std::unique_ptr<juce::AudioPluginFormat> makeHostFormat (const juce::String& name)
{
#if JUCE_PLUGINHOST_LV2
    if (name != "VST3")
        return std::make_unique<juce::LV2PluginFormat>();
#else
    juce::ignoreUnused (name);
#endif
    return std::make_unique<juce::VST3PluginFormat>();
}

/** Hushwell's LV2 descriptions carry its URI as their identifier; its VST3 class is named by its
    name and vendor. */
inline bool isHushwell (const juce::PluginDescription& description, const juce::String& lv2Uri)
{
    if (description.pluginFormatName == "LV2")
        return description.fileOrIdentifier == lv2Uri;
    return description.name == "Hushwell" && description.manufacturerName == "velmora";
}

struct PluginLookup
{
    std::unique_ptr<juce::PluginDescription> description; // null when not found
    juce::String complaint;                               // what was found instead
};

/** LV2: every plug-in the host sees (the folder holding `bundleOrModule` and the system's LV2
    folders), Hushwell picked by `lv2Uri`. VST3: the classes in the module `bundleOrModule`,
    Hushwell picked by name and vendor. */
inline PluginLookup findHushwell (juce::AudioPluginFormat& format, const juce::String& bundleOrModule,
                                  const juce::String& lv2Uri)
{
    juce::OwnedArray<juce::PluginDescription> found;
    juce::StringArray seen;
    if (format.getName() == "LV2")
    {
        seen = format.searchPathsForPlugins (
            juce::FileSearchPath (juce::File (bundleOrModule).getParentDirectory().getFullPathName()), false, false);
        if (seen.contains (lv2Uri))
            format.findAllTypesForFile (found, lv2Uri);
    }
    else
    {
        format.findAllTypesForFile (found, bundleOrModule);
        for (const auto* description : found)
            seen.add (description->name + " by " + description->manufacturerName);
    }

    PluginLookup lookup;
    for (const auto* description : found)
        if (isHushwell (*description, lv2Uri))
        {
            lookup.description = std::make_unique<juce::PluginDescription> (*description);
            return lookup;
        }

    const auto wanted = format.getName() == "LV2" ? "the LV2 plug-in " + lv2Uri
                                                  : "the VST3 class Hushwell by velmora in " + bundleOrModule;
    lookup.complaint = "did not find " + wanted + "; found "
                       + (seen.isEmpty() ? juce::String ("nothing") : seen.joinIntoString (", "));
    return lookup;
}

/** The hosted plug-in's parameter of this name (as the host shows it), or null. */
inline juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    return nullptr;
}

/** The parameters' names, and their texts at the defaults, in the host's order. */
inline juce::StringArray expectedParameterNames()
{
    juce::StringArray names;
    for (const auto& parameter : expectedParameters)
        names.add (parameter.name);
    return names;
}

inline juce::StringArray expectedDefaultTexts()
{
    juce::StringArray texts;
    for (const auto& parameter : expectedParameters)
        texts.add (parameter.defaultText);
    return texts;
}

/** White noise at a level, the same on every platform and in every run (a fixed seed). */
inline juce::AudioBuffer<float> noise (int channels, int samples, float level)
{
    juce::Random random (42);
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, level * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}
} // namespace tamo::test
