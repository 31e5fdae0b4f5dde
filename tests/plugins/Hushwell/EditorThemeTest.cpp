/*
 * Pins the colours and the floating shadow that makeTheme produces.
 */
#include "plugins/Hushwell/EditorTheme.h"

#include <gtest/gtest.h>

TEST (Theme, PluginPaletteDerivesTranslucentColoursFromOpaqueOnes)
{
    const auto theme = tamo::plugins::hushwell::makeTheme();
    // The top byte is the alpha: 0x4C is 76 of 255, about 30 percent.
    EXPECT_EQ (theme.accentSoft.getARGB(), 0x4CE8C495u);
    EXPECT_EQ (theme.scrim.getARGB(), 0x8CB9E3D4u);
    EXPECT_EQ (theme.highlightBright.getARGB(), 0xFFF0D8BAu);
    EXPECT_EQ (theme.shadowFloat.colour.getARGB(), 0x402B5244u);
    EXPECT_EQ (theme.shadowFloat.radius, 24);
    EXPECT_EQ (theme.shadowFloat.offset, juce::Point<int> (0, 10));
}
