#include "core/PresetManager.h"

#include "core/Platform.h"
#include "core/StateManager.h"
#include "core/XmlTextCheck.h"

#include <cmath>
#include <cstring>

namespace tamo::core
{
namespace
{
constexpr float valueTolerance = 0.000001f;
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& tree, juce::String product,
                              std::vector<FactoryPreset> factory, juce::String brandName)
    : apvts (tree)
    , productName (std::move (product))
    , brand (std::move (brandName))
    , factoryPresets (std::move (factory))
{
    takeSnapshot();
}

juce::File PresetManager::getPresetFolder() const
{
    const juce::File base (juce::String (platform::userDataFolder()));
    return base.getChildFile (brand).getChildFile (productName).getChildFile ("Presets");
}

juce::File PresetManager::getPresetFile (const juce::String& name) const
{
    return getPresetFolder().getChildFile (juce::File::createLegalFileName (name) + fileExtension);
}

/*  A user preset's name is its file name without the extension, so any file in the folder can be
    listed, loaded, overwritten and deleted under the name the list shows. A typed name that is no
    file name (a/b) falls back to its legal form (ab), where saving puts it. */
juce::File PresetManager::findUserPresetFile (const juce::String& name) const
{
    if (name.isEmpty())
        return {};

    const auto direct = fileNamed (getPresetFolder(), name);
    if (direct.exists())
        return direct;
    return getPresetFile (name);
}

juce::File PresetManager::fileNamed (const juce::File& folder, const juce::String& name)
{
    if (name.isEmpty() || name.containsChar ('/') || name.containsChar (platform::pathSeparator()))
        return {};

    const auto file = folder.getChildFile (name + fileExtension);
    return file.getParentDirectory() == folder ? file : juce::File();
}

bool PresetManager::readPresetText (const juce::File& file, juce::String& text)
{
    std::string bytes;
    if (file.getFullPathName().isEmpty()
        || ! platform::readRegularFile (file.getFullPathName().toStdString(), maxFileBytes, bytes))
        return false;

    // Decoded as the framework decodes files (byte-order marks, UTF-16), then checked as UTF-8.
    text = juce::String::createStringFromData (bytes.data(), static_cast<int> (bytes.size()));
    const auto* utf8 = text.toRawUTF8();
    return XmlTextCheck::isSound (utf8, std::strlen (utf8));
}

std::unique_ptr<juce::XmlElement> PresetManager::readPresetXml (const juce::File& file)
{
    juce::String text;
    if (! readPresetText (file, text))
        return nullptr;
    return juce::XmlDocument (text).getDocumentElement();
}

juce::StringArray PresetManager::getFactoryPresetNames() const
{
    juce::StringArray names;
    for (const auto& preset : factoryPresets)
        names.add (preset.name);
    return names;
}

juce::StringArray PresetManager::getUserPresetNames() const
{
    // Listed are only the files that load under the shown name: not one shadowed by a factory
    // preset, not one whose name does not lead back to it, not one refused as unsafe or unreadable.
    const auto folder = getPresetFolder();
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + fileExtension))
    {
        const auto name = file.getFileNameWithoutExtension();
        if (isFactoryPreset (name) || fileNamed (folder, name) != file || readPresetXml (file) == nullptr)
            continue;
        names.add (name);
    }

    names.sortNatural();
    return names;
}

juce::StringArray PresetManager::getAllPresetNames() const
{
    auto names = getFactoryPresetNames();
    names.addArray (getUserPresetNames());
    return names;
}

bool PresetManager::isFactoryPreset (const juce::String& name) const
{
    for (const auto& preset : factoryPresets)
        if (preset.name == name)
            return true;
    return false;
}

void PresetManager::setNormalisedWithGesture (juce::RangedAudioParameter& parameter, float normalised)
{
    if (std::abs (parameter.getValue() - normalised) <= valueTolerance)
        return;

    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

void PresetManager::setPlainValue (juce::RangedAudioParameter& parameter, float plainValue)
{
    // convertTo0to1 snaps to the interval and clamps to the limits.
    setNormalisedWithGesture (parameter, parameter.convertTo0to1 (plainValue));
}

void PresetManager::resetToDefaults()
{
    for (auto* parameter : apvts.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() != "bypass")
                setNormalisedWithGesture (*ranged, ranged->getDefaultValue());
}

bool PresetManager::loadPreset (const juce::String& name)
{
    for (const auto& preset : factoryPresets)
    {
        if (preset.name != name)
            continue;

        resetToDefaults();
        for (const auto& [id, value] : preset.values)
            if (auto* parameter = apvts.getParameter (id))
                setPlainValue (*parameter, value);

        markLoaded (name);
        return true;
    }

    const auto xml = readPresetXml (findUserPresetFile (name));
    if (xml == nullptr)
        return false;

    const auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return false;

    resetToDefaults();
    for (const auto& child : tree)
    {
        const auto id = child.getProperty ("id").toString();
        if (id.isEmpty() || id == "bypass" || ! child.hasProperty ("value"))
            continue;

        const auto value = static_cast<double> (child.getProperty ("value"));
        if (! std::isfinite (value))
            continue;

        if (auto* parameter = apvts.getParameter (id))
            setPlainValue (*parameter, static_cast<float> (value));
    }

    markLoaded (name);
    return true;
}

bool PresetManager::saveUserPreset (const juce::String& name)
{
    const auto folder = getPresetFolder();
    if (! folder.createDirectory())
        return false;

    auto copy = apvts.copyState();
    for (int i = copy.getNumChildren(); --i >= 0;)
        if (copy.getChild (i).getProperty ("id").toString() == "bypass")
            copy.removeChild (i, nullptr);

    const auto xml = copy.createXml();
    if (xml == nullptr)
        return false;

    // Written beside the target and moved over it, so a failed write never destroys an existing preset.
    const auto file = findUserPresetFile (name);
    if (file == juce::File()) // a nameless preset could never be listed
        return false;
    const juce::TemporaryFile temporary (file);
    if (! xml->writeTo (temporary.getFile()) || ! temporary.overwriteTargetFileWithTemporary())
        return false;

    currentPresetName = name;
    takeSnapshot();
    sendChangeMessage();
    return true;
}

void PresetManager::deleteUserPreset (const juce::String& name)
{
    if (isFactoryPreset (name))
        return;

    if (const auto file = findUserPresetFile (name); file != juce::File())
        file.deleteFile();
    if (currentPresetName == name)
        currentPresetName = {};

    sendChangeMessage();
}

void PresetManager::stepPreset (int delta)
{
    const auto names = getAllPresetNames();
    const int count = names.size();
    if (count == 0)
        return;

    const int current = names.indexOf (currentPresetName);
    const int next = current < 0 ? 0 : ((count + current + delta) % count + count) % count;
    loadPreset (names[next]);
}

void PresetManager::markLoaded (const juce::String& name)
{
    StateManager::makeBoolParametersExact (apvts.processor, false);
    currentPresetName = name;
    takeSnapshot();
    sendChangeMessage();
}

void PresetManager::takeSnapshot()
{
    snapshot.clear();
    for (auto* parameter : apvts.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            snapshot[ranged->getParameterID()] = ranged->getValue();
}
} // namespace tamo::core
