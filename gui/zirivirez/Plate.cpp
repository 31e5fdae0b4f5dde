/*
 * Draws the editor background so that switching an indicator redoes only the pixels near it. State
 * changes are just recorded; the next paint copies the changed boxes from one of the two pictures
 * into the composite, then refreshes the same places in the cached sizes, which are derived from
 * it. Painting uses a cached image of the exact pixel size if there is one, stretches the most
 * recently used one while the size is still changing, and otherwise builds the exact one. After a
 * stretch the timer builds it.
 */
#include "gui/zirivirez/Plate.h"

#include "gui/zirivirez/Lanczos.h"
#include "gui/zirivirez/PixelGrid.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace tamo::gui::zirivirez
{
namespace
{
const juce::Colour panelMint (0xffb9e3d4);

/** A software RGB copy, so pixel access is direct whatever the source's image type. */
juce::Image softwareRgbCopy (const juce::Image& source)
{
    if (! source.isValid())
        return {};

    // The copy starts out black, so transparent parts of a source turn black. Using one format
    // gives both plates the same pixel stride, which copyRegion relies on.
    juce::Image copy (juce::Image::RGB, source.getWidth(), source.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (copy);
    g.drawImageAt (source, 0, 0);
    return copy;
}

void copyRegion (const juce::Image& source, juce::Image& dest, juce::Rectangle<int> region)
{
    // Clipping to both images keeps the row pointers below in range.
    region = region.getIntersection (source.getBounds()).getIntersection (dest.getBounds());
    if (region.isEmpty())
        return;

    const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dst (dest, juce::Image::BitmapData::readWrite);
    jassert (src.pixelStride == dst.pixelStride);
    // Rows are copied one at a time because the images may differ in line stride. The jassert
    // above checks only in debug builds.
    for (int y = region.getY(); y < region.getBottom(); ++y)
        std::memcpy (dst.getPixelPointer (region.getX(), y), src.getPixelPointer (region.getX(), y),
                     (size_t) (region.getWidth() * src.pixelStride));
}

juce::Image toNative (const juce::Image& image)
{
    return image.isValid() ? juce::NativeImageType().convert (image) : juce::Image();
}

/** Destination indices [from, to) of an axis that a change of source indices [x0, x1) can reach. */
juce::Range<int> influencedRange (int x0, int x1, int sourceLength, int destLength)
{
    // Halving 1000 pixels to 500 gives a ratio of 2 and a support of 6, so a change of [100, 120)
    // yields [45, 65). The range errs on the large side, since one too small would leave stale
    // pixels around a switched box.
    const double ratio = (double) sourceLength / (double) destLength;
    const double support = 3.0 * std::max (ratio, 1.0);
    const int from = std::max ((int) std::floor ((x0 - support) / ratio - 0.5) - 1, 0);
    const int to = std::min ((int) std::ceil ((x1 + support) / ratio - 0.5) + 2, destLength);
    return { from, std::max (from, to) };
}
} // namespace

Plate::Plate (const juce::Image& picture0, const juce::Image& picture1, juce::Point<float> design)
    : designSize (design)
    , plate0 (softwareRgbCopy (picture0))
    , plate1 (softwareRgbCopy (picture1))
{
    // Boxes use one pixel rectangle for both plates, so plate1 is brought to plate0's size.
    if (plate0.isValid() && plate1.isValid() && plate1.getBounds() != plate0.getBounds())
        plate1 = Lanczos3::resampled (plate1, plate0.getWidth(), plate0.getHeight());

    // A juce::Image shares its pixels when assigned; without a real copy, patching the composite
    // would also alter plate0, which is needed to switch boxes off again.
    if (plate0.isValid())
        composite = plate0.createCopy();
}

juce::Rectangle<int> Plate::toPixels (juce::Rectangle<float> r) const
{
    if (! plate0.isValid() || ! (designSize.x > 0.0f && designSize.y > 0.0f))
        return {};

    const float fx = (float) plate0.getWidth() / designSize.x;
    const float fy = (float) plate0.getHeight() / designSize.y;
    // Each edge is rounded by itself, so boxes that share an edge in the design share it in pixels
    // too. At 2 pixels per unit, 10.3 becomes 20.6 and then 21. NaN goes to 0.
    auto edge = [] (float v, int limit)
    {
        if (! std::isfinite (v))
            return v > 0.0f ? limit : 0;
        return (int) juce::jlimit (0.0f, (float) limit, std::round (v));
    };
    const int x0 = edge (r.getX() * fx, plate0.getWidth()), x1 = edge (r.getRight() * fx, plate0.getWidth());
    const int y0 = edge (r.getY() * fy, plate0.getHeight()), y1 = edge (r.getBottom() * fy, plate0.getHeight());
    if (x1 <= x0 || y1 <= y0)
        return {};
    return { x0, y0, x1 - x0, y1 - y0 };
}

void Plate::registerStateBox (const juce::String& id, juce::Rectangle<float> designRect)
{
    for (auto& box : stateBoxes)
    {
        if (box.id == id)
        {
            box.designRect = designRect;
            box.pixelRect = toPixels (designRect);
            // Making applied differ from on forces a copy at the new place even though the state
            // itself has not changed.
            box.applied = ! box.on;
            return;
        }
    }

    stateBoxes.push_back ({ id, designRect, toPixels (designRect), false, false });
}

bool Plate::setStateBoxOn (const juce::String& id, bool on)
{
    for (auto& box : stateBoxes)
    {
        if (box.id == id)
        {
            if (box.on == on)
                return false;
            box.on = on;
            return true;
        }
    }
    return false;
}

juce::Rectangle<int> Plate::getStateBoxPixels (const juce::String& id) const
{
    for (auto& box : stateBoxes)
        if (box.id == id)
            return box.pixelRect;
    return {};
}

juce::Rectangle<int> Plate::stateBoxArea (const juce::String& id, juce::Rectangle<int> bounds) const
{
    for (auto& box : stateBoxes)
    {
        if (box.id != id)
            continue;
        if (! (designSize.x > 0.0f && designSize.y > 0.0f))
            return {};

        const float ex = (float) bounds.getWidth() / designSize.x;
        const float ey = (float) bounds.getHeight() / designSize.y;
        const auto mapped = juce::Rectangle<float>::leftTopRightBottom (
            box.designRect.getX() * ex, box.designRect.getY() * ey, box.designRect.getRight() * ex,
            box.designRect.getBottom() * ey);
        const auto area = mapped.getSmallestIntegerContainer();
        // The margin allows for the filter's spread past the box: edges at 20 and 40 give an area
        // from 18 to 42. A length near the int limit becomes 0 instead of overflowing.
        auto grow = [] (int length) { return length > std::numeric_limits<int>::max() - 4 ? 0 : length + 4; };
        return { area.getX() - 2, area.getY() - 2, grow (area.getWidth()), grow (area.getHeight()) };
    }
    return {};
}

void Plate::applyPendingStates()
{
    if (! plate0.isValid() || ! plate1.isValid())
        return;

    for (auto& box : stateBoxes)
    {
        if (box.on == box.applied || box.pixelRect.getWidth() < 1 || box.pixelRect.getHeight() < 1)
            continue;

        copyRegion (box.on ? plate1 : plate0, composite, box.pixelRect);
        box.applied = box.on;

        for (auto& slot : cache)
        {
            if (! slot.image.isValid())
                continue;

            // At picture size the slot is a plain copy of the composite. At other sizes the filter
            // also changes pixels outside the box, so a wider region is redone.
            if (slot.image.getBounds() == composite.getBounds())
            {
                copyRegion (composite, slot.image, box.pixelRect);
            }
            else
            {
                const auto columns =
                    influencedRange (box.pixelRect.getX(), box.pixelRect.getRight(), composite.getWidth(), slot.width);
                const auto rows = influencedRange (box.pixelRect.getY(), box.pixelRect.getBottom(),
                                                   composite.getHeight(), slot.height);
                Lanczos3::resample (composite, slot.image,
                                    { columns.getStart(), rows.getStart(), columns.getLength(), rows.getLength() });
            }
            slot.nativeImage = {};
        }
    }

    // Conversion waits until all boxes are done, so several switched at once cost one conversion
    // per slot.
    for (auto& slot : cache)
        if (slot.image.isValid() && ! slot.nativeImage.isValid())
            slot.nativeImage = toNative (slot.image);
}

Plate::CacheSlot* Plate::findSlot (int width, int height)
{
    for (auto& slot : cache)
        if (slot.image.isValid() && slot.width == width && slot.height == height)
            return &slot;
    return nullptr;
}

Plate::CacheSlot& Plate::ensureCacheSlot (int width, int height)
{
    if (auto* existing = findSlot (width, height))
        return *existing;

    CacheSlot* chosen = nullptr;
    for (auto& slot : cache)
        if (! slot.image.isValid())
            chosen = &slot; // the last empty one: the second when both are empty

    if (chosen == nullptr)
    {
        chosen = &cache[0];
        for (auto& slot : cache)
            if (slot.stamp < chosen->stamp)
                chosen = &slot;
    }

    chosen->width = width;
    chosen->height = height;

    if (composite.isValid())
    {
        chosen->image = composite.getWidth() == width && composite.getHeight() == height
                            ? composite.createCopy()
                            : Lanczos3::resampled (composite, width, height);
    }
    else
    {
        chosen->image = juce::Image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
        chosen->image.clear (chosen->image.getBounds(), panelMint);
    }

    chosen->nativeImage = toNative (chosen->image);
    // The counter grows with each use, so the lowest stamp marks the slot to replace and the
    // highest the one paintFace stretches.
    chosen->stamp = ++useCounter;
    return *chosen;
}

void Plate::drawExact (juce::Graphics& g, const CacheSlot& slot, float scale, juce::Rectangle<int> bounds)
{
    if (! slot.nativeImage.isValid())
        return;

    // The image is in physical pixels while g works in logical units: at scale 1.5 an image 1200
    // wide has to cover 800 units.
    const auto inverse = exactInverseScale (scale);
    g.drawImageTransformed (slot.nativeImage, juce::AffineTransform::scale (inverse).translated (
                                                  (float) bounds.getX(), (float) bounds.getY()));
}

void Plate::paintFace (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    const float scale = juce::jlimit (0.25f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int pw = std::max (1, juce::roundToInt ((float) bounds.getWidth() * scale));
    const int ph = std::max (1, juce::roundToInt ((float) bounds.getHeight() * scale));
    g.setOpacity (1.0f);

    applyPendingStates();

    // A cached size is drawn at once, even in the middle of a resize, with the box states already
    // brought up to date above.
    if (auto* slot = findSlot (pw, ph))
    {
        slot->stamp = ++useCounter;
        drawExact (g, *slot, scale, bounds);
        return;
    }

    const auto now = clockMs();
    if (bounds.getWidth() != lastLogicalWidth || bounds.getHeight() != lastLogicalHeight)
    {
        lastLogicalWidth = bounds.getWidth();
        lastLogicalHeight = bounds.getHeight();
        lastSizeChangeMs = now;
    }

    // While the window is being resized, stretch the latest image and build the exact one
    // once the size has rested.
    const CacheSlot* newest = nullptr;
    for (auto& slot : cache)
        if (slot.image.isValid() && (newest == nullptr || slot.stamp > newest->stamp))
            newest = &slot;

    // The first paint has nothing to stretch and builds straight away. The unsigned subtraction
    // stays right when the millisecond counter wraps around.
    if (now - lastSizeChangeMs < 250 && newest != nullptr)
    {
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        if (newest->nativeImage.isValid())
            g.drawImageTransformed (
                newest->nativeImage,
                juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                    .getTransformToFit (newest->nativeImage.getBounds().toFloat(), bounds.toFloat()));
        pendingWidth = pw;
        pendingHeight = ph;
        startTimer (260);
        return;
    }

    drawExact (g, ensureCacheSlot (pw, ph), scale, bounds);
}

void Plate::onTimer()
{
    stopTimer();
    // If the size changed less than 240 ms ago, say 200, look again 120 ms later instead of
    // building an image the next resize step would waste.
    if (clockMs() - lastSizeChangeMs < 240)
    {
        startTimer (120);
        return;
    }

    if (pendingWidth >= 1 && pendingHeight >= 1)
        ensureCacheSlot (pendingWidth, pendingHeight);
    // Cleared before the callback, so hasPendingRebuild already reports false there.
    pendingWidth = pendingHeight = 0;

    if (onRepaintNeeded)
        onRepaintNeeded();
}
} // namespace tamo::gui::zirivirez
