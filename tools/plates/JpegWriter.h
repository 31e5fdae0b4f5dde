#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamo::tools::plates
{
/** Writes a baseline JPEG with three components and no chroma subsampling. */
bool writeBaselineJpeg444 (const juce::Image& image, const juce::File& file, int quality, juce::String& error);
} // namespace tamo::tools::plates
