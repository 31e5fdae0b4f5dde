#pragma once

#include "gui/Theme.h"

#include <juce_graphics/juce_graphics.h>

namespace tamo::gui
{
/** A soft shadow of a path: the path's coverage, Gaussian-blurred, filled with the shadow colour
    at the shadow offset. The blurred mask is rendered at the display's physical scale and kept
    until the path, the radius or the scale changes. */
class DropShadow
{
public:
    DropShadow() = default;
    explicit DropShadow (const ShadowSpec& spec);

    void setSpec (const ShadowSpec& spec);
    const ShadowSpec& getSpec() const noexcept { return spec; }

    /** Draws the shadow of the path (in the context's current coordinates). */
    void render (juce::Graphics& g, const juce::Path& path);

    /** The cached mask, for inspection; invalid before the first render. */
    const juce::Image& getMask() const noexcept { return mask; }

private:
    void rebuild (const juce::Path& path, float scale);

    ShadowSpec spec;
    juce::Image mask;
    juce::Path maskPath;
    float maskScale = 0.0f;
    int maskRadius = -1;
    juce::Rectangle<float> maskArea;
};
} // namespace tamo::gui
