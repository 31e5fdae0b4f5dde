#include "core/PresetManager.h"

#include "core/Diagnostics.h"
#include "core/NumberText.h"
#include "core/Platform.h"
#include "core/ProcessorBase.h"
#include "core/StateManager.h"
#include "core/XmlTextCheck.h"

#include <cmath>
#include <cstring>
#include <set>

namespace tamo::core
{
namespace
{
constexpr float valueTolerance = 0.000001f;

bool isControlCharacter (juce::juce_wchar c) noexcept { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& tree, juce::String product,
                              std::vector<FactoryPreset> factory, juce::String brandName)
    : apvts (tree)
    , productName (std::move (product))
    , brand (std::move (brandName))
    , factoryPresets (std::move (factory))
{
    takeSnapshot();
}

juce::File PresetManager::presetFolderFor (const juce::String& brandName, const juce::String& product)
{
    const juce::File base (juce::String::fromUTF8 (platform::userDataFolder().c_str()));
    return base.getChildFile (brandName).getChildFile (product).getChildFile ("Presets");
}

juce::File PresetManager::getPresetFolder() const { return presetFolderFor (brand, productName); }

bool PresetManager::hasControlCharacters (const juce::String& name)
{
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (isControlCharacter (*p))
            return true;
    return false;
}

juce::File PresetManager::getPresetFile (const juce::String& name) const
{
    // Control characters go the way of path separators, so that what is saved can be listed.
    juce::String printable;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isControlCharacter (*p))
            printable += *p;
    return getPresetFolder().getChildFile (juce::File::createLegalFileName (printable) + fileExtension);
}

/*  A user preset's name is its file name without the extension, so any file in the folder can be
    listed, loaded, overwritten and deleted under the name the list shows. A typed name that is no
    file name (a/b) falls back to its legal form (ab), where saving puts it. */
juce::File PresetManager::findUserPresetFile (const juce::String& name) const
{
    if (name.isEmpty())
        return {};

    auto direct = fileNamed (getPresetFolder(), name); // not const: returned by moving
    if (direct.exists())
        return direct;
    return getPresetFile (name);
}

juce::File PresetManager::fileNamed (const juce::File& folder, const juce::String& name)
{
    if (name.isEmpty() || name.containsChar ('/') || name.containsChar (platform::pathSeparator())
        || hasControlCharacters (name))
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
    return listUserPresets (getPresetFolder(), getFactoryPresetNames());
}

juce::StringArray PresetManager::listUserPresets (const juce::File& folder, const juce::StringArray& factoryNames)
{
    // The folder is read through the platform layer: a name that is no valid text must never
    // reach the framework's string conversion, which does not expect it.
    const auto files = platform::listFiles (folder.getFullPathName().toStdString(), fileExtension);
    const auto extensionLength = std::strlen (fileExtension);

    juce::StringArray names;
    std::vector<std::string> withControlCharacters;
    for (const auto& fileName : files.names)
    {
        const auto name = juce::String::fromUTF8 (fileName.data(), (int) (fileName.size() - extensionLength));
        if (hasControlCharacters (name))
        {
            withControlCharacters.push_back (platform::escapedForLog (fileName));
            continue;
        }
        // Listed are only the files that load under the shown name: not one shadowed by a factory
        // preset, not one whose name does not lead back to it, not one refused as unsafe or unreadable.
        const auto file = folder.getChildFile (juce::String::fromUTF8 (fileName.c_str()));
        if (factoryNames.contains (name) || fileNamed (folder, name) != file || readPresetXml (file) == nullptr)
            continue;
        names.add (name);
    }

    const auto logSkipped = [] (const std::vector<std::string>& skipped, const char* why)
    {
        if (skipped.empty())
            return;
        std::string list;
        for (const auto& name : skipped)
            list += (list.empty() ? "" : ", ") + name;
        Diagnostics::instance().log ("preset list: %d file%s not listed, %s: %s", (int) skipped.size(),
                                     skipped.size() == 1 ? "" : "s", why, list.c_str());
    };
    logSkipped (files.invalidNames, "the name is not valid UTF-8");
    logSkipped (withControlCharacters, "the name holds control characters");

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

void PresetManager::resetToDefaults (const std::set<juce::String>& keep)
{
    for (auto* parameter : apvts.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() != ProcessorBase::bypassId && keep.count (ranged->getParameterID()) == 0)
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

    // A value that is no finite number is ignored: that parameter keeps the value it had.
    std::vector<std::pair<juce::RangedAudioParameter*, float>> values;
    std::set<juce::String> unreadable;
    for (const auto& child : tree)
    {
        const auto id = child.getProperty ("id").toString();
        if (id.isEmpty() || id == ProcessorBase::bypassId || ! child.hasProperty ("value"))
            continue;

        auto* parameter = apvts.getParameter (id);
        if (parameter == nullptr)
            continue;
        if (const auto value = parseFiniteNumber (child.getProperty ("value").toString()))
        {
            const auto& range = parameter->getNormalisableRange();
            values.emplace_back (parameter,
                                 static_cast<float> (juce::jlimit ((double) range.start, (double) range.end, *value)));
        }
        else
            unreadable.insert (id);
    }

    resetToDefaults (unreadable);
    for (const auto& [parameter, value] : values)
        setPlainValue (*parameter, value);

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
        if (copy.getChild (i).getProperty ("id").toString() == ProcessorBase::bypassId)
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
