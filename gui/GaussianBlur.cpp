/*
 * Runs one pass along the rows into a float buffer and a second along that buffer's columns back
 * into the image, so the work per pixel grows with the kernel's width and not with its square. The
 * second pass reads only the buffer, which is why the result can overwrite the image.
 */
#include "gui/GaussianBlur.h"

#include <cmath>
#include <vector>

namespace tamo::gui
{
void gaussianBlurAlpha (juce::Image& image, float sigma, int halfWidth)
{
    if (! image.isValid() || halfWidth < 1 || sigma <= 0.0f)
        return;

    std::vector<float> kernel (static_cast<size_t> (2 * halfWidth + 1));
    float sum = 0.0f;
    for (int k = -halfWidth; k <= halfWidth; ++k)
    {
        const float weight = std::exp (-static_cast<float> (k * k) / (2.0f * sigma * sigma));
        kernel[static_cast<size_t> (k + halfWidth)] = weight;
        sum += weight;
    }
    // Dividing by the sum keeps fully covered areas at their level. With sigma 1 and halfWidth 1
    // the weights 0.607, 1, 0.607 become about 0.274, 0.452, 0.274.
    for (auto& weight : kernel)
        weight /= sum;

    const int width = image.getWidth();
    const int height = image.getHeight();
    const bool singleChannel = image.getFormat() == juce::Image::SingleChannel;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const int alphaOffset = singleChannel ? 0 : 3;
    std::vector<float> horizontal (static_cast<size_t> (width) * static_cast<size_t> (height));

    for (int y = 0; y < height; ++y)
    {
        const auto* line = data.getLinePointer (y) + alphaOffset;
        for (int x = 0; x < width; ++x)
        {
            float value = 0.0f;
            // The limits keep x + k inside the row: at x = 0 with halfWidth 2, k runs from 0 to 2.
            // The weights left out are not shared among the rest, so opaque areas fade towards the
            // edges.
            for (int k = juce::jmax (-halfWidth, -x); k <= juce::jmin (halfWidth, width - 1 - x); ++k)
                value +=
                    kernel[static_cast<size_t> (k + halfWidth)] * static_cast<float> (line[(x + k) * data.pixelStride]);
            horizontal[static_cast<size_t> (y) * static_cast<size_t> (width) + static_cast<size_t> (x)] = value;
        }
    }

    for (int y = 0; y < height; ++y)
    {
        auto* line = data.getLinePointer (y);
        for (int x = 0; x < width; ++x)
        {
            float value = 0.0f;
            for (int k = juce::jmax (-halfWidth, -y); k <= juce::jmin (halfWidth, height - 1 - y); ++k)
                value +=
                    kernel[static_cast<size_t> (k + halfWidth)]
                    * horizontal[static_cast<size_t> (y + k) * static_cast<size_t> (width) + static_cast<size_t> (x)];

            // Rounding happens only here, after both passes, so the row pass adds no rounding
            // error of its own.
            const auto alpha = static_cast<juce::uint8> (juce::jlimit (0, 255, juce::roundToInt (value)));
            auto* pixel = line + x * data.pixelStride;
            if (singleChannel)
                pixel[0] = alpha;
            else
                reinterpret_cast<juce::PixelARGB*> (pixel)->setARGB (alpha, 0, 0, 0);
        }
    }
}
} // namespace tamo::gui
