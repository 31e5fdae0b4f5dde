#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamo::gui
{
class HeaderBar
{
public:
    /** A skin's painter for the preset box and the arrow buttons. The defaults draw nothing. */
    class PresetSkin
    {
    public:
        virtual ~PresetSkin() = default;

        virtual void drawBoxBackground (juce::Graphics&, juce::Rectangle<float> /*bounds*/, bool /*down*/,
                                        bool /*highlighted*/)
        {
        }

        /** direction is -1 for previous and +1 for next. */
        virtual void drawArrowBackground (juce::Graphics&, juce::Rectangle<float> /*bounds*/, int /*direction*/,
                                          bool /*down*/, bool /*highlighted*/)
        {
        }

        /** True when the skin has taken care of the arrow glyph. */
        virtual bool drawArrowText (juce::Graphics&, juce::TextButton&, bool /*highlighted*/) { return true; }

        virtual juce::Colour textColour() { return juce::Colours::transparentBlack; }
        virtual float textHeight() { return 0.0f; }

        /** True when the name has been drawn. */
        virtual bool drawPresetName (juce::Graphics&, juce::Rectangle<float> /*bounds*/, const juce::String& /*text*/,
                                     bool /*enabled*/)
        {
            return false;
        }
    };
};
} // namespace tamo::gui
