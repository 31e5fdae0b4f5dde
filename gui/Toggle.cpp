#include "gui/Toggle.h"

namespace tamo::gui
{
Toggle::Toggle (core::StateManager& state, const juce::String& parameterId, const juce::String& buttonText,
                const juce::String& tooltip)
    : juce::ToggleButton (buttonText)
{
    if (auto* parameter = state.apvts.getParameter (parameterId))
        attachment = std::make_unique<juce::ButtonParameterAttachment> (*parameter, *this, state.apvts.undoManager);

    if (tooltip.isNotEmpty())
        getProperties().set ("tamoTooltip", tooltip);
}
} // namespace tamo::gui
