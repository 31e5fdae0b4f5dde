#pragma once

#include "gui/zirivirez/Layout.h"

#include <juce_core/juce_core.h>

namespace tamo::gui::zirivirez
{
/** A product's embedded skin resources ("plate0_jpg", "plate1_jpg" and "layout_json"), as
    juce_add_binary_data makes them: the product hands its table down, the skin embeds nothing. */
struct ResourceTable
{
    const char* (*getNamedResource) (const char* name, int& sizeOut) = nullptr;
    const char* (*getNamedResourceOriginalFilename) (const char* name) = nullptr;
    const char* const* names = nullptr;
    const char* const* originalFilenames = nullptr;
    int size = 0;
};

namespace resources
{
/** Hash of a resource name: h = h * 31 + byte, 32-bit with wrap-around, bytes as signed chars. */
juce::int32 nameHash (const char* name);

/** The bytes of a resource, or null (and size 0) for an unknown name. */
const char* getNamedResource (const ResourceTable& table, const char* name, int& sizeOut);

/** The file a resource was made from, or null for an unknown name. */
const char* getNamedResourceOriginalFilename (const ResourceTable& table, const char* name);

/** Resource names and their file names, in table order. */
juce::StringArray names (const ResourceTable& table);
juce::StringArray originalFilenames (const ResourceTable& table);
} // namespace resources

/** Decodes the table's plates and reads its layout. error holds the first problem. */
Data loadData (const ResourceTable& table);

/** loadData over given resource bytes (null = absent); the embedded table is one such source. */
Data loadData (const void* plate0, int plate0Size, const void* plate1, int plate1Size, const void* layout,
               int layoutSize);
} // namespace tamo::gui::zirivirez
