#pragma once

#include <juce_core/juce_core.h>

/** Writes the photographed editor at 75, 100, 150 and 200 % with audio flowing, bypassed, with
    "listen" on, in help mode with a tooltip and with the preset panel open into the folder. */
bool writeFaceGallery (const juce::File& folder);
