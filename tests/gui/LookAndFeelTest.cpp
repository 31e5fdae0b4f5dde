/*
 * Draws real JUCE buttons and menu items into images and probes the pixels, besides asking the
 * look directly for colours and menu item sizes. The fixture builds one look from a test theme,
 * and the pill tests send their buttons through render(), which attaches the look, takes a
 * snapshot and detaches it. Menu items are painted by calling the look's drawing method on a
 * transparent image. Flat areas are compared at a single pixel, while text is searched for by
 * colour within a rectangle, because antialiased glyphs have no predictable pixel.
 */
#include "gui/LookAndFeel.h"
#include "GuiTestSupport.h"
#include "gui/Typography.h"

#include <gtest/gtest.h>

using namespace tamo::gui;
using tamo::test::containsColour;
using tamo::test::snapshot;

namespace
{
class LookAndFeelTest : public ::testing::Test
{
protected:
    Theme theme = tamo::test::makeTestTheme();
    // Must stay below theme: members are built in declaration order, and this one is constructed
    // from it.
    LookAndFeel lookAndFeel{ theme };

    template <typename ButtonType>
    juce::Image render (ButtonType& button, int w = 120, int h = 28)
    {
        button.setLookAndFeel (&lookAndFeel);
        button.setBounds (0, 0, w, h);
        auto image = snapshot (button);
        // JUCE expects a look and feel not to be destroyed while components still use it, so the
        // button leaves here detached. The image already holds its pixels.
        button.setLookAndFeel (nullptr);
        return image;
    }
};
} // namespace

TEST_F (LookAndFeelTest, SetsTheWidgetColoursFromTheTheme)
{
    EXPECT_EQ (lookAndFeel.findColour (juce::Label::textColourId), theme.textDim);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::buttonOnColourId), theme.accentSoft);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::focusedOutlineColourId), theme.accent);
    EXPECT_EQ (lookAndFeel.findColour (juce::ListBox::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (lookAndFeel.findColour (juce::ScrollBar::thumbColourId), theme.line);
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::textBoxTextColourId), theme.text);
}

TEST_F (LookAndFeelTest, MenuItemsMeasureFixedHeightsAndAMinimumWidth)
{
    int w = 0, h = 0;
    // The second argument marks a separator. Its height is 7 although a standard height of 30 is
    // passed in.
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, 30, w, h);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 7);

    // The standard height has no influence, zero included, and a short text is widened to the
    // minimum of 190.
    for (int standardHeight : { 0, 17, 40 })
    {
        lookAndFeel.getIdealPopupMenuItemSize ("english", false, standardHeight, w, h);
        EXPECT_EQ (w, 190);
        EXPECT_EQ (h, 22);
    }

    const juce::String longText ("a menu item whose text is clearly wider than the minimum width");
    lookAndFeel.getIdealPopupMenuItemSize (longText, false, 0, w, h);
    // 1.3 * 12.5 is 16.25, which rounds to 16, so the expected width is the text width rounded up
    // plus 2 * 16 + 24 = 56.
    const int itemHeight = juce::roundToInt (1.3f * 12.5f);
    EXPECT_EQ (w, static_cast<int> (std::ceil (makeFont (12.5f).getStringWidthFloat (longText))) + 2 * itemHeight + 24);
    EXPECT_EQ (h, 22);
}

TEST_F (LookAndFeelTest, TextButtonPills)
{
    juce::TextButton off ("Save");
    const auto offImage = render (off);
    // The first probe is the middle of the top edge, where the outline runs straight. The second
    // lies inside the left end, clear of the centred text.
    EXPECT_EQ (offImage.getPixelAt (60, 0), theme.outline);
    EXPECT_EQ (offImage.getPixelAt (16, 14), theme.surface);

    juce::TextButton on ("Save");
    on.setToggleState (true, juce::dontSendNotification);
    const auto onImage = render (on);
    EXPECT_EQ (onImage.getPixelAt (16, 14), theme.buttonOn);
    EXPECT_FALSE (containsColour (onImage, { 0, 0, 120, 28 }, theme.outline, 2)) << "no outline when on";
    EXPECT_TRUE (containsColour (onImage, { 30, 4, 60, 20 }, theme.textOnDark, 8)) << "white text";

    juce::TextButton disabled ("Save");
    disabled.setEnabled (false);
    const auto disabledImage = render (disabled);
    EXPECT_TRUE (containsColour (disabledImage, { 30, 4, 60, 20 }, theme.textMuted, 8));
    EXPECT_FALSE (containsColour (disabledImage, { 30, 4, 60, 20 }, theme.text, 8));
}

TEST_F (LookAndFeelTest, TogglesShowTheirTextInLowerCaseAndTextButtonsAsGiven)
{
    juce::ToggleButton upper ("LISTEN"), lower ("listen"), empty;
    const auto upperImage = render (upper);
    EXPECT_TRUE (tamo::test::imagesEqual (upperImage, render (lower)));
    // Two toggles that drew no text at all would also look equal, so the empty one has to differ.
    EXPECT_FALSE (tamo::test::imagesEqual (upperImage, render (empty)));

    juce::TextButton upperText ("LISTEN"), lowerText ("listen");
    EXPECT_FALSE (tamo::test::imagesEqual (render (upperText), render (lowerText)));
}

TEST_F (LookAndFeelTest, TogglePills)
{
    juce::ToggleButton off ("listen");
    const auto offImage = render (off);
    EXPECT_EQ (offImage.getPixelAt (14, 14), theme.surface);
    // Searched for in a strip three pixels high, so the check does not hang on the exact row the
    // outline falls in.
    EXPECT_TRUE (containsColour (offImage, { 50, 0, 20, 3 }, theme.outline, 4));

    juce::ToggleButton on ("listen");
    on.setToggleState (true, juce::dontSendNotification);
    const auto onImage = render (on);
    EXPECT_EQ (onImage.getPixelAt (14, 14), theme.buttonOn);
    EXPECT_TRUE (containsColour (onImage, { 35, 4, 50, 20 }, theme.textOnDark, 8));
}

TEST_F (LookAndFeelTest, MenuItemHighlightAndColours)
{
    juce::Image image (juce::Image::ARGB, 200, 22, true);
    {
        // The inner scope ends the Graphics before the pixels are read.
        juce::Graphics g (image);
        // The five flags are separator, active, highlighted, ticked and submenu: this item is
        // highlighted but not active.
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 22 }, false, false, true, false, false, "inactive", {}, nullptr,
                                       nullptr);
    }
    EXPECT_EQ (image.getPixelAt (8, 11).getAlpha(), 0) << "inactive items get no highlight";
    EXPECT_TRUE (containsColour (image, { 20, 0, 100, 22 }, theme.textDim, 8));
    EXPECT_FALSE (containsColour (image, { 20, 0, 100, 22 }, theme.text, 4));

    // Without this the text of the first item would still be in the image.
    image.clear (image.getBounds());
    {
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 22 }, false, true, true, false, false, "active", {}, nullptr,
                                       nullptr);
    }
    EXPECT_TRUE (tamo::test::coloursClose (image.getPixelAt (12, 11), theme.accentSoft));
}

TEST_F (LookAndFeelTest, TickedItemWithAnIconShowsTheIconOnly)
{
    juce::DrawablePath icon;
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    icon.setPath (square);
    icon.setFill (juce::Colours::red);

    // Icon column: x = 6 + 10 ... 6 + 10 + 16, centre (24, 11).
    juce::Image image (juce::Image::ARGB, 200, 22, true);
    {
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 22 }, false, true, false, true, false, "x", {}, &icon, nullptr);
    }
    EXPECT_TRUE (tamo::test::coloursClose (image.getPixelAt (24, 11), juce::Colours::red));

    image.clear (image.getBounds());
    {
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 22 }, false, true, false, true, false, "x", {}, nullptr,
                                       nullptr);
    }
    EXPECT_EQ (image.getPixelAt (24, 11), theme.text) << "a tick without an icon is a dot";
}

TEST_F (LookAndFeelTest, InvisibleLookDrawsNoButtons)
{
    InvisibleButtonLookAndFeel invisible (theme);
    juce::TextButton text ("Save");
    juce::ToggleButton toggle ("listen");
    toggle.setToggleState (true, juce::dontSendNotification);

    // The casts give the braced list one element type; a TextButton pointer next to a ToggleButton
    // pointer would not compile.
    for (juce::Button* button : { static_cast<juce::Button*> (&text), static_cast<juce::Button*> (&toggle) })
    {
        button->setLookAndFeel (&invisible);
        button->setBounds (0, 0, 80, 24);
        const auto image = snapshot (*button);
        button->setLookAndFeel (nullptr);
        // ASSERT stops at the first painted pixel; at 80 by 24 an EXPECT could report up to 1920
        // failures per button.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
    }
}
