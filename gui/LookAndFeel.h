/*
 * Replaces the stock JUCE drawing of buttons, toggles, popup menus, labels, rotary sliders and the
 * corner resizer. JUCE calls these methods while it lays out or paints a widget that uses the
 * look, so they hold no widget state and work from their arguments and the theme. The derived
 * class empties the button hooks and inherits the rest. Components do not own their look, so it
 * has to outlive those that use it.
 */
#pragma once

#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamo::gui
{
/** The light, rounded look of the standard widgets, built from one theme. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit LookAndFeel (const Theme& theme);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool isHighlighted,
                               bool isDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;

    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                             const juce::PopupMenu::Options&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    // JUCE asks for this size before it paints, so a wider font or padding in drawPopupMenuItem
    // has to be matched here, or long entries get cut.
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    juce::Font getLabelFont (juce::Label&) override;

    // sliderPos runs from 0 to 1 between the two angles, which are radians clockwise from the top:
    // angles of 4 and 8 with a position of 0.5 point to 6.
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

protected:
    // Held by value, so the look does not depend on the lifetime of a caller's theme.
    Theme theme;
};

/** Draws no buttons at all: for buttons that sit invisibly over switches a skin paints itself. */
class InvisibleButtonLookAndFeel : public LookAndFeel
{
public:
    explicit InvisibleButtonLookAndFeel (const Theme& theme);

    // Empty bodies stop only the painting: the button still takes clicks, keys and focus.
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool) override {}
    void drawTickBox (juce::Graphics&, juce::Component&, float, float, float, float, bool, bool, bool, bool) override {}
};
} // namespace tamo::gui
