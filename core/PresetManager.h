#pragma once

#include "core/PluginInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

namespace tamo::core
{
/** Factory presets compiled in, user presets as one XML file each, the current preset's name
    and a snapshot of the values at the last load or save. */
class PresetManager : public juce::ChangeBroadcaster
{
public:
    PresetManager (juce::AudioProcessorValueTreeState& apvts, juce::String productName,
                   std::vector<FactoryPreset> factoryPresets, juce::String brand);

    static constexpr const char* fileExtension = ".tamopreset";

    /** Preset files come from anywhere (users trade them): larger files are not read. */
    static constexpr std::size_t maxFileBytes = 1024 * 1024;

    juce::File getPresetFolder() const;
    juce::StringArray getFactoryPresetNames() const;
    juce::StringArray getUserPresetNames() const;
    juce::StringArray getAllPresetNames() const;
    bool isFactoryPreset (const juce::String& name) const;

    bool loadPreset (const juce::String& name);
    bool saveUserPreset (const juce::String& name);
    void deleteUserPreset (const juce::String& name);
    void stepPreset (int delta);

    juce::String currentPresetName;
    std::map<juce::String, float> snapshot;

private:
    juce::File getPresetFile (const juce::String& name) const;
    juce::File findUserPresetFile (const juce::String& name) const;
    static juce::File fileNamed (const juce::File& folder, const juce::String& name);
    static bool readPresetText (const juce::File& file, juce::String& text);
    static std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file);
    void resetToDefaults();
    void setPlainValue (juce::RangedAudioParameter& parameter, float plainValue);
    static void setNormalisedWithGesture (juce::RangedAudioParameter& parameter, float normalised);
    void markLoaded (const juce::String& name);
    void takeSnapshot();

    juce::AudioProcessorValueTreeState& apvts;
    juce::String productName;
    juce::String brand;
    std::vector<FactoryPreset> factoryPresets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace tamo::core
