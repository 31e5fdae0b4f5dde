// Runs under a virtual display: the real editor operated by keys delivered through its window,
// as the operating system delivers them.
#include "ScreenEditorFixture.h"
#include "support/GestureCounter.h"

using namespace tamo;
using test::pumpMessages;

namespace
{
using K = juce::KeyPress;

// Each test gives the window the keyboard with focusWindow, puts the focus on a control and sends
// keys with press, which returns whether the editor used the key. A pumpMessages follows where the
// effect may arrive by message or timer. The helpers here supply the expected Tab order and
// readable names for failure messages.
class EditorKeyboardTest : public test::ScreenEditorFixture
{
protected:
    /** The controls in the order Tab reaches them when nothing can be undone or redone. */
    std::vector<juce::Component*> expectedOrder()
    {
        // Undo and redo are left out between B and help, because both are disabled while the
        // history is empty and Tab passes over disabled controls.
        auto& h = editor->headerBar;
        return { &h.prevButton,     &h.presetBox, &h.nextButton, &h.slotAButton, &h.slotBButton, &h.helpButton,
                 &h.settingsButton, &knob (0),    &knob (1),     &knob (2),      &powerSwitch(), &listenToggle() };
    }

    static juce::String nameOf (juce::Component* c)
    {
        // The focused component is null when nothing has the focus, and failure messages pass it
        // in unchecked.
        if (c == nullptr)
            return "nothing";
        // The accessible title comes first; a component without a handler falls back to its
        // component name.
        if (auto* handler = c->getAccessibilityHandler())
            return handler->getTitle();
        return c->getName();
    }
};
} // namespace

TEST_F (EditorKeyboardTest, OpeningTakesNoFocusAndTheFirstTabLandsOnPreviousPreset)
{
    // Checked before focusWindow, so a focus found here would have been taken by the opening
    // itself.
    EXPECT_FALSE (editor->hasKeyboardFocus (true)) << "the editor opened with the focus on " << nameOf (focused());
    EXPECT_FALSE (editor->focusRing.isVisible());

    focusWindow();
    EXPECT_TRUE (press (K::tabKey));
    EXPECT_EQ (focused(), &editor->headerBar.prevButton) << nameOf (focused());
    EXPECT_TRUE (editor->focusRing.isVisible());
    EXPECT_EQ (editor->focusRing.getTarget(), &editor->headerBar.prevButton);
}

TEST_F (EditorKeyboardTest, TabAndShiftTabGoRoundTheWholeOrderSkippingDisabledControls)
{
    focusWindow();
    const auto order = expectedOrder();
    // The second round proves the wrap: its first Tab has to lead from the last control back to
    // the first.
    for (size_t round = 0; round < 2; ++round)
        for (auto* expected : order)
        {
            ASSERT_TRUE (press (K::tabKey));
            ASSERT_EQ (focused(), expected)
                << "round " << round << ": " << nameOf (focused()) << " instead of " << nameOf (expected);
        }

    // Backwards from the first control to the last, and on.
    ASSERT_TRUE (press (K::tabKey));
    // The two rounds ended on the last control, so one more Tab wraps to the first. Shift+Tab from
    // there must reach the last control next, which is why the loop below starts at rbegin; it
    // ends on the first control again.
    EXPECT_EQ (focused(), order.front());
    for (auto it = order.rbegin(); it != order.rend(); ++it)
    {
        ASSERT_TRUE (press (K::tabKey, juce::ModifierKeys::shiftModifier));
        EXPECT_EQ (focused(), *it) << nameOf (focused()) << " instead of " << nameOf (*it);
    }

    // With something to undo, undo joins the order after B.
    knob (2).setProportionAsOneStep (0.3f);
    settle();
    // Refreshed by hand once the edit has settled, so that the undo button is enabled before Tab
    // looks for its next stop.
    editor->headerBar.refresh();
    editor->headerBar.slotBButton.grabKeyboardFocus();
    ASSERT_TRUE (press (K::tabKey));
    EXPECT_EQ (focused(), &editor->headerBar.undoButton) << nameOf (focused());
    ASSERT_TRUE (press (K::tabKey));
    EXPECT_EQ (focused(), &editor->headerBar.helpButton) << "redo has nothing to redo: " << nameOf (focused());

    // Undoing the last step by Space hands the focus to redo instead of losing it.
    editor->headerBar.undoButton.grabKeyboardFocus();
    EXPECT_TRUE (press (K::spaceKey));
    pumpMessages (100);
    // The only step has been undone, so undo becomes disabled while it holds the focus; redo is
    // enabled at that moment and takes it over.
    EXPECT_FALSE (editor->headerBar.undoButton.isEnabled());
    EXPECT_EQ (focused(), &editor->headerBar.redoButton) << nameOf (focused());
}

TEST_F (EditorKeyboardTest, AKnobsKeysAndItsChip)
{
    focusWindow();
    auto& threshold = knob (1);
    threshold.grabKeyboardFocus();
    // Counts from here on, so the begins and ends below belong to the keys of this test alone.
    test::GestureCounter gestures (parameter ("threshold"));

    EXPECT_TRUE (press (K::endKey));
    EXPECT_FLOAT_EQ (parameter ("threshold").getValue(), 1.0f);
    EXPECT_TRUE (press (K::downKey));
    EXPECT_TRUE (press (K::pageDownKey));
    // In normalised values: End gives 1.0, Down and Page Down together take off 0.11 and leave
    // 0.89, and Shift+Down then takes a fine step of 0.001 to 0.889.
    EXPECT_NEAR (parameter ("threshold").getValue(), 0.89f, 1e-4f);
    EXPECT_TRUE (press (K::downKey, juce::ModifierKeys::shiftModifier));
    EXPECT_NEAR (parameter ("threshold").getValue(), 0.889f, 1e-4f);
    EXPECT_TRUE (press (K::homeKey));
    EXPECT_FLOAT_EQ (parameter ("threshold").getValue(), 0.0f);
    EXPECT_TRUE (press (K::deleteKey));
    EXPECT_FLOAT_EQ (parameter ("threshold").getValue(), 0.5f);
    EXPECT_EQ (gestures.begins, 1) << "keys in quick succession are one gesture";
    // The gesture stays open until no key has come for keyGroupMs. The tick is handed a time that
    // far ahead, which closes the gesture without the test waiting for it.
    threshold.tick (juce::Time::getMillisecondCounterHiRes() + threshold.keyGroupMs); // the keys have been quiet
    EXPECT_EQ (gestures.ends, 1);

    // Enter opens the chip for typing; Enter there applies the text and gives the focus back.
    auto& freq = knob (0);
    freq.grabKeyboardFocus();
    auto* chip = freq.getValueChip();
    EXPECT_TRUE (press (K::returnKey));
    ASSERT_NE (chip->getEditor(), nullptr);
    EXPECT_EQ (focused(), chip->getEditor());
    EXPECT_EQ (editor->focusRing.getTarget(), &freq) << "the ring stays on the knob while typing";
    // The text is set directly and only the Return goes through the window, since this test is
    // about the keys that open and close the field.
    chip->getEditor()->setText ("8k");
    EXPECT_TRUE (press (K::returnKey));
    pumpMessages (50);
    // The parameter stores a value from 0 to 1, so it is converted back to its plain range before
    // it is compared with the 8000 that "8k" stands for.
    EXPECT_NEAR (parameter ("freq").convertFrom0to1 (parameter ("freq").getValue()), 8000.0f, 0.5f);
    EXPECT_EQ (chip->getEditor(), nullptr);
    EXPECT_EQ (focused(), &freq) << nameOf (focused());

    // Escape there leaves the value alone and gives the focus back too.
    EXPECT_TRUE (press (K::returnKey));
    // This second opening relies on the focus having returned to the knob above; the assertion
    // stops the test before a null field is used.
    ASSERT_NE (chip->getEditor(), nullptr);
    chip->getEditor()->setText ("3k");
    EXPECT_TRUE (press (K::escapeKey));
    pumpMessages (50);
    EXPECT_NEAR (parameter ("freq").convertFrom0to1 (parameter ("freq").getValue()), 8000.0f, 0.5f);
    EXPECT_EQ (focused(), &freq) << nameOf (focused());
}

TEST_F (EditorKeyboardTest, KeysTheEditorDoesNotUseAreLeftToTheHost)
{
    focusWindow();
    knob (1).grabKeyboardFocus();
    const float before = parameter ("threshold").getValue();
    // False from press means the key was not used and stays available to the host. Space is in the
    // list because it works buttons and switches elsewhere in this editor but has to do nothing on
    // a knob.
    for (const auto& key : { K (K::spaceKey), K ('p'), K (K::F5Key), K ('z', juce::ModifierKeys::commandModifier, 0) })
        EXPECT_FALSE (press (key)) << key.getTextDescription() << " was used on a focused knob";
    EXPECT_FLOAT_EQ (parameter ("threshold").getValue(), before);
    EXPECT_FLOAT_EQ (parameter ("bypass").getValue(), 0.0f);

    // With nothing focused inside it, the editor uses nothing but Tab.
    editor->grabKeyboardFocus();
    // The focus is on the editor itself here, so neither key may reach a button or a knob.
    EXPECT_FALSE (press (K::spaceKey));
    EXPECT_FALSE (press (K::returnKey));
}

TEST_F (EditorKeyboardTest, ButtonsAndTogglesBySpaceOrEnter)
{
    focusWindow();
    editor->headerBar.slotBButton.grabKeyboardFocus();
    EXPECT_TRUE (press (K::spaceKey));
    pumpMessages (100);
    // Slots count from 0, so 1 is slot B.
    EXPECT_EQ (processor->stateManager.getCurrentSlot(), 1);

    listenToggle().grabKeyboardFocus();
    EXPECT_TRUE (press (K::returnKey));
    pumpMessages (100);
    EXPECT_FLOAT_EQ (parameter ("listen").getValue(), 1.0f);

    powerSwitch().grabKeyboardFocus();
    EXPECT_TRUE (press (K::spaceKey));
    pumpMessages (100);
    // The switch shows power while the parameter holds bypass: switching the power off takes
    // bypass from 0 to 1.
    EXPECT_FLOAT_EQ (parameter ("bypass").getValue(), 1.0f);

    editor->headerBar.helpButton.grabKeyboardFocus();
    EXPECT_TRUE (press (K::returnKey));
    pumpMessages (100);
    EXPECT_TRUE (editor->tooltipLayer.isHelpMode());
}

TEST_F (EditorKeyboardTest, ThePresetPanelByKeys)
{
    focusWindow();
    auto& box = editor->headerBar.presetBox;
    auto& panel = editor->presetPanel;
    box.grabKeyboardFocus();

    EXPECT_TRUE (press (K::returnKey));
    pumpMessages (100);
    ASSERT_TRUE (panel.isVisible());
    EXPECT_EQ (focused(), &panel.list) << nameOf (focused());
    EXPECT_EQ (panel.list.getSelectedRow(), 0);

    EXPECT_TRUE (press (K::downKey));
    EXPECT_TRUE (press (K::downKey));
    EXPECT_TRUE (press (K::upKey));
    // From row 0 the keys go to 1, to 2 and back to 1. Ending on a row other than the first lets
    // the checks below tell the chosen preset from the initial selection.
    EXPECT_EQ (panel.list.getSelectedRow(), 1);

    // Tab stays inside the open panel.
    EXPECT_TRUE (press (K::tabKey));
    // The list and the name field are neighbours in the panel's own Tab order, so Shift+Tab
    // returns to the list, where the next Return loads the selected row.
    EXPECT_EQ (focused(), &panel.nameEditor);
    EXPECT_TRUE (press (K::tabKey, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (focused(), &panel.list);

    EXPECT_TRUE (press (K::returnKey));
    pumpMessages (100);
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (processor->presetManager.currentPresetName, panel.names[1]);
    // Closing the panel gives the focus back to the box that opened it; the Space below depends on
    // that.
    EXPECT_EQ (focused(), &box) << nameOf (focused());

    // Space opens it again, at the loaded preset; Escape closes it and the focus returns.
    EXPECT_TRUE (press (K::spaceKey));
    pumpMessages (100);
    ASSERT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.list.getSelectedRow(), 1);
    EXPECT_TRUE (press (K::escapeKey));
    pumpMessages (50);
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (focused(), &box) << nameOf (focused());
}

TEST_F (EditorKeyboardTest, AMouseClickGivesNoFocusAndHidesTheRing)
{
    // A click on a knob, a button or a switch while the host has the keyboard.
    for (auto* target : { static_cast<juce::Component*> (&knob (0).getSlider()),
                          static_cast<juce::Component*> (&editor->headerBar.slotBButton),
                          static_cast<juce::Component*> (&listenToggle()) })
    {
        // focusWindow has not been called yet, so any focus found after this click was taken by
        // the click itself.
        clickOn (*target);
        EXPECT_FALSE (editor->hasKeyboardFocus (true)) << nameOf (target) << " took the focus";
    }

    // A click while the keyboard is on a knob: the ring goes, and no control keeps the focus.
    focusWindow();
    knob (1).grabKeyboardFocus();
    // A key press makes the ring visible, so that the click below has a ring to hide.
    press (K::upKey);
    EXPECT_TRUE (editor->focusRing.isVisible());
    clickOn (knob (2).getSlider());
    EXPECT_FALSE (editor->focusRing.isVisible());
    EXPECT_FALSE (knob (1).hasKeyboardFocus (true));
    EXPECT_FALSE (knob (2).hasKeyboardFocus (true));
    // Read after the Up key above has moved the value, so only a change made after the click would
    // show.
    const float before = parameter ("threshold").getValue();
    EXPECT_FALSE (press (K::spaceKey));
    EXPECT_FALSE (press (K::upKey)) << "the arrows no longer move a knob after the click";
    EXPECT_FLOAT_EQ (parameter ("threshold").getValue(), before);

    // The next key shows the ring again where Tab goes.
    EXPECT_TRUE (press (K::tabKey));
    EXPECT_TRUE (editor->focusRing.isVisible());
}

TEST_F (EditorKeyboardTest, TheRingIsDrawnOnlyWithKeyboardFocus)
{
    // Taken before anything has the focus, this is the picture without a ring that both later
    // snapshots are compared with.
    const auto before = editor->createComponentSnapshot (editor->getLocalBounds());
    focusWindow();
    for (int i = 0; i < 8; ++i)
        press (K::tabKey); // to the frequency knob
    // Seven enabled header controls come before the knobs, so the eighth Tab lands on the first
    // knob.
    ASSERT_EQ (focused(), &knob (0));
    pumpMessages (50);
    // The area is taken while the ring surrounds the knob and is kept for the last comparison,
    // when the ring is no longer shown there.
    const auto ringArea = editor->getLocalArea (&editor->focusRing, editor->focusRing.getLocalBounds());
    const auto withRing = editor->createComponentSnapshot (editor->getLocalBounds());

    auto differs = [] (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        // Only the ring's area is compared, and the first differing pixel settles the answer.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE (differs (before, withRing, ringArea)) << "no ring drawn around the focused knob";

    // This point of the body is bare background: left of the windows and the knobs, and below the
    // windows, which end at y 173.
    clickOn (editor->body, { 5, 200 });
    pumpMessages (50);
    const auto after = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_FALSE (differs (before, after, ringArea)) << "the ring stayed after a click";
}
