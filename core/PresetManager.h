#pragma once

#include "core/PluginInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <set>
#include <vector>

namespace tamo::core
{
/** Factory presets compiled in, user presets as one XML file each, the current preset's name
    and a snapshot of the values at the last load or save. */
class PresetManager : public juce::ChangeBroadcaster
{
public:
    PresetManager (juce::AudioProcessorValueTreeState& tree, juce::String product, std::vector<FactoryPreset> factory,
                   juce::String brandName);

    static constexpr const char* fileExtension = ".tamopreset";

    /** Preset files come from anywhere (users trade them): larger files are not read. */
    static constexpr std::size_t maxFileBytes = std::size_t{ 1024 } * 1024;

    juce::File getPresetFolder() const;
    juce::StringArray getFactoryPresetNames() const;
    juce::StringArray getUserPresetNames() const;

    /** The user preset folder of a product, as getPresetFolder gives it. */
    static juce::File presetFolderFor (const juce::String& brand, const juce::String& productName);

    /** The user presets in `folder` that load under the listed name, sorted naturally: not
        those shadowed by a factory name, nor those whose file name is no valid text or holds
        control characters (said in the log), nor those refused as unsafe or unreadable. */
    static juce::StringArray listUserPresets (const juce::File& folder, const juce::StringArray& factoryNames);

    /** True for a name with a character below U+0020, U+007F or U+0080 ... U+009F: such a name
        is never listed (one line per name) and never becomes a file name. */
    static bool hasControlCharacters (const juce::String& name);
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
    void resetToDefaults (const std::set<juce::String>& keep = {});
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
