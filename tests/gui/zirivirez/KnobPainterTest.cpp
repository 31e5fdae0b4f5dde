/*
 * Paints knobs into in-memory images and probes single pixels to check where the arc and pointer
 * land, when the blurred masks are rebuilt, and how out-of-range values and an absent colour are
 * drawn. The knob tests share a fixture that loads a layout, picks a knob spec from it and paints
 * through a KnobPainter the test builds itself. The masks come into being while painting, so a
 * test paints first and inspects them afterwards. The last two tests cover the blur mask on its
 * own and the placing, cutting and dimming of the preset name.
 */
#include "gui/zirivirez/KnobPainter.h"
#include "gui/zirivirez/PresetTextSkin.h"
#include "gui/zirivirez/Resources.h"
#include "support/SkinFiles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tamo::gui::zirivirez;

namespace
{
const juce::Colour background (0xff808080);

// Holds its own layout and spec, which a test may change before it builds the KnobPainter from
// them. layout must stay declared above spec, whose initialiser reads it.
struct KnobFixture
{
    Layout layout = loadData (tamo::test::productSkinFiles()).layout;
    KnobSpec spec = layout.knobs.at (1);
    juce::Point<float> centre{ 65.0f, 65.0f };

    juce::Image paint (KnobPainter& painter, float value, float scale = 4.0f) const
    {
        const int size = juce::roundToInt (130 * scale);
        juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        // An opaque fill before any drawing lets a test recognise untouched pixels by an exact
        // match with background.
        g.fillAll (background);
        g.addTransform (juce::AffineTransform::scale (scale));
        painter.paint (g, value);
        return image;
    }

    /** The pixel on the given angle and radius around the centre, in an image painted at scale 4. */
    juce::Colour at (const juce::Image& image, float degrees, float radius) const
    {
        // Zero degrees points up and positive angles turn clockwise; cos is subtracted because y
        // grows downwards. Angle 0 at radius 15 gives x = 65 * 4 = 260 and y = (65 - 15) * 4 =
        // 200.
        const float a = juce::degreesToRadians (degrees);
        return image.getPixelAt (juce::roundToInt ((centre.x + radius * std::sin (a)) * 4.0f),
                                 juce::roundToInt ((centre.y - radius * std::cos (a)) * 4.0f));
    }
};

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Loops over the size of a, so b must be at least as large.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST (KnobPainterTest, GeometryOfTheEmbeddedLayout)
{
    KnobFixture f;
    KnobPainter painter (f.layout, f.spec, f.centre);
    const auto size = painter.geometry();
    // The expected sizes fit layout sizes times a mean scale of about 0.79876: a radius of 48
    // gives 38.34, a pointer end of 30.34 gives 24.23.
    EXPECT_NEAR (size.arcRadius, 38.34f, 0.01f);
    EXPECT_NEAR (size.arcWidth, 2.24f, 0.01f);
    EXPECT_NEAR (size.pointerR0, 5.91f, 0.01f);
    EXPECT_NEAR (size.pointerR1, 24.23f, 0.01f);
    EXPECT_NEAR (size.pointerWidth, 1.92f, 0.01f);
    EXPECT_NEAR (size.outlineWidth, 2.88f, 0.01f);
    EXPECT_NEAR (size.shadowOffset.x, 0.48f, 0.01f);
    EXPECT_NEAR (size.shadowOffset.y, 0.64f, 0.01f);
    EXPECT_NEAR (size.haloBlur, 0.88f, 0.01f);
    EXPECT_NEAR (size.shadowBlur, 0.48f, 0.01f);
}

TEST (KnobPainterTest, ArcAndPointerFollowTheValue)
{
    KnobFixture f;
    KnobPainter painter (f.layout, f.spec, f.centre);
    const float arcR = painter.geometry().arcRadius;
    const auto arc = f.layout.colour ("arc");

    // At the start no arc and no halo; the pointer and its shadow are drawn.
    auto start = f.paint (painter, 0.0f);
    EXPECT_FALSE (painter.getHaloMask().getMask().isValid());
    EXPECT_TRUE (painter.getShadowMask().getMask().isValid());
    // Radius 15 lies on the pointer, between its ends at 5.91 and 24.23.
    EXPECT_EQ (f.at (start, -135.0f, 15.0f), f.layout.colour ("pointer"));
    EXPECT_EQ (f.at (start, -60.0f, arcR), background);

    auto half = f.paint (painter, 0.5f);
    // The knob turns through 270 degrees, so 0.5 ends at -135 + 135 = 0: -90 is on the arc and 60
    // is past its end.
    EXPECT_EQ (f.at (half, -90.0f, arcR), arc);
    EXPECT_EQ (f.at (half, 0.0f, 15.0f), f.layout.colour ("pointer"));
    EXPECT_EQ (f.at (half, 60.0f, arcR), background);

    // Out-of-range values draw as the ends.
    EXPECT_TRUE (samePixels (f.paint (painter, -0.5f), start));
    EXPECT_TRUE (samePixels (f.paint (painter, 1.7f), f.paint (painter, 1.0f)));
}

TEST (KnobPainterTest, BipolarArcStartsAtTheTop)
{
    KnobFixture f;
    f.spec.bipolar = true;
    KnobPainter painter (f.layout, f.spec, f.centre);
    const float arcR = painter.geometry().arcRadius;

    f.paint (painter, 0.5f);
    EXPECT_FALSE (painter.getHaloMask().getMask().isValid());

    auto quarter = f.paint (painter, 0.25f); // -67.5 .. 0 degrees
    // A one-sided arc would cover -135 to -67.5 here, so the probes at -30 and -100 tell the two
    // modes apart.
    EXPECT_EQ (f.at (quarter, -30.0f, arcR), f.layout.colour ("arc"));
    EXPECT_EQ (f.at (quarter, 30.0f, arcR), background);
    EXPECT_EQ (f.at (quarter, -100.0f, arcR), background);
}

TEST (KnobPainterTest, MasksAreRebuiltOnlyWhenAngleOrScaleChange)
{
    KnobFixture f;
    KnobPainter painter (f.layout, f.spec, f.centre);
    // The address of the pixel data stands for the mask's identity: the same address after a
    // second paint means the mask was kept, which equal pixels alone would not show.
    auto halo = [&] { return painter.getHaloMask().getMask().getPixelData(); };
    auto shadow = [&] { return painter.getShadowMask().getMask().getPixelData(); };

    f.paint (painter, 0.6f);
    const auto* halo1 = halo();
    const auto* shadow1 = shadow();
    f.paint (painter, 0.6f);
    EXPECT_EQ (halo(), halo1);
    EXPECT_EQ (shadow(), shadow1);

    f.paint (painter, 0.6f, 2.0f); // another display scale, same value
    EXPECT_NE (halo(), halo1);
    EXPECT_NE (shadow(), shadow1);
    EXPECT_FLOAT_EQ (painter.getShadowMask().getPixelScale(), 2.0f);

    const auto* halo2 = halo();
    f.paint (painter, 0.7f, 2.0f);
    EXPECT_NE (halo(), halo2);
}

TEST (KnobPainterTest, MissingPointerColourShowsMagenta)
{
    KnobFixture f;
    f.layout.colours.erase ("pointer");
    KnobPainter painter (f.layout, f.spec, f.centre);
    auto image = f.paint (painter, 0.5f);
    // At 0.5 the pointer stands straight up, so this probe hits it.
    EXPECT_EQ (f.at (image, 0.0f, 15.0f), juce::Colour (0xffff00ff));
}

TEST (BlurredMaskTest, BlurSpreadsAndEmptyPathsStayClear)
{
    juce::Path square;
    square.addRectangle (10.0f, 10.0f, 10.0f, 10.0f);
    BlurredMask mask;
    mask.build (square, 1.0f, 2.0f);
    const auto area = mask.getArea();
    // The margin left of the path is 1 unit plus three times the blur of 1, so the area starts at
    // 10 - 4 = 6.
    EXPECT_NEAR (area.getX(), 10.0f - 1.0f - 3.0f, 1.0e-4f);
    EXPECT_EQ (mask.getMask().getWidth(), (int) std::ceil (2.0f * area.getWidth()));
    EXPECT_EQ (mask.getMask().getFormat(), juce::Image::SingleChannel);

    const auto& image = mask.getMask();
    // Takes off the area's origin and multiplies by the scale of 2 to get mask pixels. For x = 15
    // that is (15 - 6) * 2 = 18.
    auto alphaAt = [&] (float x, float y)
    { return image.getPixelAt ((int) ((x - area.getX()) * 2.0f), (int) ((y - area.getY()) * 2.0f)).getAlpha(); };
    // The centre is 5 units from the nearest edge, outside the blur's reach of 3, so it stays
    // opaque; 20.5 is half a unit beyond the right edge and gets a partial value.
    EXPECT_EQ (alphaAt (15.0f, 15.0f), 255);
    EXPECT_GT (alphaAt (20.5f, 15.0f), 20);
    EXPECT_LT (alphaAt (20.5f, 15.0f), 200);
    EXPECT_EQ (alphaAt (area.getX() + 0.1f, 15.0f), 0);

    BlurredMask empty;
    empty.build ({}, 1.0f, 1.0f);
    EXPECT_EQ (empty.getMask().getWidth(), (int) std::ceil (2.0f + 6.0f + 2.0f) - 0);
    EXPECT_EQ (empty.getMask().getPixelAt (2, 2).getAlpha(), 0);

    // Nonsense geometry from a layout stays bounded.
    BlurredMask huge;
    huge.build (square, 1.0e30f, 1.0f);
    // A blur of 1e30 or NaN ends in a one-pixel mask instead of an enormous allocation.
    EXPECT_EQ (huge.getMask().getWidth(), 1);
    huge.build (square, std::nanf (""), 1.0f);
    EXPECT_EQ (huge.getMask().getWidth(), 1);
}

TEST (PresetTextSkinTest, NameIsCentredOrCurtailed)
{
    juce::Component box;
    box.setBounds (159, 12, 152, 25);
    const juce::Point<float> centre (235.06f, 28.35f);
    const float maxWidth = 148.17f;
    const juce::Colour ink (0xff3a4650);
    PresetTextSkin skin (&box, centre, maxWidth, juce::Font (10.38f * 1.115f), ink);
    const float scale = 4.0f; // whole pixels inside the strokes

    auto draw = [&] (const juce::String& text, bool enabled)
    {
        juce::Image image (juce::Image::ARGB, 1600, 100, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        EXPECT_TRUE (skin.drawPresetName (g, { 0, 0, 152, 25 }, text, enabled));
        // left is inclusive and right exclusive, in image pixels. If nothing is drawn they stay at
        // 1000 and -1, which fails the position check.
        int left = 1000, right = -1, maxAlpha = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (auto alpha = image.getPixelAt (x, y).getAlpha(); alpha > 0)
                {
                    left = std::min (left, x);
                    right = std::max (right, x + 1);
                    maxAlpha = std::max (maxAlpha, (int) alpha);
                }
        return std::tuple (left, right, maxAlpha);
    };

    // The centre is given in the parent's coordinates but drawing happens inside the box, so the
    // box's left edge comes off: 235.06 - 159 = 76.06.
    const float x = centre.x - 159.0f;
    auto [shortLeft, shortRight, shortAlpha] = draw ("default", true);
    EXPECT_NEAR ((float) (shortLeft + shortRight) / 2.0f / scale, x, 1.0f);
    EXPECT_EQ (shortAlpha, 255);

    auto [longLeft, longRight, longAlpha] = draw ("vocals - female soft with a very long name that goes on", true);
    EXPECT_GE ((float) longLeft / scale, x - maxWidth / 2.0f - 0.25f);
    EXPECT_LE ((float) longRight / scale, x + maxWidth / 2.0f + 0.25f);
    // Ending within 12 units of the limit shows that the long name was cut near the edge and not
    // far too early.
    EXPECT_GT ((float) longRight / scale, x + maxWidth / 2.0f - 12.0f);
    EXPECT_EQ (longAlpha, 255);

    auto [dimLeft, dimRight, dimAlpha] = draw ("default", false);
    EXPECT_EQ (dimLeft, shortLeft);
    EXPECT_EQ (dimRight, shortRight);
    EXPECT_EQ (dimAlpha, 0x80);
}
