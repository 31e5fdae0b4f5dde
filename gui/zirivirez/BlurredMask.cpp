#include "gui/zirivirez/BlurredMask.h"

#include <cmath>
#include <vector>

namespace tamo::gui::zirivirez
{
namespace
{
constexpr int maxMaskSide = 2048;
constexpr float maxSigma = 64.0f;

/** Separable Gaussian; taps outside the image contribute nothing. */
void gaussianBlur (juce::Image& image, float sigma)
{
    const int radius = std::max (1, (int) std::ceil (3.0f * sigma));
    std::vector<float> kernel ((size_t) (2 * radius + 1));
    float sum = 0.0f;
    for (int k = -radius; k <= radius; ++k)
    {
        const float w = std::exp (-(float) (k * k) / (2.0f * sigma * sigma));
        kernel[(size_t) (k + radius)] = w;
        sum += w;
    }
    for (auto& w : kernel)
        w /= sum;

    const int width = image.getWidth(), height = image.getHeight();
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    std::vector<float> horizontal ((size_t) width * (size_t) height);

    for (int y = 0; y < height; ++y)
    {
        const auto* line = data.getLinePointer (y);
        for (int x = 0; x < width; ++x)
        {
            float v = 0.0f;
            for (int k = std::max (-radius, -x); k <= std::min (radius, width - 1 - x); ++k)
                v += kernel[(size_t) (k + radius)] * (float) line[(x + k) * data.pixelStride];
            horizontal[(size_t) y * (size_t) width + (size_t) x] = v;
        }
    }

    for (int y = 0; y < height; ++y)
    {
        auto* line = data.getLinePointer (y);
        for (int x = 0; x < width; ++x)
        {
            float v = 0.0f;
            for (int k = std::max (-radius, -y); k <= std::min (radius, height - 1 - y); ++k)
                v += kernel[(size_t) (k + radius)] * horizontal[(size_t) (y + k) * (size_t) width + (size_t) x];
            line[x * data.pixelStride] = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (v));
        }
    }
}
} // namespace

void BlurredMask::build (const juce::Path& path, float blurRadius, float physicalScale)
{
    const float c = juce::jlimit (0.25f, 8.0f, physicalScale);
    const float pad = 2.0f / c + 3.0f * blurRadius;
    auto bounds = path.getBounds().expanded (pad);
    area = bounds.withSize (std::max (0.0f, bounds.getWidth()), std::max (0.0f, bounds.getHeight()));

    const float sigma = blurRadius * c;
    const float maskWidth = std::ceil (c * area.getWidth()), maskHeight = std::ceil (c * area.getHeight());

    // Geometry from a layout can be anything: a mask beyond any real knob's size stays empty.
    if (! (maskWidth <= (float) maxMaskSide && maskHeight <= (float) maxMaskSide && sigma <= maxSigma))
    {
        pixelScale = c;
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
        gaussianBlur (image, sigma);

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
