/*
 * Gives a panel window its place in the editor and the tools to read its spec and draw from it.
 * placeIn has to run before anything is drawn or placed, because it sets the origin that turns
 * layout coordinates into local ones. The number readers answer missing, mistyped or infinite
 * values with the caller's default or an empty rectangle, so drawing code needs no checks of its
 * own for them. Readouts and fills look up their settings each time they are drawn.
 */
#include "gui/zirivirez/WindowView.h"

#include "gui/Accessibility.h"
#include "gui/Typography.h"

#include <cmath>

namespace tamo::gui::zirivirez
{
namespace
{
// A juce::var holding text or a bool would also convert to a number, so the type is checked first.
bool isNumber (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble(); }

juce::Colour multiplyAlpha (juce::Colour colour, double factor)
{
    // An alpha of 255 at factor 0.5 gives 127.5, rounded to 128; a factor of 2 stops at 255, and a
    // result that is not finite gives full transparency.
    const auto alpha = std::round ((double) colour.getAlpha() * factor);
    return colour.withAlpha ((juce::uint8) juce::jlimit (0.0, 255.0, std::isfinite (alpha) ? alpha : 0.0));
}
} // namespace

juce::String withUnicodeMinus (const juce::String& text)
{
    return text.replace ("-", juce::String::charToString ((juce::juce_wchar) 0x2212));
}

void drawTextFitted (juce::Graphics& g, const juce::String& text, juce::Font font, juce::Colour colour,
                     juce::Point<float> anchor, int justification, float maxWidth)
{
    if (text.isEmpty())
        return;

    auto measure = [&text] (const juce::Font& f)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (f, text, 0.0f, 0.0f);
        return glyphs.getBoundingBox (0, -1, true).getWidth();
    };

    auto width = measure (font);
    if (maxWidth > 0.0f && width > maxWidth && width > 0.0f)
    {
        // Text 120 wide with a limit of 90 goes from height 16 to 12. It is measured again because
        // the alignment below needs the width actually drawn.
        font.setHeight (font.getHeight() * maxWidth / width);
        width = measure (font);
    }

    auto x = anchor.x;
    if ((justification & juce::Justification::horizontallyCentred) != 0)
        x -= width / 2.0f;
    else if ((justification & juce::Justification::right) != 0)
        x -= width;

    if (g.getClipBounds().isEmpty())
        return;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, x, anchor.y);
    juce::Path path;
    glyphs.createPath (path);
    g.setColour (colour);
    g.fillPath (path);
}

// Keeps the address of the layout, so the layout must outlive the view.
WindowView::WindowView (const Layout& layoutToUse, const WindowSpec& specToUse)
    : layout (&layoutToUse)
    , spec (specToUse)
{
    // A click here resets a readout; it does not take the keyboard from the host.
    keepClicksFromFocusing (*this);
}

void WindowView::placeIn (juce::Point<float> rootOrigin, juce::Rectangle<int> clip)
{
    // With a rootOrigin of 20, a box starting at 100.4 gets bounds at 80 and an origin of 100, so
    // toLocal puts its edge at 0.4: the fraction lost in the integer bounds is kept for drawing.
    // Clipping moves the origin along with the bounds.
    const auto box = layout->toBase (spec.box) - rootOrigin;
    const auto bounds = box.getSmallestIntegerContainer().getIntersection (clip);
    // The origin first: a view that places children from its layout does so in resized().
    origin = bounds.getPosition().toFloat() + rootOrigin;
    setBounds (bounds);
}

double WindowView::number (const juce::String& path, double defaultValue) const
{
    const auto v = spec.get (path);
    if (! isNumber (v))
        return defaultValue;
    const auto d = (double) v;
    return std::isfinite (d) ? d : defaultValue;
}

// The four numbers are the left, top, right and bottom edges, not a size. One bad entry voids the
// whole rectangle.
juce::Rectangle<float> WindowView::designRect (const juce::String& path) const
{
    const auto v = spec.get (path);
    const auto* array = v.getArray();
    if (array == nullptr || array->size() != 4)
        return {};
    float n[4];
    for (int i = 0; i < 4; ++i)
    {
        if (! isNumber (array->getReference (i)))
            return {};
        n[i] = (float) (double) array->getReference (i);
        // Tested after narrowing, since a finite double such as 1e300 can become infinite as a
        // float.
        if (! std::isfinite (n[i]))
            return {};
    }
    return juce::Rectangle<float>::leftTopRightBottom (n[0], n[1], n[2], n[3]);
}

juce::Rectangle<float> WindowView::toLocal (juce::Rectangle<float> designRectangle) const
{
    return layout->toBase (designRectangle) - origin;
}

// Both numbers are taken or neither, so a value from the spec is not paired with a default.
std::pair<float, float> WindowView::numberPair (const juce::String& path, std::pair<float, float> defaults) const
{
    const auto v = spec.get (path);
    const auto* array = v.getArray();
    if (array == nullptr || array->size() != 2 || ! isNumber (array->getReference (0))
        || ! isNumber (array->getReference (1)))
        return defaults;
    const auto a = (float) (double) array->getReference (0);
    const auto b = (float) (double) array->getReference (1);
    if (! std::isfinite (a) || ! std::isfinite (b))
        return defaults;
    return { a, b };
}

juce::Colour WindowView::colourWithAlpha (const juce::String& name, double alphaFactor) const
{
    return multiplyAlpha (layout->colour (name), alphaFactor);
}

void WindowView::requestRepaint()
{
    ++repaintRequests;
    repaint();
}

void WindowView::requestRepaint (juce::Rectangle<float> area)
{
    // The request is counted even when clipping leaves nothing to repaint. An area from 10.2 to
    // 20.6 is repainted from 9 to 22.
    ++repaintRequests;
    // One pixel more on each side: anti-aliased edges reach into the neighbouring pixels.
    repaint (area.expanded (1.0f).getSmallestIntegerContainer().getIntersection (getLocalBounds()));
}

float WindowView::pixelScale() const
{
    const auto scale = juce::Component::getApproximateScaleFactorForComponent (this);
    return std::isfinite (scale) && scale > 0.0f ? scale : 1.0f;
}

// Returns true once an entry with this id is found, even if the text is empty and nothing is
// drawn; the first match wins.
bool WindowView::drawReadout (juce::Graphics& g, const juce::String& id, const juce::String& text)
{
    const auto readouts = spec.get ("readouts");
    const auto* array = readouts.getArray();
    if (array == nullptr)
        return false;

    for (const auto& readout : *array)
    {
        if (readout["id"].toString() != id || ! readout.isObject())
            continue;

        auto fontName = readout["font"].isString() ? readout["font"].toString() : juce::String();
        auto colourName = readout["color"].isString() ? readout["color"].toString() : juce::String();
        if (fontName.isEmpty())
            fontName = "readout";
        if (colourName.isEmpty())
            colourName = "ink";

        const auto scale = layout->meanScale();
        const auto fontSpec = layout->font (fontName);
        const auto font = makeFontForWeight (fontSpec.weight, fontSpec.px * scale);
        const auto maxW = isNumber (readout["max_w"]) ? (float) (double) readout["max_w"] * scale : 0.0f;

        auto point = [] (const juce::var& v, juce::Point<float>& p)
        {
            const auto* a = v.getArray();
            if (a == nullptr || a->size() != 2 || ! isNumber (a->getReference (0)) || ! isNumber (a->getReference (1)))
                return false;
            p = { (float) (double) a->getReference (0), (float) (double) a->getReference (1) };
            return std::isfinite (p.x) && std::isfinite (p.y);
        };

        // A right baseline takes precedence over a left one. A failed point may have left numbers
        // behind, so the anchor is reset when neither is usable.
        juce::Point<float> designAnchor;
        int justification = juce::Justification::left;
        if (point (readout["right_baseline"], designAnchor))
            justification = juce::Justification::right;
        else if (! point (readout["left_baseline"], designAnchor))
            designAnchor = {};

        drawTextFitted (g, withUnicodeMinus (text), font, layout->colour (colourName),
                        layout->toBase (designAnchor) - origin, justification, std::isfinite (maxW) ? maxW : 0.0f);
        return true;
    }
    return false;
}

void WindowView::fillPlot (juce::Graphics& g, const juce::Path& area, float defaultAlpha)
{
    auto colourName = spec.getString ("fill.color");
    if (colourName.isEmpty())
        colourName = "fill";
    const auto colour = layout->colour (colourName);
    const auto plot = toLocal (spec.plot);

    // Either end is enough to choose a gradient; the other then falls back to defaultAlpha.
    if (! spec.get ("fill.alpha_top").isVoid() || ! spec.get ("fill.alpha_bottom").isVoid())
    {
        const auto top = multiplyAlpha (colour, number ("fill.alpha_top", defaultAlpha));
        const auto bottom = multiplyAlpha (colour, number ("fill.alpha_bottom", defaultAlpha));
        // The gradient spans the plot rather than the filled area, so a given height has the same
        // opacity whatever the shape of the area.
        g.setGradientFill (juce::ColourGradient (top, 0.0f, plot.getY(), bottom, 0.0f, plot.getBottom(), false));
    }
    else
    {
        g.setColour (multiplyAlpha (colour, number ("fill.alpha", defaultAlpha)));
    }
    g.fillPath (area);
}
} // namespace tamo::gui::zirivirez
