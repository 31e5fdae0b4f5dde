#pragma once

#include <juce_core/juce_core.h>

/** Writes the editor window (100 % and 150 %), the preset panel, the settings menu in each
    language, help mode with a tooltip and the bypass scrim into the folder. */
bool writeChromeGallery (const juce::File& folder);
