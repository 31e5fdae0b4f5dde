#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamo::gui::zirivirez
{
/** A path rendered into a blurred single-channel mask at the display's physical resolution,
    kept until the geometry changes. */
class BlurredMask
{
public:
    void build (const juce::Path& path, float blurRadius, float physicalScale);

    /** Fills the mask's alpha with the colour; nothing before the first build. */
    void draw (juce::Graphics& g, juce::Colour colour, juce::Point<float> offset) const;

    const juce::Image& getMask() const noexcept { return mask; }
    juce::Rectangle<float> getArea() const noexcept { return area; }
    float getPixelScale() const noexcept { return pixelScale; }

private:
    juce::Image mask;
    juce::Rectangle<float> area;
    float pixelScale = 1.0f;
};
} // namespace tamo::gui::zirivirez
