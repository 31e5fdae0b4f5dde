#include "gui/DropShadow.h"

#include <cmath>
#include <vector>

namespace tamo::gui
{
namespace
{
std::vector<float> gaussianKernel (float radius)
{
    const int halfWidth = juce::jmax (1, static_cast<int> (std::ceil (radius)));
    const float sigma = juce::jmax (0.5f, radius / 2.0f);
    std::vector<float> kernel (static_cast<size_t> (2 * halfWidth + 1));
    float sum = 0.0f;
    for (int i = -halfWidth; i <= halfWidth; ++i)
    {
        const float weight = std::exp (-static_cast<float> (i * i) / (2.0f * sigma * sigma));
        kernel[static_cast<size_t> (i + halfWidth)] = weight;
        sum += weight;
    }
    for (auto& weight : kernel)
        weight /= sum;
    return kernel;
}

// One pass along a line of samples; values beyond the ends count as 0 (the mask's margin is empty).
void blurLine (const std::vector<float>& kernel, const std::vector<float>& in, std::vector<float>& out)
{
    const int count = static_cast<int> (in.size());
    const int halfWidth = static_cast<int> (kernel.size() / 2);
    for (int i = 0; i < count; ++i)
    {
        float sum = 0.0f;
        const int from = juce::jmax (0, i - halfWidth);
        const int to = juce::jmin (count - 1, i + halfWidth);
        for (int j = from; j <= to; ++j)
            sum += in[static_cast<size_t> (j)] * kernel[static_cast<size_t> (j - i + halfWidth)];
        out[static_cast<size_t> (i)] = sum;
    }
}
} // namespace

void gaussianBlurAlpha (juce::Image& image, float radius)
{
    if (! image.isValid() || radius <= 0.0f)
        return;

    const int width = image.getWidth();
    const int height = image.getHeight();
    const auto kernel = gaussianKernel (radius);

    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    const int alphaByte = image.getFormat() == juce::Image::SingleChannel ? 0 : 3;

    std::vector<float> plane (static_cast<size_t> (width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            plane[static_cast<size_t> (y * width + x)] = pixels.getPixelPointer (x, y)[alphaByte];

    std::vector<float> in, out;

    in.resize (static_cast<size_t> (width));
    out.resize (static_cast<size_t> (width));
    for (int y = 0; y < height; ++y)
    {
        std::copy_n (plane.begin() + y * width, width, in.begin());
        blurLine (kernel, in, out);
        std::copy_n (out.begin(), width, plane.begin() + y * width);
    }

    in.resize (static_cast<size_t> (height));
    out.resize (static_cast<size_t> (height));
    for (int x = 0; x < width; ++x)
    {
        for (int y = 0; y < height; ++y)
            in[static_cast<size_t> (y)] = plane[static_cast<size_t> (y * width + x)];
        blurLine (kernel, in, out);
        for (int y = 0; y < height; ++y)
            plane[static_cast<size_t> (y * width + x)] = out[static_cast<size_t> (y)];
    }

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            auto* pixel = pixels.getPixelPointer (x, y);
            const auto value = static_cast<juce::uint8> (
                juce::jlimit (0, 255, juce::roundToInt (plane[static_cast<size_t> (y * width + x)])));
            if (alphaByte == 0)
                pixel[0] = value;
            else
                reinterpret_cast<juce::PixelARGB*> (pixel)->setARGB (value, 0, 0, 0);
        }
}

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

    const float scale = juce::jmax (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());

    if (! mask.isValid() || scale != maskScale || spec.radius != maskRadius || ! (path == maskPath))
        rebuild (path, scale);

    if (! mask.isValid())
        return;

    g.setColour (spec.colour);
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

    const int width = juce::jmax (1, juce::roundToInt (std::ceil (maskArea.getWidth() * scale)));
    const int height = juce::jmax (1, juce::roundToInt (std::ceil (maskArea.getHeight() * scale)));
    mask = juce::Image (juce::Image::SingleChannel, width, height, true);

    {
        juce::Graphics mg (mask);
        mg.addTransform (juce::AffineTransform::translation (-maskArea.getX(), -maskArea.getY())
                             .scaled (static_cast<float> (width) / maskArea.getWidth(),
                                      static_cast<float> (height) / maskArea.getHeight()));
        mg.setColour (juce::Colours::white);
        mg.fillPath (path);
    }

    gaussianBlurAlpha (mask, static_cast<float> (spec.radius) * scale);
}
} // namespace tamo::gui
