#pragma once

#include "core/ProcessExit.h"
#include "core/StateManager.h"
#include "gui/Theme.h"
#include "gui/ValueChip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tamo::gui
{
/** A rotary control bound to one parameter: an invisible slider does the mouse work, a value
    chip below shows and edits the value, and a skin paints the dial. */
class Knob : public juce::Component
{
public:
    enum class Size
    {
        Large = 0,
        Medium = 1,
        Small = 2
    };

    /** Where a skin puts the parts, in the knob's own coordinates. */
    struct SkinGeometry
    {
        juce::Point<float> needleCentre;
        float needleInner = 0.0f;
        float needleOuter = 0.0f;
        float needleWidth = 0.0f;
        juce::Rectangle<int> sliderBounds;
        juce::Rectangle<int> chipBounds;
        juce::Image capImage;
        juce::Rectangle<float> capBounds;
        juce::Point<float> hitCentre;
    };

    /** A slider that draws nothing and may take clicks only inside a circle. The knob around it
        is what the keyboard and a screen reader reach. */
    class SilentSlider : public juce::Slider
    {
    public:
        SilentSlider();

        bool hitTest (int x, int y) override;
        void paint (juce::Graphics&) override {}

        float hitRadius = 0.0f;
        juce::Point<float> hitCentre;
    };

    Knob (core::StateManager& state, const juce::String& parameterId, const juce::String& label, const Theme& theme,
          bool bipolar, const juce::String& tooltip, Size size);
    ~Knob() override;

    /** Switches to skinned mode: the skin's layout and a circular hit area of the given radius. */
    void setSkinGeometry (const SkinGeometry& geometry, float hitRadius);

    /** Skinned-mode painter; receives the slider position as a proportion 0 ... 1. */
    std::function<void (juce::Graphics&, float)> customPaint;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The slider keys: arrows step by 1 % of the travel (0.1 % with Shift), Page Up/Down by 10 %,
        Home/End go to the ends, Delete/Backspace to the default, Enter opens the value chip for
        typing. Presses that follow each other within keyGroupMs are one undo step and one
        gesture. Every other key is left to the host. */
    bool keyPressed (const juce::KeyPress&) override;
    void focusLost (FocusChangeType) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Sets the normalised position (clamped, snapped to a legal value) as one undo step and one
        gesture; what a screen reader's value change does. */
    void setProportionAsOneStep (float proportion);

    /** The key of the knob's title in the translation table ("frequency", ...); the parameter's
        id when not set. */
    void setTitleKey (const juce::String& key);
    const juce::String& getTitleKey() const noexcept { return titleKey; }

    static constexpr int defaultKeyGroupMs = 500;
    int keyGroupMs = defaultKeyGroupMs;

    /** Ends the keyboard's gesture once the keys have been quiet for keyGroupMs by now (in
        high-resolution milliseconds); the knob's timer calls it with the clock, tests with a time
        of their own. */
    void tick (double nowMs);
    SilentSlider& getSlider() noexcept { return slider; }
    ValueChip* getValueChip() const noexcept { return valueChip.get(); }
    const juce::String& getLabel() const noexcept { return label; }
    bool isHovered() const noexcept { return hovered; }
    bool isDragging() const noexcept { return dragging; }
    bool isSkinned() const noexcept { return skinned; }

private:
    /** Ends the keyboard's gesture once the keys have been quiet for keyGroupMs. */
    class KeyGroupTimer : public core::ExitSafeTimer
    {
    public:
        void onTimer() override;

        std::function<void()> callback;
    };

    void stepFromKeyboard (float proportion);
    void endKeyboardGesture();
    float snappedProportion (float proportion) const;

    SilentSlider slider;
    Theme theme;
    juce::String label;
    bool bipolar = false;
    bool hovered = false;
    bool dragging = false;
    Size size = Size::Medium;
    bool skinned = false;
    SkinGeometry skin;
    int labelHeight = 15;
    int gap = 5;
    int chipWidth = 64;
    int chipHeight = 20;
    core::StateManager& stateManager;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    std::unique_ptr<ValueChip> valueChip;
    juce::Rectangle<int> labelArea;
    juce::Rectangle<int> dialArea;
    juce::String titleKey;
    std::unique_ptr<juce::ParameterAttachment> keyAttachment;
    KeyGroupTimer keyGroupTimer;
    bool keyGestureOpen = false;
    double lastKeyMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace tamo::gui
