// Writing the gallery's pictures: one PNG per file, a line per file on the output.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace tamo::gallery
{
inline bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    const bool ok = stream.openedOk() && png.writeImageToStream (image, stream);
    std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << "\n";
    return ok;
}

/** A window as the screen shows it at its size: one image pixel per window pixel. */
inline juce::Image windowImage (juce::Component& window)
{
    return window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
}
} // namespace tamo::gallery
