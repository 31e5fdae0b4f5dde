/*
 * Resizes pictures with a windowed-sinc filter, one axis at a time. The weights for the requested
 * columns and rows are worked out first, from full picture sizes, so a partial region matches a
 * full resample. Needed source rows are then filtered horizontally into a float buffer, and those
 * rows are blended vertically into the destination. Values stay in float between the passes and
 * are rounded once, at the end. Pictures of equal size skip the filter and are copied.
 */
#include "gui/zirivirez/Lanczos.h"

#include <cmath>
#include <memory>

namespace tamo::gui::zirivirez
{
namespace
{
constexpr float pi = 3.14159265358979323846f;

// Expects the distance from the centre as a non-negative number, since negative input would take
// the first branch and return 1; taps() passes an absolute value.
float lanczos3 (float x)
{
    // The formula below is 0 / 0 at the centre, where its limit is 1.
    if (x < 1.0e-6f)
        return 1.0f;
    if (x >= 3.0f)
        return 0.0f;
    const float px = pi * x;
    return 3.0f * std::sin (px) * std::sin (px / 3.0f) / (px * px);
}

// The taps of a run of destination indices, packed into one weight array. Entry e uses count[e]
// weights from weights[offset[e]] on, applied to source indices from first[e] on.
struct AxisTaps
{
    std::vector<int> first, count, offset;
    std::vector<float> weights;
};

// Entry 0 belongs to destination index from, not to index 0, so callers index the result relative
// to their region.
AxisTaps axisTaps (int sourceLength, int destLength, int from, int to)
{
    AxisTaps axis;
    for (int i = from; i < to; ++i)
    {
        auto t = Lanczos3::taps (sourceLength, destLength, i);
        axis.first.push_back (t.first);
        axis.count.push_back ((int) t.weights.size());
        axis.offset.push_back ((int) axis.weights.size());
        axis.weights.insert (axis.weights.end(), t.weights.begin(), t.weights.end());
    }
    return axis;
}

/** Byte offsets of the three colour components within a pixel, and of alpha (-1: none). */
struct ChannelOffsets
{
    int colour[3];
    int alpha;
};

ChannelOffsets channelOffsets (const juce::Image::BitmapData& data)
{
    if (data.pixelFormat == juce::Image::ARGB)
        return { { juce::PixelARGB::indexR, juce::PixelARGB::indexG, juce::PixelARGB::indexB },
                 juce::PixelARGB::indexA };
    return { { juce::PixelRGB::indexR, juce::PixelRGB::indexG, juce::PixelRGB::indexB }, -1 };
}

void copyPixels (const juce::Image::BitmapData& src, const juce::Image::BitmapData& dst, juce::Rectangle<int> region)
{
    const auto s = channelOffsets (src), d = channelOffsets (dst);
    for (int y = region.getY(); y < region.getBottom(); ++y)
    {
        for (int x = region.getX(); x < region.getRight(); ++x)
        {
            auto* in = src.getPixelPointer (x, y);
            auto* out = dst.getPixelPointer (x, y);
            for (int c = 0; c < 3; ++c)
                out[d.colour[c]] = in[s.colour[c]];
            if (d.alpha >= 0)
                out[d.alpha] = 255;
        }
    }
}
} // namespace

// Maps the centre of destination pixel i into the source and weighs the pixels around it. With n =
// 4, m = 2, i = 0 the ratio is 2 and the centre 1.0; the range -5 to 7 is cut to 0 to 4, and the
// distances of the four pixels are 0.25, 0.25, 0.75 and 1.25.
Lanczos3::Taps Lanczos3::taps (int n, int m, int i)
{
    Taps result;
    const float ratio = (float) n / (float) m;
    const float centre = ((float) i + 0.5f) * ratio;
    // When shrinking, the filter is widened by the ratio so that it covers the source pixels being
    // merged; when enlarging it keeps its natural width of three pixels a side.
    const float k = std::max (ratio, 1.0f);
    result.first = std::max ((int) std::floor (centre - 3.0f * k + 0.5f), 0);
    const int last = std::min ((int) std::floor (centre + 3.0f * k + 0.5f), n);

    float sum = 0.0f;
    for (int j = result.first; j < last; ++j)
    {
        const float w = lanczos3 (std::abs (((float) j + 0.5f - centre) / k));
        result.weights.push_back (w);
        sum += w;
    }

    // Dividing by the sum keeps a flat colour flat, also at the borders where part of the filter
    // has been cut off.
    if (sum != 0.0f)
        for (auto& w : result.weights)
            w /= sum;

    return result;
}

void Lanczos3::resample (const juce::Image& source, juce::Image& dest, juce::Rectangle<int> region)
{
    region = region.getIntersection (dest.getBounds());
    if (! source.isValid() || region.isEmpty())
        return;

    const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);
    // The mapping spans the whole picture while the loops write just the region, so the existing
    // pixels must be preserved.
    const juce::Image::BitmapData dst (dest, juce::Image::BitmapData::readWrite);

    if (source.getBounds() == dest.getBounds())
    {
        copyPixels (src, dst, region);
        return;
    }

    const int n = source.getWidth(), rows = source.getHeight();
    const auto columns = axisTaps (n, dest.getWidth(), region.getX(), region.getRight());
    const auto lines = axisTaps (rows, dest.getHeight(), region.getY(), region.getBottom());

    // Source rows the region needs.
    int rowFirst = rows, rowLast = 0;
    for (size_t i = 0; i < lines.first.size(); ++i)
    {
        rowFirst = std::min (rowFirst, lines.first[i]);
        rowLast = std::max (rowLast, lines.first[i] + lines.count[i]);
    }
    if (rowLast <= rowFirst)
        return;

    const int width = region.getWidth();
    const size_t rowFloats = (size_t) width * 3;
    // Left uninitialised: the horizontal pass fills the whole buffer before the vertical pass
    // reads it.
    std::unique_ptr<float[]> filtered (new float[(size_t) (rowLast - rowFirst) * rowFloats]);
    std::unique_ptr<float[]> sourceRow (new float[(size_t) n * 3]);
    const auto s = channelOffsets (src);

    // Horizontal pass: each needed source row, filtered to the region's columns.
    for (int y = rowFirst; y < rowLast; ++y)
    {
        const auto* line = src.getLinePointer (y);
        for (int x = 0; x < n; ++x)
        {
            const auto* p = line + x * src.pixelStride;
            // Unpacking to floats in a fixed colour order lets the filter loop ignore the pixel
            // format and stride.
            sourceRow[(size_t) x * 3 + 0] = p[s.colour[0]];
            sourceRow[(size_t) x * 3 + 1] = p[s.colour[1]];
            sourceRow[(size_t) x * 3 + 2] = p[s.colour[2]];
        }

        float* out = filtered.get() + (size_t) (y - rowFirst) * rowFloats;
        for (int x = 0; x < width; ++x)
        {
            const float* w = columns.weights.data() + columns.offset[(size_t) x];
            const float* in = sourceRow.get() + (size_t) columns.first[(size_t) x] * 3;
            const int count = columns.count[(size_t) x];
            float r = 0.0f, g = 0.0f, b = 0.0f;
            for (int t = 0; t < count; ++t)
            {
                r += w[t] * in[t * 3 + 0];
                g += w[t] * in[t * 3 + 1];
                b += w[t] * in[t * 3 + 2];
            }
            out[x * 3 + 0] = r;
            out[x * 3 + 1] = g;
            out[x * 3 + 2] = b;
        }
    }

    // Vertical pass: combine the filtered rows into each destination row.
    const auto d = channelOffsets (dst);
    std::unique_ptr<float[]> sum (new float[rowFloats]);
    for (int i = 0; i < region.getHeight(); ++i)
    {
        std::fill (sum.get(), sum.get() + rowFloats, 0.0f);
        const float* w = lines.weights.data() + lines.offset[(size_t) i];
        for (int t = 0; t < lines.count[(size_t) i]; ++t)
        {
            const float weight = w[t];
            // The buffer starts at source row rowFirst, so that is subtracted from the absolute
            // row index.
            const float* in = filtered.get() + (size_t) (lines.first[(size_t) i] + t - rowFirst) * rowFloats;
            float* acc = sum.get();
            for (size_t k = 0; k < rowFloats; ++k)
                acc[k] += weight * in[k];
        }

        auto* line = dst.getLinePointer (region.getY() + i);
        for (int x = 0; x < width; ++x)
        {
            auto* p = line + (region.getX() + x) * dst.pixelStride;
            // The filter has negative lobes, so sums near hard edges can fall below 0 or exceed
            // 255 and would wrap in a byte without the clamp.
            for (int c = 0; c < 3; ++c)
                p[d.colour[c]] =
                    (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (sum[(size_t) x * 3 + (size_t) c]));
            if (d.alpha >= 0)
                p[d.alpha] = 255;
        }
    }
}

// Sizes below 1 are raised to 1. The new picture is cleared just for an invalid source, because
// resample() then returns without writing; otherwise it overwrites all the pixels.
juce::Image Lanczos3::resampled (const juce::Image& source, int width, int height)
{
    juce::Image result (juce::Image::RGB, std::max (width, 1), std::max (height, 1), ! source.isValid(),
                        juce::SoftwareImageType());
    resample (source, result, result.getBounds());
    return result;
}
} // namespace tamo::gui::zirivirez
