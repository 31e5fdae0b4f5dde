#include "gui/ValueChip.h"

#include "core/Diagnostics.h"
#include "gui/Accessibility.h"
#include "gui/Typography.h"

namespace tamo::gui
{
namespace
{
const juce::String unicodeMinusSign = juce::String::charToString (static_cast<juce::juce_wchar> (0x2212));

/** The typing field. A window that gains the system's keyboard focus after the field has taken
    the keyboard hands the focus to the panel itself (JUCE's X11 window does so when the window
    system's focus event arrives late); that is no move away from the field, which then keeps
    the focus with its caret and selection. A press of the mouse elsewhere is such a move. */
class TypingField : public juce::TextEditor
{
public:
    /** Called when the focus really leaves the field (not when JUCE hands it elsewhere unasked). */
    std::function<void()> onFocusLeft;

    /** Takes the keyboard back. Once the field has had it, the caret and selection stay as they
        were, so that text typed before the loss is added to, not replaced. */
    void takeKeyboardBack()
    {
        if (! hadFocus)
        {
            grabKeyboardFocus();
            return;
        }

        const auto selected = getHighlightedRegion();
        const auto caretAt = getCaretPosition();
        setSelectAllWhenFocused (false);
        grabKeyboardFocus();
        setSelectAllWhenFocused (true);
        if (selected.isEmpty())
            setCaretPosition (caretAt);
        else
            setHighlightedRegion (selected);
    }

    void focusGained (FocusChangeType cause) override
    {
        juce::TextEditor::focusGained (cause);
        hadFocus = true;
    }

    void focusLost (FocusChangeType cause) override
    {
        auto* now = juce::Component::getCurrentlyFocusedComponent();
        auto* chip = getParentComponent();
        const bool handedToThePanel = now != nullptr && chip != nullptr && now != chip->getParentComponent()
                                      && now->isParentOf (this) && isShowing()
                                      && juce::Desktop::getInstance().getNumDraggingMouseSources() == 0;
        if (! handedToThePanel)
        {
            if (onFocusLeft)
                onFocusLeft();
            juce::TextEditor::focusLost (cause);
            return;
        }

        takeKeyboardBack();
    }

private:
    bool hadFocus = false;
};

float snappedValueForProportion (const juce::RangedAudioParameter& parameter, float proportion)
{
    const auto& range = parameter.getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, proportion)));
}
} // namespace

ValueChip::ValueChip (core::StateManager& state, const juce::String& parameterId, const Theme& themeToUse,
                      const juce::String& tooltip)
    : theme (themeToUse)
    , stateManager (state)
{
    if (state.apvts.getParameter (parameterId) != nullptr)
    {
        parameter = &state.getParameter (parameterId);
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter,
            [this] (float)
            {
                repaint();
                showCurrentValueInEditor();
                if (auto* handler = getAccessibilityHandler())
                    handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
            },
            nullptr);
        attachment->sendInitialUpdate();
    }
    else
    {
        setEnabled (false);
    }

    if (tooltip.isNotEmpty())
        getProperties().set ("tamoTooltip", tooltip);

    openAfterClick.callback = [this] { tick (juce::Time::getCurrentTime()); };
    keyboardWatch.callback = [this] { watchKeyboard (juce::Time::getMillisecondCounter()); };

    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    // The knob is the keyboard's stop; its Enter opens the chip for typing.
    keepClicksFromFocusing (*this);
}

ValueChip::~ValueChip()
{
    openAfterClick.stopTimer();
    keyboardWatch.stopTimer();
    watchPanel (false);
    if (editor != nullptr)
        editor->removeListener (this);
}

void ValueChip::CallbackTimer::onTimer()
{
    if (callback)
        callback();
}

void ValueChip::OutsideClickWatcher::mouseDown (const juce::MouseEvent& e)
{
    auto* typing = chip.editor.get();
    auto* clicked = e.eventComponent;
    if (typing == nullptr || clicked == &chip || clicked == typing || typing->isParentOf (clicked))
        return;
    chip.commitEditor (true);
}

bool ValueChip::StrayKeyCatcher::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Only while the field believes it has the keyboard: a field told that the focus left it
    // closes by itself, and the keys belong where the focus went.
    auto* typing = chip.editor.get();
    if (typing == nullptr || chip.fieldLostFocus || typing->hasKeyboardFocus (true))
        return false;

    static_cast<TypingField&> (*typing).takeKeyboardBack();
    return typing->hasKeyboardFocus (false) && typing->keyPressed (key);
}

void ValueChip::watchPanel (bool shouldWatch)
{
    if (watchedPanel != nullptr)
        watchedPanel->removeMouseListener (&outsideClicks);
    watchedPanel = nullptr;
    for (auto& control : strayKeyControls)
        if (control != nullptr)
            control->removeKeyListener (&strayKeys);
    strayKeyControls.clear();

    // The panel's keyboard focus may never reach the typing field (a host can keep the X focus
    // for itself), so a click elsewhere is watched for directly instead of through focus loss.
    if (auto* panel = getTopLevelComponent(); shouldWatch && panel != this)
    {
        panel->addMouseListener (&outsideClicks, true);
        watchedPanel = panel;

        // JUCE's window that regains the window system's keyboard hands the focus to the control
        // that had it before the loss, without a word to the field. A key stroke that lands there
        // (or on the panel itself) goes on to the field, before that control can act on it: a
        // Return would otherwise open the preset list or the field again, a Backspace reset a knob.
        std::function<void (juce::Component&)> catchKeysOf = [&] (juce::Component& component)
        {
            if (&component == editor.get())
                return;
            if (&component == panel || component.getWantsKeyboardFocus())
            {
                component.addKeyListener (&strayKeys);
                strayKeyControls.emplace_back (&component);
            }
            for (auto* child : component.getChildren())
                catchKeysOf (*child);
        };
        catchKeysOf (*panel);
    }
}

void ValueChip::showCurrentValueInEditor()
{
    if (editor == nullptr)
        return;

    const auto current = displayText();
    if (current == startText)
        return;

    // The host, a preset or A/B moved the parameter while the field is open: untouched text
    // follows it; text the user has typed stays for Return to apply.
    const bool untouched = ! edited && editor->getText() == startText;
    startText = current;
    if (untouched)
    {
        editor->setText (current, false);
        editor->selectAll();
    }
}

juce::String ValueChip::displayText() const
{
    return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
}

juce::String ValueChip::shownText() const
{
    const auto text = displayText();
    // Both looks draw the minus sign; the skin can ask for the hyphen instead.
    return (! skinned || skin.unicodeMinus) ? text.replace ("-", unicodeMinusSign) : text;
}

void ValueChip::applyText (const juce::String& typed)
{
    if (parameter == nullptr || typed.trim().isEmpty())
        return;

    const auto text = skinned ? normaliseTypedText (typed, *parameter) : typed;
    const float normalised = parameter->getValueForText (text);
    stateManager.beginUndoTransaction();
    attachment->setValueAsCompleteGesture (parameter->convertFrom0to1 (normalised));
}

void ValueChip::openEditorFromKeyboard()
{
    if (parameter == nullptr)
        return;
    openAfterClick.stopTimer();
    openEditor();
    openedByKeyboard = true;
}

std::unique_ptr<juce::AccessibilityHandler> ValueChip::createAccessibilityHandler()
{
    // A button that opens the typing field; its value is the text shown, and a screen reader may
    // set it as typed text.
    class ChipValue : public juce::AccessibilityTextValueInterface
    {
    public:
        explicit ChipValue (ValueChip& chipToUse)
            : chip (chipToUse)
        {
        }
        bool isReadOnly() const override { return chip.parameter == nullptr; }
        juce::String getCurrentValueAsString() const override { return chip.shownText(); }
        void setValueAsString (const juce::String& text) override { chip.applyText (text); }

    private:
        ValueChip& chip;
    };

    auto actions = juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                           [this] { openEditorFromKeyboard(); });
    return std::make_unique<ControlAccessibilityHandler> (
        *this, juce::AccessibilityRole::button, titleKey, std::move (actions),
        juce::AccessibilityHandler::Interfaces{ std::make_unique<ChipValue> (*this) });
}

void ValueChip::mouseDown (const juce::MouseEvent& e)
{
    if (parameter == nullptr)
        return;

    // The framework counts a press up to two intervals after the first one as a third click;
    // here only a press within one interval of the one before makes a double-click, so that a
    // click soon after a double-click opens the field instead of resetting again.
    const auto sincePrevious = e.eventTime - lastPressTime;
    pressMakesDoubleClick = e.getNumberOfClicks() >= 2 && sincePrevious.inMilliseconds() <= doubleClickMs;
    lastPressTime = e.eventTime;

    // A second press within the double-click interval makes a double-click, not typing.
    openAfterClick.stopTimer();
    // A press on the chip's own edge around the open field ends the typing first.
    commitEditor (true);

    dragStart = parameter->getValue();
    dragging = false;
}

void ValueChip::mouseDrag (const juce::MouseEvent& e)
{
    if (parameter == nullptr)
        return;

    if (! dragging && e.getDistanceFromDragStart() > 3)
    {
        dragging = active = true;
        stateManager.beginUndoTransaction();
        attachment->beginGesture();
        repaint();
    }

    if (! dragging)
        return;

    const auto dy = static_cast<float> (juce::roundToInt (e.position.y - e.mouseDownPosition.y));
    const float pixelsForFullRange = e.mods.isShiftDown() ? 900.0f : 220.0f;
    attachment->setValueAsPartOfGesture (snappedValueForProportion (*parameter, dragStart - dy / pixelsForFullRange));
}

void ValueChip::mouseUp (const juce::MouseEvent& e)
{
    if (parameter == nullptr)
        return;

    if (dragging)
    {
        dragging = false;
        attachment->endGesture();
        active = false;
        repaint();
        return;
    }

    // Typing opens only when no second click follows, so that a double-click resets the value
    // instead of landing in the field.
    if (! pressMakesDoubleClick && getLocalBounds().contains (e.getPosition()))
    {
        clickReleaseTime = e.eventTime;
        openAfterClick.startTimer (doubleClickMs);
    }
}

void ValueChip::tick (juce::Time now)
{
    if (! openAfterClick.isTimerRunning())
        return;
    // Early by the clock of the click's event: wait for the rest. More than an interval early, the
    // wall clock was set back since the click: the timer has waited the interval, so open.
    const auto remainingMs = doubleClickMs - (now - clickReleaseTime).inMilliseconds();
    if (remainingMs > 0 && remainingMs <= doubleClickMs)
    {
        openAfterClick.startTimer (static_cast<int> (remainingMs));
        return;
    }
    openAfterClick.stopTimer();
    openEditor();
    openedByKeyboard = false;
}

void ValueChip::mouseDoubleClick (const juce::MouseEvent&)
{
    if (parameter == nullptr || ! pressMakesDoubleClick)
        return;

    openAfterClick.stopTimer();
    // Its own undo step, not merged into whatever edit came before.
    stateManager.beginUndoTransaction();
    attachment->setValueAsCompleteGesture (snappedValueForProportion (*parameter, parameter->getDefaultValue()));
}

void ValueChip::openEditor()
{
    if (editor != nullptr)
        commitEditor (false);

    auto field = std::make_unique<TypingField>();
    fieldLostFocus = false;
    field->onFocusLeft = [this] { fieldLostFocus = true; };
    editor = std::move (field);
    editor->setJustification (juce::Justification::centred);
    const auto font = skinned ? skin.font : makeTextFont (12.0f);
    editor->setFont (font);
    editor->applyFontToAllText (font);

    if (skinned)
    {
        editor->setColour (juce::TextEditor::textColourId, skin.colour);
        editor->setColour (juce::TextEditor::highlightColourId,
                           skin.colour.withAlpha (static_cast<juce::uint8> (0x29)));
        editor->setColour (juce::TextEditor::highlightedTextColourId, skin.colour);
        editor->setColour (juce::CaretComponent::caretColourId, skin.colour);
    }

    startText = displayText();
    edited = false;
    editor->setTitle (i18n::translate (uiLanguageOf (*this), titleKey));
    editor->setComponentID (getComponentID() + ".field");
    editor->setText (startText, false);
    editor->setSelectAllWhenFocused (true);
    editor->addListener (this);

    addAndMakeVisible (*editor);
    watchPanel (true);
    resized();
    editor->grabKeyboardFocus();
    fieldOpenedMs = juce::Time::getMillisecondCounter();
    keyboardTakenBack = false;
    keyboardWatch.startTimer (50);
    repaint();
}

// For a moment after opening, the field takes the keyboard back when its window lost the window
// system's keyboard (a host's window manager answering the click that opened it late, after the
// field took the keyboard; a busy host may deliver that loss to the panel late or never), or when
// the window got the keyboard back and handed it to the control that had it before the loss, not
// to the field. Later the keyboard stays where it went.
void ValueChip::watchKeyboard (juce::uint32 nowMs)
{
    auto* peer = editor != nullptr ? editor->getPeer() : nullptr;
    const bool justOpened = nowMs - fieldOpenedMs < keyboardClaimMs;
    // A field told that the focus left it closes and applies by itself.
    if (peer == nullptr || ! justOpened || fieldLostFocus)
    {
        keyboardWatch.stopTimer();
        return;
    }

    // The panel's window hears of the window system's focus changes by events; the window
    // system itself is asked here.
    const bool fieldHasFocus = editor->hasKeyboardFocus (false);
    const bool windowHasKeyboard = peer->isFocused();
    if (fieldHasFocus && windowHasKeyboard)
        return;

    if (! keyboardTakenBack)
        core::Diagnostics::instance().log (windowHasKeyboard
                                               ? "value chip: took the keyboard back from another control"
                                               : "value chip: took the keyboard back from another window");
    keyboardTakenBack = true;
    // The field with the focus only needs its window to have the keyboard again; a field without
    // it takes both (JUCE gives a window that regains the keyboard to the control that had it
    // before).
    if (fieldHasFocus)
        peer->grabFocus();
    else
        static_cast<TypingField&> (*editor).takeKeyboardBack();
}

void ValueChip::commitEditor (bool apply, bool returnFocus)
{
    if (editor == nullptr)
        return;

    keyboardWatch.stopTimer();
    // Typing opened from the knob's Enter hands the keyboard back to the knob.
    const bool focusKnob = returnFocus && openedByKeyboard && editor->hasKeyboardFocus (true);
    openedByKeyboard = false;
    auto typed = editor->getText();
    watchPanel (false);
    editor->removeListener (this);
    editor->setVisible (false);

    // The editor may be inside one of its own callbacks: delete it later.
    auto* finished = editor.release();
    juce::MessageManager::callAsync ([finished] { delete finished; });

    // Untouched text is the value rounded for display: applying it would move the value.
    if (apply && (edited || typed != startText))
        applyText (typed);

    if (focusKnob)
        if (auto* knob = getParentComponent(); knob != nullptr && knob->getWantsKeyboardFocus())
            knob->grabKeyboardFocus();

    repaint();
}

juce::String ValueChip::normaliseTypedText (const juce::String& typed, const juce::RangedAudioParameter& parameter)
{
    auto text = typed.replace (unicodeMinusSign, "-").replaceCharacter (',', '.').trim();

    const bool isFrequency = parameter.getText (1.0f, 64).containsIgnoreCase ("hz")
                             || parameter.getText (0.0f, 64).containsIgnoreCase ("hz");
    if (! isFrequency)
        return text;

    const auto number = text.retainCharacters ("+-0123456789.");
    const auto unit = text.substring (number.length()).trimStart();
    if (unit.startsWithIgnoreCase ("k"))
        return juce::String (number.getDoubleValue() * 1000.0, 3);

    return text;
}

void ValueChip::textEditorTextChanged (juce::TextEditor&) { edited = true; }

void ValueChip::textEditorReturnKeyPressed (juce::TextEditor&) { commitEditor (true, true); }

void ValueChip::textEditorEscapeKeyPressed (juce::TextEditor&) { commitEditor (false, true); }

void ValueChip::textEditorFocusLost (juce::TextEditor& field)
{
    // This arrives as a message: the focus may have come back meanwhile.
    if (! field.hasKeyboardFocus (true))
        commitEditor (true);
}

void ValueChip::resized()
{
    if (editor != nullptr)
        editor->setBounds (2, 2, juce::jmax (0, getWidth() - 4), juce::jmax (0, getHeight() - 4));
}

void ValueChip::paint (juce::Graphics& g)
{
    if (editor != nullptr || parameter == nullptr)
        return;

    auto text = displayText();

    if (! skinned)
    {
        // Plain pill for use without a skin.
        const auto pill = getLocalBounds().toFloat().reduced (0.5f);
        const float corner = pill.getHeight() * theme.chipCornerRatio;
        g.setColour (theme.surface);
        g.fillRoundedRectangle (pill, corner);
        g.setColour (active ? theme.accent : theme.outline);
        g.drawRoundedRectangle (pill, corner, 1.0f);
        g.setColour (theme.text);
        g.setFont (makeTextFont (12.0f));
        g.drawText (text.replace ("-", unicodeMinusSign), getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    if (skin.unicodeMinus)
        text = text.replace ("-", unicodeMinusSign);

    auto font = skin.font;
    float width = font.getStringWidthFloat (text);
    if (skin.maxWidth > 0.0f && width > skin.maxWidth)
    {
        font.setHeight (font.getHeight() * skin.maxWidth / width);
        width = font.getStringWidthFloat (text);
    }

    const float x = skin.centred ? skin.origin.x - width / 2.0f : skin.origin.x;
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, x, skin.origin.y);

    juce::Path outlines;
    glyphs.createPath (outlines);
    g.setColour (skin.colour);
    g.fillPath (outlines);
}
} // namespace tamo::gui
