/*
 * Covers the lookup that turns a tooltip key into the chosen language and the layer that shows the
 * result beside a control. A control carries its key in the "tamoTooltip" property.
 * componentEntered() starts a delay, or shows at once in help mode; the layer then sizes its box
 * to the translated text and places it below the control, or above it when there is no room.
 * componentLeftOrPressed() starts the delay for hiding. The tests call these methods directly
 * instead of moving a mouse, and pump messages so that the timers can fire.
 */
#include "GuiTestSupport.h"
#include "gui/I18n.h"
#include "gui/TooltipLayer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace tamo::gui;
using tamo::test::pumpMessages;

TEST (I18n, TranslatesByExactGermanKeyAndPassesUnknownKeysThrough)
{
    const juce::String frequency (tamo::gui::i18n::tooltip::frequency);
    EXPECT_EQ (i18n::translate (i18n::Lang::deutsch, frequency), frequency);
    EXPECT_EQ (i18n::translate (i18n::Lang::english, frequency), "Frequency: split frequency 2-12 kHz");
    EXPECT_EQ (i18n::translate (i18n::Lang::turkish, frequency),
               juce::String::fromUTF8 ("Frequency: ay\xc4\xb1rma frekans\xc4\xb1 2-12 kHz"));

    const juce::String listen (tamo::gui::i18n::tooltip::listen);
    EXPECT_EQ (i18n::translate (i18n::Lang::deutsch, listen),
               juce::String::fromUTF8 ("Listen: nur das bearbeitete H\xc3\xb6hen-Band abh\xc3\xb6ren"));
    EXPECT_EQ (i18n::translate (i18n::Lang::turkish, listen),
               juce::String::fromUTF8 ("Listen: yaln\xc4\xb1z\x63\x61 i\xc5\x9flenen tiz band\xc4\xb1n\xc4\xb1 dinle"));

    // The last letter is written as \x65 because a plain e after \x9f would be read as another hex
    // digit of that escape. Here the key is English, so German needs an entry and English returns
    // the key as it is.
    EXPECT_EQ (i18n::translate (i18n::Lang::deutsch, "window size"),
               juce::String::fromUTF8 ("fenstergr\xc3\xb6\xc3\x9f\x65"));
    EXPECT_EQ (i18n::translate (i18n::Lang::english, "window size"), "window size");
    EXPECT_EQ (i18n::translate (i18n::Lang::turkish, "samples"), juce::String::fromUTF8 ("\xc3\xb6rnek"));
    // 7 is no member of the enum; such a value must give the key back instead of reading outside a
    // table.
    EXPECT_EQ (i18n::translate (static_cast<i18n::Lang> (7), "latency"), "latency");

    const juce::String bypass (tamo::gui::i18n::tooltip::bypass);
    for (auto lang : { i18n::Lang::english, i18n::Lang::deutsch, i18n::Lang::turkish })
    {
        EXPECT_EQ (i18n::translate (lang, bypass), bypass);
        EXPECT_EQ (i18n::translate (lang, "Window Size"), "Window Size") << "keys are case-sensitive";
    }
}

TEST (TooltipLayer, BoxSizesFollowTheTextWidth)
{
    int lines = 0;
    // A short text gets its width plus 36: 100 + 36 = 136, with room for two lines even if one
    // would do.
    EXPECT_EQ (TooltipLayer::boxSizeForTextWidth (100, lines), juce::Point<int> (136, 48));
    EXPECT_EQ (lines, 2);
    // 492 + 36 would be 528, but the box stops at 268. That leaves 232 per line, and 492 / 232 is
    // about 2.1, so a third line is needed and the height grows by 14 to 62.
    EXPECT_EQ (TooltipLayer::boxSizeForTextWidth (492, lines), juce::Point<int> (268, 62));
    EXPECT_EQ (lines, 3);
    EXPECT_EQ (TooltipLayer::boxSizeForTextWidth (0, lines), juce::Point<int> (36, 48));
}

namespace
{
/** A 560 x 480 content area with the layer and a few controls, as the editor shell builds it. */
class TooltipFixture : public ::testing::Test
{
protected:
    TooltipFixture()
    {
        content.setBounds (0, 0, 560, 480);
        layer.delays = delays;
        for (auto* c : { &middle, &rightEdge, &bottom })
            content.addAndMakeVisible (c);
        // Added after the controls so that it lies above them, and left hidden until a tooltip is
        // due.
        content.addChildComponent (layer);

        // The positions pick the placement: the first control has room on all sides, the second
        // touches the right edge at 560, and the third ends at 470, only 10 px above the lower
        // edge.
        middle.setBounds (200, 100, 60, 40);
        rightEdge.setBounds (530, 100, 30, 30);
        bottom.setBounds (100, 450, 40, 20);
        middle.getProperties().set ("tamoTooltip", tamo::gui::i18n::tooltip::frequency);
        rightEdge.getProperties().set ("tamoTooltip", tamo::gui::i18n::tooltip::range);
        bottom.getProperties().set ("tamoTooltip", tamo::gui::i18n::tooltip::range);
    }

    // The modifiers are global to the process. Resetting them here keeps a simulated button press
    // from reaching the next test, even if an assertion ends this one early.
    ~TooltipFixture() override { juce::ModifierKeys::currentModifiers = {}; }

    /** A fifth of the editor's delays, so that the tests do not sleep through them. */
    static constexpr TooltipLayer::Delays delays{ 70, 24, 40 };

    bool pumpUntilShown (bool shown)
    {
        return tamo::test::pumpUntil ([&] { return layer.isVisible() == shown; });
    }

    // Members are destroyed in reverse order: the layer goes before the controls it may be
    // watching, and the content goes last.
    juce::Component content, middle, rightEdge, bottom;
    TooltipLayer layer{ tamo::test::makeTestTheme() };
};
} // namespace

TEST_F (TooltipFixture, ShowsTheTranslatedTextAfterTheDelayBelowTheControl)
{
    layer.setLanguage (i18n::Lang::english);
    layer.componentEntered (middle);
    EXPECT_FALSE (layer.isVisible());
    pumpMessages (delays.showMs / 2);
    EXPECT_FALSE (layer.isVisible()) << "not before the delay";
    ASSERT_TRUE (pumpUntilShown (true));
    EXPECT_EQ (layer.getShownText(), "Frequency: split frequency 2-12 kHz");

    int lines = 0;
    // Rounded up, as a fraction of a pixel cut off here could give a box narrower than its text.
    const int width =
        static_cast<int> (std::ceil (TooltipLayer::tooltipFont().getStringWidthFloat (layer.getShownText())));
    const auto size = TooltipLayer::boxSizeForTextWidth (width, lines);
    // The box is centred on the control: 200 + 60 / 2 = 230. Its top is the control's lower edge,
    // 100 + 40 = 140, plus a gap of 4.
    EXPECT_EQ (layer.getBounds(), juce::Rectangle<int> (230 - size.x / 2, 144, size.x, size.y));

    layer.componentLeftOrPressed();
    EXPECT_TRUE (layer.isVisible()) << "hides only after its delay";
    EXPECT_TRUE (pumpUntilShown (false));
}

TEST_F (TooltipFixture, KeepsInsideTheEditorAtTheEdges)
{
    layer.setHelpMode (true);
    layer.componentEntered (rightEdge);
    ASSERT_TRUE (layer.isVisible()) << "help mode shows at once";
    // Centred on x = 545, even the narrowest box of 36 would end at 563. It is pushed left until 2
    // px stay free at the edge of the content.
    EXPECT_EQ (layer.getRight(), 560 - 2);

    layer.componentEntered (bottom);
    // Below the control the box would start at 474 and, at least 48 high, end at 522, outside the
    // 480 of the content.
    EXPECT_EQ (layer.getBottom(), 450 - 4) << "placed above a control near the bottom";
    EXPECT_GE (layer.getY(), 2);

    layer.setHelpMode (false);
    // No pumping in between: leaving help mode hides the tooltip within the call, unlike leaving a
    // control.
    EXPECT_FALSE (layer.isVisible());
}

TEST_F (TooltipFixture, UsesTheParentsTooltipOneLevelUpOnly)
{
    juce::Component child, grandChild;
    middle.addAndMakeVisible (child);
    child.addAndMakeVisible (grandChild);
    layer.setLanguage (i18n::Lang::turkish);
    layer.setHelpMode (true);

    // The child has no text of its own, so that of its direct parent, the middle control, is used.
    layer.componentEntered (child);
    ASSERT_TRUE (layer.isVisible());
    EXPECT_EQ (layer.getShownText(), juce::String::fromUTF8 ("Frequency: ay\xc4\xb1rma frekans\xc4\xb1 2-12 kHz"));

    // The grandchild's parent has no text either and the search stops there. The tooltip still
    // showing for the child then goes away after the usual delay, hence the wait.
    layer.componentEntered (grandChild);
    EXPECT_TRUE (pumpUntilShown (false));
}

TEST_F (TooltipFixture, AVisibleTooltipIsReplacedAtOnce)
{
    layer.componentEntered (middle);
    ASSERT_TRUE (pumpUntilShown (true));

    layer.componentLeftOrPressed();
    // Entered before the delay for hiding has run out and checked without pumping, so the new text
    // and position must be in place when the call returns.
    layer.componentEntered (rightEdge);
    EXPECT_EQ (layer.getShownText(), "Range: maximum reduction 0-24 dB");
    EXPECT_EQ (layer.getRight(), 558);
}

TEST_F (TooltipFixture, AHeldButtonDelaysTheTooltipUntilRelease)
{
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    layer.componentEntered (middle);
    // Long enough for the first attempt and three retries, so the retries are also shown to
    // respect the held button.
    pumpMessages (delays.showMs + 3 * delays.heldButtonRetryMs);
    EXPECT_FALSE (layer.isVisible());

    juce::ModifierKeys::currentModifiers = {};
    EXPECT_TRUE (pumpUntilShown (true));
}

TEST_F (TooltipFixture, ATargetDeletedWhileWaitingShowsNothing)
{
    auto doomed = std::make_unique<juce::Component>();
    doomed->getProperties().set ("tamoTooltip", "info");
    content.addAndMakeVisible (*doomed);
    layer.componentEntered (*doomed);
    // Deleted before the delay ends. When the timer fires, the layer must notice that its target
    // is gone and not touch it.
    doomed.reset();
    pumpMessages (2 * delays.showMs);
    EXPECT_FALSE (layer.isVisible());
}

TEST_F (TooltipFixture, DrawsASurfaceBoxWithTheTextOverASoftShadow)
{
    layer.setHelpMode (true);
    layer.componentEntered (middle);
    ASSERT_TRUE (layer.isVisible());

    const auto theme = tamo::test::makeTestTheme();
    const auto box = tamo::test::snapshot (layer);
    const int w = box.getWidth();
    const int h = box.getHeight();
    // 12 px from the right lies within the margin the box adds around its text, so the plain
    // surface colour must show there.
    EXPECT_EQ (box.getPixelAt (w - 12, h / 2), theme.surface);
    EXPECT_TRUE (tamo::test::containsColour (box, { 14, 10, w - 28, h - 20 }, theme.textDim, 10));

    // The shadow lies under the box, offset downwards, and fades out beyond the layer's bounds.
    middle.setVisible (false);
    // The shadow is looked for in a picture of the content, since it reaches beyond the layer.
    // Nothing else paints there, so the alpha outside the box comes from the shadow alone.
    const auto scene = tamo::test::snapshot (content);
    const int centreX = layer.getBounds().getCentreX();
    // Still inside the layer's bounds, yet already shadow: the low alpha checked below shows that
    // the painted box ends before this row.
    const auto justBelow = scene.getPixelAt (centreX, layer.getBottom() - 3);
    const auto further = scene.getPixelAt (centreX, layer.getBottom() + 6);
    const auto farAway = scene.getPixelAt (centreX, layer.getBottom() + 40);
    EXPECT_GT (justBelow.getAlpha(), further.getAlpha());
    EXPECT_GT (further.getAlpha(), 0);
    EXPECT_LT (justBelow.getAlpha(), 0x40);
    EXPECT_EQ (farAway.getAlpha(), 0);
    // Alpha is set to full so that only the tint is compared, not the strength of the shadow.
    EXPECT_TRUE (tamo::test::coloursClose (justBelow.withAlpha (1.0f), theme.shadowTint, 12));
    EXPECT_LT (scene.getPixelAt (centreX, layer.getY() + 2).getAlpha(), justBelow.getAlpha()) << "offset down";

    layer.setHelpMode (false);
    EXPECT_EQ (tamo::test::snapshot (content).getPixelAt (centreX, layer.getBottom() - 3).getAlpha(), 0)
        << "the shadow goes with the box";
}
