#pragma once

#include "core/ProcessExit.h"
#include "core/StateManager.h"
#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace tamo::gui
{
/** Shows one parameter's value as text; drag vertically to change it, double-click for the
    default, click to type a value. The typing field opens only once the double-click interval
    has passed without a second click, follows the parameter while nothing has been typed, keeps
    the keys typed for it when a host's window hands the keyboard elsewhere on the panel, and
    closes (applying the text) on a click anywhere else on the panel or when it loses the focus. */
class ValueChip : public juce::Component, private juce::TextEditor::Listener
{
public:
    /** Where and how a skin wants the text: x is the text's centre (or left end), y its baseline. */
    struct ChipSkin
    {
        juce::Point<float> origin{ 0.0f, 0.0f };
        bool centred = true;
        juce::Font font{ 14.0f };
        juce::Colour colour{ 0x00000000 };
        float maxWidth = 0.0f;
        bool unicodeMinus = true;
    };

    ValueChip (core::StateManager& state, const juce::String& parameterId, const Theme& theme,
               const juce::String& tooltip);
    ~ValueChip() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The text editor while the user types a value, else null. */
    juce::TextEditor* getEditor() const noexcept { return editor.get(); }

    /** The value's text exactly as the chip shows it (with the minus sign it draws). */
    juce::String shownText() const;

    /** Reads typed text as the text editor's Return does: one undo step and one gesture. */
    void applyText (const juce::String& typed);

    /** Opens the text editor for typing; Return or Escape there give the keyboard focus back to
        the knob the chip belongs to. */
    void openEditorFromKeyboard();

    /** True between a click and the opening of the typing field, while a second click would
        still make it a double-click. */
    bool isOpeningAfterClick() const noexcept { return openAfterClick.isTimerRunning(); }

    /** Opens the typing field if a single click's double-click interval has passed by now; the
        chip's timer calls it with the clock, tests with a time of their own. */
    void tick (juce::Time now);

    /** The key of the chip's title in the translation table. */
    void setTitleKey (const juce::String& key) { titleKey = key; }
    const juce::String& getTitleKey() const noexcept { return titleKey; }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** The double-click interval: a press within it of the one before makes a double-click, and a
        single click opens the field once it has passed. The system's; tests shorten it. */
    int doubleClickMs = juce::MouseEvent::getDoubleClickTimeout();

    /** How long after opening the field takes the window system's keyboard back. */
    static constexpr juce::uint32 keyboardClaimMs = 1500;

    /** One look of the open field's keyboard watch at the given time (the millisecond counter's);
        its timer calls it with the clock, tests with a time of their own. */
    void watchKeyboard (juce::uint32 nowMs);

    /** Typed text as the parameter's own text conversion expects it (skin mode): Unicode minus
        and decimal commas accepted, "k" after a frequency's number meaning thousands. */
    static juce::String normaliseTypedText (const juce::String& typed, const juce::RangedAudioParameter& parameter);

    ChipSkin skin;
    bool skinned = false;

private:
    /** Calls back on the message thread: the field's opening after a click, its keyboard watch. */
    class CallbackTimer : public core::ExitSafeTimer
    {
    public:
        void onTimer() override;

        std::function<void()> callback;
    };

    /** Watches the whole panel while the typing field is open: a press anywhere else closes it. */
    class OutsideClickWatcher : public juce::MouseListener
    {
    public:
        explicit OutsideClickWatcher (ValueChip& chipToUse)
            : chip (chipToUse)
        {
        }
        void mouseDown (const juce::MouseEvent&) override;

    private:
        ValueChip& chip;
    };

    /** Added to the panel and its controls while the field is open: a key stroke that lands on
        one of them while the field believes it has the keyboard goes to the field. */
    class StrayKeyCatcher : public juce::KeyListener
    {
    public:
        explicit StrayKeyCatcher (ValueChip& chipToUse)
            : chip (chipToUse)
        {
        }
        bool keyPressed (const juce::KeyPress&, juce::Component*) override;

    private:
        ValueChip& chip;
    };

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    void openEditor();
    void commitEditor (bool apply, bool returnFocus = false);
    void showCurrentValueInEditor();
    void watchPanel (bool shouldWatch);
    juce::String displayText() const;

    Theme theme;
    core::StateManager& stateManager;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    std::unique_ptr<juce::TextEditor> editor;
    juce::String startText;
    bool edited = false; // the user has changed the field's text
    float dragStart = 0.0f;
    bool dragging = false;
    bool active = false;
    bool openedByKeyboard = false;
    juce::Time lastPressTime;
    juce::Time clickReleaseTime; // of the single click whose field opens once the interval has passed
    bool pressMakesDoubleClick = false;
    juce::String titleKey;
    CallbackTimer openAfterClick;
    CallbackTimer keyboardWatch;
    juce::uint32 fieldOpenedMs = 0;
    bool keyboardTakenBack = false; // logged once per opening
    bool fieldLostFocus = false;    // the field was told the focus left it
    OutsideClickWatcher outsideClicks{ *this };
    juce::Component::SafePointer<juce::Component> watchedPanel;
    StrayKeyCatcher strayKeys{ *this };
    std::vector<juce::Component::SafePointer<juce::Component>> strayKeyControls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueChip)
};
} // namespace tamo::gui
