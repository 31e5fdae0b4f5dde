// Runs under a virtual display: a knob's value chip in the real editor, clicked and typed into
// through the editor's window as the operating system delivers the events.
#include "ScreenEditorFixture.h"
#include "support/GestureCounter.h"

#include <functional>

using namespace tamo;
using test::pumpMessages;

namespace
{
class EditorChipTest : public test::ScreenEditorFixture
{
protected:
    gui::ValueChip& chip (int index) { return *knob (index).getValueChip(); }

    float plain (const char* id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    /** Lets the double-click interval after a click on a chip pass on the events' clock, and tells
        the chips the time instead of waiting for it. */
    void waitOutDoubleClick()
    {
        const juce::Time now (eventTimeMs (juce::MouseEvent::getDoubleClickTimeout() + 150));
        for (const auto& each : editor->front.getKnobs())
            each->getValueChip()->tick (now);
        pumpMessages (20);
    }

    /** Types the characters through the window, one key stroke each. */
    void type (const juce::String& text)
    {
        for (auto character : text)
            press (juce::KeyPress (0, {}, character));
    }

    /** Opens the frequency chip with a click and types the text, leaving the field open. */
    void clickAndType (const juce::String& text)
    {
        clickOn (chip (0));
        waitOutDoubleClick();
        ASSERT_NE (chip (0).getEditor(), nullptr) << "a click did not open the field";
        ASSERT_EQ (focused(), chip (0).getEditor()) << "the field did not get the keyboard";
        type (text);
        ASSERT_EQ (chip (0).getEditor()->getText(), text);
    }
};
} // namespace

TEST_F (EditorChipTest, AClickOpensTheFieldAfterTheDoubleClickIntervalAndADoubleClickResets)
{
    parameter ("freq").setValueNotifyingHost (parameter ("freq").convertTo0to1 (9000.0f));
    settle();
    processor->stateManager.undoManager.clearUndoHistory();
    test::GestureCounter gestures (parameter ("freq"));

    clickOn (chip (0));
    clickOn (chip (0));
    waitOutDoubleClick();
    EXPECT_EQ (chip (0).getEditor(), nullptr) << "the second click landed in the typing field";
    EXPECT_NEAR (plain ("freq"), 6000.0f, 0.05f) << "a double-click resets to the default";
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    settle();
    ASSERT_TRUE (processor->stateManager.undoManager.undo());
    settle();
    EXPECT_NEAR (plain ("freq"), 9000.0f, 0.05f) << "the reset is one undo step";
    EXPECT_FALSE (processor->stateManager.undoManager.canUndo());

    clickOn (chip (0));
    EXPECT_EQ (chip (0).getEditor(), nullptr);
    waitOutDoubleClick();
    ASSERT_NE (chip (0).getEditor(), nullptr) << "a single click opens the field";
    EXPECT_EQ (chip (0).getEditor()->getText(), "9.0 kHz");
    EXPECT_FALSE (editor->focusRing.isVisible());
    type ("8k");
    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    pumpMessages (50);
    EXPECT_EQ (chip (0).getEditor(), nullptr);
    EXPECT_NEAR (plain ("freq"), 8000.0f, 0.05f);
}

TEST_F (EditorChipTest, AClickAnywhereElseOnThePanelClosesTheFieldAndAppliesTheText)
{
    const std::pair<const char*, std::function<juce::Component&()>> elsewhere[] = {
        { "the panel's background", [this]() -> juce::Component& { return editor->body; } },
        { "another knob's dial", [this]() -> juce::Component& { return knob (2).getSlider(); } },
        { "another chip", [this]() -> juce::Component& { return chip (1); } },
        { "the help button", [this]() -> juce::Component& { return editor->headerBar.helpButton; } },
    };

    float typed = 3000.0f;
    for (const auto& [what, target] : elsewhere)
    {
        SCOPED_TRACE (what);
        typed += 500.0f;
        clickAndType (juce::String (typed / 1000.0f, 1) + "k");
        if (&target() == &editor->body)
            clickOn (editor->body, { 5, 200 });
        else
            clickOn (target());
        pumpMessages (50);
        EXPECT_EQ (chip (0).getEditor(), nullptr) << "the field stayed open";
        EXPECT_NEAR (plain ("freq"), typed, 0.05f) << "the typed text was not applied";
        EXPECT_FALSE (knob (0).hasKeyboardFocus (true)) << "a click left the frequency knob with the keyboard";

        waitOutDoubleClick();
        if (auto* other = chip (1).getEditor())
            other->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        pumpMessages (50);
    }
}

TEST_F (EditorChipTest, TheWindowLosingTheKeyboardClosesTheFieldAndAppliesTheText)
{
    // Opened by Enter on the knob, and by a click; the window's focus loss is what its window
    // system's focus-out event calls.
    focusWindow();
    knob (0).grabKeyboardFocus();
    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    ASSERT_NE (chip (0).getEditor(), nullptr);
    type ("5.5k");
    editor->getPeer()->handleFocusLoss();
    pumpMessages (50);
    EXPECT_EQ (chip (0).getEditor(), nullptr) << "the field stayed open";
    EXPECT_NEAR (plain ("freq"), 5500.0f, 0.05f);

    clickAndType ("4.5k");
    editor->getPeer()->handleFocusLoss();
    pumpMessages (50);
    EXPECT_EQ (chip (0).getEditor(), nullptr) << "the field stayed open";
    EXPECT_NEAR (plain ("freq"), 4500.0f, 0.05f);
}

TEST_F (EditorChipTest, TheWindowGainingTheSystemFocusLateLeavesTheTypingInTheField)
{
    // The field takes the keyboard at once; the window system's focus event for the window comes
    // after it, and the window then hands the focus to the panel.
    clickAndType ("7.");
    editor->getPeer()->handleFocusGain();
    pumpMessages (50);
    ASSERT_NE (chip (0).getEditor(), nullptr) << "the window's focus closed the field";
    EXPECT_EQ (focused(), chip (0).getEditor());
    type ("5k");
    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    pumpMessages (50);
    EXPECT_NEAR (plain ("freq"), 7500.0f, 0.05f);
}

TEST_F (EditorChipTest, TheWindowRegainingTheKeyboardGivesItToTheNewFieldNotToTheControlBefore)
{
    // The window loses the window system's keyboard while a knob has it (a host's window manager
    // answering a click late); a click on a chip opens the field meanwhile, and when the window
    // gets the keyboard back JUCE hands it to the knob that had it before the loss, without a
    // word to the field. The new field takes it back, so that the typing lands in it.
    focusWindow();
    knob (2).grabKeyboardFocus();
    ASSERT_EQ (focused(), &knob (2));
    editor->getPeer()->handleFocusLoss();
    clickOn (chip (0));
    waitOutDoubleClick();
    ASSERT_NE (chip (0).getEditor(), nullptr) << "a click did not open the field";
    editor->getPeer()->handleFocusGain();
    ASSERT_TRUE (pumpUntil ([&] { return focused() == chip (0).getEditor(); })) << "the keyboard stayed with the knob";
    type ("5k");
    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    pumpMessages (50);
    EXPECT_NEAR (plain ("freq"), 5000.0f, 0.05f);
    EXPECT_NEAR (plain ("range"), 12.0f, 0.05f) << "the typing reached the knob";
}

TEST_F (EditorChipTest, KeysTypedJustAfterTheWindowHandedTheKeyboardToAnotherControlReachTheField)
{
    // As above, but the window gets the keyboard back in the middle of the typing, and the next
    // keys come before anything else runs: they go on into the field, after what was typed, and
    // the control JUCE handed the keyboard to never sees them (its Return would open the preset
    // list or the knob's own field).
    struct Case
    {
        const char* controlName;
        std::function<juce::Component&()> controlBefore;
        const char* typedBefore;
        const char* typedAfter;
        float threshold;
    };
    const Case cases[] = {
        { "the range knob", [this]() -> juce::Component& { return knob (2); }, "-1", "2", -12.0f },
        { "the preset box", [this]() -> juce::Component& { return editor->headerBar.presetBox; }, "-2", "4", -24.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.controlName);
        focusWindow();
        c.controlBefore().grabKeyboardFocus();
        ASSERT_EQ (focused(), &c.controlBefore());
        editor->getPeer()->handleFocusLoss();
        clickOn (chip (1));
        waitOutDoubleClick();
        ASSERT_NE (chip (1).getEditor(), nullptr) << "a click did not open the field";
        type (c.typedBefore);
        editor->getPeer()->handleFocusGain();
        type (c.typedAfter);
        EXPECT_TRUE (press (juce::KeyPress::returnKey));
        pumpMessages (50);
        EXPECT_EQ (chip (1).getEditor(), nullptr);
        EXPECT_NEAR (plain ("threshold"), c.threshold, 0.05f);
        EXPECT_NEAR (plain ("range"), 12.0f, 0.05f) << "the typing reached the knob";
        EXPECT_EQ (chip (2).getEditor(), nullptr) << "the Return opened the range knob's field";
        EXPECT_FALSE (editor->presetPanel.isVisible()) << "the Return opened the preset list";
    }
}

TEST_F (EditorChipTest, AnOpenFieldShowsWhatThePresetPanelLoadsByKeys)
{
    // Typing opened from the knob, then a preset chosen by the host's generic controls.
    focusWindow();
    knob (0).grabKeyboardFocus();
    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    ASSERT_NE (chip (0).getEditor(), nullptr);
    ASSERT_TRUE (processor->presetManager.loadPreset ("Vocals - Male Strong"));
    pumpMessages (50);
    ASSERT_NE (chip (0).getEditor(), nullptr);
    EXPECT_EQ (chip (0).getEditor()->getText(), "5.2 kHz");
    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_EQ (focused(), &knob (0));
    EXPECT_NEAR (plain ("freq"), 5200.0f, 0.05f);
}

TEST_F (EditorChipTest, TheFieldTakesBackTheKeyboardAHostWindowTookUnheardJustAfterItOpened)
{
    // A host's window takes the window system's keyboard right after the field took it, before
    // the panel's window has read its focus events (a busy host delivers them late): the panel's
    // window then never hears that it lost the keyboard. Just after opening, that was the window
    // manager's late answer to the click: the field takes the keyboard back and the typing goes
    // on. Later the keyboard stays with the host's window.
    juce::Component hostWindow;
    hostWindow.setWantsKeyboardFocus (false); // a window of another toolkit: the panel never hears of it
    hostWindow.setBounds (700, 40, 200, 100);
    hostWindow.addToDesktop (0);
    hostWindow.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return hostWindow.isShowing(); }));
    hostWindow.getPeer()->grabFocus();
    ASSERT_TRUE (pumpUntil ([&] { return hostWindow.getPeer()->isFocused(); }));
    pumpMessages (100);

    const auto takeTheKeyboard = [&]
    {
        hostWindow.getPeer()->grabFocus();
        ASSERT_TRUE (hostWindow.getPeer()->isFocused());
    };

    // No message is delivered between the field taking the keyboard and the host taking it.
    chip (0).openEditorFromKeyboard();
    ASSERT_NE (chip (0).getEditor(), nullptr);
    takeTheKeyboard();
    ASSERT_TRUE (pumpUntil ([&] { return editor->getPeer()->isFocused(); }))
        << "the field did not take the keyboard back";
    EXPECT_EQ (focused(), chip (0).getEditor());
    press (juce::KeyPress (0, {}, '5'));
    press (juce::KeyPress (0, {}, 'k'));
    ASSERT_NE (chip (0).getEditor(), nullptr);
    EXPECT_EQ (chip (0).getEditor()->getText(), "5k");

    // The claim's time passes on the watch's clock, told to it instead of waited out.
    chip (0).watchKeyboard (juce::Time::getMillisecondCounter() + gui::ValueChip::keyboardClaimMs);
    takeTheKeyboard();
    pumpMessages (300);
    EXPECT_TRUE (hostWindow.getPeer()->isFocused()) << "the field took the keyboard back long after opening";
    if (auto* field = chip (0).getEditor())
        field->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (50);
}
