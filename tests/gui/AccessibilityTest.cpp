// The controls for the keyboard and for screen readers, without a display: the knob's keys, its
// grouping into undo steps and gestures, the handlers' titles, values, states and actions, the
// translations and the readout throttle.
#include "gui/Accessibility.h"
#include "GuiTestSupport.h"
#include "gui/Knob.h"
#include "gui/RoundToggle.h"
#include "gui/Toggle.h"
#include "support/GestureCounter.h"
#include "support/TempFolder.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

using namespace tamo::gui;
using tamo::test::pumpMessages;

namespace
{
// The value texts use the real minus sign, U+2212, not the ASCII hyphen, so expected strings have
// to be built with it.
const juce::String minus = juce::String::charToString (static_cast<juce::juce_wchar> (0x2212));

/** A knob (and other controls) inside a parent that carries the UI language as the shell does. */
class AccessibilityTest : public ::testing::Test
{
protected:
    // Setting up may write parameter values into the state tree. Settling first and clearing the
    // history afterwards gives each test an empty undo list; the other way round, a late write
    // could become a step.
    AccessibilityTest()
    {
        window.setBounds (0, 0, 300, 300);
        window.addAndMakeVisible (knob);
        knob.setBounds (0, 0, 120, 150);
        setLanguage (i18n::Lang::english);
        settle();
        processor.stateManager.undoManager.clearUndoHistory();
    }

    // The window only refers to its children and does not own them, so they are detached before
    // the members are destroyed.
    ~AccessibilityTest() override { window.removeAllChildren(); }

    // Stores the language as a property of the parent, where the controls look it up. Handlers
    // created earlier answer in the new language the next time they are asked.
    void setLanguage (i18n::Lang lang) { window.getProperties().set ("tamoLanguage", static_cast<int> (lang)); }

    /** Delivers pending messages, then moves parameter values into the state tree now (the
        framework does it on a timer that slows down while idle). */
    void settle (int milliseconds = 20)
    {
        // Messages go first, so that changes they cause are included. copyState is called for its
        // side effect of writing pending parameter values into the tree, where the undo manager
        // records them; the returned copy is dropped.
        pumpMessages (milliseconds);
        processor.stateManager.apvts.copyState();
    }

    juce::RangedAudioParameter& parameter (const char* id) { return processor.stateManager.getParameter (id); }

    // Takes the normalised value from 0 to 1, not decibels: for the threshold 0.5 is -30 dB.
    // Clearing the history last makes this value the point undo leads back to.
    void startAt (const char* id, float proportion)
    {
        parameter (id).setValueNotifyingHost (proportion);
        settle();
        processor.stateManager.undoManager.clearUndoHistory();
    }

    /** True when undo takes the parameter back to before in exactly one step. */
    ::testing::AssertionResult oneUndoStepBackTo (const char* id, float before)
    {
        settle();
        auto& undo = processor.stateManager.undoManager;
        if (! undo.undo())
            return ::testing::AssertionFailure() << "nothing to undo";
        settle();
        if (std::abs (parameter (id).getValue() - before) > 1e-4f)
            return ::testing::AssertionFailure() << "undo gave " << parameter (id).getValue() << ", not " << before;
        if (undo.canUndo())
            return ::testing::AssertionFailure() << "more than one undo step";
        return ::testing::AssertionSuccess();
    }

    tamo::test::TempFolder folder;
    // Declared between folder and processor on purpose: members are built in this order, so the
    // redirect points to an existing folder and is in force before the processor starts.
    // Destruction runs backwards, so the folder outlives both.
    tamo::test::ScopedAppData appData{ folder.get() };
    tamo::test::TestProcessor processor;
    Theme theme = tamo::test::makeTestTheme();
    juce::Component window;
    // The help text also serves as the key for its translations, which is why it is German with a
    // plain "oe". KnobReadsAsASliderWithTheChipsText expects the English text and the umlaut from
    // it, so changing the wording here means changing the translation table too.
    Knob knob{ processor.stateManager,
               "threshold",
               "threshold",
               theme,
               false,
               "Threshold: ab hier wird das Hoehen-Band abgesenkt (-60 bis 0 dB)",
               Knob::Size::Large };
};
} // namespace

// Values are proportions of the range, so 1 % of the threshold's 60 dB is 0.6 dB. The last two
// cases check the limits: 0.995 + 0.01 stops at 1 and 0.05 - 0.1 stops at 0.
TEST_F (AccessibilityTest, KnobKeysFollowTheSliderPattern)
{
    using K = juce::KeyPress;
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    struct Case
    {
        const char* what;
        juce::KeyPress key;
        float from, to;
    };
    const Case cases[] = {
        { "Up raises by 1 %", K (K::upKey), 0.5f, 0.51f },
        { "Right raises by 1 %", K (K::rightKey), 0.5f, 0.51f },
        { "Down lowers by 1 %", K (K::downKey), 0.5f, 0.49f },
        { "Left lowers by 1 %", K (K::leftKey), 0.5f, 0.49f },
        { "Shift+Up raises by 0.1 %", K (K::upKey, shift, 0), 0.5f, 0.501f },
        { "Shift+Left lowers by 0.1 %", K (K::leftKey, shift, 0), 0.5f, 0.499f },
        { "Page Up raises by 10 %", K (K::pageUpKey), 0.5f, 0.6f },
        { "Page Down lowers by 10 %", K (K::pageDownKey), 0.5f, 0.4f },
        { "Home goes to the minimum", K (K::homeKey), 0.7f, 0.0f },
        { "End goes to the maximum", K (K::endKey), 0.3f, 1.0f },
        { "Delete resets to the default", K (K::deleteKey), 0.9f, 0.5f },
        { "Backspace resets to the default", K (K::backspaceKey), 0.1f, 0.5f },
        { "Up stops at the maximum", K (K::upKey), 0.995f, 1.0f },
        { "Page Down stops at the minimum", K (K::pageDownKey), 0.05f, 0.0f },
    };

    for (const auto& c : cases)
    {
        // Each case starts from its own value, so no result depends on the key before it.
        startAt ("threshold", c.from);
        EXPECT_TRUE (knob.keyPressed (c.key)) << c.what;
        EXPECT_NEAR (parameter ("threshold").getValue(), c.to, 1e-4f) << c.what;
    }
}

// Returning false hands a key on, which keeps shortcuts such as space for playback working in the
// host. Up with the command modifier is refused although plain Up is used, so modifiers have to be
// checked as well as the key code.
TEST_F (AccessibilityTest, KeysTheKnobDoesNotUseGoOnToTheHost)
{
    startAt ("threshold", 0.5f);
    for (const auto& key : { juce::KeyPress (juce::KeyPress::spaceKey), juce::KeyPress ('a'),
                             juce::KeyPress (juce::KeyPress::tabKey), juce::KeyPress (juce::KeyPress::escapeKey),
                             juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::commandModifier, 0) })
        EXPECT_FALSE (knob.keyPressed (key)) << key.getTextDescription();
    EXPECT_FLOAT_EQ (parameter ("threshold").getValue(), 0.5f);
}

TEST_F (AccessibilityTest, KeyPressesWithin500MsAreOneUndoStepAndOneGesture)
{
    // The grouping time passes on the test's clock, told to the knob, not waited out: the keys
    // come a fifth of it apart.
    startAt ("threshold", 0.5f);
    // Counts over the whole test, so the second half's expectations include the gesture from the
    // first.
    tamo::test::GestureCounter gestures (parameter ("threshold"));
    // Gives a time lying ms ahead of the real clock. tick compares it with the time of the last
    // key, so the test can let the grouping time pass without sleeping.
    const auto later = [] (double ms) { return juce::Time::getMillisecondCounterHiRes() + ms; };

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
        // A fifth of the grouping time after the key is too early to close the gesture, so the
        // next key joins it. settle (0) still writes each value into the tree, which makes the
        // undo grouping face three separate writes.
        knob.tick (later (knob.keyGroupMs / 5.0));
        settle (0);
    }
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 0) << "the gesture stays open while the keys keep coming";
    // A full grouping time after the last key ends the gesture. Three steps of 0.01 have led from
    // 0.5 to 0.53, and one undo must take all of them back.
    knob.tick (later (knob.keyGroupMs));
    settle (0);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_NEAR (parameter ("threshold").getValue(), 0.53f, 1e-4f);
    EXPECT_TRUE (oneUndoStepBackTo ("threshold", 0.5f));

    // A pause longer than the grouping time starts the next step.
    startAt ("threshold", 0.5f);
    EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    // The gesture is closed between the two keys, so the second one opens another.
    knob.tick (later (knob.keyGroupMs));
    settle (0);
    EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    knob.tick (later (knob.keyGroupMs));
    settle (0);
    // One gesture from the first half plus two from here.
    EXPECT_EQ (gestures.begins, 3);
    EXPECT_EQ (gestures.ends, 3);
    // The value was 0.52; a single undo that stops at 0.51 shows that the two keys are separate
    // steps.
    EXPECT_TRUE (processor.stateManager.undoManager.undo());
    settle();
    EXPECT_NEAR (parameter ("threshold").getValue(), 0.51f, 1e-4f);
}

TEST_F (AccessibilityTest, KnobReadsAsASliderWithTheChipsText)
{
    startAt ("threshold", 0.5f);
    // The handler is created directly, so no window on a display is needed to ask it.
    const auto handler = knob.createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::slider);
    EXPECT_EQ (handler->getTitle(), "threshold");
    EXPECT_EQ (handler->getHelp(), "Threshold: the high band is reduced from here (-60 to 0 dB)");
    ASSERT_NE (handler->getValueInterface(), nullptr);
    // Half of the range from -60 to 0 dB is -30 dB. The next check ties this text to the chip, so
    // what is spoken and what is shown cannot differ.
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), minus + "30.0 dB");
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), knob.getValueChip()->shownText());
    EXPECT_FALSE (handler->getValueInterface()->isReadOnly());

    // The handler from above is kept on purpose: title and help must be looked up on each call,
    // not stored when it is created.
    setLanguage (i18n::Lang::deutsch);
    EXPECT_EQ (handler->getTitle(), "Schwelle");
    EXPECT_EQ (handler->getHelp(), "Threshold: ab hier wird das H\xc3\xb6hen-Band abgesenkt (-60 bis 0 dB)");
    setLanguage (i18n::Lang::turkish);
    EXPECT_EQ (handler->getTitle(), juce::String::fromUTF8 ("e\xc5\x9fik"));
}

TEST_F (AccessibilityTest, AScreenReadersValueChangeIsOneUndoStepAndOneGesture)
{
    startAt ("threshold", 0.5f);
    tamo::test::GestureCounter gestures (parameter ("threshold"));
    const auto handler = knob.createAccessibilityHandler();

    // The interface works in proportions too: 0.75 is -60 + 0.75 * 60 = -15 dB. Unlike a key
    // press, the change begins and ends its gesture at once, without waiting for the grouping
    // time.
    handler->getValueInterface()->setValue (0.75);
    EXPECT_NEAR (parameter ("threshold").getValue(), 0.75f, 1e-4f);
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), minus + "15.0 dB");
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_TRUE (oneUndoStepBackTo ("threshold", 0.5f));

    // Its step and range are the keyboard's: raising means adding the interval.
    const auto range = handler->getValueInterface()->getRange();
    EXPECT_DOUBLE_EQ (range.getMinimumValue(), 0.0);
    EXPECT_DOUBLE_EQ (range.getMaximumValue(), 1.0);
    // The same 0.01 as the Up key, so a screen reader's increment and the keyboard move the knob
    // equally far.
    EXPECT_DOUBLE_EQ (range.getInterval(), 0.01);
}

TEST_F (AccessibilityTest, TheChipReadsItsTextAndTakesTypedText)
{
    // Must become a child of the window, because the language is found through the parent.
    Knob freq (processor.stateManager, "freq", "frequency", theme, false, {}, Knob::Size::Large);
    window.addAndMakeVisible (freq);
    auto& chip = *freq.getValueChip();
    chip.skinned = true;
    processor.stateManager.undoManager.clearUndoHistory();

    const auto handler = chip.createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::button);
    EXPECT_EQ (handler->getTitle(), "frequency value");
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "6.0 kHz");

    const float before = parameter ("freq").getValue();
    tamo::test::GestureCounter gestures (parameter ("freq"));
    // Typed text may use a decimal comma and a k for thousand: "8,5k" becomes 8500 Hz and is shown
    // as "8.5 kHz".
    handler->getValueInterface()->setValueAsString ("8,5k");
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "8.5 kHz");
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_TRUE (oneUndoStepBackTo ("freq", before));
    // freq is a local variable and ends before the window does, so it is taken out here.
    window.removeChildComponent (&freq);
}

TEST_F (AccessibilityTest, SwitchesReadAsTogglesWithTheirState)
{
    RoundToggle power (processor.stateManager, "bypass", RoundToggle::Icon::Power, theme, {});
    // The parameter is "bypass" but the control is read as power, so its checked state is
    // inverted: bypass at 0 means running and reads as checked.
    power.checkedWhenOff = true;
    Toggle listen (processor.stateManager, "listen", "listen", {});
    window.addAndMakeVisible (power);
    window.addAndMakeVisible (listen);

    const auto powerHandler = power.createAccessibilityHandler();
    const auto listenHandler = listen.createAccessibilityHandler();
    for (auto* handler : { powerHandler.get(), listenHandler.get() })
    {
        EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::toggleButton);
        EXPECT_TRUE (handler->getCurrentState().isCheckable());
    }
    EXPECT_EQ (powerHandler->getTitle(), "power");
    EXPECT_TRUE (powerHandler->getCurrentState().isChecked()) << "running: the power switch is on";
    EXPECT_FALSE (listenHandler->getCurrentState().isChecked());

    setLanguage (i18n::Lang::deutsch);
    EXPECT_EQ (powerHandler->getTitle(), "Ein/Aus");
    EXPECT_EQ (listenHandler->getTitle(), juce::String::fromUTF8 ("Abh\xc3\xb6ren"));

    // The toggle action flips the parameter as one gesture.
    processor.stateManager.undoManager.clearUndoHistory();
    tamo::test::GestureCounter gestures (parameter ("bypass"));
    // Power is on at this point, so the toggle sets bypass to 1 and the switch then reads as
    // unchecked.
    EXPECT_TRUE (powerHandler->getActions().invoke (juce::AccessibilityActionType::toggle));
    pumpMessages (50);
    EXPECT_FLOAT_EQ (parameter ("bypass").getValue(), 1.0f);
    EXPECT_FALSE (powerHandler->getCurrentState().isChecked());
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    EXPECT_TRUE (listenHandler->getActions().invoke (juce::AccessibilityActionType::toggle));
    pumpMessages (50); // a button's click is delivered as a message
    EXPECT_FLOAT_EQ (parameter ("listen").getValue(), 1.0f);
    EXPECT_TRUE (listenHandler->getCurrentState().isChecked());

    // The space key acts at once, without messages being pumped, and takes bypass from 1 back to
    // 0. Another key is refused and left to the host.
    EXPECT_TRUE (power.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FLOAT_EQ (parameter ("bypass").getValue(), 0.0f);
    EXPECT_FALSE (power.keyPressed (juce::KeyPress ('x')));
    window.removeAllChildren();
}

TEST_F (AccessibilityTest, TitlesInTheThreeLanguages)
{
    struct Row
    {
        const char* key;
        const char* german;
        const char* turkish;
    };
    // The texts are UTF-8 bytes. A hex escape takes in every hex digit that follows, so a letter
    // from a to f right after one is itself written as an escape: the c in "n\xc3\xa4\x63hstes" is
    // \x63.
    const Row rows[] = {
        { "previous preset", "vorheriges Preset", "\xc3\xb6nceki \xc3\xb6n ayar" },
        { "preset", "Preset", "\xc3\xb6n ayar" },
        { "next preset", "n\xc3\xa4\x63hstes Preset", "sonraki \xc3\xb6n ayar" },
        { "slot A", "Slot A", "A yuvas\xc4\xb1" },
        { "undo", "R\xc3\xbc\x63kg\xc3\xa4ngig", "geri al" },
        { "help", "Hilfe", "yard\xc4\xb1m" },
        { "frequency", "Frequenz", "frekans" },
        { "range value", "Absenkungs-Wert", "k\xc4\xb1sma miktar\xc4\xb1 de\xc4\x9f\x65ri" },
        { "gain reduction", "Pegelreduktion", "kazan\xc3\xa7 azaltma" },
        { "output level", "Ausgangspegel", "\xc3\xa7\xc4\xb1k\xc4\xb1\xc5\x9f seviyesi" },
        { "clip", "\xc3\x9c\x62\x65rsteuerung", "k\xc4\xb1rpma" },
        { "delete", "L\xc3\xb6schen", "sil" },
    };
    for (const auto& row : rows)
    {
        // English has no wording of its own in the table: the key is the English text and comes
        // back unchanged.
        EXPECT_EQ (i18n::translate (i18n::Lang::english, row.key), row.key);
        EXPECT_EQ (i18n::translate (i18n::Lang::deutsch, row.key), juce::String::fromUTF8 (row.german)) << row.key;
        EXPECT_EQ (i18n::translate (i18n::Lang::turkish, row.key), juce::String::fromUTF8 (row.turkish)) << row.key;
    }
}

// The times are passed in, so the throttle is tested without waiting. "max -3.0 dB" is never told:
// by the time the interval ends it has been replaced by "max -6.0 dB", and only the latest text
// counts.
TEST_F (AccessibilityTest, AReadoutIsToldOnlyWhenItsTextChangesAndNotMoreOftenThanTwiceASecond)
{
    ReadoutAnnouncer announcer (500.0);
    struct Step
    {
        double ms;
        const char* text;
        bool announced;
    };
    // The steps build on each other, since each announcement sets the text and time that later
    // ones are compared with. At 1500 exactly 500 ms have passed since 1000, which is enough; at
    // 2133 the last announcement is 633 ms old, so the new text goes out at once.
    const Step steps[] = {
        { 1000.0, "max 0.0 dB", true },   // the first text
        { 1033.0, "max 0.0 dB", false },  // unchanged
        { 1066.0, "max -3.0 dB", false }, // changed, but too soon
        { 1400.0, "max -6.0 dB", false }, // still too soon
        { 1500.0, "max -6.0 dB", true },  // the change held back, told once the interval is over
        { 1533.0, "max -6.0 dB", false }, // told already
        { 2100.0, "max -6.0 dB", false }, // nothing new
        { 2133.0, "max -12.0 dB", true }, // a new figure after a quiet time: at once
        { 2200.0, "max -12.0 dB", false },
    };
    for (const auto& step : steps)
        EXPECT_EQ (announcer.shouldAnnounce (step.text, step.ms), step.announced) << step.ms << " " << step.text;
}
