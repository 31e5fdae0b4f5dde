/*
 * Renders a path once into a blurred alpha image at device resolution, then stamps it in whatever
 * colour and offset draw() is given. build() stores the mask together with the area it covers and
 * its pixels per unit; draw() uses those two to undo the scaling, so the three must change
 * together.
 */
#include "gui/zirivirez/BlurredMask.h"

#include "gui/GaussianBlur.h"

#include <cmath>

namespace tamo::gui::zirivirez
{
namespace
{
constexpr int maxMaskSide = 2048;
constexpr float maxSigma = 64.0f;
} // namespace

void BlurredMask::build (const juce::Path& path, float blurRadius, float physicalScale)
{
    const float c = juce::jlimit (0.25f, 8.0f, physicalScale);
    // Room for the blur on each side: two device pixels plus three sigmas. With a radius of 2 at
    // scale 2 the pad is 7 units, or 14 pixels, and the kernel reaches 12.
    const float pad = 2.0f / c + 3.0f * blurRadius;
    auto bounds = path.getBounds().expanded (pad);
    area = bounds.withSize (std::max (0.0f, bounds.getWidth()), std::max (0.0f, bounds.getHeight()));

    const float sigma = blurRadius * c;
    const float maskWidth = std::ceil (c * area.getWidth()), maskHeight = std::ceil (c * area.getHeight());

    // Geometry from a layout can be anything: a mask beyond any real knob's size stays empty.
    if (! (maskWidth <= (float) maxMaskSide && maskHeight <= (float) maxMaskSide && sigma <= maxSigma))
    {
        pixelScale = c;
        // A clear 1x1 image is still valid, so draw() runs normally and adds nothing.
        mask = juce::Image (juce::Image::SingleChannel, 1, 1, true, juce::SoftwareImageType());
        return;
    }

    juce::Image image (juce::Image::SingleChannel, std::max (1, (int) maskWidth), std::max (1, (int) maskHeight), true,
                       juce::SoftwareImageType());
    pixelScale = c;

    if (! path.isEmpty())
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.fillPath (path, juce::AffineTransform::scale (c).translated (-area.getX() * c, -area.getY() * c));
    }

    if (sigma >= 0.05f)
        gaussianBlurAlpha (image, sigma, std::max (1, (int) std::ceil (3.0f * sigma)));

    mask = image;
}

void BlurredMask::draw (juce::Graphics& g, juce::Colour colour, juce::Point<float> offset) const
{
    if (! mask.isValid())
        return;

    g.setColour (colour);
    g.drawImageTransformed (
        mask,
        juce::AffineTransform::scale (1.0f / pixelScale).translated (area.getX() + offset.x, area.getY() + offset.y),
        true);
}
} // namespace tamo::gui::zirivirez
