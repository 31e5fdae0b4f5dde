/*
 * Paints the plug-in's front plate from a layout given in design units and returns it as a
 * finished bitmap. One render draws the panel, header, windows, knobs and footer in that order,
 * with the switchable controls all off or all lit, and then lays seeded grain over the pixels.
 * Shapes go through one scaled Graphics, while shadows and bevels are blurred masks stamped
 * straight onto the same canvas in pixels, so the order of calls decides what covers what. Two
 * renders of one size differ only where the lit flag is used, which lets the state boxes of a lit
 * render be pasted into an off one.
 */
#include "PlateArtwork.h"

#include <cmath>

namespace tamo::tools::plates
{
using juce::Colour;
using juce::Path;
using juce::Point;
using juce::Rectangle;

namespace
{
// Shared palette, as alpha, red, green, blue. The lit faces use active with onText for their
// lettering and gold for the glow; the unlit ones are lettered in ink.
const Colour mint (0xffb9e3d4);
const Colour ink (0xff3a4650);
const Colour inkLight (0xff607078);
const Colour active (0xff38444e);
const Colour onText (0xfff0f8f5);
const Colour glass (0xffeff9f5);
const Colour slot (0xffd8ece5);
const Colour gold (0xffcda676);

constexpr float pi = juce::MathConstants<float>::pi;

// The mask starts at zero, so a shape filled in white leaves its coverage as 0 to 255. The
// software type keeps the pixels in plain memory, where blurRegion reads and writes them byte by
// byte.
juce::Image newMask (int w, int h)
{
    return juce::Image (juce::Image::SingleChannel, w, h, true, juce::SoftwareImageType());
}

/** Separable Gaussian blur of one region of a single-channel image, in place. */
void blurRegion (juce::Image& mask, Rectangle<int> region, float sigma)
{
    // Clipping first keeps the raw pixel access below inside the image. An empty region or a sigma
    // under 0.1 leaves the mask as it is, which also avoids dividing by a sigma of zero.
    region = region.getIntersection (mask.getBounds());
    if (region.isEmpty() || sigma < 0.1f)
        return;

    // Three sigmas hold nearly all of the bell curve. A sigma of 1.4 gives ceil(4.2) = 5, so the
    // kernel has 11 entries, with its centre at index 5.
    const int radius = juce::jmax (1, (int) std::ceil (sigma * 3.0f));
    std::vector<float> kernel ((size_t) (2 * radius + 1));
    float sum = 0.0f;
    for (int k = -radius; k <= radius; ++k)
        sum += kernel[(size_t) (k + radius)] = std::exp (-(float) (k * k) / (2.0f * sigma * sigma));
    // The cut-off tails are made up for by scaling the weights to a sum of 1; otherwise flat white
    // areas would come out darker than 255.
    for (auto& w : kernel)
        w /= sum;

    // The source is copied to floats before anything is written back, so the blur never reads its
    // own results, and rounding to bytes happens once, after the second pass.
    const int w = region.getWidth(), h = region.getHeight();
    std::vector<float> a ((size_t) (w * h)), b ((size_t) (w * h));
    juce::Image::BitmapData data (mask, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a[(size_t) (y * w + x)] = *data.getPixelPointer (region.getX() + x, region.getY() + y);

    // Horizontal pass, from a to b. Samples beyond the edge repeat the edge pixel, so a mask that
    // is white up to its border stays white there instead of fading.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float v = 0.0f;
            for (int k = -radius; k <= radius; ++k)
                v += a[(size_t) (y * w + juce::jlimit (0, w - 1, x + k))] * kernel[(size_t) (k + radius)];
            b[(size_t) (y * w + x)] = v;
        }

    // Vertical pass, from b back into the image. Two passes of 2 * radius + 1 samples per pixel
    // give the same blur as one square kernel with the square of that number.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float v = 0.0f;
            for (int k = -radius; k <= radius; ++k)
                v += b[(size_t) (juce::jlimit (0, h - 1, y + k) * w + x)] * kernel[(size_t) (k + radius)];
            *data.getPixelPointer (region.getX() + x, region.getY() + y) =
                (juce::uint8) juce::jlimit (0, 255, (int) std::lround (v));
        }
}

Path circle (Point<float> c, float r)
{
    Path p;
    p.addEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
    return p;
}

Path roundedRect (Rectangle<float> r, float corner)
{
    Path p;
    p.addRoundedRectangle (r, corner);
    return p;
}

// The four numbers are left, top, right and bottom, not a size: 10, 20, 30, 60 gives a rectangle
// 20 wide and 40 high. Anything but an array of four gives an empty rectangle, which a caller can
// test for.
Rectangle<float> rectFrom (const juce::var& v)
{
    if (auto* a = v.getArray(); a != nullptr && a->size() == 4)
        return Rectangle<float>::leftTopRightBottom ((float) (*a)[0], (float) (*a)[1], (float) (*a)[2],
                                                     (float) (*a)[3]);
    return {};
}

/** Vertical light gradient on a shape: lighter on top, as under a soft light from above. */
juce::ColourGradient litGradient (Rectangle<float> r, Colour colour, float spread)
{
    // Both ends share one x, so the colour changes only with y. Beyond the rectangle the end
    // colours carry on, so a shape slightly larger than r can be filled with it too.
    return juce::ColourGradient (colour.brighter (spread), r.getX(), r.getY(), colour.darker (spread), r.getX(),
                                 r.getBottom(), false);
}
} // namespace

// The scale is taken from the width alone and used for both axes, so h has to keep the design's
// proportions. A design 1000 units wide rendered at 2000 pixels gives 2; a layout without a
// positive design width falls back to 2 instead of dividing by zero.
PlateArtwork::PlateArtwork (const gui::zirivirez::Layout& layoutToUse, Faces facesToUse, int w, int h)
    : layout (layoutToUse)
    , faces (std::move (facesToUse))
    , width (w)
    , height (h)
    , scale (layoutToUse.design.x > 0 ? (float) w / layoutToUse.design.x : 2.0f)
{
}

// Collects the pixel areas that change between the off and lit renders. The settings button is
// left out because paintHeader draws it the same way in both.
std::vector<Rectangle<int>> PlateArtwork::stateBoxPixels() const
{
    std::vector<Rectangle<int>> boxes;
    auto add = [&] (const gui::zirivirez::ItemSpec& item)
    {
        // Items without a state box are skipped, so a position in the result does not identify an
        // item. Whole pixels matter here: combine clips to these boxes, and a fractional edge
        // would have to be blended.
        if (item.hasStateBox)
            boxes.push_back ((item.stateBox * scale).toNearestInt());
    };
    for (auto* item : { &layout.a, &layout.b, &layout.undo, &layout.redo, &layout.help, &layout.power })
        add (*item);
    for (auto& item : layout.footerItems)
        add (item);
    return boxes;
}

// Returns a copy of off with the given boxes taken from lit; off itself is not changed. Both
// images must come from renders of the same size, since pixels are copied to the same position,
// and the boxes are in pixels, as stateBoxPixels returns them.
juce::Image PlateArtwork::combine (const juce::Image& off, const juce::Image& lit,
                                   const std::vector<Rectangle<int>>& boxes)
{
    auto result = off.createCopy();
    juce::Graphics g (result);
    for (auto& box : boxes)
    {
        // A clip region can only shrink, so it is restored after each box. Without that, the
        // second box would be cut by the first, and separate boxes would leave nothing to draw.
        g.saveState();
        g.reduceClipRegion (box);
        g.drawImageAt (lit, 0, 0);
        g.restoreState();
    }
    return result;
}

// Every switchable control takes the same state here; a mixed plate is put together afterwards by
// combine. The software image lets the shadow helpers open a second Graphics on the canvas while g
// is still in use.
juce::Image PlateArtwork::render (bool lit) const
{
    juce::Image canvas (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (canvas);
    // From here g takes design units. The canvas is passed along with it because dropShadow and
    // innerShadow work in pixels and apply the scale themselves.
    g.addTransform (juce::AffineTransform::scale (scale));

    paintPanel (g, canvas);
    paintHeader (g, canvas, lit);
    paintWindows (g, canvas);
    paintKnobs (g, canvas);
    paintFooter (g, canvas, lit);
    // Comes last because it changes finished pixels: anything painted after it would lie on the
    // plate without grain.
    addTexture (canvas);
    return canvas;
}

// JUCE measures a font's height from ascent to descent, so the em size is enlarged by a fixed
// 1.18: 12.5 asks for a height of 14.75. Without a loaded face the default font is used, and the
// text then has other widths.
juce::Font PlateArtwork::font (bool medium, float emHeight) const
{
    auto face = medium ? faces.medium : faces.regular;
    juce::Font f = face != nullptr ? juce::Font (face) : juce::Font();
    return f.withHeight (emHeight * 1.18f);
}

// Draws the text as filled outlines, so x and baseline keep their fractions. The justification
// says which point of the line x is: its left end, its centre or its right end. Left is what
// remains when neither of the other flags is set.
void PlateArtwork::engrave (juce::Graphics& g, const juce::String& text, const juce::Font& f, float x, float baseline,
                            juce::Justification justification, Colour colour) const
{
    // Cut into the plate: the lower wall of each stroke catches the light.
    auto draw = [&] (Colour c, float dy)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (f, text, 0.0f, 0.0f);
        // The line is laid out at the origin and measured first, then moved as a whole. For a
        // centred text 40 units wide at x = 100, the glyphs start at 80.
        const auto w = glyphs.getBoundingBox (0, -1, true).getWidth();
        float x0 = x;
        if (justification.testFlags (juce::Justification::horizontallyCentred))
            x0 -= w / 2;
        else if (justification.testFlags (juce::Justification::right))
            x0 -= w;
        glyphs.moveRangeOfGlyphs (0, -1, x0, baseline + dy);
        Path p;
        glyphs.createPath (p);
        g.setColour (c);
        g.fillPath (p);
    };
    // The light copy goes first and 0.55 lower, so the coloured text covers all but a thin rim
    // along the lower edges.
    draw (juce::Colours::white.withAlpha (0.6f), 0.55f);
    draw (colour, 0.0f);
}

// Stamps a blurred silhouette of the shape in the given colour; offset and blur are in design
// units. It also covers the area of the shape itself, so call it before filling the shape. With
// white it serves as the lit lower lip around recessed parts.
void PlateArtwork::dropShadow (juce::Image& canvas, const Path& shape, Point<float> offset, float blur,
                               Colour colour) const
{
    const auto sigma = blur * scale;
    // Room for the whole blur kernel plus two spare pixels, so the soft edge is not cut off by the
    // mask. A blur of 2 at scale 2 is a sigma of 4 and a margin of 14.
    const auto margin = (int) std::ceil (sigma * 3.0f) + 2;
    auto region = (shape.getBounds() * scale).getSmallestIntegerContainer().expanded (margin);
    region = region.getIntersection (canvas.getBounds());
    if (region.isEmpty())
        return;

    // The mask covers only the shape's surroundings, not the whole plate, so its drawing is scaled
    // and then shifted by the region's corner.
    auto mask = newMask (region.getWidth(), region.getHeight());
    {
        juce::Graphics mg (mask);
        mg.addTransform (
            juce::AffineTransform::scale (scale).translated ((float) -region.getX(), (float) -region.getY()));
        mg.setColour (juce::Colours::white);
        mg.fillPath (shape);
    }
    blurRegion (mask, mask.getBounds(), sigma);

    juce::Graphics g (canvas);
    // The mask acts as a stencil for the current colour, so the final opacity is the mask's
    // coverage times the colour's alpha. The offset is rounded to whole pixels: 0.9 at scale 2
    // moves it by 2.
    g.setColour (colour);
    g.drawImageAt (mask, region.getX() + juce::roundToInt (offset.x * scale),
                   region.getY() + juce::roundToInt (offset.y * scale), true);
}

// Shades the inside of a shape along its edges. The blurred mask shows everything around the
// shape, so moving it down lets it reach in over the top edge, and moving it up does the same at
// the bottom. Call it after the shape is filled, or the fill will hide it.
void PlateArtwork::innerShadow (juce::Image& canvas, const Path& shape, Point<float> offset, float blur,
                                Colour colour) const
{
    const auto sigma = blur * scale;
    // Unlike in dropShadow, the offset counts towards the margin: the shifted mask must still
    // reach over the whole shape, or a strip at one side would get no shadow. With a blur of 3.9
    // and an offset of 3 at scale 2, that is ceil(23.4 + 6) + 2 = 32 pixels.
    const auto margin = (int) std::ceil (sigma * 3.0f + std::abs (offset.x * scale) + std::abs (offset.y * scale)) + 2;
    auto region = (shape.getBounds() * scale).getSmallestIntegerContainer().expanded (margin);

    auto mask = newMask (region.getWidth(), region.getHeight());
    {
        // Everything outside the shape casts the shadow.
        juce::Graphics mg (mask);
        Path outside;
        outside.addRectangle (Rectangle<float> (0, 0, (float) region.getWidth(), (float) region.getHeight()));
        outside.addPath (
            shape, juce::AffineTransform::scale (scale).translated ((float) -region.getX(), (float) -region.getY()));
        // With the even-odd rule the shape becomes a hole in the surrounding rectangle, so white
        // fills only what lies outside it.
        outside.setUsingNonZeroWinding (false);
        mg.setColour (juce::Colours::white);
        mg.fillPath (outside);
    }
    blurRegion (mask, mask.getBounds(), sigma);

    juce::Graphics g (canvas);
    // Keeps the shadow inside the shape. This Graphics has no transform of its own, so the path is
    // scaled here while the mask below is placed in pixels.
    g.reduceClipRegion (shape, juce::AffineTransform::scale (scale));
    g.setColour (colour);
    g.drawImageAt (mask, region.getX() + juce::roundToInt (offset.x * scale),
                   region.getY() + juce::roundToInt (offset.y * scale), true);
}

// Light reaches in from the top edge and shade from the bottom one, which makes the shape stand
// out. Strength scales both opacities but not the widths.
void PlateArtwork::raisedBevel (juce::Image& canvas, const Path& shape, float strength) const
{
    innerShadow (canvas, shape, { 0.0f, 1.1f }, 0.9f, juce::Colours::white.withAlpha (0.6f * strength));
    innerShadow (canvas, shape, { 0.0f, -1.2f }, 1.2f, juce::Colours::black.withAlpha (0.22f * strength));
}

// The reverse of raisedBevel: shade under the top edge, light along the bottom. Depth sets both
// the shift and the softness of the shade, so 3 gives a blur of 3.9, while the light rim stays the
// same for any depth.
void PlateArtwork::recessBevel (juce::Image& canvas, const Path& shape, float depth) const
{
    innerShadow (canvas, shape, { 0.0f, depth }, depth * 1.3f, juce::Colours::black.withAlpha (0.38f));
    innerShadow (canvas, shape, { 0.0f, -0.8f }, 0.7f, juce::Colours::white.withAlpha (0.55f));
}

void PlateArtwork::paintPanel (juce::Graphics& g, juce::Image& canvas) const
{
    const Rectangle<float> all (0, 0, layout.design.x, layout.design.y);

    // Powder-coated plate under a soft light from above.
    g.setGradientFill (
        juce::ColourGradient (mint.brighter (0.10f), 0, 0, mint.darker (0.10f), 0, all.getBottom(), false));
    g.fillRect (all);
    // Darkens towards the corners, from nothing near a point 60 units above the middle to an alpha
    // of 28 out of 255 at the radius that reaches just below the lower left corner.
    juce::ColourGradient vignette (Colour (0x00000000), all.getCentreX(), all.getCentreY() - 60, Colour (0x1c000000), 0,
                                   all.getBottom() + 40, true);
    g.setGradientFill (vignette);
    g.fillRect (all);
    // A soft light centred 80 units above the plate with a radius of 340, so on the middle axis it
    // has faded out at y = 260.
    juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.16f), all.getCentreX(), -80,
                                juce::Colours::white.withAlpha (0.0f), all.getCentreX(), 260, true);
    g.setGradientFill (sheen);
    g.fillRect (all);

    // Header and footer strips are separate folded panels meeting the front in grooves.
    auto groove = [&] (float y)
    {
        // A dark line with a light one right below it reads as a groove. For y = 58 the dark one
        // spans 57.4 to 58.4 and the light one 58.5 to 59.4.
        g.setColour (juce::Colours::black.withAlpha (0.20f));
        g.fillRect (0.0f, y - 0.6f, all.getWidth(), 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.45f));
        g.fillRect (0.0f, y + 0.5f, all.getWidth(), 0.9f);
    };
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    // The header's height of 58 is fixed here and must match the groove drawn at the same y below.
    // The footer starts at the layout's seamY instead.
    g.fillRect (0.0f, 0.0f, all.getWidth(), 58.0f);
    g.setColour (juce::Colours::black.withAlpha (0.035f));
    g.fillRect (0.0f, layout.seamY, all.getWidth(), all.getBottom() - layout.seamY);
    groove (58.0f);
    groove (layout.seamY);

    // The plate's own edges.
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    g.fillRect (0.0f, 0.0f, all.getWidth(), 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.18f));
    g.fillRect (0.0f, all.getBottom() - 1.5f, all.getWidth(), 1.5f);
    g.fillRect (all.getRight() - 1.0f, 0.0f, 1.0f, all.getHeight());
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.fillRect (0.0f, 0.0f, 1.0f, all.getHeight());

    const float inset = 10.0f;
    // Each screw gets its own angle, in radians, so the four slots do not line up.
    paintScrew (g, canvas, { inset, inset }, 0.3f);
    paintScrew (g, canvas, { all.getRight() - inset, inset }, 1.1f);
    paintScrew (g, canvas, { inset, all.getBottom() - inset }, 2.0f);
    paintScrew (g, canvas, { all.getRight() - inset, all.getBottom() - inset }, 0.7f);
}

// Paints shadow, head, bevel and cross slot in that order; the first needs to lie under the head
// and the others on it.
void PlateArtwork::paintScrew (juce::Graphics& g, juce::Image& canvas, Point<float> c, float angle) const
{
    const float r = 4.2f;
    auto head = circle (c, r);
    dropShadow (canvas, head, { 0.0f, 0.9f }, 0.8f, juce::Colours::black.withAlpha (0.35f));
    g.setGradientFill (juce::ColourGradient (Colour (0xffe9eeec), c.x - r * 0.4f, c.y - r, Colour (0xff8d9893),
                                             c.x + r * 0.4f, c.y + r, false));
    g.fillPath (head);
    raisedBevel (canvas, head, 1.0f);

    Path slotPath;
    // Two bars crossing at the origin, so rotating them before the move to c turns them about the
    // screw's centre. The path keeps the default winding rule, which leaves the crossing filled.
    slotPath.addRectangle (-r * 0.75f, -0.45f, r * 1.5f, 0.9f);
    slotPath.addRectangle (-0.45f, -r * 0.75f, 0.9f, r * 1.5f);
    slotPath.applyTransform (juce::AffineTransform::rotation (angle).translated (c));
    g.setColour (Colour (0xff4a5550));
    g.fillPath (slotPath);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    // The light copy lies 0.4 lower, and the dark fill after it leaves only its lower rim showing.
    g.fillPath (slotPath, juce::AffineTransform::translation (0.0f, 0.4f));
    g.setColour (Colour (0xff4a5550));
    g.fillPath (slotPath);
}

void PlateArtwork::roundButton (juce::Graphics& g, juce::Image& canvas, Point<float> c, float r, bool lit) const
{
    auto cap = circle (c, r);
    auto well = circle (c, r + 1.2f);
    g.setColour (mint.darker (0.25f));
    g.fillPath (well);
    recessBevel (canvas, well, 0.8f);
    dropShadow (canvas, cap, { 0.0f, 1.4f }, 1.2f, juce::Colours::black.withAlpha (0.35f));

    if (lit)
    {
        juce::ColourGradient face (active.brighter (0.25f), c.x, c.y - r, active.darker (0.2f), c.x, c.y + r, false);
        g.setGradientFill (face);
        g.fillPath (cap);
        // The glow runs out at 0.9 of the radius, so the rim of the cap keeps the plain dark face.
        juce::ColourGradient glow (gold.withAlpha (0.35f), c.x, c.y, gold.withAlpha (0.0f), c.x + r * 0.9f, c.y, true);
        g.setGradientFill (glow);
        g.fillPath (cap);
    }
    else
    {
        g.setGradientFill (
            juce::ColourGradient (Colour (0xfff1f8f5), c.x, c.y - r, Colour (0xffc2dfd4), c.x, c.y + r, false));
        g.fillPath (cap);
    }
    // A lit cap gets a weaker bevel, as the white edge would stand out harder against the dark
    // face.
    raisedBevel (canvas, cap, lit ? 0.6f : 1.0f);
}

// Here lit affects the A, B and help buttons as a whole but undo and redo only in the colour of
// their arrows. The name, the preset display and the settings button are the same in both states.
void PlateArtwork::paintHeader (juce::Graphics& g, juce::Image& canvas, bool lit) const
{
    // Product name, printed at the left of the header strip.
    // The kind of effect sits under the name, letter-spaced, well clear of the preset display.
    const auto nameFont = font (false, 19.0f).withExtraKerningFactor (0.02f);
    engrave (g, "Hushwell", nameFont, 26.0f, 35.0f, juce::Justification::left, ink);
    engrave (g, "de-esser", font (true, 11.5f).withExtraKerningFactor (0.12f), 27.0f, 51.0f, juce::Justification::left,
             inkLight);

    // Preset display: a recessed window with the arrows at its ends.
    const auto box = layout.preset.box;
    auto display = roundedRect (box, box.getHeight() * 0.5f);
    // A white shadow 0.9 lower gives the recessed display its bright lower lip. The preset's name
    // is not painted here; the window stays empty.
    dropShadow (canvas, display, { 0.0f, 0.9f }, 0.5f, juce::Colours::white.withAlpha (0.7f));
    g.setGradientFill (litGradient (box, glass.darker (0.02f), 0.03f));
    g.fillPath (display);
    recessBevel (canvas, display, 1.6f);

    auto chevron = [&] (Point<float> c, float direction)
    {
        Path p;
        // The tip lies 2.8 units from c against the direction, so 1 points left for the previous
        // preset and -1 points right for the next one.
        p.startNewSubPath (c.x + 2.2f * direction, c.y - 5.0f);
        p.lineTo (c.x - 2.8f * direction, c.y);
        p.lineTo (c.x + 2.2f * direction, c.y + 5.0f);
        const juce::PathStrokeType stroke (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.strokePath (p, stroke, juce::AffineTransform::translation (0.0f, 0.55f));
        g.setColour (ink.withAlpha (0.85f));
        g.strokePath (p, stroke);
    };
    chevron (layout.prev.center, 1.0f);
    chevron (layout.next.center, -1.0f);
    // The dividers stand where the arrows' hit areas end, a dark line with a light one beside it,
    // and stop 7 units short of the display's top and bottom.
    for (auto x : { layout.prev.hit.getRight(), layout.next.hit.getX() })
    {
        g.setColour (juce::Colours::black.withAlpha (0.12f));
        g.fillRect (x - 0.5f, box.getY() + 7.0f, 0.8f, box.getHeight() - 14.0f);
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.fillRect (x + 0.3f, box.getY() + 7.0f, 0.8f, box.getHeight() - 14.0f);
    }

    // A and B slot buttons.
    const auto letters = font (true, 12.0f);
    for (auto [item, letter] : { std::pair (&layout.a, "A"), std::pair (&layout.b, "B") })
    {
        const auto c = item->center;
        roundButton (g, canvas, c, 11.0f, lit);
        if (lit)
        {
            // On the dark face the letter is printed flat in a light colour, at whole design
            // units. The engraved version is kept for the pale face, where its white rim reads as
            // a cut edge.
            g.setFont (letters);
            g.setColour (onText);
            g.drawSingleLineText (letter, (int) c.x, (int) (c.y + 4.3f), juce::Justification::horizontallyCentred);
        }
        else
        {
            engrave (g, letter, letters, c.x, c.y + 4.3f, juce::Justification::horizontallyCentred, ink);
        }
    }

    // Undo and redo: curved arrows, dim while there is nothing to undo or redo.
    auto arrowIcon = [&] (Point<float> c, float direction, bool on)
    {
        // The cap is passed as unlit in both states; only the arrow on it tells whether the step
        // is available.
        roundButton (g, canvas, c, 9.5f, false);
        Path p;
        // Angles count clockwise from the top, so the arc runs over the top from -99 to 99
        // degrees. Direction -1 swaps the ends, and redo becomes the mirror image of undo.
        p.addCentredArc (c.x, c.y + 1.2f, 4.6f, 4.6f, 0.0f, -0.55f * pi * direction, 0.55f * pi * direction, true);
        Path head;
        // Works out the arc's first point again to put the arrowhead there: for undo about 4.5
        // left of c and 1.9 below it. The radius 4.6, the shift 1.2 and the 0.55 must stay the
        // same as in the arc.
        const auto start = Point<float> (c.x + 4.6f * std::sin (-0.55f * pi * direction),
                                         c.y + 1.2f - 4.6f * std::cos (-0.55f * pi * direction));
        head.addTriangle (start.x - 2.6f * direction, start.y - 2.6f, start.x + 1.6f * direction, start.y - 1.4f,
                          start.x - 0.6f * direction, start.y + 2.4f);
        const auto colour = on ? ink : inkLight.withAlpha (0.38f);
        const juce::PathStrokeType stroke (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.setColour (colour);
        g.strokePath (p, stroke);
        g.fillPath (head);
    };
    arrowIcon (layout.undo.center, 1.0f, lit);
    arrowIcon (layout.redo.center, -1.0f, lit);

    // Help.
    {
        const auto c = layout.help.center;
        roundButton (g, canvas, c, 11.5f, lit);
        const auto f = font (true, 13.0f);
        if (lit)
        {
            g.setFont (f);
            g.setColour (onText);
            g.drawSingleLineText ("?", (int) c.x, (int) (c.y + 4.6f), juce::Justification::horizontallyCentred);
        }
        else
        {
            engrave (g, "?", f, c.x, c.y + 4.6f, juce::Justification::horizontallyCentred, ink);
        }
    }

    // Settings: a gear.
    {
        const auto c = layout.settings.center;
        roundButton (g, canvas, c, 11.5f, false);
        Path gear;
        const int teeth = 8;
        for (int i = 0; i < teeth * 2; ++i)
        {
            const float a0 = (float) i / (float) (teeth * 2) * 2.0f * pi;
            const float a1 = (float) (i + 1) / (float) (teeth * 2) * 2.0f * pi;
            // Sixteen steps of 22.5 degrees alternate between tooth and gap. Each adds two points
            // at one radius, which gives flat tops, and the jump to the next radius forms the
            // tooth's flank.
            const float r = (i % 2 == 0) ? 6.0f : 4.6f;
            const auto p0 = Point<float> (c.x + r * std::sin (a0), c.y - r * std::cos (a0));
            const auto p1 = Point<float> (c.x + r * std::sin (a1), c.y - r * std::cos (a1));
            if (i == 0)
                gear.startNewSubPath (p0);
            else
                gear.lineTo (p0);
            gear.lineTo (p1);
        }
        gear.closeSubPath();
        gear.addEllipse (c.x - 2.0f, c.y - 2.0f, 4.0f, 4.0f);
        // The even-odd rule leaves the circle in the middle open as the hub, whichever way the
        // outline runs.
        gear.setUsingNonZeroWinding (false);
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.fillPath (gear, juce::AffineTransform::translation (0.0f, 0.5f));
        g.setColour (ink.withAlpha (0.9f));
        g.fillPath (gear);
    }
}

// Paints the still parts of the two displays: frames, glass, scales and captions. Moving bars and
// curves are not drawn. A window missing from the layout is skipped with all its labels.
void PlateArtwork::paintWindows (juce::Graphics& g, juce::Image& canvas) const
{
    const auto axis = font (false, 10.5f);

    auto windowWell = [&] (const gui::zirivirez::WindowSpec& w)
    {
        const auto r = w.radius > 0 ? w.radius : 13.0f;
        // The frame is 3 units larger on each side and its corner radius grows by the same 3, so
        // both outlines keep an even distance around the corners.
        auto frame = roundedRect (w.box.expanded (3.0f), r + 3.0f);
        dropShadow (canvas, frame, { 0.0f, 1.0f }, 0.8f, juce::Colours::white.withAlpha (0.65f));
        g.setGradientFill (litGradient (w.box, mint.darker (0.12f), 0.06f));
        g.fillPath (frame);
        raisedBevel (canvas, frame, 0.5f);

        auto well = roundedRect (w.box, r);
        juce::ColourGradient fill (glass, 0, w.box.getY(), glass.darker (0.045f), 0, w.box.getBottom(), false);
        g.setGradientFill (fill);
        g.fillPath (well);
        recessBevel (canvas, well, 3.0f);

        // A faint reflection across the glass.
        g.saveState();
        // The reflection must stay within the rounded glass. The clip belongs to g alone; the
        // shadow helpers open their own Graphics and would not follow it, so none is called before
        // the state is restored.
        g.reduceClipRegion (well);
        const auto b = w.box;
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.2f), b.getX(), b.getY(),
                                                 juce::Colours::white.withAlpha (0.0f), b.getX() + b.getWidth() * 0.3f,
                                                 b.getY() + b.getHeight() * 0.7f, false));
        g.fillPath (well);
        g.restoreState();
    };

    auto slotWell = [&] (Rectangle<float> r, float corner)
    {
        auto p = roundedRect (r, corner);
        g.setColour (slot);
        g.fillPath (p);
        recessBevel (canvas, p, 1.2f);
    };

    if (auto* gr = layout.findWindow ("gr"))
    {
        windowWell (*gr);
        const auto plot = gr->plot;
        // Used when the layout gives no pair of numbers. The pair is read as top first, then
        // bottom, so the larger value comes first.
        float top = 0.0f, bottom = -24.0f;
        if (auto* range = gr->get ("y_range_db").getArray(); range != nullptr && range->size() == 2)
        {
            top = (float) (*range)[0];
            bottom = (float) (*range)[1];
        }

        // A line every 6 dB. The tolerance of 0.01 keeps the bottom line from being lost to
        // rounding: 0 to -24 gives five lines.
        for (float db = top; db >= bottom - 0.01f; db -= 6.0f)
        {
            // Maps top to the plot's upper edge and bottom to its lower one. With 0 to -24, a
            // value of -6 gives -6 / -24 = 0.25, a quarter of the way down.
            const auto y = plot.getY() + (db - top) / (bottom - top) * plot.getHeight();
            g.setColour (ink.withAlpha (db == top || db <= bottom + 0.01f ? 0.22f : 0.12f));
            g.fillRect (plot.getX(), y - 0.35f, plot.getWidth(), 0.7f);
            g.setColour (inkLight);
            g.setFont (axis);
            // Zero is written without a sign. For the others the sign is a separate character put
            // before the positive number, so -12 passes 12 to the number part.
            const auto text = db == 0.0f
                                  ? juce::String ("0")
                                  : juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) + juce::String ((int) -db);
            g.drawSingleLineText (text, (int) (plot.getX() - 7.0f), (int) (y + 3.5f), juce::Justification::right);
        }
        // Three uprights divide the plot into quarters; its left and right edges get none.
        for (int i = 1; i < 4; ++i)
        {
            const auto x = plot.getX() + plot.getWidth() * (float) i / 4.0f;
            g.setColour (ink.withAlpha (0.07f));
            g.fillRect (x - 0.35f, plot.getY(), 0.7f, plot.getHeight());
        }
        g.setColour (inkLight);
        g.setFont (font (false, 9.0f));
        g.drawSingleLineText ("dB", (int) (plot.getX() - 7.0f), (int) (plot.getY() - 9.0f), juce::Justification::right);

        const auto bar = rectFrom (gr->get ("bar"));
        if (! bar.isEmpty())
            slotWell (bar.expanded (0.5f), 4.0f);

        g.setColour (inkLight);
        g.setFont (axis);
        // This caption and the one below stand at fixed design coordinates, as do the y positions
        // of the meter captions, so they have to be moved by hand if the windows move.
        g.drawSingleLineText ("max", 477, 272, juce::Justification::right);
        g.drawSingleLineText ("gain reduction", (int) plot.getX(), 272, juce::Justification::left);
    }

    if (auto* meters = layout.findWindow ("meters"))
    {
        windowWell (*meters);
        float low = -60.0f, high = 0.0f;
        if (auto* range = meters->get ("db_range").getArray(); range != nullptr && range->size() == 2)
        {
            low = (float) (*range)[0];
            high = (float) (*range)[1];
        }

        // Both bars share the scale between them, and its marks are placed by the height of the
        // left one alone, so the two must have the same top and height.
        const auto in = rectFrom (meters->get ("in.bar"));
        const auto out = rectFrom (meters->get ("out.bar"));
        slotWell (in.expanded (0.6f), 5.0f);
        slotWell (out.expanded (0.6f), 5.0f);

        const auto midX = (in.getRight() + out.getX()) / 2.0f;
        g.setFont (font (false, 9.5f));
        // The low end of the default range, -60, gets no mark.
        for (float db : { 0.0f, -12.0f, -24.0f, -36.0f, -48.0f })
        {
            // Zero dB is at the top when the range ends there. With -60 to 0, a level of -12 gives
            // 12 / 60 = 0.2 of the bar's height from the top.
            const auto y = in.getY() + (high - db) / (high - low) * in.getHeight();
            g.setColour (ink.withAlpha (0.3f));
            // Each short mark keeps 2.5 units from its own bar, and the numbers are centred in the
            // gap between the two rows.
            g.fillRect (in.getRight() + 2.5f, y - 0.35f, 3.0f, 0.7f);
            g.fillRect (out.getX() - 5.5f, y - 0.35f, 3.0f, 0.7f);
            g.setColour (inkLight);
            const auto text = db == 0.0f
                                  ? juce::String ("0")
                                  : juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) + juce::String ((int) -db);
            g.drawSingleLineText (text, (int) midX, (int) (y + 3.2f), juce::Justification::horizontallyCentred);
        }
        g.setFont (axis);
        g.drawSingleLineText ("in", (int) in.getCentreX(), 272, juce::Justification::horizontallyCentred);
        g.drawSingleLineText ("out", (int) out.getCentreX(), 272, juce::Justification::horizontallyCentred);
    }
}

// Builds each knob from the bottom up: dish, ticks, cap, top, then caption and plaque. No pointer,
// arc or value is painted, and nothing here depends on the lit state.
void PlateArtwork::paintKnobs (juce::Graphics& g, juce::Image& canvas) const
{
    const auto captionFont = font (false, 12.5f);
    // Knobs with an id that is not in this table are captioned with the id itself.
    const std::map<juce::String, juce::String> captions = { { "freq", "frequency" },
                                                            { "threshold", "threshold" },
                                                            { "range", "range" } };

    for (auto& knob : layout.knobs)
    {
        const auto c = knob.center;
        const auto capR = knob.capD * 0.5f;
        // The dish stops 3 units inside the layout's circle, so a dishD of 100 gives a radius of
        // 47.
        const auto dishR = knob.dishD * 0.5f - 3.0f;

        // The dish: a shallow turned recess the value arc is drawn into.
        auto dish = circle (c, dishR);
        dropShadow (canvas, dish, { 0.0f, 1.0f }, 0.8f, juce::Colours::white.withAlpha (0.6f));
        g.setGradientFill (
            juce::ColourGradient (mint.darker (0.16f), c.x, c.y - dishR, mint.darker (0.04f), c.x, c.y + dishR, false));
        g.fillPath (dish);
        recessBevel (canvas, dish, 2.4f);

        // Scale ticks between the arc and the dish rim.
        for (int i = 0; i <= 10; ++i)
        {
            // Eleven ticks at even steps. Sine for x and negative cosine for y make 0 point up and
            // angles grow clockwise: from -135 to 135 degrees the ticks are 27 degrees apart and
            // the sixth is at the top.
            const float angle =
                juce::degreesToRadians (knob.angleStart + (knob.angleEnd - knob.angleStart) * (float) i / 10.0f);
            // The first, middle and last ticks reach 1 unit further out than the rest. All start
            // 2.6 units outside the arc's radius.
            const float r0 = knob.arcR + 2.6f, r1 = knob.arcR + ((i % 5 == 0) ? 5.4f : 4.4f);
            const Point<float> a (c.x + r0 * std::sin (angle), c.y - r0 * std::cos (angle));
            const Point<float> b (c.x + r1 * std::sin (angle), c.y - r1 * std::cos (angle));
            g.setColour (juce::Colours::white.withAlpha (0.45f));
            g.drawLine ({ a.translated (0, 0.5f), b.translated (0, 0.5f) }, 1.0f);
            g.setColour (ink.withAlpha (0.55f));
            g.drawLine ({ a, b }, 0.9f);
        }

        // The cap: a knurled dark cylinder with a satin top.
        auto cap = circle (c, capR);
        // Two shadows under one cap: a wide, soft one for its height and a tight one for the
        // contact with the dish. Both must come before the cap's fill.
        dropShadow (canvas, cap, { 0.0f, 4.5f }, 4.5f, juce::Colours::black.withAlpha (0.42f));
        dropShadow (canvas, cap, { 0.0f, 1.2f }, 1.0f, juce::Colours::black.withAlpha (0.3f));
        g.setGradientFill (
            juce::ColourGradient (Colour (0xff5b6a72), c.x, c.y - capR, Colour (0xff1f272c), c.x, c.y + capR, false));
        g.fillPath (cap);
        for (int i = 0; i < 72; ++i)
        {
            const float a = (float) i / 72.0f * 2.0f * pi;
            // Runs from 0 at the top of the cap to 1 at the bottom, so the ridges are brightest
            // where the cap's own gradient is darkest. Their alpha goes from 0.05 to 0.17.
            const float lightness = 0.5f + 0.5f * -std::cos (a);
            const Point<float> p0 (c.x + (capR - 3.2f) * std::sin (a), c.y - (capR - 3.2f) * std::cos (a));
            const Point<float> p1 (c.x + (capR - 0.4f) * std::sin (a), c.y - (capR - 0.4f) * std::cos (a));
            g.setColour (juce::Colours::white.withAlpha (0.05f + 0.12f * lightness));
            g.drawLine ({ p0, p1 }, 0.55f);
        }
        const auto topR = capR - 4.0f;
        auto top = circle (c, topR);
        g.setGradientFill (
            juce::ColourGradient (Colour (0xff4e5c64), c.x, c.y - topR, Colour (0xff2b353b), c.x, c.y + topR, false));
        g.fillPath (top);
        juce::ColourGradient satin (juce::Colours::white.withAlpha (0.16f), c.x - topR * 0.2f, c.y - topR * 0.75f,
                                    juce::Colours::white.withAlpha (0.0f), c.x - topR * 0.2f, c.y + topR * 0.1f, true);
        g.setGradientFill (satin);
        g.fillPath (top);

        // Spun finish: the brushed rings reflect the light as a soft bow tie.
        const int wedges = 240;
        for (int i = 0; i < wedges; ++i)
        {
            const float a0 = (float) i / (float) wedges * 2.0f * pi;
            // Each wedge is 1.6 steps wide and so overlaps the next one, which hides the hairlines
            // that smoothed edges would leave between them. The alpha below is divided by 1.6 to
            // make up for the double cover.
            const float a1 = (float) (i + 1.6f) / (float) wedges * 2.0f * pi;
            // Doubling the angle gives two opposite bright lobes, at 0.5 radians and half a turn
            // further. The fourth power narrows them: 45 degrees away from a peak the value is 0.5
            // to the fourth, about 0.06.
            const float lobe = std::pow (0.5f + 0.5f * std::cos (2.0f * (a0 - 0.5f)), 4.0f);
            juce::Path wedge;
            wedge.startNewSubPath (c);
            wedge.lineTo (c.x + topR * std::sin (a0), c.y - topR * std::cos (a0));
            wedge.lineTo (c.x + topR * std::sin (a1), c.y - topR * std::cos (a1));
            wedge.closeSubPath();
            g.setColour (juce::Colours::white.withAlpha (0.07f * lobe / 1.6f));
            g.fillPath (wedge);
        }
        // A second, smaller highlight up and to the left of the centre, with a radius of 0.45 of
        // the top's.
        juce::ColourGradient glint (juce::Colours::white.withAlpha (0.13f), c.x - topR * 0.35f, c.y - topR * 0.45f,
                                    juce::Colours::white.withAlpha (0.0f), c.x - topR * 0.35f + topR * 0.45f,
                                    c.y - topR * 0.45f, true);
        g.setGradientFill (glint);
        g.fillPath (top);
        innerShadow (canvas, top, { 0.0f, 0.8f }, 0.8f, juce::Colours::black.withAlpha (0.35f));
        innerShadow (canvas, top, { 0.0f, -0.6f }, 0.6f, juce::Colours::white.withAlpha (0.18f));
        raisedBevel (canvas, cap, 0.5f);

        // Caption above, value plaque below.
        const auto caption = captions.count (knob.id) > 0 ? captions.at (knob.id) : knob.id;
        // The layout gives the caption's centre, while engrave wants a baseline, so 3.2 is added
        // to bring the letters to about the middle.
        engrave (g, caption, captionFont, knob.labelCenter.x, knob.labelCenter.y + 3.2f,
                 juce::Justification::horizontallyCentred, ink);

        // A plaque of 76 by 20 around the value's centre; its corner radius is half the height,
        // which makes the ends round. It is left blank.
        const Rectangle<float> plaque (knob.valueCenter.x - 38.0f, knob.valueCenter.y - 10.0f, 76.0f, 20.0f);
        auto plaquePath = roundedRect (plaque, 10.0f);
        dropShadow (canvas, plaquePath, { 0.0f, 0.8f }, 0.5f, juce::Colours::white.withAlpha (0.6f));
        g.setGradientFill (litGradient (plaque, mint.brighter (0.18f), 0.03f));
        g.fillPath (plaquePath);
        recessBevel (canvas, plaquePath, 1.2f);
    }
}

void PlateArtwork::paintFooter (juce::Graphics& g, juce::Image& canvas, bool lit) const
{
    // Power: a bat-handle toggle switch in a chromed bezel; up is on.
    {
        const auto c = layout.power.center;
        // A radius missing from the layout counts as 15. The bezel, the ring and the labels'
        // positions all follow from it, while the hole and the lever keep their size.
        const auto r = layout.power.r > 0 ? layout.power.r : 15.0f;
        auto bezel = circle (c, r - 1.0f);
        dropShadow (canvas, bezel, { 0.0f, 2.0f }, 2.0f, juce::Colours::black.withAlpha (0.4f));
        g.setGradientFill (juce::ColourGradient (Colour (0xfff4f7f6), c.x - r * 0.5f, c.y - r, Colour (0xff7f8a86),
                                                 c.x + r * 0.5f, c.y + r, false));
        g.fillPath (bezel);
        raisedBevel (canvas, bezel, 1.0f);
        auto ring = circle (c, r - 4.5f);
        // This gradient runs from dark to light, against the bezel's, so the ring looks sunk into
        // it.
        g.setGradientFill (
            juce::ColourGradient (Colour (0xff9aa5a1), c.x, c.y - r, Colour (0xffe6ecea), c.x, c.y + r, false));
        g.fillPath (ring);
        auto hole = circle (c, 4.2f);
        g.setColour (Colour (0xff20282c));
        g.fillPath (hole);

        // The y axis points down, so -1 moves the lever up for on.
        const float direction = lit ? -1.0f : 1.0f;
        Path lever;
        lever.startNewSubPath (c.x, c.y);
        lever.lineTo (c.x, c.y + 6.5f * direction);
        // The stroke is turned into an outline because the lever is needed as a shape: it casts a
        // shadow and takes a gradient fill.
        Path leverShape;
        juce::PathStrokeType (4.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (leverShape, lever);
        Path tip = circle ({ c.x, c.y + 7.0f * direction }, 2.6f);
        leverShape.addPath (tip);
        // The tip overlaps the end of the lever. Under the even-odd rule that overlap would become
        // a hole.
        leverShape.setUsingNonZeroWinding (true);
        dropShadow (canvas, leverShape, { 0.0f, 1.0f }, 0.6f, juce::Colours::black.withAlpha (0.45f));
        g.setGradientFill (
            juce::ColourGradient (Colour (0xffffffff), c.x - 2.5f, c.y, Colour (0xff8c9692), c.x + 2.5f, c.y, false));
        g.fillPath (leverShape);

        // The word for the switch's position stands out dark and bold, the other one recedes; both
        // lie inside the power state box, so they change with the lever.
        const auto chosen = font (true, 10.5f);
        const auto other = font (false, 10.5f);
        const auto faded = inkLight.withMultipliedAlpha (0.7f);
        engrave (g, "on", lit ? chosen : other, c.x + r + 6.0f, c.y - 3.0f, juce::Justification::left,
                 lit ? ink : faded);
        engrave (g, "off", lit ? other : chosen, c.x + r + 6.0f, c.y + 10.5f, juce::Justification::left,
                 lit ? faded : ink);
        engrave (g, "power", font (false, 11.0f), c.x + r + 31.0f, c.y + 4.0f, juce::Justification::left, ink);
    }

    // Footer toggles: raised pills with a lamp.
    for (auto& item : layout.footerItems)
    {
        const auto box = item.box;
        // Without a radius in the layout the pill takes half its height and gets fully round ends.
        // The well around it adds 1.4 to both size and radius, so the gap stays even.
        auto pill = roundedRect (box, item.radius > 0 ? item.radius : box.getHeight() / 2);
        auto well = roundedRect (box.expanded (1.4f), (item.radius > 0 ? item.radius : box.getHeight() / 2) + 1.4f);
        g.setColour (mint.darker (0.25f));
        g.fillPath (well);
        recessBevel (canvas, well, 0.8f);
        dropShadow (canvas, pill, { 0.0f, 1.6f }, 1.4f, juce::Colours::black.withAlpha (0.33f));

        if (lit)
            g.setGradientFill (juce::ColourGradient (active.brighter (0.25f), 0, box.getY(), active.darker (0.2f), 0,
                                                     box.getBottom(), false));
        else
            g.setGradientFill (juce::ColourGradient (Colour (0xfff1f8f5), 0, box.getY(), Colour (0xffc2dfd4), 0,
                                                     box.getBottom(), false));
        g.fillPath (pill);
        raisedBevel (canvas, pill, lit ? 0.6f : 1.0f);

        // The lamp sits 15 units in from the left end, and the text is centred 6 units right of
        // the middle to make room for it.
        const Point<float> lamp (box.getX() + 15.0f, box.getCentreY());
        if (lit)
        {
            // The halo fades out at exactly the radius of the circle it fills, 8 units, so no edge
            // shows.
            juce::ColourGradient glow (gold.brighter (0.4f).withAlpha (0.55f), lamp.x, lamp.y, gold.withAlpha (0.0f),
                                       lamp.x + 8.0f, lamp.y, true);
            g.setGradientFill (glow);
            g.fillPath (circle (lamp, 8.0f));
            g.setColour (Colour (0xfff6dcb2));
            g.fillPath (circle (lamp, 2.6f));
        }
        else
        {
            g.setColour (Colour (0xff8e9a95));
            g.fillPath (circle (lamp, 2.6f));
            g.setColour (juce::Colours::white.withAlpha (0.6f));
            g.fillPath (circle (lamp.translated (0, 0.6f), 1.0f));
        }

        const auto f = font (true, 12.5f);
        // An item without a text of its own is labelled with its id.
        const auto text = item.text.isNotEmpty() ? item.text : item.id;
        if (lit)
        {
            g.setFont (f);
            g.setColour (onText);
            g.drawSingleLineText (text, (int) (box.getCentreX() + 6.0f), (int) (box.getCentreY() + 4.3f),
                                  juce::Justification::horizontallyCentred);
        }
        else
        {
            engrave (g, text, f, box.getCentreX() + 6.0f, box.getCentreY() + 4.3f,
                     juce::Justification::horizontallyCentred, ink);
        }
    }

    engrave (g, "velmora", font (true, 12.0f), layout.design.x - 28.0f, 569.0f, juce::Justification::right, inkLight);
}

// Adds one brightness offset per pixel, made of a slow part within 1.5 levels and a fine part
// within 3.5. The random draws depend on the canvas size alone, not on its content, so off and lit
// renders of one size carry identical grain and combined boxes show no seam.
void PlateArtwork::addTexture (juce::Image& canvas) const
{
    // Fine powder-coat grain over slow mottling; seeded, so every render gets the same surface.
    juce::Random random (0x5eed);
    const int cell = 40;
    // One point per 40 pixels, plus two, so the right and lower neighbours read below exist at the
    // last pixel. A width of 100 gives 4 columns; x = 99 lies in cell 2 and reads columns 2 and 3.
    const int gw = width / cell + 2, gh = height / cell + 2;
    std::vector<float> mottle ((size_t) (gw * gh));
    for (auto& v : mottle)
        v = (random.nextFloat() - 0.5f) * 3.0f;

    juce::Image::BitmapData data (canvas, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < height; ++y)
    {
        // The whole part picks the grid cell and the remainder is the position inside it: y = 50
        // gives 1.25, so cell 1 and a weight of 0.25 for the row below.
        const float fy = (float) y / (float) cell;
        const int y0 = (int) fy;
        const float ty = fy - (float) y0;
        for (int x = 0; x < width; ++x)
        {
            const float fx = (float) x / (float) cell;
            const int x0 = (int) fx;
            const float tx = fx - (float) x0;
            auto at = [&] (int i, int j) { return mottle[(size_t) (j * gw + i)]; };
            // Blends the four surrounding grid values, first along x and then along y, so the
            // mottling changes smoothly from cell to cell.
            const float slow = (at (x0, y0) * (1 - tx) + at (x0 + 1, y0) * tx) * (1 - ty)
                               + (at (x0, y0 + 1) * (1 - tx) + at (x0 + 1, y0 + 1) * tx) * ty;
            // The sum of two random numbers favours values near zero, so strong specks are rarer
            // than with a single draw. Changing the number or order of draws changes the whole
            // surface.
            const float grain = (random.nextFloat() + random.nextFloat() - 1.0f) * 3.5f;
            const float delta = slow + grain;

            // All three channels get the same offset, so the grain changes the brightness and
            // leaves the tint nearly alone. The limits stop bright pixels from wrapping round: 253
            // + 4 stays at 255.
            auto colour = data.getPixelColour (x, y);
            auto shift = [delta] (juce::uint8 v)
            { return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (v + delta)); };
            // Alpha is set to full, so the finished plate is opaque and a lit box drawn by combine
            // replaces what was under it completely.
            data.setPixelColour (x, y,
                                 Colour (shift (colour.getRed()), shift (colour.getGreen()), shift (colour.getBlue()),
                                         (juce::uint8) 255));
        }
    }
}
} // namespace tamo::tools::plates
