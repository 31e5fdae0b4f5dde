/*
 * Draws a path's shadow from a cached single-channel mask. Each render compares path, scale and
 * radius with those the mask was built from and rebuilds it on a difference; colour and offset are
 * applied only while drawing, so they are not part of that comparison.
 */
#include "gui/DropShadow.h"

#include "gui/GaussianBlur.h"

#include <cmath>

namespace tamo::gui
{
DropShadow::DropShadow (const ShadowSpec& shadowSpec)
    : spec (shadowSpec)
{
}

void DropShadow::setSpec (const ShadowSpec& shadowSpec)
{
    spec = shadowSpec;
    mask = {};
}

void DropShadow::render (juce::Graphics& g, const juce::Path& path)
{
    if (path.isEmpty() || spec.colour.isTransparent())
        return;

    // The floor keeps the mask scale above zero.
    const float scale = juce::jmax (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());

    if (! mask.isValid() || scale != maskScale || spec.radius != maskRadius || ! (path == maskPath))
        rebuild (path, scale);

    if (! mask.isValid())
        return;

    g.setColour (spec.colour);
    // The final true fills the mask's alpha with the colour set above instead of drawing the
    // image's own pixels.
    g.drawImage (mask, maskArea.translated (static_cast<float> (spec.offset.x), static_cast<float> (spec.offset.y)),
                 juce::RectanglePlacement::stretchToFit, true);
}

void DropShadow::rebuild (const juce::Path& path, float scale)
{
    maskPath = path;
    maskScale = scale;
    maskRadius = spec.radius;

    // The margin holds the blur's tail on every side.
    const auto margin = static_cast<float> (juce::jmax (0, spec.radius) + 2);
    const auto pathArea = path.getBounds().getSmallestIntegerContainer().toFloat();
    maskArea = pathArea.expanded (margin);

    // With radius 8 the margin is 10, so a 100 x 50 path needs a 120 x 70 area, which at scale 1.5
    // is 180 x 105 pixels.
    const int width = juce::jmax (1, juce::roundToInt (std::ceil (maskArea.getWidth() * scale)));
    const int height = juce::jmax (1, juce::roundToInt (std::ceil (maskArea.getHeight() * scale)));
    mask = juce::Image (juce::Image::SingleChannel, width, height, true);

    {
        juce::Graphics mg (mask);
        // Scaling by the rounded-up pixel size rather than by scale makes the area fill the image
        // exactly, matching the stretch in render().
        mg.addTransform (juce::AffineTransform::translation (-maskArea.getX(), -maskArea.getY())
                             .scaled (static_cast<float> (width) / maskArea.getWidth(),
                                      static_cast<float> (height) / maskArea.getHeight()));
        mg.setColour (juce::Colours::white);
        mg.fillPath (path);
    }

    // The blur works in mask pixels: radius 8 at scale 1.5 becomes 12, so sigma 6. Radius 0 leaves
    // the edge unblurred.
    const float radius = static_cast<float> (spec.radius) * scale;
    if (radius > 0.0f) // sigma = radius / 2, the kernel reaching one radius to each side
        gaussianBlurAlpha (mask, juce::jmax (0.5f, radius / 2.0f),
                           juce::jmax (1, static_cast<int> (std::ceil (radius))));
}
} // namespace tamo::gui
