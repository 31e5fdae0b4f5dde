#include "gui/Knob.h"

#include "gui/Typography.h"

namespace tamo::gui
{
bool Knob::SilentSlider::hitTest (int x, int y)
{
    if (hitRadius <= 0.0f)
        return juce::Slider::hitTest (x, y);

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
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    if (state.apvts.getParameter (parameterId) == nullptr)
    {
        setEnabled (false);
        return;
    }

    parameter = &state.getParameter (parameterId);
    attachment =
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state.apvts, parameterId, slider);

    constexpr double pi = juce::MathConstants<double>::pi;
    slider.setRotaryParameters (static_cast<float> (1.25 * pi), static_cast<float> (2.75 * pi), true);

    const auto& range = parameter->getNormalisableRange();
    const float defaultValue =
        range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue())));
    slider.setDoubleClickReturnValue (true, static_cast<double> (defaultValue), juce::ModifierKeys::altModifier);
    slider.setVelocityBasedMode (false);
    slider.setVelocityModeParameters (0.12, 1, 0.0, true, juce::ModifierKeys::shiftModifier);
    slider.setMouseDragSensitivity (170);

    slider.onValueChange = [this] { repaint(); };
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

    slider.addMouseListener (this, false);

    valueChip = std::make_unique<ValueChip> (state, parameterId, theme, tooltip);

    if (tooltip.isNotEmpty())
    {
        getProperties().set ("tamoTooltip", tooltip);
        slider.getProperties().set ("tamoTooltip", tooltip);
    }

    addAndMakeVisible (slider);
    addAndMakeVisible (*valueChip);
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::transparentBlack);
}

Knob::~Knob() { slider.removeMouseListener (this); }

void Knob::setSkinGeometry (const SkinGeometry& geometry, float hitRadius)
{
    skinned = true;
    skin = geometry;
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
        if (slider.hitRadius > 0.0f)
            slider.hitCentre = skin.hitCentre - slider.getPosition().toFloat();
        if (valueChip != nullptr)
            valueChip->setBounds (skin.chipBounds);
        return;
    }

    const int w = getWidth();
    const int h = getHeight();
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
        valueChip->setBounds ((w - width) / 2, caption + remaining + (chip - chipHeight) / 2, width, chipHeight);
    }
}

void Knob::paint (juce::Graphics& g)
{
    if (parameter == nullptr)
        return;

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
