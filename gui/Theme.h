/*
 * Holds plain drawing values with no behaviour of its own. Components such as the preset panel and
 * the round switch keep their own copy, so changing the source theme later does not reach those
 * already built. Colours are written as ARGB, and one left at its default here has zero alpha and
 * draws nothing.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamo::gui
{
/** A soft drop shadow: colour, blur radius in pixels and offset. */
struct ShadowSpec
{
    juce::Colour colour{ 0x00000000 };
    int radius = 8;
    // Across, then down: the default shadow falls 2 pixels below its shape.
    juce::Point<int> offset{ 0, 2 };
};

/** The palette, sizes and shadows every drawing component copies. */
struct Theme
{
    juce::Colour background{ 0x00000000 };
    juce::Colour barBackground{ 0x00000000 };
    juce::Colour panelBackground{ 0x00000000 };
    juce::Colour line{ 0x00000000 };
    juce::Colour surfaceRaised{ 0x00000000 };
    juce::Colour backgroundDeep{ 0x00000000 };
    juce::Colour backgroundMid{ 0x00000000 };
    juce::Colour surfaceBright{ 0x00000000 };
    juce::Colour fillSoft{ 0x00000000 };
    juce::Colour fillStrong{ 0x00000000 };
    juce::Colour surface{ 0x00000000 };
    juce::Colour outline{ 0x00000000 };
    juce::Colour text{ 0x00000000 };
    juce::Colour textDim{ 0x00000000 };
    // Used for the disabled round switch's icon and the preset panel's placeholder and factory
    // tag.
    juce::Colour textMuted{ 0x00000000 };
    juce::Colour knobBodyLight{ 0x00000000 };
    juce::Colour knobBody{ 0x00000000 };
    juce::Colour knobBodyDark{ 0x00000000 };
    juce::Colour arcValue{ 0x00000000 };
    juce::Colour pointer{ 0x00000000 };
    juce::Colour arcTrack{ 0x00000000 };
    // The round switch draws its icon in textOnDark over this fill, so the two need contrast.
    juce::Colour buttonOn{ 0x00000000 };
    juce::Colour accent{ 0x00000000 };
    juce::Colour accentSoft{ 0x00000000 };
    juce::Colour textOnDark{ 0x00000000 };
    juce::Colour green{ 0x00000000 };
    juce::Colour amber{ 0x00000000 };
    juce::Colour orange{ 0x00000000 };
    juce::Colour red{ 0x00000000 };
    // The preset panel replaces this colour's alpha with its own, so there only the red, green and
    // blue parts count.
    juce::Colour shadowTint{ 0x00000000 };
    juce::Colour scrim{ 0x00000000 };
    juce::Colour highlight{ 0x00000000 };
    juce::Colour highlightBright{ 0x00000000 };
    int knobStyle = 0;
    juce::Colour gloss{ 0x00000000 };
    juce::Colour glossSoft{ 0x00000000 };
    float grainAmount = 0.0f;
    juce::Colour ledAccent{ 0x00000000 };
    juce::Colour glassTint{ 0x00000000 };
    juce::Colour ledRed{ 0x00000000 };
    juce::Colour headerText{ 0x00000000 };
    juce::Colour valueText{ 0x00000000 };
    float chipCornerRatio = 0.5f;
    float valueFontHeight = 13.5f;
    bool labelTracking = false;
    float labelFontHeight = 13.0f;
    // Reference-counted, so copies of a theme share one typeface; null until set.
    juce::Typeface::Ptr valueTypeface;
    bool chipPill = true;
    float valueGlowAlpha = 0.0f;
    float valueFontScale = 1.0f;
    juce::Colour valueGlowColour{ 0x00000000 };
    int valueGlowRadius = 7;
    // The preset list rounds its selected row with the small radius and the panel's frame with the
    // large one.
    float radiusSmall = 6.0f;
    float radiusMedium = 10.0f;
    float radiusLarge = 14.0f;
    float arcThickness = 4.0f;
    ShadowSpec shadowLarge;
    ShadowSpec shadowSmall;
    ShadowSpec shadowChip;
    ShadowSpec shadowPanel;
    ShadowSpec shadowFloat;
};
} // namespace tamo::gui
