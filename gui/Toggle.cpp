#include "gui/Toggle.h"

#include "gui/Accessibility.h"

namespace tamo::gui
{
Toggle::Toggle (core::StateManager& state, const juce::String& parameterId, const juce::String& buttonText,
                const juce::String& tooltip)
    : juce::ToggleButton (buttonText)
    , titleKey (buttonText)
{
    if (auto* parameter = state.apvts.getParameter (parameterId))
        attachment = std::make_unique<juce::ButtonParameterAttachment> (*parameter, *this, state.apvts.undoManager);

    if (tooltip.isNotEmpty())
        getProperties().set ("tamoTooltip", tooltip);

    makeKeyboardFocusable (*this);
    addKeyListener (&ButtonKeys::instance());
}

Toggle::~Toggle() { removeKeyListener (&ButtonKeys::instance()); }

std::unique_ptr<juce::AccessibilityHandler> Toggle::createAccessibilityHandler()
{
    auto actions = juce::AccessibilityActions()
                       .addAction (juce::AccessibilityActionType::press, [this] { triggerClick(); })
                       .addAction (juce::AccessibilityActionType::toggle, [this] { triggerClick(); });
    return std::make_unique<ControlAccessibilityHandler> (*this, juce::AccessibilityRole::toggleButton, titleKey,
                                                          std::move (actions), juce::AccessibilityHandler::Interfaces{},
                                                          [this] (juce::AccessibleState s)
                                                          {
                                                              s = s.withCheckable();
                                                              return getToggleState() ? s.withChecked() : s;
                                                          });
}
} // namespace tamo::gui
