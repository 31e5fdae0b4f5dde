/*
 * Drives the toggle controls and the footer against a real parameter state and checks both
 * directions: a click must arrive in the parameter, and a parameter change must arrive in the
 * control. The fixture owns one processor and one theme, and each test builds its own controls on
 * a processor's state manager. Where a change travels by message or has to enter the undo history,
 * the test pumps messages or settles before it reads the result. A second, smaller processor
 * supplies the parameters that the usual one does not offer.
 */
#include "gui/Toggle.h"
#include "GuiTestSupport.h"
#include "gui/BottomBar.h"
#include "gui/I18n.h"
#include "gui/LookAndFeel.h"
#include "gui/RoundToggle.h"
#include "gui/TooltipLayer.h"
#include "support/TempFolder.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

using namespace tamo::gui;
using tamo::test::pumpMessages;

namespace
{
// GoogleTest builds a new fixture for each test, so no parameter value or undo step carries over.
// Controls are locals of the test body and are destroyed before the processor and theme they refer
// to.
class ToggleTest : public ::testing::Test
{
protected:
    ToggleTest()
    {
        // Settling comes first: a change still pending here would otherwise enter the history
        // after it was cleared, and a later undo() could meet a step the test did not make.
        settle();
        processor.stateManager.undoManager.clearUndoHistory();
    }

    /** Delivers pending messages, then moves the parameter values into the state tree now instead
        of waiting for the framework's timer to do it. */
    void settle()
    {
        pumpMessages (20);
        // Called for its side effect, the returned copy is dropped. It must follow the pumping,
        // because a delivered message can still change a parameter.
        processor.stateManager.apvts.copyState();
    }

    juce::RangedAudioParameter& parameter (const char* id) { return processor.stateManager.getParameter (id); }

    tamo::test::TestProcessor processor;
    Theme theme = tamo::test::makeTestTheme();
};

/** A processor of the same family with a "delta" switch. */
class DeltaProcessor : public tamo::core::ProcessorBase
{
public:
    // makeParameters() is static because it runs while the base class is being constructed, before
    // this object exists.
    DeltaProcessor()
        : ProcessorBase (tamo::test::TestProcessor::makeInfo(), makeParameters(), {})
    {
    }

    static std::vector<std::unique_ptr<juce::RangedAudioParameter>> makeParameters()
    {
        std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
        parameters.push_back (
            std::make_unique<juce::AudioParameterBool> (juce::ParameterID{ "delta", 1 }, "Delta", false));
        // The range 0 to 1 makes the normalised value equal to the plain one, so a test can set
        // 0.6 and mean 0.6 in both.
        parameters.push_back (
            std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{ "mix", 1 }, "Mix", 0.0f, 1.0f, 0.0f));
        return parameters;
    }

    void prepareDsp (double, int) override {}
    void processDsp (juce::AudioBuffer<float>&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
};
} // namespace

TEST_F (ToggleTest, ToggleClicksSetTheParameterAsUndoableGestures)
{
    Toggle listen (processor.stateManager, "listen", "Listen", tamo::gui::i18n::tooltip::listen);
    listen.setBounds (0, 0, 80, 24);
    EXPECT_TRUE (listen.isAttached());
    EXPECT_EQ (listen.getProperties()["tamoTooltip"].toString(), tamo::gui::i18n::tooltip::listen);

    // triggerClick() only posts a message; the click itself is handled while settle() pumps, so
    // the parameter must not be read before that.
    listen.triggerClick();
    settle();
    EXPECT_EQ (parameter ("listen").getValue(), 1.0f);

    parameter ("listen").setValueNotifyingHost (0.0f);
    pumpMessages (60);
    EXPECT_FALSE (listen.getToggleState()) << "parameter changes reach the button";

    // An id without a parameter leaves the button unattached but usable, with its own on/off
    // state. The empty tooltip leaves the property unset altogether, so the tooltip lookup finds
    // no key at all.
    Toggle loose (processor.stateManager, "nope", "Nope", {});
    EXPECT_FALSE (loose.isAttached());
    loose.triggerClick();
    pumpMessages (60);
    EXPECT_TRUE (loose.getToggleState()) << "works on its own";
    EXPECT_FALSE (loose.getProperties().contains ("tamoTooltip"));
}

TEST_F (ToggleTest, ToggleWithTheInvisibleLookDrawsNothingButTheLookDrawsItsPill)
{
    Toggle listen (processor.stateManager, "listen", "Listen", {});
    listen.setBounds (0, 0, 80, 24);
    // Switched on first, so that the pill is drawn in the buttonOn colour that the pixel check
    // expects.
    parameter ("listen").setValueNotifyingHost (1.0f);
    pumpMessages (60);

    LookAndFeel look (theme);
    listen.setLookAndFeel (&look);
    EXPECT_EQ (tamo::test::snapshot (listen).getPixelAt (12, 12), theme.buttonOn);

    InvisibleButtonLookAndFeel invisible (theme);
    listen.setLookAndFeel (&invisible);
    EXPECT_EQ (tamo::test::snapshot (listen).getPixelAt (12, 12).getAlpha(), 0);
    // Both looks are declared after the button and die before it. Detaching here keeps the button
    // from holding a look that no longer exists.
    listen.setLookAndFeel (nullptr);
}

TEST_F (ToggleTest, RoundToggleFlipsOnReleaseInside)
{
    RoundToggle bypass (processor.stateManager, "bypass", RoundToggle::Icon::Power, theme, {});
    bypass.setBounds (0, 0, 30, 30);
    EXPECT_FALSE (bypass.isOn());

    tamo::test::click (bypass, { 15.0f, 15.0f });
    EXPECT_EQ (parameter ("bypass").getValue(), 1.0f);
    EXPECT_TRUE (bypass.isOn());
    settle(); // the state records the value

    // Press inside, release outside.
    const juce::Point<float> inside (15.0f, 15.0f), outside (45.0f, 15.0f);
    // The toggle is 30 px wide, so x = 45 lies 15 px beyond its right edge. The press alone must
    // change nothing, and the release out there must leave the parameter at 1.
    bypass.mouseDown (tamo::test::mouseEvent (bypass, inside, inside));
    bypass.mouseUp (tamo::test::mouseEvent (bypass, outside, inside, {}, 1, true));
    EXPECT_EQ (parameter ("bypass").getValue(), 1.0f);

    tamo::test::click (bypass, { 15.0f, 15.0f });
    EXPECT_EQ (parameter ("bypass").getValue(), 0.0f);

    // The state tree recorded 1 after the first click and records 0 here. One undo() therefore
    // goes from 0 back to 1; if both clicks shared a step, it would end at the initial 0 and the
    // toggle would be off.
    settle();
    auto& undo = processor.stateManager.undoManager;
    ASSERT_TRUE (undo.undo());
    pumpMessages (60);
    EXPECT_TRUE (bypass.isOn()) << "each click is its own undo step";
}

TEST_F (ToggleTest, RoundToggleFollowsAutomationAboveOneHalf)
{
    // A continuous parameter shows the threshold itself (a bool parameter already rounds 0.5 up).
    DeltaProcessor deltaProcessor;
    RoundToggle mix (deltaProcessor.stateManager, "mix", RoundToggle::Icon::Delta, theme, {});
    auto& p = deltaProcessor.stateManager.getParameter ("mix");
    p.setValueNotifyingHost (0.6f);
    pumpMessages (30);
    EXPECT_TRUE (mix.isOn());
    // Exactly 0.5 must read as off: the comparison is strict. A "not less than" test would pass
    // the 0.6 step above and fail here.
    p.setValueNotifyingHost (0.5f);
    pumpMessages (30);
    EXPECT_FALSE (mix.isOn());

    RoundToggle listen (processor.stateManager, "listen", RoundToggle::Icon::Headphones, theme, {});
    parameter ("listen").setValueNotifyingHost (1.0f);
    pumpMessages (30);
    EXPECT_TRUE (listen.isOn());
}

TEST_F (ToggleTest, InvisibleRoundToggleHitsOnlyInsideItsCircle)
{
    RoundToggle bypass (processor.stateManager, "bypass", RoundToggle::Icon::Power, theme, {});
    bypass.setBounds (0, 0, 30, 30);
    EXPECT_TRUE (bypass.hitTest (1, 1));

    bypass.invisible = true;
    // The circle has radius 15 around (15, 15). The corner points (1, 1) and (28, 28) are about
    // 19.8 and 18.4 away and miss; (15, 0) is exactly 15 away and still hits.
    EXPECT_FALSE (bypass.hitTest (1, 1));
    EXPECT_FALSE (bypass.hitTest (28, 28));
    EXPECT_TRUE (bypass.hitTest (15, 15));
    EXPECT_TRUE (bypass.hitTest (15, 0));

    juce::Component parent;
    parent.setBounds (0, 0, 100, 100);
    parent.setVisible (true);
    parent.addAndMakeVisible (bypass);
    // A missed corner falls through to whatever lies behind, here the parent, although the point
    // is inside the toggle's rectangle.
    EXPECT_EQ (parent.getComponentAt (1, 1), &parent);

    EXPECT_EQ (tamo::test::snapshot (bypass).getPixelAt (15, 15).getAlpha(), 0) << "draws nothing";
}

TEST_F (ToggleTest, RoundToggleForAnUnknownIdIsDisabledAndIgnoresClicks)
{
    // An unknown id is no error: the toggle is built, but disabled, and isOn() stays false because
    // there is no parameter to flip.
    RoundToggle none (processor.stateManager, "nope", RoundToggle::Icon::Delta, theme, "x");
    none.setBounds (0, 0, 30, 30);
    EXPECT_FALSE (none.isEnabled());
    tamo::test::click (none, { 15.0f, 15.0f });
    EXPECT_FALSE (none.isOn());
}

TEST_F (ToggleTest, FooterHoldsTheBypassSwitchAndTheSkinsToggle)
{
    BottomBar footer (processor, theme);
    footer.setBounds (0, 436, 560, 44);
    footer.setVisible (true);
    ASSERT_NE (footer.bypassToggle, nullptr);
    // deltaToggle stays null for a processor without that parameter, so code that uses it has to
    // check first.
    EXPECT_EQ (footer.deltaToggle, nullptr);

    // What the skin does when it takes the footer over.
    footer.bypassToggle->invisible = true;
    // The rectangle is in the footer's own coordinates and becomes the bounds of the bypass
    // switch.
    footer.setSkinLayout ({ 20, 6, 32, 32 });
    Toggle listen (processor.stateManager, "listen", "Listen", tamo::gui::i18n::tooltip::listen);
    footer.addAndMakeVisible (listen);
    listen.setBounds (480, 6, 60, 32);

    EXPECT_EQ (footer.getNumChildComponents(), 2);
    EXPECT_EQ (footer.bypassToggle->getBounds(), juce::Rectangle<int> (20, 6, 32, 32));

    InvisibleButtonLookAndFeel invisible (theme);
    // The extra button would paint its pill into the picture; with this look, any pixel found
    // below must come from the footer or its switch.
    listen.setLookAndFeel (&invisible);
    const auto image = tamo::test::snapshot (footer);
    listen.setLookAndFeel (nullptr);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << "a skinned footer paints nothing";

    // (36, 22) is the centre of the rectangle 20, 6, 32, 32 in footer coordinates; the click at
    // (16, 16) is the same point in the switch's own coordinates. Drawing nothing must not stop
    // the switch from taking the mouse.
    EXPECT_EQ (footer.getComponentAt (36, 22), footer.bypassToggle.get());
    tamo::test::click (*footer.bypassToggle, { 16.0f, 16.0f });
    EXPECT_EQ (parameter ("bypass").getValue(), 1.0f);
}

TEST_F (ToggleTest, BypassTooltipIsGermanInEveryLanguage)
{
    BottomBar footer (processor, theme);
    juce::Component content;
    content.setBounds (0, 0, 560, 480);
    content.addAndMakeVisible (footer);
    footer.setBounds (0, 436, 560, 44);
    TooltipLayer layer (theme);
    layer.delays = { 20, 10, 20 }; // shorter than the editor's: the test does not sleep through them
    // Added last, so it lies above the footer, and without being made visible: it appears only
    // when a tooltip is due.
    content.addChildComponent (layer);

    for (auto lang : { tamo::gui::i18n::Lang::english, tamo::gui::i18n::Lang::deutsch, tamo::gui::i18n::Lang::turkish })
    {
        layer.setLanguage (lang);
        layer.componentEntered (*footer.bypassToggle);
        ASSERT_TRUE (tamo::test::pumpUntil ([&] { return layer.isVisible(); }));
        EXPECT_EQ (layer.getShownText(), tamo::gui::i18n::tooltip::bypass);
        // The footer starts at 436 in the content, the switch's y is relative to the footer, and 4
        // px stay free between tooltip and switch.
        EXPECT_EQ (layer.getBottom(), 436 + footer.bypassToggle->getY() - 4) << "shown above the switch";
        layer.componentLeftOrPressed();
        // Waits until the tooltip is gone, so that the next language is checked on a tooltip that
        // appears anew and not on one left over.
        ASSERT_TRUE (tamo::test::pumpUntil ([&] { return ! layer.isVisible(); }));
    }
}

TEST_F (ToggleTest, AProcessorWithADeltaParameterGetsASecondSwitch)
{
    DeltaProcessor deltaProcessor;
    BottomBar footer (deltaProcessor, theme);
    ASSERT_NE (footer.deltaToggle, nullptr);
    EXPECT_EQ (footer.getNumChildComponents(), 2);
    // The property holds the German text itself, which is also the key for translation; no
    // language is applied when the switch is built.
    EXPECT_EQ (footer.deltaToggle->getProperties()["tamoTooltip"].toString(),
               "delta: nur den bearbeiteten Anteil hoeren");
    EXPECT_TRUE (footer.deltaToggle->isEnabled());
}
