/*
 * Draws the preset name as filled glyph outlines around a fixed point of the header. The text is
 * measured first, and its width decides between centring it whole and shortening it.
 */
#include "gui/zirivirez/PresetTextSkin.h"

namespace tamo::gui::zirivirez
{
PresetTextSkin::PresetTextSkin (const juce::Component* box, juce::Point<float> centre, float maximumWidth,
                                juce::Font textFont, juce::Colour textColour)
    : presetBox (box)
    , textCentre (centre)
    , maxWidth (maximumWidth)
    , font (std::move (textFont))
    , colour (textColour)
{
}

bool PresetTextSkin::drawPresetName (juce::Graphics& g, juce::Rectangle<float>, const juce::String& text, bool enabled)
{
    auto c = colour;
    // Halves the alpha for a disabled box: 255 becomes 128.
    if (! enabled)
        c = c.withAlpha ((juce::uint8) std::min (255, juce::roundToInt (c.getAlpha() * 0.5f)));

    // Header coordinates become box coordinates by subtracting the box's position: a centre at 300
    // in a box at 220 lands at 80.
    const auto origin = presetBox != nullptr ? presetBox->getPosition().toFloat() : juce::Point<float>();
    const float x = textCentre.x - origin.x;
    const float baseline = textCentre.y - origin.y;

    juce::GlyphArrangement measure;
    measure.addLineOfText (font, text, 0.0f, 0.0f);
    const float width = measure.getBoundingBox (0, -1, true).getWidth();

    juce::GlyphArrangement glyphs;
    // A shortened name starts at the left edge of the allowed width.
    if (maxWidth <= 0.0f || width <= maxWidth)
        glyphs.addLineOfText (font, text, x - width / 2.0f, baseline);
    else
        glyphs.addCurtailedLineOfText (font, text, x - maxWidth / 2.0f, baseline, maxWidth, true);

    juce::Path path;
    glyphs.createPath (path);
    if (! path.isEmpty() && ! g.getClipBounds().isEmpty())
    {
        g.setColour (c);
        g.fillPath (path);
    }
    return true;
}
} // namespace tamo::gui::zirivirez
