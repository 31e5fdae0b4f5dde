/*
 * Paints a Plate into off-screen images and compares pixels to check how it caches, resizes and
 * updates its face. The fixture loads the pictures once for the suite, and its tests build their
 * own Plate from them. A paint at a chosen logical size and display scale comes first; then the
 * cache slots, the composite or the state boxes are read back. Where timing matters the plate's
 * clock is replaced by a variable and its timer step is called by hand, so the tests wait for
 * nothing. Lanczos3 is tested by itself and also gives the reference pictures.
 */
#include "gui/zirivirez/Plate.h"
#include "gui/zirivirez/Lanczos.h"
#include "gui/zirivirez/Resources.h"
#include "support/SkinFiles.h"

#include "support/TempFolder.h"
#include <gtest/gtest.h>

using namespace tamo::gui::zirivirez;

namespace
{
// The boxes below are in this design space. The product's pictures are 1402 x 1202, twice as
// large, so a box edge at 32 falls on picture pixel 64.
const juce::Point<float> designSize (701.0f, 601.0f);
const juce::Rectangle<float> powerBox = juce::Rectangle<float>::leftTopRightBottom (32, 552, 52, 576);
const juce::Rectangle<float> aBox = juce::Rectangle<float>::leftTopRightBottom (436, 16, 464, 44);

/** Paints the face like an editor of the given logical size on a display of the given scale. */
juce::Image paintAt (Plate& plate, int width, int height, float scale)
{
    // 560 x 480 at scale 1.25 gives a 700 x 600 target. The software image type keeps the pixels
    // in main memory, where they can be read back.
    juce::Image target (juce::Image::RGB, juce::roundToInt ((float) width * scale),
                        juce::roundToInt ((float) height * scale), true, juce::SoftwareImageType());
    juce::Graphics g (target);
    // The scale goes in as a transform while paintFace gets the logical bounds, so the physical
    // size has to come from the graphics context.
    g.addTransform (juce::AffineTransform::scale (scale));
    plate.paintFace (g, { 0, 0, width, height });
    return target;
}

bool samePixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> region)
{
    // The region must lie inside both images, since BitmapData does no bounds checking. An empty
    // region counts as equal.
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                return false;
    return true;
}

/** The smallest rectangle holding every pixel where the two images differ. */
juce::Rectangle<int> differingArea (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    juce::Rectangle<int> area;
    // Goes over a's bounds, so b must be at least as large. The first difference starts a 1 x 1
    // area and later ones widen it: (3, 5) and (7, 6) give x 3, y 5, width 5, height 2. Equal
    // images give an empty rectangle.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
    return area;
}

class PlateTest : public ::testing::Test
{
protected:
    // juce::Image is a reference-counted handle, so the tests that pass these pictures on share
    // the same pixels and must not draw into them.
    static void SetUpTestSuite() { data = new Data (loadData (tamo::test::productSkinFiles())); }
    static void TearDownTestSuite()
    {
        delete data;
        data = nullptr;
    }

    static Data* data;
};

Data* PlateTest::data = nullptr;
} // namespace

TEST_F (PlateTest, SlotsFollowThePhysicalSizeAndAreReused)
{
    Plate plate (data->plate0, data->plate1, designSize);
    juce::uint32 nowMs = 1000;
    // Captured by reference, so adding to nowMs moves the plate's time on.
    plate.clockMs = [&] { return nowMs; };

    auto first = paintAt (plate, 560, 480, 1.25f);
    ASSERT_EQ (plate.getCacheImage (1).getBounds(), juce::Rectangle<int> (0, 0, 700, 600)); // second slot first
    EXPECT_FALSE (plate.getCacheImage (0).isValid());
    EXPECT_TRUE (samePixels (first, plate.getCacheImage (1), first.getBounds()));
    EXPECT_FALSE (plate.hasPendingRebuild());

    // Another display scale at the same logical size builds at once, without stretching, once
    // the window has rested at that size.
    nowMs += 300;
    paintAt (plate, 560, 480, 2.5f);
    EXPECT_EQ (plate.getCacheImage (0).getBounds(), juce::Rectangle<int> (0, 0, 1400, 1200));
    // The pixel data pointers identify the slots' contents: an unchanged pointer later on shows
    // that the slot was reused and not rebuilt.
    const auto* pixels1400 = plate.getCacheImage (0).getPixelData();
    const auto* pixels700 = plate.getCacheImage (1).getPixelData();

    // Besides the reuse, this paint sets the order for the next step: the 700 x 600 slot is now
    // the one used last, which leaves the other to be replaced.
    auto again = paintAt (plate, 560, 480, 1.25f);
    EXPECT_EQ (plate.getCacheImage (1).getPixelData(), pixels700);
    EXPECT_EQ (plate.getCacheImage (0).getPixelData(), pixels1400);
    EXPECT_TRUE (samePixels (again, first, first.getBounds()));

    // A third size replaces the least recently used slot (the 1400 x 1200 one).
    paintAt (plate, 560, 480, 2.0f);
    EXPECT_EQ (plate.getCacheImage (0).getBounds(), juce::Rectangle<int> (0, 0, 1120, 960));
    EXPECT_EQ (plate.getCacheImage (1).getPixelData(), pixels700);
}

TEST_F (PlateTest, BoxUpdateEqualsAFullResampleAndTouchesNothingElse)
{
    for (float scale : { 1.25f, 2.0f })
    {
        Plate plate (data->plate0, data->plate1, designSize);
        plate.registerStateBox ("power", powerBox);
        plate.registerStateBox ("a", aBox);
        paintAt (plate, 560, 480, scale);
        // A real copy is needed, since a plain Image handle would share the slot's pixels and
        // could change along with them.
        const auto slot = plate.getCacheImage (1).createCopy();

        // The result tells whether the state changed: true for the first switch, false for a
        // repeat and for an id that was never registered.
        EXPECT_TRUE (plate.setStateBoxOn ("power", true));
        EXPECT_FALSE (plate.setStateBoxOn ("power", true));
        EXPECT_FALSE (plate.setStateBoxOn ("nothing", true));
        paintAt (plate, 560, 480, scale);
        const auto& updated = plate.getCacheImage (1);

        // The reference resamples the whole composite, so a seam or a rounding difference at the
        // edge of the updated part would show.
        const auto full = Lanczos3::resampled (plate.getComposite(), updated.getWidth(), updated.getHeight());
        EXPECT_TRUE (samePixels (updated, full, full.getBounds())) << scale;

        // The change stays inside the box plus the filter's reach.
        const auto changed = differingArea (slot, updated);
        // At 700 pixels wide the box runs from 31.95 to 51.93 across and from 551.2 to 575.2 down,
        // and rounding outwards gives (31, 551, 21, 25). The five pixels added below leave room
        // for the filter.
        const auto box = (powerBox * (float) updated.getWidth() / designSize.x).getSmallestIntegerContainer();
        EXPECT_FALSE (changed.isEmpty());
        EXPECT_TRUE (box.expanded (5).contains (changed)) << changed.toString() << " " << box.toString();
    }
}

TEST_F (PlateTest, AtPictureSizeBoxesAreCopied)
{
    Plate plate (data->plate0, data->plate1, designSize);
    plate.registerStateBox ("listen", juce::Rectangle<float>::leftTopRightBottom (304, 548, 396, 580));
    paintAt (plate, 701, 601, 2.0f);
    // 701 x 601 at scale 2 is the picture's own size, so the slot must equal plate0 pixel for
    // pixel.
    ASSERT_EQ (plate.getCacheImage (1).getBounds(), juce::Rectangle<int> (0, 0, 1402, 1202));
    EXPECT_TRUE (samePixels (plate.getCacheImage (1), data->plate0, { 0, 0, 1402, 1202 }));

    plate.setStateBoxOn ("listen", true);
    paintAt (plate, 701, 601, 2.0f);
    const auto pixels = plate.getStateBoxPixels ("listen");
    // The box's edges doubled: 304 to 608, 548 to 1096, and a size of 92 x 32 to 184 x 64.
    EXPECT_EQ (pixels, juce::Rectangle<int> (608, 1096, 184, 64));
    // Equality with the differing area works both ways: the change reaches all four edges of the
    // box and does not pass them.
    EXPECT_EQ (differingArea (plate.getCacheImage (1), data->plate0), pixels);
    EXPECT_TRUE (samePixels (plate.getCacheImage (1), data->plate1, pixels));
}

TEST_F (PlateTest, ReRegisteringABoxCopiesItAgain)
{
    Plate plate (data->plate0, data->plate1, designSize);
    plate.registerStateBox ("a", aBox);
    plate.setStateBoxOn ("a", true);
    paintAt (plate, 701, 601, 2.0f);

    const auto moved = aBox.translated (0, 100);                // over the plot, where the plates are equal
    // withY and withX set the position anew, so the box keeps its 28 x 28 size and starts at (464,
    // 16), which is (928, 32) in picture pixels.
    plate.registerStateBox ("a", moved.withY (16).withX (464)); // onto the "b" button
    // False here means that the box was still on: registering the id again moves the box and keeps
    // its state.
    EXPECT_FALSE (plate.setStateBoxOn ("a", true));
    paintAt (plate, 701, 601, 2.0f);
    const auto pixels = plate.getStateBoxPixels ("a");
    EXPECT_EQ (pixels, juce::Rectangle<int> (928, 32, 56, 56));
    EXPECT_TRUE (samePixels (plate.getComposite(), data->plate1, pixels));
    // Shows that the plates do differ in this area; without that, the check above would pass even
    // if nothing had been copied.
    EXPECT_FALSE (samePixels (plate.getComposite(), data->plate0, pixels));
}

TEST_F (PlateTest, StateBoxArea)
{
    Plate plate (data->plate0, data->plate1, designSize);
    plate.registerStateBox ("power", powerBox);
    // The left edge 32 scales to 25.6 and the right edge 52 to 41.5. Rounded outwards and widened
    // by two pixels they become 23 and 44, hence the width of 21.
    EXPECT_EQ (plate.stateBoxArea ("power", { 0, 0, 560, 480 }), juce::Rectangle<int> (23, 438, 21, 25));
    EXPECT_EQ (plate.stateBoxArea ("power", { 0, 0, 1402, 1202 }), juce::Rectangle<int> (62, 1102, 44, 52));
    EXPECT_TRUE (plate.stateBoxArea ("help", { 0, 0, 560, 480 }).isEmpty());
}

TEST (PlateFallbackTest, WithoutPicturesTheFaceIsMint)
{
    Plate plate ({}, {}, designSize);
    juce::uint32 nowMs = 1000;
    plate.clockMs = [&] { return nowMs; };
    plate.registerStateBox ("power", powerBox);
    plate.setStateBoxOn ("power", true);
    for (float scale : { 1.0f, 1.5f })
    {
        nowMs += 300; // rested: each size is built exactly
        auto face = paintAt (plate, 560, 480, scale);
        // The first size built goes to slot 1 and the second to slot 0, hence the choice by scale.
        EXPECT_EQ (face.getWidth(), plate.getCacheImage (scale == 1.0f ? 1 : 0).getWidth());
        juce::Image mint (juce::Image::RGB, face.getWidth(), face.getHeight(), true, juce::SoftwareImageType());
        mint.clear (mint.getBounds(), juce::Colour (0xffb9e3d4));
        EXPECT_TRUE (samePixels (face, mint, face.getBounds())) << scale;
    }
    EXPECT_TRUE (plate.getStateBoxPixels ("power").isEmpty());

    // Only one picture: boxes are never applied.
    Plate half (loadData (tamo::test::productSkinFiles()).plate0, {}, designSize);
    half.registerStateBox ("power", powerBox);
    half.setStateBoxOn ("power", true);
    paintAt (half, 701, 601, 2.0f);
    EXPECT_TRUE (
        samePixels (half.getComposite(), loadData (tamo::test::productSkinFiles()).plate0, { 0, 0, 1402, 1202 }));
}

TEST_F (PlateTest, LiveResizeStretchesThenRebuildsOnce)
{
    Plate plate (data->plate0, data->plate1, designSize);
    juce::uint32 nowMs = 1000;
    plate.clockMs = [&] { return nowMs; };
    int repaints = 0;
    plate.onRepaintNeeded = [&] { ++repaints; };

    paintAt (plate, 560, 480, 1.0f); // the first paint builds at once
    const auto* first = plate.getCacheImage (1).getPixelData();

    // A size every 60 ms: each one stretched; the timer's step in between builds nothing yet.
    for (int step = 1; step <= 4; ++step)
    {
        paintAt (plate, 560 + step * 10, 480 + step * 8, 1.0f);
        EXPECT_TRUE (plate.hasPendingRebuild());
        // Slot 0 stays empty during the resize, so the stretched paints draw from the first
        // picture without building a new one.
        EXPECT_FALSE (plate.getCacheImage (0).isValid());
        // 60 ms at a size is too short to count as rest, so the timer step that follows must leave
        // the rebuild pending.
        nowMs += 60;
        plate.timerCallback();
        EXPECT_TRUE (plate.hasPendingRebuild());
    }
    EXPECT_EQ (repaints, 0);

    nowMs += 600; // the size has rested: the timer's next step builds it, once
    plate.timerCallback();
    EXPECT_EQ (repaints, 1);
    EXPECT_FALSE (plate.hasPendingRebuild());
    // The last size painted, 560 + 40 by 480 + 32. The three sizes before it are never built, and
    // slot 1 still holds the first picture.
    EXPECT_EQ (plate.getCacheImage (0).getBounds(), juce::Rectangle<int> (0, 0, 600, 512));
    EXPECT_EQ (plate.getCacheImage (1).getPixelData(), first);
}

TEST (LanczosTest, TapsFollowTheFilter)
{
    // Downscaling 1402 -> 700: the filter widens by the ratio.
    auto taps = Lanczos3::taps (1402, 700, 0);
    // The filter is centred at 0.5 * 1402 / 700 - 0.5, about 0.50, and reaches about 6.01 source
    // pixels each way. Cut off at the left edge, that leaves indices 0 to 6, the seven weights
    // expected here.
    EXPECT_EQ (taps.first, 0);
    EXPECT_EQ (taps.weights.size(), 7u);
    float sum = 0.0f;
    for (auto w : taps.weights)
        sum += w;
    // The sum must be 1 even where the edge cuts taps off; otherwise the picture's border would
    // get darker or brighter.
    EXPECT_NEAR (sum, 1.0f, 1.0e-6f);

    // Equal sizes: a single tap of weight 1 at the same index.
    auto identity = Lanczos3::taps (10, 10, 4);
    // The six taps cover indices 2 to 7, so weights[2] belongs to index 4 itself. The others fall
    // on the filter's zeros.
    EXPECT_EQ (identity.first, 2);
    ASSERT_EQ (identity.weights.size(), 6u);
    EXPECT_FLOAT_EQ (identity.weights[2], 1.0f);
    EXPECT_NEAR (identity.weights[3], 0.0f, 1.0e-6f);

    // A flat picture stays flat at any size.
    juce::Image flat (juce::Image::RGB, 50, 40, true, juce::SoftwareImageType());
    flat.clear (flat.getBounds(), juce::Colour (0xff102030));
    auto scaled = Lanczos3::resampled (flat, 33, 71);
    EXPECT_EQ (scaled.getPixelAt (0, 0), juce::Colour (0xff102030));
    EXPECT_EQ (scaled.getPixelAt (32, 70), juce::Colour (0xff102030));
    EXPECT_EQ (scaled.getPixelAt (16, 35), juce::Colour (0xff102030));
}

TEST_F (PlateTest, APlate1OfAnotherSizeIsResampledToPlate0)
{
    const auto small = Lanczos3::resampled (data->plate1, 701, 601);
    Plate plate (data->plate0, small, designSize);
    plate.registerStateBox ("power", powerBox);
    plate.setStateBoxOn ("power", true);
    paintAt (plate, 701, 601, 2.0f);

    // The half-size plate1 enlarged to plate0's size is what the box should show. The last check
    // makes sure that this differs from plate0, so a box left unapplied would fail.
    const auto expected = Lanczos3::resampled (small, 1402, 1202);
    const auto pixels = plate.getStateBoxPixels ("power");
    EXPECT_TRUE (samePixels (plate.getComposite(), expected, pixels));
    EXPECT_FALSE (samePixels (plate.getComposite(), data->plate0, pixels));
}
