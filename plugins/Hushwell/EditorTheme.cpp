/*
 * Builds the palette from scratch on each call and returns it by value. Some entries derive from
 * earlier ones, so accent, background, highlight and shadowTint must be assigned before the lines
 * that read them.
 */
#include "plugins/Hushwell/EditorTheme.h"

namespace tamo::plugins::hushwell
{
gui::Theme makeTheme()
{
    gui::Theme t;
    // Colours are written as 0xAARRGGBB, and a leading FF means opaque.
    t.background = juce::Colour (0xFFB9E3D4);
    t.barBackground = juce::Colour (0xFFC0E6D8);
    t.panelBackground = juce::Colour (0xFFC9EADE);
    t.line = juce::Colour (0xFF9BCCBA);
    t.surfaceRaised = juce::Colour (0xFFE8F6F1);
    t.backgroundDeep = juce::Colour (0xFF9AD3BF);
    t.backgroundMid = juce::Colour (0xFFA3D8C5);
    t.surfaceBright = juce::Colour (0xFFFFFFFF);
    t.fillSoft = juce::Colour (0xFFD2EAE2);
    t.fillStrong = juce::Colour (0xFF6BA691);
    t.surface = juce::Colour (0xFFF4FBF8);
    t.outline = juce::Colour (0xFFE0EFEA);
    t.text = juce::Colour (0xFF2F3542);
    t.textDim = juce::Colour (0xFF44506B);
    t.textMuted = juce::Colour (0xFF6F7D9C);
    t.knobBodyLight = juce::Colour (0xFF4A4A55);
    t.knobBody = juce::Colour (0xFF3A3A43);
    t.knobBodyDark = juce::Colour (0xFF2A2A32);
    t.arcValue = juce::Colour (0xFFEAF6F1);
    t.pointer = juce::Colour (0xFFFAFEFC);
    t.arcTrack = juce::Colour (0xFFADD8C9);
    t.buttonOn = juce::Colour (0xFF3C3C46);
    t.accent = juce::Colour (0xFFE8C495);
    // 0x4C is 76 of 255, about 30 % opacity. The cast selects the 0 to 255 overload of
    // withAlpha(); the float overload expects 0 to 1, and a plain int would be ambiguous between
    // them.
    t.accentSoft = t.accent.withAlpha (static_cast<juce::uint8> (0x4C));
    t.textOnDark = juce::Colour (0xFFFFFFFF);
    t.green = juce::Colour (0xFF58A98A);
    t.amber = juce::Colour (0xFFD9B15C);
    t.orange = juce::Colour (0xFFD08150);
    t.red = juce::Colour (0xFFD25C55);
    t.shadowTint = juce::Colour (0xFF2B5244);
    t.scrim = t.background.withAlpha (static_cast<juce::uint8> (0x8C));
    // The same value as accent but set separately, as is ledAccent, so changing one does not
    // change the others.
    t.highlight = juce::Colour (0xFFE8C495);
    t.highlightBright = t.highlight.brighter (0.55f);
    t.knobStyle = 2;
    t.gloss = juce::Colour (0xFFFFFFFF);
    t.glossSoft = juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x66));
    t.ledAccent = juce::Colour (0xFFE8C495);
    t.glassTint = juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x1A));
    t.ledRed = juce::Colour (0xFFD8302A);
    t.headerText = juce::Colour (0xFF000000);
    t.valueText = juce::Colour (0xFF2F3542);
    // The five shadows share one tint and differ in alpha, from 0x14 (about 8 %) to 0x52 (about 32
    // %). A new shadowTint recolours them all.
    t.shadowLarge = { t.shadowTint.withAlpha (static_cast<juce::uint8> (0x52)), 14, { 0, 6 } };
    t.shadowSmall = { t.shadowTint.withAlpha (static_cast<juce::uint8> (0x2E)), 4, { 0, 2 } };
    t.shadowChip = { t.shadowTint.withAlpha (static_cast<juce::uint8> (0x29)), 6, { 0, 2 } };
    t.shadowPanel = { t.shadowTint.withAlpha (static_cast<juce::uint8> (0x14)), 12, { 0, 4 } };
    t.shadowFloat = { t.shadowTint.withAlpha (static_cast<juce::uint8> (0x40)), 24, { 0, 10 } };
    return t;
}
} // namespace tamo::plugins::hushwell
