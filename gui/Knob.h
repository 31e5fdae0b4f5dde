#pragma once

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

    /** A slider that draws nothing and may take clicks only inside a circle. */
    class SilentSlider : public juce::Slider
    {
    public:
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

    SilentSlider& getSlider() noexcept { return slider; }
    ValueChip* getValueChip() const noexcept { return valueChip.get(); }
    const juce::String& getLabel() const noexcept { return label; }
    bool isHovered() const noexcept { return hovered; }
    bool isDragging() const noexcept { return dragging; }
    bool isSkinned() const noexcept { return skinned; }

private:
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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace tamo::gui
