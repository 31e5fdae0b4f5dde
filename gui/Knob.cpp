/*
 * Shows one parameter as a dial with a value chip, and edits it by mouse, keyboard or screen
 * reader. Dragging goes through the slider and its attachment; key presses and screen reader
 * values go through a second attachment and are snapped first. Both ways change the same
 * parameter, whose new value comes back through the slider, which repaints the knob. Key presses
 * share an open gesture that a timer, a loss of focus, a screen reader edit or destruction closes.
 * With an unknown parameter id the knob stays disabled and has no attachments or chip.
 */
#include "gui/Knob.h"

#include "gui/Accessibility.h"
#include "gui/Typography.h"

#include <cmath>

namespace tamo::gui
{
namespace
{
/** The knob's value as a screen reader sees it: the chip's text, set and stepped through the knob. */
class KnobValue : public juce::AccessibilityValueInterface
{
public:
    KnobValue (Knob& knobToUse, juce::RangedAudioParameter& parameterToUse)
        : knob (knobToUse)
        , parameter (parameterToUse)
    {
    }

    bool isReadOnly() const override { return false; }
    double getCurrentValue() const override { return parameter.getValue(); }
    juce::String getCurrentValueAsString() const override
    {
        auto* chip = knob.getValueChip();
        return chip != nullptr ? chip->shownText() : parameter.getCurrentValueAsText();
    }
    void setValue (double proportion) override { knob.setProportionAsOneStep (static_cast<float> (proportion)); }
    void setValueAsString (const juce::String& text) override
    {
        if (auto* chip = knob.getValueChip())
            chip->applyText (text);
    }
    // Proportions, to match getCurrentValue and setValue; the 0.01 interval equals one plain arrow
    // key step.
    AccessibleValueRange getRange() const override { return { { 0.0, 1.0 }, 0.01 }; }

private:
    Knob& knob;
    juce::RangedAudioParameter& parameter;
};
} // namespace

Knob::SilentSlider::SilentSlider()
{
    // The knob stands for it; a click on the dial leaves the keyboard focus where it was.
    keepClicksFromFocusing (*this);
    setAccessible (false);
}

bool Knob::SilentSlider::hitTest (int x, int y)
{
    if (hitRadius <= 0.0f)
        return juce::Slider::hitTest (x, y);

    // Adding 0.5 tests the pixel's centre. With the centre at (20, 20) and a radius of 10, pixel
    // (29, 19) lies about 9.5 away and hits, while (30, 19) lies about 10.5 away and misses.
    const juce::Point<float> point (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f);
    return point.getDistanceFrom (hitCentre) <= hitRadius;
}

Knob::Knob (core::StateManager& state, const juce::String& parameterId, const juce::String& labelText,
            const Theme& themeToUse, bool isBipolar, const juce::String& tooltip, Size knobSize)
    : theme (themeToUse)
    , label (labelText.toLowerCase())
    , bipolar (isBipolar)
    , size (knobSize)
    , stateManager (state)
    , titleKey (labelText.toLowerCase())
{
    makeKeyboardFocusable (*this);
    setComponentID (parameterId);
    slider.setComponentID (parameterId + ".dial");
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    // getParameter below yields a reference, so the id is checked first. Returning here leaves
    // parameter, keyAttachment and valueChip null, which is why later methods test for them.
    if (state.apvts.getParameter (parameterId) == nullptr)
    {
        setEnabled (false);
        return;
    }

    parameter = &state.getParameter (parameterId);
    attachment =
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state.apvts, parameterId, slider);

    constexpr double pi = juce::MathConstants<double>::pi;
    // Angles run clockwise from the top: 225 to 495 degrees, a 270 degree sweep whose middle, 360,
    // points straight up. The last argument stops a drag at either end.
    slider.setRotaryParameters (static_cast<float> (1.25 * pi), static_cast<float> (2.75 * pi), true);

    const auto& range = parameter->getNormalisableRange();
    // The parameter's default is a proportion, but the slider wants it in real units on a legal
    // step. A double click, or a single click with alt, returns to it.
    const float defaultValue =
        range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue())));
    slider.setDoubleClickReturnValue (true, static_cast<double> (defaultValue), juce::ModifierKeys::altModifier);
    // Plain drags follow distance, 170 pixels for the full range; holding shift switches to the
    // velocity mode, whose low sensitivity gives finer control.
    slider.setVelocityBasedMode (false);
    slider.setVelocityModeParameters (0.12, 1, 0.0, true, juce::ModifierKeys::shiftModifier);
    slider.setMouseDragSensitivity (170);

    // The attachment also sets the slider when the host or an undo changes the parameter, so those
    // changes repaint and are announced too.
    slider.onValueChange = [this]
    {
        repaint();
        if (auto* handler = getAccessibilityHandler())
            handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
    };
    slider.onDragStart = [this]
    {
        // The whole drag becomes one undo step.
        stateManager.beginUndoTransaction();
        dragging = true;
        repaint();
    };
    slider.onDragEnd = [this]
    {
        dragging = false;
        repaint();
    };

    // The slider covers the dial and takes its mouse events; listening to it keeps the hover state
    // right there as well.
    slider.addMouseListener (this, false);

    // The callback is empty because the slider's attachment already shows changes. With no undo
    // manager passed, undo steps are started by the explicit beginUndoTransaction calls.
    keyAttachment = std::make_unique<juce::ParameterAttachment> (
        *parameter, [] (float) {}, nullptr);
    keyGroupTimer.callback = [this] { tick (juce::Time::getMillisecondCounterHiRes()); };

    valueChip = std::make_unique<ValueChip> (state, parameterId, theme, tooltip);
    valueChip->setComponentID (parameterId + ".chip");
    valueChip->setTitleKey (titleKey + " value");

    if (tooltip.isNotEmpty())
    {
        getProperties().set ("tamoTooltip", tooltip);
        slider.getProperties().set ("tamoTooltip", tooltip);
    }

    addAndMakeVisible (slider);
    addAndMakeVisible (*valueChip);
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::transparentBlack);
}

Knob::~Knob()
{
    // The timer stops before anything is torn down, and an open gesture is closed so that the host
    // isn't left with a begin without its end.
    keyGroupTimer.stopTimer();
    endKeyboardGesture();
    slider.removeMouseListener (this);
}

void Knob::setTitleKey (const juce::String& key)
{
    titleKey = key;
    if (valueChip != nullptr)
        valueChip->setTitleKey (key + " value");
}

void Knob::KeyGroupTimer::onTimer()
{
    // Stopping first makes this a one-shot. Stopping after the callback would cancel the restart
    // that tick may ask for.
    stopTimer();
    if (callback)
        callback();
}

// Clamps, then snaps in real units and converts back. On a linear 0 to 10 range with steps of 1,
// 0.52 becomes 5.2, then 5, then 0.5. The parameter must not be null; the callers check.
float Knob::snappedProportion (float proportion) const
{
    const auto& range = parameter->getNormalisableRange();
    return range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, proportion))));
}

bool Knob::keyPressed (const juce::KeyPress& key)
{
    if (parameter == nullptr || ! isEnabled())
        return false;

    const auto mods = key.getModifiers();
    // Returning false passes the key on, so shortcuts with these modifiers still reach the parent.
    if (mods.isCommandDown() || mods.isAltDown() || mods.isCtrlDown())
        return false;

    const float current = parameter->getValue();
    // One percent of the travel, or a tenth of that with shift. Steps may overshoot, as
    // snappedProportion clamps: 0.95 plus a page up gives 1.05, which ends at 1.
    const float step = mods.isShiftDown() ? 0.001f : 0.01f;
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        stepFromKeyboard (current + step);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        stepFromKeyboard (current - step);
    else if (code == juce::KeyPress::pageUpKey)
        stepFromKeyboard (current + 0.1f);
    else if (code == juce::KeyPress::pageDownKey)
        stepFromKeyboard (current - 0.1f);
    else if (code == juce::KeyPress::homeKey)
        stepFromKeyboard (0.0f);
    else if (code == juce::KeyPress::endKey)
        stepFromKeyboard (1.0f);
    else if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        stepFromKeyboard (parameter->getDefaultValue());
    else if (code == juce::KeyPress::returnKey && valueChip != nullptr)
        valueChip->openEditorFromKeyboard();
    else
        return false;

    return true;
}

void Knob::stepFromKeyboard (float proportion)
{
    if (! keyGestureOpen)
    {
        // Presses in quick succession become one undo step and one gesture for the host.
        stateManager.beginUndoTransaction();
        keyAttachment->beginGesture();
        keyGestureOpen = true;
    }

    keyAttachment->setValueAsPartOfGesture (parameter->convertFrom0to1 (snappedProportion (proportion)));
    lastKeyMs = juce::Time::getMillisecondCounterHiRes();
    // Each press restarts the wait, so the gesture stays open while keys keep coming.
    keyGroupTimer.startTimer (keyGroupMs);
}

void Knob::tick (double nowMs)
{
    if (! keyGestureOpen)
        return;
    // Measured from the last key press, not the timer's start. If keyGroupMs were 500, a tick 400
    // ms after the press would wait 100 more. Rounding up keeps the next tick from coming short.
    const double remainingMs = keyGroupMs - (nowMs - lastKeyMs);
    if (remainingMs > 0.0)
    {
        keyGroupTimer.startTimer (juce::jmax (1, static_cast<int> (std::ceil (remainingMs))));
        return;
    }
    keyGroupTimer.stopTimer();
    endKeyboardGesture();
}

void Knob::endKeyboardGesture()
{
    if (! keyGestureOpen)
        return;
    // Cleared before the host is told, so a nested call finds the gesture already closed and
    // doesn't end it twice.
    keyGestureOpen = false;
    keyAttachment->endGesture();
}

void Knob::focusLost (FocusChangeType)
{
    keyGroupTimer.stopTimer();
    endKeyboardGesture();
}

void Knob::setProportionAsOneStep (float proportion)
{
    if (parameter == nullptr)
        return;

    // A pending keyboard gesture uses the same attachment, so it must end before a new one begins;
    // this edit then gets an undo step of its own.
    keyGroupTimer.stopTimer();
    endKeyboardGesture();
    stateManager.beginUndoTransaction();
    keyAttachment->beginGesture();
    keyAttachment->setValueAsPartOfGesture (parameter->convertFrom0to1 (snappedProportion (proportion)));
    keyAttachment->endGesture();
}

std::unique_ptr<juce::AccessibilityHandler> Knob::createAccessibilityHandler()
{
    // KnobValue holds a reference to the parameter, so without one the handler offers a title and
    // role but no value.
    if (parameter == nullptr)
        return std::make_unique<ControlAccessibilityHandler> (*this, juce::AccessibilityRole::slider, titleKey);

    return std::make_unique<ControlAccessibilityHandler> (
        *this, juce::AccessibilityRole::slider, titleKey, juce::AccessibilityActions{},
        juce::AccessibilityHandler::Interfaces{ std::make_unique<KnobValue> (*this, *parameter) });
}

void Knob::setSkinGeometry (const SkinGeometry& geometry, float hitRadius)
{
    skinned = true;
    skin = geometry;
    // Set before resized, which reads the radius to decide whether to place the hit centre.
    slider.hitRadius = hitRadius;
    resized();
    repaint();
}

void Knob::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void Knob::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void Knob::resized()
{
    if (skinned)
    {
        labelArea = {};
        dialArea = skin.sliderBounds;
        slider.setBounds (dialArea);
        // Moves the centre from knob to slider coordinates, so the slider's bounds must be set
        // first. A centre at (50, 60) with the slider at (10, 20) becomes (40, 40).
        if (slider.hitRadius > 0.0f)
            slider.hitCentre = skin.hitCentre - slider.getPosition().toFloat();
        if (valueChip != nullptr)
            valueChip->setBounds (skin.chipBounds);
        return;
    }

    const int w = getWidth();
    const int h = getHeight();
    // When height is short the caption is served first, then the chip, then the gap, and the dial
    // gets the rest; the jmin calls keep each part from going negative.
    const int caption = juce::jmin (h, labelHeight);
    const int chip = juce::jmin (h - caption, chipHeight);
    const int remaining = h - caption - chip;
    const int dialHeight = remaining - juce::jmin (remaining, gap);

    labelArea = { 0, 0, w, caption };
    dialArea = { 0, caption, w, dialHeight };
    slider.setBounds (dialArea);

    if (valueChip != nullptr)
    {
        const int width = juce::jmin (chipWidth, w);
        // The chip keeps its full height even if its slot is smaller. A slot of 10 for a chip of
        // 20 shifts it up by 5, so it overhangs equally above and below.
        valueChip->setBounds ((w - width) / 2, caption + remaining + (chip - chipHeight) / 2, width, chipHeight);
    }
}

void Knob::paint (juce::Graphics& g)
{
    if (parameter == nullptr)
        return;

    // Taken from the slider, so any skew in its range is applied and the drawn position matches
    // where a drag would put it.
    const float proportion = static_cast<float> (slider.valueToProportionOfLength (slider.getValue()));

    if (skinned)
    {
        if (customPaint)
            customPaint (g, proportion);
        return;
    }

    // Plain look for use without a skin: caption and the look-and-feel's arcs.
    g.setColour (theme.textDim);
    g.setFont (makeFont (12.0f));
    g.drawText (label, labelArea, juce::Justification::centred, true);

    const auto params = slider.getRotaryParameters();
    getLookAndFeel().drawRotarySlider (g, dialArea.getX(), dialArea.getY(), dialArea.getWidth(), dialArea.getHeight(),
                                       proportion, params.startAngleRadians, params.endAngleRadians, slider);
}
} // namespace tamo::gui
