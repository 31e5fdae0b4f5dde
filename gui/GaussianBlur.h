#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamo::gui
{
/** Blurs an image's alpha in place with a separable Gaussian of the given sigma, the kernel reaching
    halfWidth pixels to each side; pixels beyond the edges count as transparent. A single-channel
    image keeps its one channel; an ARGB image becomes black with the blurred alpha. */
void gaussianBlurAlpha (juce::Image& image, float sigma, int halfWidth);
} // namespace tamo::gui
