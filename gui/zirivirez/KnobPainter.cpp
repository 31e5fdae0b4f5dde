/*
 * Turns a knob's normalised value into an angle and paints the value arc and the pointer from it.
 * Lengths come from the spec in design units and are scaled by the layout's mean factor on each
 * paint. Blurred halo and shadow masks are kept between paints and rebuilt when the angle or the
 * physical pixel scale moves, so repainting an unchanged knob costs no blur.
 */
#include "gui/zirivirez/KnobPainter.h"

#include <cmath>

namespace tamo::gui::zirivirez
{
namespace
{
juce::uint8 alphaByte (float alpha)
{
    return (juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, alpha) * 255.0f);
}

juce::Path stroked (const juce::Path& path, float width)
{
    juce::Path outline;
    juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, path);
    return outline;
}
} // namespace

KnobPainter::KnobPainter (const Layout& layout, const KnobSpec& knobSpec, juce::Point<float> knobCentre)
    : spec (knobSpec)
    , centre (knobCentre)
    , scale (layout.meanScale())
    , arcColour (layout.colour ("arc"))
    , pointerColour (layout.colour ("pointer"))
{
}

KnobPainter::Geometry KnobPainter::geometry() const
{
    return { spec.arcR * scale,      spec.arcW * scale,       spec.pointerR0 * scale,
             spec.pointerR1 * scale, spec.pointerW * scale,   spec.outlineW * scale,
             spec.haloBlur * scale,  spec.shadowBlur * scale, spec.shadowOffset * scale };
}

// Zero degrees points straight up and angles grow clockwise, as in addCentredArc; y grows
// downwards, hence the minus. 90 degrees gives (centre.x + radius, centre.y).
juce::Point<float> KnobPainter::pointAt (float degrees, float radius) const
{
    const float a = juce::degreesToRadians (degrees);
    return { centre.x + radius * std::sin (a), centre.y - radius * std::cos (a) };
}

void KnobPainter::paint (juce::Graphics& g, float proportion)
{
    const float physicalScale = juce::jlimit (0.25f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    g.setOpacity (1.0f);

    const float zero = spec.bipolar ? 0.0f : spec.angleStart;
    const float angle = spec.angleStart + (spec.angleEnd - spec.angleStart) * juce::jlimit (0.0f, 1.0f, proportion);
    // Compare before the two fields are overwritten below. The initial lastAngle of -1000 makes
    // the first paint count as changed with ordinary angles.
    const bool changed = std::abs (angle - lastAngle) > 0.001f || std::abs (physicalScale - lastPhysicalScale) > 0.001f;
    lastAngle = angle;
    lastPhysicalScale = physicalScale;

    const auto size = geometry();

    if (std::abs (angle - zero) >= 1.0f)
    {
        juce::Path arc;
        // A bipolar value can lie on either side of zero, so the ends are sorted: -135 to 135 at
        // proportion 0.25 gives -67.5, drawn from -67.5 to 0.
        arc.addCentredArc (centre.x, centre.y, size.arcRadius, size.arcRadius, 0.0f,
                           juce::degreesToRadians (std::min (angle, zero)),
                           juce::degreesToRadians (std::max (angle, zero)), true);
        const auto arcShape = stroked (arc, size.arcWidth);

        if (changed || ! haloMask.getMask().isValid())
            haloMask.build (arcShape, size.haloBlur, physicalScale);

        haloMask.draw (g, juce::Colours::white.withAlpha (alphaByte (spec.haloAlpha)), {});
        g.setColour (arcColour);
        g.fillPath (arcShape);
    }

    juce::Path line;
    line.startNewSubPath (pointAt (angle, size.pointerR0));
    line.lineTo (pointAt (angle, size.pointerR1));
    const auto outline = stroked (line, size.outlineWidth);
    const auto pointer = stroked (line, size.pointerWidth);

    if (changed || ! shadowMask.getMask().isValid())
        shadowMask.build (outline, size.shadowBlur, physicalScale);

    // The offset is applied when drawing, so the mask is built from the unshifted outline.
    shadowMask.draw (g, juce::Colours::black.withAlpha (alphaByte (spec.shadowAlpha)), size.shadowOffset);
    g.setColour (juce::Colours::black.withAlpha (alphaByte (spec.outlineAlpha)));
    g.fillPath (outline);
    g.setColour (pointerColour);
    g.fillPath (pointer);
}
} // namespace tamo::gui::zirivirez
