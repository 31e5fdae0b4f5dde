#pragma once

#include "core/ProcessorBase.h"
#include "gui/RoundToggle.h"
#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tamo::gui
{
/** The strip along the editor's bottom with the bypass switch (and a "delta" switch for a
    processor that has such a parameter). A skin places the switches and draws them itself. */
class BottomBar : public juce::Component
{
public:
    BottomBar (core::ProcessorBase& processor, const Theme& theme);

    /** The skin's rectangle for the bypass switch, in footer coordinates; the footer then paints nothing. */
    void setSkinLayout (juce::Rectangle<int> bypassBounds);

    void resized() override;
    void paint (juce::Graphics&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    core::ProcessorBase& processor;
    Theme theme;
    std::unique_ptr<RoundToggle> bypassToggle;
    std::unique_ptr<RoundToggle> deltaToggle;
    bool skinLayout = false;
    juce::Rectangle<int> skinBypassBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottomBar)
};
} // namespace tamo::gui
