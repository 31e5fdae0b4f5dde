/*
 * Ties a JUCE toggle button to a parameter through an attachment that carries changes both ways.
 */
#include "gui/Toggle.h"

#include "gui/Accessibility.h"

namespace tamo::gui
{
Toggle::Toggle (core::StateManager& state, const juce::String& parameterId, const juce::String& buttonText,
                const juce::String& tooltip)
    : juce::ToggleButton (buttonText)
    , titleKey (buttonText)
{
    // An unknown id leaves the attachment null, which isAttached() reports; the button then drives
    // no parameter.
    if (auto* parameter = state.apvts.getParameter (parameterId))
        attachment = std::make_unique<juce::ButtonParameterAttachment> (*parameter, *this, state.apvts.undoManager);

    if (tooltip.isNotEmpty())
        getProperties().set ("tamoTooltip", tooltip);

    makeKeyboardFocusable (*this);
    addKeyListener (&ButtonKeys::instance());
}

// The button's listener list holds plain pointers, so the constructor's registration is undone
// here.
Toggle::~Toggle() { removeKeyListener (&ButtonKeys::instance()); }

std::unique_ptr<juce::AccessibilityHandler> Toggle::createAccessibilityHandler()
{
    return makeToggleHandler (
        *this, titleKey, [this] { triggerClick(); }, [this] { return getToggleState(); });
}
} // namespace tamo::gui
