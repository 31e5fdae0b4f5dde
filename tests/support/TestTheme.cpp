/*
 * Fills a theme with fixed colours, written as alpha, red, green and blue, and returns it by
 * value, so a caller may alter its copy freely. The shadows come last because they are derived
 * from a colour set earlier in the function.
 */
#include "support/TestTheme.h"

namespace tamo::test
{
gui::Theme makeTestTheme()
{
    gui::Theme t;
    // Surfaces: light greys and blues.
    t.background = juce::Colour (0xFFD0D8E0);
    // The bar is 8 darker in each channel than the background, the panel 8 lighter.
    t.barBackground = juce::Colour (0xFFC8D0D8);
    t.panelBackground = juce::Colour (0xFFD8E0E8);
    t.backgroundDeep = juce::Colour (0xFFA0B0C0);
    t.backgroundMid = juce::Colour (0xFFB0C0D0);
    t.surface = juce::Colour (0xFFF0F4F8);
    t.surfaceRaised = juce::Colour (0xFFE0E8F0);
    t.surfaceBright = juce::Colour (0xFFFFFFFF);
    t.fillSoft = juce::Colour (0xFFD0E0F0);
    t.fillStrong = juce::Colour (0xFF5080B0);
    t.line = juce::Colour (0xFF90A0B0);
    t.outline = juce::Colour (0xFFB8C8D8);
    // Text: dark, dimmer, muted; white on the dark "on" colour.
    t.text = juce::Colour (0xFF102030);
    t.textDim = juce::Colour (0xFF304870);
    t.textMuted = juce::Colour (0xFF7088A8);
    t.textOnDark = juce::Colour (0xFFFFFFFF);
    t.headerText = juce::Colour (0xFF203040);
    t.valueText = juce::Colour (0xFF183050);
    t.buttonOn = juce::Colour (0xFF283038);
    // Knobs and accents.
    t.knobBodyLight = juce::Colour (0xFF505860);
    // The three body shades lie 16 apart in each channel, from light to dark.
    t.knobBody = juce::Colour (0xFF404850);
    t.knobBodyDark = juce::Colour (0xFF303840);
    t.arcValue = juce::Colour (0xFFE0F0FF);
    t.arcTrack = juce::Colour (0xFF98B8D8);
    t.pointer = juce::Colour (0xFFF8FCFF);
    t.accent = juce::Colour (0xFFE09040);
    t.accentSoft = juce::Colour (0xFFF0C890);
    t.green = juce::Colour (0xFF40A060);
    t.amber = juce::Colour (0xFFE0B030);
    t.orange = juce::Colour (0xFFE07020);
    t.red = juce::Colour (0xFFD03030);
    t.ledAccent = juce::Colour (0xFFE0A050);
    t.ledRed = juce::Colour (0xFFE04040);
    // From here to the glass tint the whites are translucent: alpha 0x40 is 64 of 255, about a
    // quarter, so the drawn colour depends on what lies beneath.
    t.highlight = juce::Colour (0x40FFFFFF);
    t.highlightBright = juce::Colour (0x80FFFFFF);
    t.gloss = juce::Colour (0x60FFFFFF);
    t.glossSoft = juce::Colour (0x30FFFFFF);
    t.glassTint = juce::Colour (0x20FFFFFF);
    t.shadowTint = juce::Colour (0xFF102030);
    // The shadow tint's colour at alpha 0x60, about 38 percent.
    t.scrim = juce::Colour (0x60102030);
    // withAlpha replaces the tint's full alpha, so shadowTint must be set before these five.
    t.shadowLarge = { t.shadowTint.withAlpha (0.3f), 16, { 0, 6 } };
    t.shadowSmall = { t.shadowTint.withAlpha (0.2f), 6, { 0, 2 } };
    t.shadowChip = { t.shadowTint.withAlpha (0.15f), 6, { 0, 2 } };
    t.shadowPanel = { t.shadowTint.withAlpha (0.2f), 10, { 0, 3 } };
    t.shadowFloat = { t.shadowTint.withAlpha (0.3f), 12, { 0, 4 } };
    return t;
}
} // namespace tamo::test
