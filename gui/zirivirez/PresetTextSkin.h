#pragma once

#include "gui/HeaderBar.h"

namespace tamo::gui::zirivirez
{
/** Draws the preset name into the header's preset box at the layout's text centre, shortened
    with an ellipsis when it is wider than the layout allows. */
class PresetTextSkin : public HeaderBar::PresetSkin
{
public:
    /** presetBox is the header's preset box button (its position in the header gives the
        origin of the box's drawing coordinates); textCentre is in header coordinates: x is the
        centre of the text, y its baseline. maxWidth <= 0 means no limit. */
    PresetTextSkin (const juce::Component* presetBox, juce::Point<float> textCentre, float maxWidth, juce::Font font,
                    juce::Colour colour);

    bool drawPresetName (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text,
                         bool enabled) override;

private:
    const juce::Component* presetBox;
    juce::Point<float> textCentre;
    float maxWidth;
    juce::Font font;
    juce::Colour colour;
};
} // namespace tamo::gui::zirivirez
