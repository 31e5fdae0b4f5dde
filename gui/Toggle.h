#pragma once

#include "core/StateManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tamo::gui
{
/** A toggle button bound to a boolean parameter; clicks are complete gestures and undo steps. */
class Toggle : public juce::ToggleButton
{
public:
    Toggle (core::StateManager& state, const juce::String& parameterId, const juce::String& buttonText,
            const juce::String& tooltip);

    bool isAttached() const noexcept { return attachment != nullptr; }

private:
    std::unique_ptr<juce::ButtonParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toggle)
};
} // namespace tamo::gui
