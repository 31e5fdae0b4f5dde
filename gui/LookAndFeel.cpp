/*
 * Draws buttons, toggles, popup menus and rotary sliders in the colours, radii and line widths of
 * one theme. The constructor loads theme colours into JUCE's colour table for widgets that look
 * them up by id, while the drawing methods here read the theme directly. Popup menus are first
 * measured and then painted, so the sizes reported for items have to leave room for the columns
 * the painting code cuts out. Shapes are sized from the component's current bounds, with negative
 * sizes raised to zero.
 */
#include "gui/LookAndFeel.h"

#include "gui/Typography.h"

#include <cmath>

namespace tamo::gui
{
namespace
{
// Insets can exceed a very small component: a width of 0 minus 1 would be -1 and is drawn as 0
// instead.
float nonNegative (float value) { return juce::jmax (0.0f, value); }
} // namespace

// Widgets that set no colour of their own find these by id. A later change to the theme does not
// reach the table by itself, as the values are entered only here.
LookAndFeel::LookAndFeel (const Theme& themeToUse)
    : theme (themeToUse)
{
    setColour (juce::Label::textColourId, theme.textDim);
    setColour (juce::TextButton::buttonColourId, theme.surface);
    setColour (juce::TextButton::buttonOnColourId, theme.accentSoft);
    setColour (juce::TextButton::textColourOffId, theme.text);
    setColour (juce::TextButton::textColourOnId, theme.text);
    setColour (juce::TextEditor::backgroundColourId, theme.surface);
    setColour (juce::TextEditor::textColourId, theme.text);
    setColour (juce::TextEditor::outlineColourId, theme.outline);
    setColour (juce::TextEditor::focusedOutlineColourId, theme.accent);
    setColour (juce::TextEditor::highlightColourId, theme.accentSoft);
    setColour (juce::CaretComponent::caretColourId, theme.text);
    setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::PopupMenu::backgroundColourId, theme.surface);
    setColour (juce::PopupMenu::textColourId, theme.text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, theme.accentSoft);
    setColour (juce::PopupMenu::headerTextColourId, theme.text);
    setColour (juce::PopupMenu::highlightedTextColourId, theme.text);
    setColour (juce::ScrollBar::thumbColourId, theme.line);
    setColour (juce::Slider::textBoxTextColourId, theme.text);
}

// The background colour passed in is ignored; the fill depends only on the theme and the button's
// state.
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool isHighlighted, bool isDown)
{
    const auto w = static_cast<float> (button.getWidth());
    const auto h = static_cast<float> (button.getHeight());
    // The half pixel inset puts the 1 pixel outline on whole pixels instead of blurring it over
    // two. An 80 by 24 button gives a 79 by 23 pill with a corner of 11.5, which makes the ends
    // fully round.
    const juce::Rectangle<float> pill (0.5f, 0.5f, nonNegative (w - 1.0f), nonNegative (h - 1.0f));
    const float corner = nonNegative (h - 1.0f) / 2.0f;

    // A button that is on returns early, so it shows no outline and no hover or pressed shade.
    if (button.getToggleState())
    {
        g.setColour (theme.buttonOn);
        g.fillRoundedRectangle (pill, corner);
        return;
    }

    auto fill = isDown ? theme.accentSoft : theme.surface;
    // Hover darkens whichever fill was chosen, so it also shows on a pressed button.
    if (isHighlighted)
        fill = fill.darker (0.04f);

    g.setColour (fill);
    g.fillRoundedRectangle (pill, corner);
    g.setColour (theme.outline);
    g.drawRoundedRectangle (pill, corner, 1.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The text grows with the button up to a limit: 20 pixels high gives 11.6, and from about 24
    // pixels it stays at 14.
    return makeFont (juce::jmin (0.58f * static_cast<float> (buttonHeight), 14.0f));
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));

    // The on state is checked before the enabled state because its dark fill needs the light text
    // even when the button is disabled.
    if (button.getToggleState())
        g.setColour (theme.textOnDark);
    else
        g.setColour (button.isEnabled() ? theme.text : theme.textMuted);

    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

// The pill is inset by one pixel on each side: a height of 22 gives d = 20, a corner of 10 and 11
// point text. The text size stops growing at 13.
void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool)
{
    const float e = nonNegative (static_cast<float> (button.getWidth()) - 2.0f);
    const float d = nonNegative (static_cast<float> (button.getHeight()) - 2.0f);
    const juce::Rectangle<float> pill (1.0f, 1.0f, e, d);
    const bool on = button.getToggleState();

    if (on)
    {
        g.setColour (theme.buttonOn);
        g.fillRoundedRectangle (pill, d / 2.0f);
    }
    else
    {
        g.setColour (theme.surface);
        g.fillRoundedRectangle (pill, d / 2.0f);
        g.setColour (isHighlighted ? theme.textDim : theme.outline);
        // The outline's path runs half a pixel further in than the fill; hovering changes only its
        // colour.
        g.drawRoundedRectangle ({ 1.5f, 1.5f, nonNegative (e - 1.0f), nonNegative (d - 1.0f) }, d / 2.0f, 1.2f);
    }

    g.setColour (on ? theme.textOnDark : theme.text);
    g.setFont (makeFont (juce::jmin (0.55f * d, 13.0f)));
    g.drawText (button.getButtonText().toLowerCase(), pill, juce::Justification::centred, true);
}

juce::Font LookAndFeel::getPopupMenuFont() { return makeFont (12.5f); }

void LookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                      const juce::PopupMenu::Options&)
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    g.setColour (theme.surface);
    g.fillRoundedRectangle ({ 0.0f, 0.0f, w, h }, theme.radiusMedium);
    g.setColour (theme.line);
    // The inset keeps the outline's outer half inside the menu's bounds, where it would otherwise
    // be clipped.
    g.drawRoundedRectangle ({ 0.5f, 0.5f, nonNegative (w - 1.0f), nonNegative (h - 1.0f) }, theme.radiusMedium, 1.0f);
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable* icon, const juce::Colour*)
{
    if (isSeparator)
    {
        g.setColour (theme.line);
        // One pixel high and centred: in a separator 7 pixels high the line lies 3 pixels down.
        // The ends stay 12 pixels from the sides.
        g.fillRect (area.getX() + 12, area.getY() + (area.getHeight() - 1) / 2, juce::jmax (0, area.getWidth() - 24),
                    1);
        return;
    }

    const auto inner = area.reduced (6, 1);

    // Inactive items get no highlight, so they do not look clickable.
    if (isHighlighted && isActive)
    {
        g.setColour (theme.accentSoft);
        g.fillRoundedRectangle (inner.toFloat(), theme.radiusSmall);
    }

    const auto textColour = isActive ? theme.text : theme.textDim;
    g.setColour (textColour);
    g.setFont (getPopupMenuFont());

    // Cut from the left: 10 pixels of padding, up to 16 for the icon, then a gap of 4. An item 190
    // wide has an inner width of 178, which leaves 148 for text, or 136 with a submenu arrow.
    auto columns = inner;
    columns.removeFromLeft (10);
    // The icon column gives way first in narrow items: an inner width of 30 leaves it 10 pixels,
    // and 20 or less leaves none.
    const auto iconColumn = columns.removeFromLeft (juce::jmax (0, juce::jmin (16, inner.getWidth() - 20)));
    columns.removeFromLeft (4);
    auto textColumn = columns;
    if (hasSubMenu)
        textColumn.removeFromRight (12);

    // An icon takes the place of the tick, so a ticked item with an icon shows no dot.
    if (icon != nullptr)
    {
        icon->drawWithin (g, juce::Rectangle<float> (14.0f, 14.0f).withCentre (iconColumn.toFloat().getCentre()),
                          juce::RectanglePlacement::centred, 1.0f);
    }
    else if (isTicked)
    {
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (iconColumn.toFloat().getCentre()));
    }

    if (hasSubMenu)
    {
        const auto arrowX = static_cast<float> (textColumn.getRight());
        const auto centre = inner.toFloat().getCentreY();
        juce::Path arrow;
        // The arrow spans 3 to 8 pixels past the text column, inside the 12 pixels taken off it
        // above.
        arrow.addTriangle (arrowX + 3.0f, centre - 4.0f, arrowX + 3.0f, centre + 4.0f, arrowX + 8.0f, centre);
        g.fillPath (arrow);
    }

    g.drawText (text, textColumn, juce::Justification::centredLeft, true);

    // Comes last because it changes the colour and font that the item's text and symbols rely on.
    // It shares the text column, aligned to the right.
    if (shortcutKeyText.isNotEmpty())
    {
        g.setColour (theme.textDim);
        g.setFont (makeFont (11.5f));
        g.drawText (shortcutKeyText, textColumn, juce::Justification::centredRight, true);
    }
}

void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                              const juce::String& sectionName)
{
    g.setFont (makeFont (10.5f));
    g.setColour (theme.textDim);
    g.drawText (sectionName.toLowerCase(),
                juce::Rectangle<int> (area.getX() + 14, area.getY() + 3, juce::jmax (0, area.getWidth() - 28),
                                      juce::jmax (0, area.getHeight() - 3)),
                juce::Justification::centredLeft, true);
}

// Reports sizes before a menu is laid out; the width also covers the margins and icon column used
// when painting.
void LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                             int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 7;
        return;
    }

    auto font = getPopupMenuFont();
    const auto standardHeight = static_cast<float> (standardMenuItemHeight);
    // Shrinks the measuring font so that 1.3 times its height fits the standard item height: for
    // 13 pixels it becomes 10.
    if (standardMenuItemHeight > 0 && font.getHeight() > standardHeight / 1.3f)
        font.setHeight (standardHeight / 1.3f);

    const int h = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt (1.3f * font.getHeight());
    // Adds twice the item height as side room. With h = 16, text 170 wide gives 202 and a final
    // width of 226; text 100 wide gives 156 and is raised to the minimum of 190.
    const int w = static_cast<int> (std::ceil (font.getStringWidthFloat (text))) + 2 * h;

    idealWidth = juce::jmax (190, w + 24);
    // Fixed, so the standard height affects only the width.
    idealHeight = 22;
}

// Takes only the height from the label's own font; the typeface comes from makeTextFont().
juce::Font LookAndFeel::getLabelFont (juce::Label& label) { return makeTextFont (label.getFont().getHeight()); }

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const juce::Rectangle<float> area (static_cast<float> (x + 6), static_cast<float> (y + 6),
                                       nonNegative (static_cast<float> (width - 12)),
                                       nonNegative (static_cast<float> (height - 12)));
    const auto centre = area.getCentre();
    // Leaves room for the stroke, which is centred on the arc. A 64 by 64 dial gives an area of 52
    // and a radius of 22; tiny dials keep a radius of 1.
    const float radius = juce::jmax (1.0f, juce::jmin (area.getWidth(), area.getHeight()) / 2.0f - 4.0f);
    // Position 0.5 on a sweep from 1.25 pi to 2.75 pi gives 2 pi, straight up.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const juce::PathStrokeType stroke (theme.arcThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (theme.arcTrack);
    g.strokePath (track, stroke);

    // Drawn after the track so that it covers the part already travelled.
    juce::Path value;
    value.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, rotaryStartAngle, angle, true);
    g.setColour (theme.accent);
    g.strokePath (value, stroke);
}

// Left empty so that a corner resizer using this look is not visible.
void LookAndFeel::drawCornerResizer (juce::Graphics&, int, int, bool, bool) {}

InvisibleButtonLookAndFeel::InvisibleButtonLookAndFeel (const Theme& themeToUse)
    : LookAndFeel (themeToUse)
{
}
} // namespace tamo::gui
