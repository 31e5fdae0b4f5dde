#pragma once

#include "gui/zirivirez/Layout.h"

#include <juce_core/juce_core.h>

namespace tamo::gui::zirivirez
{
/** The skin's embedded resources: "plate0_jpg", "plate1_jpg" and "layout_json". */
namespace resources
{
/** Hash of a resource name: h = h * 31 + byte, 32-bit with wrap-around, bytes as signed chars. */
juce::int32 nameHash (const char* name);

/** The bytes of a resource, or null (and size 0) for an unknown name. */
const char* getNamedResource (const char* name, int& sizeOut);

/** The file a resource was made from, or null for an unknown name. */
const char* getNamedResourceOriginalFilename (const char* name);

/** Resource names and their file names, in table order. */
juce::StringArray names();
juce::StringArray originalFilenames();
} // namespace resources

/** Decodes the embedded plates and reads the embedded layout. error holds the first problem. */
Data loadData();

/** loadData over given resource bytes (null = absent); the embedded table is one such source. */
Data loadData (const void* plate0, int plate0Size, const void* plate1, int plate1Size, const void* layout,
               int layoutSize);
} // namespace tamo::gui::zirivirez
