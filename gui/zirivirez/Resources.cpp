/*
 * Looks up the embedded pictures and layout by name and turns them into the skin's Data. The short
 * loadData fetches each resource's bytes and size and passes them to the longer one, which decodes
 * the plates, parses the layout and records the first problem in error.
 */
#include "gui/zirivirez/Resources.h"

#include <HushwellSkinResources.h>

namespace tamo::gui::zirivirez
{
namespace resources
{
namespace
{
struct Entry
{
    const char* name;
    const char* fileName;
    juce::int32 hash;
    const char* data;
    int size;
};

// Each hash must equal nameHash of its name, so renaming an entry needs a new one. The two plate
// names differ by one in a character with four after it, so their hashes differ by 31^4 = 923521.
const Entry table[] = {
    { "plate0_jpg", "plate0.jpg", 1892668924, HushwellSkinResources::plate0_jpg,
      HushwellSkinResources::plate0_jpgSize },
    { "plate1_jpg", "plate1.jpg", 1893592445, HushwellSkinResources::plate1_jpg,
      HushwellSkinResources::plate1_jpgSize },
    { "layout_json", "layout.json", 2011305181, HushwellSkinResources::layout_json,
      HushwellSkinResources::layout_jsonSize },
};
} // namespace

juce::int32 nameHash (const char* name)
{
    // Unsigned arithmetic makes the wrap-around well defined. "ab" gives 97 * 31 + 98 = 3105; null
    // and the empty name both give 0.
    juce::uint32 hash = 0;
    if (name != nullptr)
        for (; *name != 0; ++name)
            hash = hash * 31u + (juce::uint32) (signed char) *name;
    return (juce::int32) hash;
}

// Compares hashes only, not the name itself. A miss returns null and size 0, which loadData treats
// as absent.
const char* getNamedResource (const char* name, int& sizeOut)
{
    const auto hash = nameHash (name);
    for (auto& entry : table)
    {
        if (entry.hash == hash)
        {
            sizeOut = entry.size;
            return entry.data;
        }
    }

    sizeOut = 0;
    return nullptr;
}

const char* getNamedResourceOriginalFilename (const char* name)
{
    if (name != nullptr)
        for (auto& entry : table)
            if (std::strcmp (entry.name, name) == 0)
                return entry.fileName;
    return nullptr;
}

juce::StringArray names()
{
    juce::StringArray list;
    for (auto& entry : table)
        list.add (entry.name);
    return list;
}

juce::StringArray originalFilenames()
{
    juce::StringArray list;
    for (auto& entry : table)
        list.add (entry.fileName);
    return list;
}
} // namespace resources

namespace
{
// The image shares its pixels with the cache, so it has to be copied before anything draws into
// it, as Plate does.
juce::Image decode (const void* data, int size)
{
    // The image cache is keyed by the data's address, so each embedded picture decodes once
    // while the cache holds it.
    if (data == nullptr || size < 5)
        return {};
    return juce::ImageCache::getFromMemory (data, size);
}
} // namespace

Data loadData (const void* plate0, int plate0Size, const void* plate1, int plate1Size, const void* layout,
               int layoutSize)
{
    Data data;
    data.plate0 = decode (plate0, plate0Size);
    data.plate1 = decode (plate1, plate1Size);

    if (layout != nullptr)
    {
        // The size is tested first because fromUTF8 takes a negative length to mean text up to a
        // terminating zero.
        const auto text =
            layoutSize > 0 ? juce::String::fromUTF8 (static_cast<const char*> (layout), layoutSize) : juce::String();
        data.layout = parseLayout (text, &data.error);
    }
    else
    {
        data.error = "layout.json not embedded";
    }

    const auto& l = data.layout;
    const bool sizesMissing = ! (l.design.x > 0.0f && l.design.y > 0.0f && l.base.x > 0.0f && l.base.y > 0.0f);
    // Checked only while error is empty, so a layout problem is not overwritten. Data is returned
    // in either case with whatever could be loaded.
    if (data.error.isEmpty() && (sizesMissing || ! data.plate0.isValid() || ! data.plate1.isValid()))
        data.error = "plate0.jpg / plate1.jpg not embedded";

    return data;
}

Data loadData()
{
    int plate0Size = 0, plate1Size = 0, layoutSize = 0;
    auto* plate0 = resources::getNamedResource ("plate0_jpg", plate0Size);
    auto* plate1 = resources::getNamedResource ("plate1_jpg", plate1Size);
    auto* layout = resources::getNamedResource ("layout_json", layoutSize);
    return loadData (plate0, plate0Size, plate1, plate1Size, layout, layoutSize);
}
} // namespace tamo::gui::zirivirez
