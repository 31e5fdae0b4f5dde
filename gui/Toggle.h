#pragma once

#include "core/StateManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tamo::gui
{
/** A toggle button bound to a boolean parameter; clicks are complete gestures and undo steps.
    Space or Enter toggles it when it has the keyboard focus, which a click never gives it. */
class Toggle : public juce::ToggleButton
{
public:
    Toggle (core::StateManager& state, const juce::String& parameterId, const juce::String& buttonText,
            const juce::String& tooltip);
    ~Toggle() override;

    bool isAttached() const noexcept { return attachment != nullptr; }

    /** The key of the toggle's title in the translation table; its text when not set. */
    void setTitleKey (const juce::String& key) { titleKey = key; }
    const juce::String& getTitleKey() const noexcept { return titleKey; }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    std::unique_ptr<juce::ButtonParameterAttachment> attachment;
    juce::String titleKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toggle)
};
} // namespace tamo::gui
