#pragma once

#include "core/StateManager.h"
#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tamo::gui
{
/** A round switch with an icon, bound to a boolean parameter. A skin that shows the switch in
    its own picture makes it invisible: it then draws nothing and takes clicks only inside its circle. */
class RoundToggle : public juce::Component
{
public:
    enum class Icon
    {
        Power = 0,
        Delta = 1,
        Headphones = 2
    };

    RoundToggle (core::StateManager& state, const juce::String& parameterId, Icon icon, const Theme& theme,
                 const juce::String& tooltip);

    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    /** Space or Enter flips it, as a click does; other keys are left to the host. */
    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Flips the parameter as one gesture and one undo step. */
    void flip();

    bool isOn() const noexcept { return on; }

    bool invisible = false;

    /** The key of the title a screen reader reads, and whether it reads the switch as checked
        while the parameter is off (a power switch bound to "bypass" is on while not bypassed). */
    juce::String titleKey;
    bool checkedWhenOff = false;

private:
    void paintIcon (juce::Graphics&, juce::Rectangle<float> area) const;

    Theme theme;
    Icon icon;
    core::StateManager& stateManager;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    bool on = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoundToggle)
};
} // namespace tamo::gui
