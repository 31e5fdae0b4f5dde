#pragma once

#include "gui/zirivirez/BlurredMask.h"
#include "gui/zirivirez/Layout.h"

namespace tamo::gui::zirivirez
{
/** Draws a knob's moving parts over its pictured cap: the value arc with a soft halo and the
    pointer with a dark outline and a blurred shadow. Shared by the knob's paint callback. */
class KnobPainter
{
public:
    /** centre is the knob centre in the knob component's coordinates (base units). */
    KnobPainter (const Layout& layout, const KnobSpec& spec, juce::Point<float> centre);

    /** proportion is the knob's normalised value; values outside 0 .. 1 are clamped. */
    void paint (juce::Graphics& g, float proportion);

    /** The spec's lengths in base units. */
    struct Geometry
    {
        float arcRadius, arcWidth, pointerR0, pointerR1, pointerWidth, outlineWidth, haloBlur, shadowBlur;
        juce::Point<float> shadowOffset;
    };
    Geometry geometry() const;

    const BlurredMask& getHaloMask() const noexcept { return haloMask; }
    const BlurredMask& getShadowMask() const noexcept { return shadowMask; }

private:
    juce::Point<float> pointAt (float degrees, float radius) const;

    KnobSpec spec;
    juce::Point<float> centre;
    float scale;
    juce::Colour arcColour, pointerColour;
    BlurredMask haloMask, shadowMask;
    float lastAngle = -1000.0f;
    float lastPhysicalScale = 0.0f;
};
} // namespace tamo::gui::zirivirez
