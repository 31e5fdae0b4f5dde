#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace tamo::gui::zirivirez
{
/** Separable Lanczos-3 resampling of RGB pictures. */
class Lanczos3
{
public:
    /** The filter taps of one destination index along one axis. */
    struct Taps
    {
        int first = 0;
        std::vector<float> weights; // normalised, for source indices first, first + 1, ...
    };

    static Taps taps (int sourceLength, int destLength, int destIndex);

    /** Resamples source into the given region of dest (clipped to dest). Every destination pixel
        gets the same value as in a resample of the whole picture. Alpha, where dest has it, is 255. */
    static void resample (const juce::Image& source, juce::Image& dest, juce::Rectangle<int> destRegion);

    /** A new software RGB image of the given size. */
    static juce::Image resampled (const juce::Image& source, int width, int height);
};
} // namespace tamo::gui::zirivirez
