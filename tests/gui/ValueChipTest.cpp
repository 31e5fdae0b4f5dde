/*
 * Drives the parameter chips with hand-built mouse and key events and checks what reaches the
 * parameter, the host gestures and the undo history. The fixture holds a processor and two chips
 * bound to its "freq" and "threshold" parameters. Click timing is simulated: clickNumber stamps
 * its events with the fixture's clock, and waitOutDoubleClick moves that clock on and hands it to
 * the chips, so the click has to come first and the wait then opens the field. Undo depends on the
 * state tree having taken over the parameter values, so the helpers pump messages and flush the
 * state before a test looks at the history.
 */
#include "gui/ValueChip.h"
#include "GuiTestSupport.h"
#include "gui/I18n.h"
#include "support/TempFolder.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tamo::gui;
using tamo::test::pumpMessages;

namespace
{
// The typographic minus U+2212, not the ASCII hyphen. The tests type it into the field and also
// use it to rebuild the text that the chip draws.
const juce::String minusSign = juce::String::charToString (static_cast<juce::juce_wchar> (0x2212));

/** Counts host gestures of one parameter. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    // The conditional yields one of the two counters itself, which is then incremented; one
    // complete gesture leaves both at 1.
    void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended)++; }
    int begun = 0, ended = 0;
};

// googletest builds a new fixture for each test, so parameter values, the undo history and the
// clock do not carry over from one test to the next.
class ValueChipTest : public ::testing::Test
{
protected:
    ValueChipTest()
    {
        // The default click position (40, 12) is the centre of these bounds, and x = 100 lies
        // outside them; the click tests rely on both.
        for (auto* chip : { &freqChip, &thresholdChip })
            chip->setBounds (0, 0, 80, 24);
        settle();
    }

    // Makes the present state the starting point of a test: what was changed so far is recorded
    // and then dropped from the undo history, so that a later undo step comes from the test's own
    // action.
    void settle()
    {
        pumpAndRecord (20); // the messages the change posted; the state is recorded at once
        // This has to follow the recording. Cleared first, the history would receive the pending
        // change afterwards and the test would undo its own preparation.
        processor.stateManager.undoManager.clearUndoHistory();
    }

    /** Delivers pending messages, then moves the parameter values into the state tree now: the
        framework does that on a timer whose interval grows while idle, so under load the undo
        history would otherwise depend on when that timer happens to fire. */
    void pumpAndRecord (int milliseconds)
    {
        pumpMessages (milliseconds);
        // Called for its side effect: copyState flushes the parameter values into the tree before
        // it copies, and the copy itself is dropped.
        processor.stateManager.apvts.copyState();
    }

    float plain (const char* id) { return processor.stateManager.getParameter (id).convertFrom0to1 (normalised (id)); }
    float normalised (const char* id) { return processor.stateManager.getParameter (id).getValue(); }

    // Sets a value in the parameter's own unit through the host-notifying path, then settles, so
    // the change leaves no undo step behind.
    void setPlain (const char* id, float value)
    {
        auto& parameter = processor.stateManager.getParameter (id);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
        settle();
    }

    /** Presses and releases as the n-th click of a series, calling mouseDoubleClick on the second
        and later release, as the framework does; pauseMs after the click before (on the test's
        clock, which no real time moves). */
    void clickNumber (ValueChip& chip, int n, juce::Point<float> at = { 40.0f, 12.0f }, int pauseMs = 0)
    {
        using tamo::test::mouseEvent;
        // The maximum lifts the clock from its initial zero to the present and keeps it from
        // running backwards once waitOutDoubleClick has moved it ahead of real time.
        clock = juce::jmax (clock, juce::Time::getCurrentTime()) + juce::RelativeTime::milliseconds (pauseMs);
        // Current and starting position are the same point, so the press and the release below
        // count as a click and not as a drag.
        chip.mouseDown (
            mouseEvent (chip, at, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), n, false, clock));
        const auto release = mouseEvent (chip, at, at, {}, n, false, clock);
        chip.mouseUp (release);
        // A third click also arrives as a double-click. The chip has to notice by the time between
        // the clicks that such a click, after a long pause, stands alone.
        if (n >= 2)
            chip.mouseDoubleClick (release);
    }

    /** Lets the double-click interval pass on the test's clock, after which a single click opens
        the typing field: the chips are told the time instead of the test waiting for it. */
    void waitOutDoubleClick()
    {
        // Exactly one interval after the last click, which is already enough for the chip to open
        // its field.
        clock = juce::jmax (clock, juce::Time::getCurrentTime()) + juce::RelativeTime::milliseconds (doubleClickMs);
        freqChip.tick (clock);
        thresholdChip.tick (clock);
    }

    /** Click to open the editor, type the text with key presses, then press the key. */
    void typeInto (ValueChip& chip, const juce::String& text, int finalKey)
    {
        clickNumber (chip, 1);
        waitOutDoubleClick();
        auto* editor = chip.getEditor();
        // A failed ASSERT leaves this helper but not the calling test, which goes on to its own
        // checks.
        ASSERT_NE (editor, nullptr);
        // With the old text selected, the first typed character replaces it.
        editor->selectAll();
        for (auto character : text)
            editor->keyPressed (juce::KeyPress (0, {}, character));
        // Empty text gives the loop above nothing to type, so the selection is deleted by key;
        // otherwise the old text would stay and the final key would act on that.
        if (text.isEmpty())
            editor->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
        editor->keyPressed (juce::KeyPress (finalKey));
        pumpAndRecord (60);
    }

    // The order of these members matters: the chips take the state manager and the theme by name
    // here, and doubleClickMs is read from freqChip. Destruction runs in reverse, so the chips go
    // before the processor.
    tamo::test::TestProcessor processor;
    Theme theme = tamo::test::makeTestTheme();
    ValueChip freqChip{ processor.stateManager, "freq", theme, tamo::gui::i18n::tooltip::frequency };
    ValueChip thresholdChip{ processor.stateManager, "threshold", theme, {} };
    /** The system's interval: the tests pass the time rather than wait it out. */
    const int doubleClickMs = freqChip.doubleClickMs;
    // Starts at zero, the epoch; the first click or wait brings it to the present.
    juce::Time clock;
};
} // namespace

// A parameter id that does not exist must give an inert chip instead of a crash. The tooltip
// checks use the fixture's chips: the one built with a text carries it as a property, the one
// built without has no such property.
TEST_F (ValueChipTest, UnknownIdGivesADisabledChip)
{
    ValueChip chip (processor.stateManager, "nope", theme, "x");
    EXPECT_FALSE (chip.isEnabled());
    chip.setBounds (0, 0, 80, 24);
    tamo::test::click (chip, { 10.0f, 10.0f });
    EXPECT_EQ (chip.getEditor(), nullptr);
    EXPECT_EQ (freqChip.getProperties()["tamoTooltip"].toString(), tamo::gui::i18n::tooltip::frequency);
    EXPECT_FALSE (thresholdChip.getProperties().contains ("tamoTooltip"));
}

TEST_F (ValueChipTest, DragStartsAfterMoreThanThreePixels)
{
    const float before = normalised ("threshold");
    // From y 12 to y 9 is exactly 3 pixels, which is still within the limit, so the value must be
    // strictly unchanged.
    tamo::test::drag (thresholdChip, { 40.0f, 12.0f }, { 40.0f, 9.0f }, {}, 1);
    EXPECT_EQ (normalised ("threshold"), before);
    waitOutDoubleClick();
    EXPECT_NE (thresholdChip.getEditor(), nullptr) << "a move of 3 pixels still counts as a click";

    tamo::test::drag (thresholdChip, { 40.0f, 12.0f }, { 40.0f, 8.0f }, {}, 1);
    // Once the drag has started, the whole distance counts: 4 pixels up give 4/220 = 0.018 of the
    // range, not the 1/220 that lies beyond the limit.
    EXPECT_NEAR (normalised ("threshold"), before + 4.0f / 220.0f, 0.001f);
}

TEST_F (ValueChipTest, DragScalesAre220PixelsAnd900WithShift)
{
    // The value -30 is the middle of a range from -60 to 0. Dragging up 110 of 220 pixels adds
    // half the range and so lands on 0.
    setPlain ("threshold", -30.0f);
    tamo::test::drag (thresholdChip, { 40.0f, 200.0f }, { 40.0f, 90.0f });
    EXPECT_FLOAT_EQ (plain ("threshold"), 0.0f);

    setPlain ("threshold", -30.0f);
    tamo::test::drag (thresholdChip, { 40.0f, 200.0f }, { 40.0f, 90.0f }, juce::ModifierKeys::shiftModifier);
    // With shift the same 110 pixels are 110/900 of the 60 dB range, about 7.3 dB, which gives
    // about -22.7.
    EXPECT_NEAR (plain ("threshold"), -30.0f + 60.0f * 110.0f / 900.0f, 0.01f);

    setPlain ("threshold", -30.0f);
    // 390 pixels down would be 1.8 times the whole range, so the value has to stop at the lower
    // end.
    tamo::test::drag (thresholdChip, { 40.0f, 10.0f }, { 40.0f, 400.0f });
    EXPECT_FLOAT_EQ (plain ("threshold"), -60.0f) << "clamped at the bottom";
}

// Sends the events one at a time instead of using the drag helper, so that the state can be
// recorded between the moves. Without that the intermediate values would never get the chance to
// become undo steps of their own.
TEST_F (ValueChipTest, ADragIsOneUndoStepAndOneGesture)
{
    GestureCounter gestures;
    auto& parameter = processor.stateManager.getParameter ("threshold");
    parameter.addListener (&gestures);
    const float before = plain ("threshold");

    const juce::Point<float> start (40.0f, 100.0f);
    const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    thresholdChip.mouseDown (tamo::test::mouseEvent (thresholdChip, start, start, held));
    for (float y : { 95.0f, 80.0f, 60.0f, 40.0f })
    {
        thresholdChip.mouseDrag (tamo::test::mouseEvent (thresholdChip, { 40.0f, y }, start, held, 1, true));
        pumpAndRecord (60); // the state records the intermediate values, all in the drag's step
    }
    thresholdChip.mouseUp (tamo::test::mouseEvent (thresholdChip, { 40.0f, 40.0f }, start, {}, 1, true));
    pumpAndRecord (120);
    // The counter is a local object, and the ASSERT below can leave the test early, so it is
    // detached first. The undo is not counted either.
    parameter.removeListener (&gestures);

    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);
    EXPECT_GT (plain ("threshold"), before);

    auto& undo = processor.stateManager.undoManager;
    ASSERT_TRUE (undo.undo());
    pumpMessages (60);
    EXPECT_FLOAT_EQ (plain ("threshold"), before);
    // The history was empty when the drag began, so nothing left after one undo means that all
    // four moves went into a single step.
    EXPECT_FALSE (undo.canUndo());
}

// Each case plays a series of clicks, checks that the field stays shut until the interval has
// passed, and then compares field, value, gestures and undo with the table. A case can both reset
// and open: the double-click resets, and the late third click opens the field.
TEST_F (ValueChipTest, ClicksOpenTheFieldOnlyWhenNoSecondClickFollows)
{
    struct Press
    {
        int clickCount; // as the framework counts it
        int pauseBeforeMs;
    };
    struct Case
    {
        const char* what;
        std::vector<Press> presses;
        juce::Point<float> at;
        bool opens;
        bool resets;
    };
    // The framework counts a press up to two intervals after the first as a third click.
    const int longerThanAnInterval = doubleClickMs + 60;
    const Case cases[] = {
        { "one click opens the field once the interval has passed", { { 1, 0 } }, { 40.0f, 12.0f }, true, false },
        { "a double-click resets and opens nothing", { { 1, 0 }, { 2, 0 } }, { 40.0f, 12.0f }, false, true },
        { "a click more than an interval after a double-click opens the field",
          { { 1, 0 }, { 2, 0 }, { 3, longerThanAnInterval } },
          { 40.0f, 12.0f },
          true,
          true },
        { "a click released outside the chip opens nothing", { { 1, 0 } }, { 100.0f, 12.0f }, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Must differ from 6000, the value a reset gives, or a reset could not be told from no
        // change.
        setPlain ("freq", 9000.0f);
        GestureCounter gestures;
        auto& parameter = processor.stateManager.getParameter ("freq");
        parameter.addListener (&gestures);

        for (const auto& press : c.presses)
        {
            clickNumber (freqChip, press.clickCount, c.at, press.pauseBeforeMs);
            EXPECT_EQ (freqChip.getEditor(), nullptr) << "the field opened before the double-click interval passed";
            pumpAndRecord (30);
        }
        // Asked before the wait: an opening click is pending at this point, while a double-click
        // or a release outside has left nothing pending.
        EXPECT_EQ (freqChip.isOpeningAfterClick(), c.opens);
        waitOutDoubleClick();
        parameter.removeListener (&gestures);

        EXPECT_EQ (freqChip.getEditor() != nullptr, c.opens);
        EXPECT_NEAR (plain ("freq"), c.resets ? 6000.0f : 9000.0f, 0.05f);
        EXPECT_EQ (gestures.begun, c.resets ? 1 : 0) << "a double-click is one gesture";
        EXPECT_EQ (gestures.ended, c.resets ? 1 : 0);

        if (c.resets)
        {
            // setPlain emptied the history at the start of the case, so the first undo has to
            // bring back 9000.
            auto& undo = processor.stateManager.undoManager;
            ASSERT_TRUE (undo.undo());
            pumpMessages (60);
            EXPECT_NEAR (plain ("freq"), 9000.0f, 0.05f) << "the reset is one undo step";
        }

        // Escape closes the field without applying its text, so the next case starts with no field
        // open.
        if (auto* field = freqChip.getEditor())
            field->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        settle();
    }
}

TEST_F (ValueChipTest, TheFieldOpensByTheIntervalWhateverTheWallClockDoes)
{
    // The timer's step before the interval has passed on the click's clock waits for the rest.
    clickNumber (freqChip, 1);
    // Half the interval is too early: the tick must neither open the field nor forget the click.
    freqChip.tick (clock + juce::RelativeTime::milliseconds (doubleClickMs / 2));
    EXPECT_EQ (freqChip.getEditor(), nullptr);
    EXPECT_TRUE (freqChip.isOpeningAfterClick());
    freqChip.tick (clock + juce::RelativeTime::milliseconds (doubleClickMs));
    ASSERT_NE (freqChip.getEditor(), nullptr);
    freqChip.getEditor()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    settle();

    // The wall clock set back an hour after the click: the timer has waited the interval all the
    // same, so the field opens instead of waiting an hour more.
    clickNumber (freqChip, 1, { 40.0f, 12.0f }, doubleClickMs * 2);
    // Seen from the click, the elapsed time is minus one hour. A plain comparison with the
    // interval would keep the field shut.
    freqChip.tick (clock - juce::RelativeTime::hours (1.0));
    EXPECT_NE (freqChip.getEditor(), nullptr);
}

TEST_F (ValueChipTest, AnOpenFieldFollowsTheParameterUntilSomethingIsTyped)
{
    auto& state = processor.stateManager;
    freqChip.skinned = true;
    state.toggleAB(); // to B, so that both slots exist
    // Gives slot B the 4000 that the last case of the table expects after its toggle.
    setPlain ("freq", 4000.0f);
    state.toggleAB(); // back to A

    struct Case
    {
        const char* what;
        std::function<void()> change;
        float expected;
    };
    const Case cases[] = {
        { "the host",
          [&]
          { state.getParameter ("freq").setValueNotifyingHost (state.getParameter ("freq").convertTo0to1 (9000.0f)); },
          9000.0f },
        { "a preset", [&] { processor.presetManager.loadPreset ("Bright"); }, 5200.0f },
        { "A/B", [&] { state.toggleAB(); }, 4000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // 7000 differs from all the expected values, so a field that fails to follow is noticed.
        setPlain ("freq", 7000.0f);
        // Opens the field directly, with no click and no interval to wait for.
        freqChip.openEditorFromKeyboard();
        ASSERT_NE (freqChip.getEditor(), nullptr);
        EXPECT_EQ (freqChip.getEditor()->getText(), "7.0 kHz");

        c.change();
        pumpAndRecord (60);
        ASSERT_NE (freqChip.getEditor(), nullptr);
        EXPECT_NEAR (plain ("freq"), c.expected, 0.05f);
        EXPECT_EQ (freqChip.getEditor()->getText(), freqChip.shownText()) << "the open field shows a stale value";
        EXPECT_EQ (freqChip.getEditor()->getHighlightedText(), freqChip.getEditor()->getText())
            << "the new value is selected, so that typing replaces it";

        // Text the user has typed stays when the value moves on, and Return applies it.
        freqChip.getEditor()->setText ("3k", false);
        // The value moves to 2500 while the field holds "3k". The text has to survive this, and
        // Return then gives 3000.
        setPlain ("freq", 2500.0f);
        EXPECT_EQ (freqChip.getEditor()->getText(), "3k");
        freqChip.getEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        settle();
        EXPECT_NEAR (plain ("freq"), 3000.0f, 0.05f);
        // Compared as a std::string, because two char pointers would compare addresses. This case
        // has switched to slot B, so it is switched back.
        if (c.what == std::string ("A/B"))
            state.toggleAB();
    }
}

TEST_F (ValueChipTest, TypedValuesInSkinMode)
{
    freqChip.skinned = thresholdChip.skinned = true;

    typeInto (freqChip, "8k", juce::KeyPress::returnKey);
    EXPECT_NEAR (plain ("freq"), 8000.0f, 0.05f);

    // A comma is accepted as the decimal separator.
    typeInto (freqChip, "8,5k", juce::KeyPress::returnKey);
    EXPECT_NEAR (plain ("freq"), 8500.0f, 0.05f);

    // Without a unit, 3500 is taken as hertz, whereas the bare 8.5 and 6 below are taken as
    // kilohertz, the unit that the chip is showing.
    typeInto (freqChip, "3500", juce::KeyPress::returnKey);
    EXPECT_NEAR (plain ("freq"), 3500.0f, 0.05f);

    // What the chip shows, without its unit, is read in that unit.
    typeInto (freqChip, "8.5", juce::KeyPress::returnKey);
    EXPECT_NEAR (plain ("freq"), 8500.0f, 0.05f);

    typeInto (freqChip, "6", juce::KeyPress::returnKey);
    EXPECT_NEAR (plain ("freq"), 6000.0f, 0.05f);

    typeInto (thresholdChip, minusSign + "12", juce::KeyPress::returnKey);
    EXPECT_NEAR (plain ("threshold"), -12.0f, 0.001f);

    // The ASCII hyphen, a decimal comma and a written unit are accepted together.
    typeInto (thresholdChip, "-7,5 dB", juce::KeyPress::returnKey);
    EXPECT_NEAR (plain ("threshold"), -7.5f, 0.001f);
}

TEST_F (ValueChipTest, NormalisationOnlyScalesFrequencies)
{
    auto& freq = processor.stateManager.getParameter ("freq");
    auto& threshold = processor.stateManager.getParameter ("threshold");
    // The "k" multiplies by 1000 and is dropped with the rest of the unit: 6.5 becomes 6500,
    // written with three decimals.
    EXPECT_EQ (ValueChip::normaliseTypedText (" 6.5 kHz ", freq), "6500.000");
    // Without a "k" there is nothing to scale, and the text passes through with its unit.
    EXPECT_EQ (ValueChip::normaliseTypedText ("6500 Hz", freq), "6500 Hz");
    // Sign and comma are converted for any parameter shown here, but the "k" stays, since this one
    // is no frequency.
    EXPECT_EQ (ValueChip::normaliseTypedText (minusSign + "3,5k", threshold), "-3.5k");
}

TEST_F (ValueChipTest, EscapeAndEmptyTextLeaveTheValueAlone)
{
    freqChip.skinned = true;
    setPlain ("freq", 7000.0f);

    typeInto (freqChip, "3k", juce::KeyPress::escapeKey);
    EXPECT_NEAR (plain ("freq"), 7000.0f, 0.05f);

    // An empty field applied with Return means no input, not zero.
    typeInto (freqChip, {}, juce::KeyPress::returnKey);
    EXPECT_NEAR (plain ("freq"), 7000.0f, 0.05f);
}

TEST_F (ValueChipTest, TheEditorIsDeletedLaterAndFocusLossCommits)
{
    clickNumber (freqChip, 1);
    waitOutDoubleClick();
    ASSERT_NE (freqChip.getEditor(), nullptr);
    auto& typing = *freqChip.getEditor();
    // Turns null when the editor is deleted. The chip's own getEditor cannot show that, as it is
    // already null before the deletion.
    juce::Component::SafePointer<juce::TextEditor> editor (&typing);
    EXPECT_EQ (typing.getText(), "6.0 kHz");
    // The 80 by 24 chip less a margin of 2 on each side.
    EXPECT_EQ (typing.getBounds(), juce::Rectangle<int> (2, 2, 76, 20));

    typing.setText ("4000", false);
    // The editor is still running its own focusLost when the chip commits, so deleting it inside
    // that call would destroy an object in use. Hence the two stages below: first gone from the
    // chip, later deleted.
    typing.focusLost (juce::Component::focusChangedDirectly);
    pumpMessages (10);
    EXPECT_EQ (freqChip.getEditor(), nullptr);
    pumpMessages (60);
    EXPECT_EQ (editor, nullptr);
    EXPECT_NEAR (plain ("freq"), 4000.0f, 0.05f);
}

TEST_F (ValueChipTest, SkinTextSitsOnTheBaselineAndShrinksToTheMaximumWidth)
{
    setPlain ("threshold", -12.0f);
    thresholdChip.setBounds (0, 0, 200, 40);
    thresholdChip.skinned = true;
    thresholdChip.skin.font = juce::Font (30.0f);
    thresholdChip.skin.colour = juce::Colours::black;
    thresholdChip.skin.origin = { 100.0f, 30.0f };

    // Measures the drawn text as the smallest rectangle around pixels of more than about half
    // opacity, so that faint antialiased edges do not widen it.
    const auto inkBounds = [this]
    {
        const auto image = tamo::test::snapshot (thresholdChip);
        juce::Rectangle<int> ink;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 128)
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                        : ink.getUnion (juce::Rectangle<int> (x, y, 1, 1));
        return ink;
    };

    const auto wide = inkBounds();
    // getBottom is exclusive, so 31 allows ink down to row 30. The text has no descenders that
    // could reach lower.
    EXPECT_LE (wide.getBottom(), 31) << "baseline at y = 30";
    EXPECT_NEAR (wide.getCentreX(), 100, 3);
    const float naturalWidth = juce::Font (30.0f).getStringWidthFloat (minusSign + "12.0 dB");
    // A precondition: if the text already fitted into 80 pixels, the shrinking below would prove
    // nothing.
    ASSERT_GT (naturalWidth, 80.0f);

    thresholdChip.skin.maxWidth = 80.0f;
    const auto narrow = inkBounds();
    EXPECT_LE (narrow.getWidth(), 81);
    // The lower bound makes sure that the text is fitted to the limit and not shrunk far below it.
    EXPECT_GT (narrow.getWidth(), 70);
    EXPECT_NEAR (narrow.getCentreX(), 100, 3);
}

TEST_F (ValueChipTest, ReturnOnUntouchedTextLeavesTheValueAsItIs)
{
    // The field shows the value rounded; applying that text would move the value to it.
    setPlain ("freq", 4930.0f);
    freqChip.openEditorFromKeyboard();
    ASSERT_NE (freqChip.getEditor(), nullptr);
    // 4930 is shown as 4.9 kHz. Applying that text would give 4900, which the tolerance of 0.05
    // below would catch.
    EXPECT_EQ (freqChip.getEditor()->getText(), "4.9 kHz");
    freqChip.getEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    settle();
    EXPECT_EQ (freqChip.getEditor(), nullptr);
    EXPECT_NEAR (plain ("freq"), 4930.0f, 0.05f);
    EXPECT_FALSE (processor.stateManager.undoManager.canUndo());
}
